// Tune files and the players' command strings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sound/mm_control.h"
#include "sound/smf.h"
#include "support/midi_fixtures.h"

namespace plindor {
namespace {

using test::Bytes;
using test::chunk;
using test::header;
using test::join;

// A delta time of zero, then the meta event 0x2f with a length of zero, which closes a track.
const Bytes endOfTrack{0x00, 0xff, 0x2f, 0x00};
// Note 60 starts at once and is released 0x60 = 96 ticks later, one quarter at the 96 ticks a
// quarter that the headers here give.
const Bytes aNote{0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};

TEST(MidiFile, TellsWholeFilesFromDamagedOnes) {
    const Bytes good = join({header(0, 1, 96), chunk("MTrk", join({aNote, endOfTrack}))});
    Bytes truncated = good;
    // The cut falls inside the closing event, leaving the track shorter than its chunk length
    // says.
    truncated.resize(good.size() - 3);
    Bytes lyingLength = good;
    // The header chunk takes bytes 0 to 13, the track's tag 14 to 17 and its big-endian length 18
    // to 21. Changing the lowest length byte turns the true 12 into 255.
    lyingLength[21] = 0xff;  // the track claims far more bytes than there are
    // Most rows differ from the whole file in one respect, so a wrong answer points to one rule.
    // Delta times may take at most four bytes, and each 0x81 says that another follows. In 0xe728
    // the high bit marks SMPTE time in place of ticks a quarter. With running status the second
    // note event leaves out 0x90 and ends the note with velocity 0. The last row announces 127
    // bytes and holds two.
    const struct {
        const char* what;
        Bytes bytes;
        bool playable;
    } cases[] = {
        {"a whole file", good, true},
        {"an empty file", {}, false},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'}, false},
        {"cut short in its track", truncated, false},
        {"cut short after the header", header(0, 1, 96), false},
        {"a track longer than the file", lyingLength, false},
        {"format 1 with two tracks",
         join({header(1, 2, 96), chunk("MTrk", join({{0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20}, endOfTrack})),
               chunk("MTrk", join({aNote, endOfTrack}))}),
         true},
        {"an unknown chunk between tracks",
         join({header(0, 1, 96), chunk("XFIH", {1, 2, 3}), chunk("MTrk", join({aNote, endOfTrack}))}), true},
        {"format 2", join({header(2, 1, 96), chunk("MTrk", join({aNote, endOfTrack}))}), false},
        {"no tracks", header(1, 0, 96), false},
        {"SMPTE time", join({header(0, 1, 0xe728), chunk("MTrk", join({aNote, endOfTrack}))}), false},
        {"no end of track", join({header(0, 1, 96), chunk("MTrk", aNote)}), false},
        {"running status", join({header(0, 1, 96), chunk("MTrk", join({{0x00, 0x90, 60, 100, 0x60, 60, 0}, endOfTrack}))}), true},
        {"running status with nothing to run on", join({header(0, 1, 96), chunk("MTrk", join({{0x00, 60, 100}, endOfTrack}))}), false},
        {"a delta time of five bytes",
         join({header(0, 1, 96), chunk("MTrk", join({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100}, endOfTrack}))}), false},
        {"a status byte where data belongs", join({header(0, 1, 96), chunk("MTrk", join({{0x00, 0x90, 0x90, 100}, endOfTrack}))}), false},
        {"nothing but its end", join({header(0, 1, 96), chunk("MTrk", endOfTrack)}), false},
        {"a system message with a length past the end", join({header(0, 1, 96), chunk("MTrk", {0x00, 0xf0, 0x7f, 1, 2})}), false},
    };
    for (const auto& c : cases) EXPECT_EQ(readMidiFile(c.bytes).has_value(), c.playable) << c.what;
}

// Files that would keep the synthesiser busy for as long as they play: too
// many events at one moment, within a second or in all, or a flood of
// system-exclusive messages. Music well inside each bound still plays.
TEST(MidiFile, RefusesFilesThatAskMoreWorkThanMusicDoes) {
    // Messages without their delta times, which repeatedMessage adds. The second byte of gmReset
    // is a length: five bytes follow it, the closing 0xf7 included.
    const Bytes noteOn{0x90, 60, 100}, volume{0xb0, 7, 100}, gmReset{0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7};
    // The limits on one moment and on system-exclusive messages are tried at the bound and one
    // past it, so an off-by-one in either direction fails. The 8000 notes are fewer than the 20000
    // sweep steps that pass; they are refused because two a tick doubles the rate to about 3800 a
    // second. The row past maxMidiEvents spaces its events four ticks apart, which keeps the rate
    // low and leaves the total as the reason.
    const struct {
        const char* what;
        Bytes bytes;
        bool playable;
    } cases[] = {
        {"a million notes at the first tick", test::repeatedMessage(1000000, 0, noteOn), false},
        {"as many at one moment as may be", test::repeatedMessage(maxMidiEventsAtOnce, 0, noteOn), true},
        {"one more than that", test::repeatedMessage(maxMidiEventsAtOnce + 1, 0, noteOn), false},
        // one every tick: about 1900 a second
        {"a controller sweep of a tick a step", test::repeatedMessage(20000, 1, volume), true},
        {"two notes every tick: more than a second may hold", test::repeatedMessage(8000, 1, noteOn, 2), false},
        {"more events than any tune has", test::repeatedMessage(maxMidiEvents + 1, 4, volume), false},
        {"as many resets as may be", test::repeatedMessage(std::size_t(maxSystemExclusive), 20, gmReset), true},
        {"one more reset", test::repeatedMessage(std::size_t(maxSystemExclusive) + 1, 20, gmReset), false},
        {"200,000 system-exclusive messages", test::repeatedMessage(200000, 20, gmReset), false},
    };
    for (const auto& c : cases) EXPECT_EQ(readMidiFile(c.bytes).has_value(), c.playable) << c.what;
}

TEST(MidiFile, KnowsHowLongItPlays) {
    const auto info = readMidiFile(test::oneNoteTune(4, 250000));  // four quarters at 240 a minute
    ASSERT_TRUE(info);
    // Four quarters of 96 ticks make 384, and four times 250000 microseconds make one second.
    EXPECT_EQ(info->lengthTicks, 384u);
    EXPECT_DOUBLE_EQ(info->seconds, 1.0);
}

TEST(Tunes, AreWholeFilesOfTheRightLengths) {
    const std::string folder = std::string(PLINDOR_SOURCE_DIR) + "/resources/BGSound/";
    auto check = [&](const std::string& name, double shortest, double longest) {
        std::ifstream f(folder + name, std::ios::binary);
        // A file that cannot be opened gives no bytes, which readMidiFile refuses, so a missing
        // tune fails below under its own name.
        const Bytes bytes{std::istreambuf_iterator<char>(f), {}};
        const auto info = readMidiFile(bytes);
        // A failed ASSERT leaves only this lambda: info is not read when empty, and the remaining
        // tunes are still checked.
        ASSERT_TRUE(info) << name;
        EXPECT_GE(info->seconds, shortest) << name;
        EXPECT_LE(info->seconds, longest) << name;
        EXPECT_GE(info->tracks, 3) << name << " is arranged for several instruments";
    };
    for (int n = 1; n <= 9; ++n) check("bgs0" + std::to_string(n) + ".mid", 60, 120);
    for (int n = 1; n <= 7; ++n) check("Win0" + std::to_string(n) + ".mid", 5, 15);
}

// A MIDI device that writes down what it is asked and takes one owner.
struct FakeDevice : MidiDevice {
    std::vector<std::string> calls;
    int owner = 0;
    bool available = true;
    std::uint64_t lastToken = 0;
    bool load(int who, std::vector<std::uint8_t>, std::uint32_t ticks) override {
        // The call is noted before the device may refuse it, so a refused load shows up in calls
        // as well.
        calls.push_back("load " + std::to_string(who) + " " + std::to_string(ticks));
        // The owner itself may load again; anyone else is turned away until the owner unloads.
        if (!available || (owner && owner != who)) return false;
        owner = who;
        return true;
    }
    void play(int who, std::uint64_t token) override {
        calls.push_back("play " + std::to_string(who));
        // Kept so that a test can play the device's part and report the end of this very playing
        // through tuneEnded.
        lastToken = token;
    }
    void stop(int who) override { calls.push_back("stop " + std::to_string(who)); }
    void rewind(int who) override { calls.push_back("rewind " + std::to_string(who)); }
    void unload(int who) override {
        calls.push_back("unload " + std::to_string(who));
        // An unload from a player that does not own the device is noted but leaves the owner in
        // place.
        if (owner == who) owner = 0;
    }
};

class Players : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() / ("plindor-midi-" + std::to_string(getpid()) + "-" +
                                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "BGSound");
        write("BGSound/bgs01.mid", test::oneNoteTune());
        // The upper-case name on disk is deliberate: a test asks for Win01.mid and must still find
        // it.
        write("BGSound/WIN01.MID", test::oneNoteTune());
        write("BGSound/notmidi.mid", {'M', 'Z', 0, 0});
        Bytes cut = test::oneNoteTune();
        cut.resize(cut.size() - 2);
        write("BGSound/cut.mid", cut);
        // A folder with a tune's name: the path exists but there is no file to read.
        std::filesystem::create_directories(dir / "BGSound" / "folder.mid");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    void write(const std::string& name, const Bytes& b) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // The rest must begin with a backslash, as nothing is put between. The result mixes the
    // system's own separators with Windows ones, and the player has to cope with both.
    std::string windowsName(const std::string& rest) { return dir.string() + rest; }
    // The events sent to the window's thread, run when the test says.
    std::vector<std::function<void()>> uiEvents;
    // Only queues the event, which lets a test look at the state between the device's report and
    // its handling on the window's thread.
    std::function<void(std::function<void()>)> toUi = [this](std::function<void()> e) { uiEvents.push_back(std::move(e)); };
    void runUiEvents() {
        // The queue is emptied before the events run, so an event that queues another does not
        // change the list being walked; the new one waits for the next call.
        auto events = std::exchange(uiEvents, {});
        for (auto& e : events) e();
    }
    std::filesystem::path dir;
    // A member of the fixture, so it outlives the players, which are local to each test and hold
    // on to it.
    FakeDevice device;
};

