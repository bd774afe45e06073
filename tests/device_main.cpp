// Runs the tests of the real window and the real audio device. The window
// tests need no display: they run on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "sound/sdl_audio.h"

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    plindor::SdlAudio::askShortPipeWirePeriod();  // as the game does
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
