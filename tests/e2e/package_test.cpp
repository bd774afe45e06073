// The game as installed: by cmake --install into a scratch root, and from
// its Debian package unpacked into another.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "e2e/desktop.h"

namespace plindor::e2e {
namespace {

QString runIn(const QStringList& command, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
              int* exitCode = nullptr) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(command.first(), command.mid(1));
    p.waitForFinished(300000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

// Starts the installed game and checks that it finds its folders: the Open
// dialog's folder is its Puzzles, and a background tune sounds.
void startsAndFindsItsFiles(const QString& root) {
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    GameWindow game(desktop, root + "/usr/bin/plindor");
    ASSERT_TRUE(game.mapped()) << "the installed game shows its window";
    const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(game.process().processId())).canonicalFilePath();
    EXPECT_EQ(cwd, QDir(root + "/usr/lib/plindor/Puzzles").canonicalPath());
    int peak = 0;
    for (int i = 0; i < 60 && peak < 1000; ++i) {
        QThread::msleep(100);
        for (short s : game.music()) peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_GE(peak, 1000) << "a background tune from its BGSound folder";
}

TEST(Installed, LaysOutTheGameWithItsFoldersAndDesktopFiles) {
    QTemporaryDir root;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESTDIR", root.path());
    int code = 0;
    const QString out = runIn({CMAKE_COMMAND, "--install", PLINDOR_BUILD_DIR, "--prefix", "/usr"}, env, &code);
    ASSERT_EQ(code, 0) << out.toStdString();

    const QString usr = root.path() + "/usr";
    EXPECT_TRUE(QFileInfo(usr + "/lib/plindor/plindor").isExecutable());
    EXPECT_EQ(QFileInfo(usr + "/bin/plindor").symLinkTarget(), QFileInfo(usr + "/lib/plindor/plindor").canonicalFilePath());
    EXPECT_EQ(QDir(usr + "/lib/plindor/BGSound").entryList(QDir::Files).size(), 16);
    EXPECT_GE(QDir(usr + "/lib/plindor/Puzzles").entryList(QDir::Files).size(), 7);
    for (const char* size : {"16x16", "32x32", "48x48", "128x128", "256x256"})
        EXPECT_TRUE(QFileInfo::exists(usr + "/share/icons/hicolor/" + size + "/apps/plindor.png")) << size;
    EXPECT_TRUE(QFileInfo::exists(usr + "/share/icons/hicolor/scalable/apps/plindor.svg"));
    EXPECT_TRUE(QFileInfo::exists(usr + "/share/man/man6/plindor.6"));

    runIn({"desktop-file-validate", usr + "/share/applications/org.plindor.Plindor.desktop"}, env, &code);
    EXPECT_EQ(code, 0) << "desktop entry";
    const QString check = runIn({"appstreamcli", "validate", "--no-net", usr + "/share/metainfo/org.plindor.Plindor.metainfo.xml"}, env, &code);
    EXPECT_EQ(code, 0) << check.toStdString();

    startsAndFindsItsFiles(root.path());
}

TEST(Installed, TheDebianPackageNamesItsDependenciesAndStarts) {
    QTemporaryDir work;
    int code = 0;
    const QString out = runIn({CPACK_COMMAND, "-G", "DEB", "--config", PLINDOR_BUILD_DIR "/CPackConfig.cmake", "-B", work.path()},
                              QProcessEnvironment::systemEnvironment(), &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    const QStringList debs = QDir(work.path()).entryList({"plindor_*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1);
    const QString deb = work.filePath(debs.first());

    const QString depends = runIn({"dpkg-deb", "-f", deb, "Depends"});
    for (const char* needed : {"libqt6widgets6", "libqt6gui6", "libsdl2-mixer-2.0-0", "libfluidsynth3", "timgm6mb-soundfont", "qt6-wayland"})
        EXPECT_TRUE(depends.contains(needed)) << needed << " in " << depends.toStdString();

    QTemporaryDir root;
    runIn({"dpkg-deb", "-x", deb, root.path()}, QProcessEnvironment::systemEnvironment(), &code);
    ASSERT_EQ(code, 0);
    startsAndFindsItsFiles(root.path());
}

}  // namespace
}  // namespace plindor::e2e