TEST_F(Players, OpenFailsQuietlyOnWhatIsNoTune) {
    for (const char* name : {"\\BGSound\\missing.mid", "\\BGSound\\notmidi.mid", "\\BGSound\\cut.mid",
                             "\\BGSound\\folder.mid", "\\NoSuchFolder\\bgs01.mid"}) {
        MMControl player(1, device, toUi);
        player.setFileName(windowsName(name));
        player.command("open");
        player.command("play");
        EXPECT_FALSE(player.isOpen()) << name;
        // The file is judged before the device is asked: not even a load is noted, and the play
        // after the failed open does nothing either.
        EXPECT_TRUE(device.calls.empty()) << name;
    }
}

TEST_F(Players, FindTunesWhateverTheLetterCase) {
    // The names differ from those on disk in the folder, in the file and, for the last, in the
    // extension as well.
    for (const char* name : {"\\BGSound\\bgs01.mid", "\\bgsound\\BGS01.mid", "\\bgsound\\Win01.mid"}) {
        MMControl player(1, device, toUi);
        player.setFileName(windowsName(name));
        player.command("open");
        EXPECT_TRUE(player.isOpen()) << name;
        player.command("close");
    }
}

TEST_F(Players, CommandsDriveTheDeviceAndFailQuietlyWhenNothingIsOpen) {
    MMControl player(1, device, toUi);
    for (const char* cmd : {"play", "stop", "next", "close"}) player.command(cmd);
    EXPECT_TRUE(device.calls.empty());

    player.setFileName(windowsName("\\BGSound\\bgs01.mid"));
    player.command("open");
    player.command("open");  // already open: nothing more
    player.command("play");
    player.command("play");  // already playing
    player.command("stop");
    player.command("play");  // on from where it stopped
    player.command("close");
    // Seven commands come to five calls, since the second open and the second play add none. 192
    // is the tune's length in ticks. The play after stop has no rewind before it, and close
    // unloads a playing tune without a separate stop.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"load 1 192", "play 1", "stop 1", "play 1", "unload 1"}));
}

TEST_F(Players, TheOtherPlayerCannotOpenWhileOneHoldsTheDevice) {
    // Two players with different numbers share one device, as the background and victory tunes do.
    MMControl background(1, device, toUi), victory(2, device, toUi);
    background.setFileName(windowsName("\\BGSound\\bgs01.mid"));
    victory.setFileName(windowsName("\\bgsound\\Win01.mid"));
    background.command("open");
    victory.command("open");
    EXPECT_FALSE(victory.isOpen());
    background.command("close");
    // The failed open leaves the player usable: with the device released, the same command now
    // succeeds.
    victory.command("open");
    EXPECT_TRUE(victory.isOpen());
}

TEST_F(Players, DoneComesOnceOnTheWindowsThreadForATuneThatPlayedToItsEnd) {
    MMControl player(1, device, toUi);
    int done = 0;
    player.done = [&](int) { ++done; };
    player.setFileName(windowsName("\\BGSound\\bgs01.mid"));
    player.command("open");
    player.command("play");
    // Stands for the device's thread reporting the end. The token tells the player which playing
    // has ended.
    player.tuneEnded(device.lastToken);
    EXPECT_EQ(done, 0) << "not on the device's thread";
    runUiEvents();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(player.isPlaying());

    // At its end, play has nothing left; stop, next, play starts it again.
    device.calls.clear();
    player.command("play");
    EXPECT_TRUE(device.calls.empty());
    player.command("stop");
    player.command("next");
    player.command("play");
    // The stop leaves no call, because the tune had already ended; next is what rewinds it, and
    // only then does play reach the device.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"rewind 1", "play 1"}));
    // The token is read again, since the second play handed the device its own.
    player.tuneEnded(device.lastToken);
    runUiEvents();
    EXPECT_EQ(done, 2);
}

TEST_F(Players, AStoppedOrClosedTuneRaisesNoDone) {
    for (const char* cmd : {"stop", "close", "next"}) {
        MMControl player(1, device, toUi);
        int done = 0;
        player.done = [&](int) { ++done; };
        player.setFileName(windowsName("\\BGSound\\bgs01.mid"));
        player.command("open");
        player.command("play");
        // Taken while the tune still plays, so the report below is a genuine one for this playing.
        const std::uint64_t ending = device.lastToken;
        player.tuneEnded(ending);  // the end was reached just as...
        player.command(cmd);       // ...the tune was stopped, closed or moved on
        // The report was queued before the command, so it cannot be held back at the source; the
        // player has to drop it when it finally runs.
        runUiEvents();
        EXPECT_EQ(done, 0) << cmd;
        player.command("close");
    }
}

}  // namespace
}  // namespace plindor
