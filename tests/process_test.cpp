// The game as a process: one copy at a time, and a clean end on signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>

#include "support/midi_fixtures.h"
#include "support/soundfont_fixtures.h"

namespace {

// Each test is a session of its own: its copies claim the game in a
// runtime folder of the test's, and see no other test's, nor a copy the
// developer plays meanwhile.
class GameProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString runtime() const { return runtime_.path(); }

private:
    QTemporaryDir runtime_;
};

struct Game {
    QProcess process;
    explicit Game(const QString& runtime, const QString& exe = PLINDOR_EXE) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(exe, {});
        process.waitForStarted();
    }
    ~Game() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    // Whether it is still running after `ms`.
    bool runsFor(int ms) { return !process.waitForFinished(ms); }
    void signal(int sig) { ::kill(pid_t(process.processId()), sig); }
};

TEST_F(GameProcess, OnlyOneCopyRunsAndAKilledCopyBlocksNothing) {
    Game first(runtime());
    ASSERT_TRUE(first.runsFor(1500)) << "the first copy keeps running";

    QElapsedTimer clock;
    clock.start();
    Game second(runtime());
    ASSERT_TRUE(second.process.waitForFinished(5000));
    EXPECT_LT(clock.elapsed(), 1000) << "the second copy ends within a second";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);

    first.signal(SIGKILL);
    first.process.waitForFinished();
    Game third(runtime());
    EXPECT_TRUE(third.runsFor(1500)) << "a killed copy leaves nothing that stops the next";
}

// A closed terminal (SIGHUP) and the other signals that end a program by
// default end the game as its close button does.
TEST_F(GameProcess, SignalsThatEndTheGameEndItCleanly) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) {
        Game g(runtime());
        ASSERT_TRUE(g.runsFor(1000));
        QElapsedTimer clock;
        clock.start();
        g.signal(sig);
        ASSERT_TRUE(g.process.waitForFinished(3000)) << sig;
        EXPECT_LT(clock.elapsed(), 1000) << sig;
        EXPECT_EQ(g.process.exitStatus(), QProcess::NormalExit) << sig;
        EXPECT_EQ(g.process.exitCode(), 0) << sig;
    }
}

// Without a display to show the window on: one line, status 1, no core.
TEST(NoDisplay, TheGameSaysSoInOneLineAndExitsWithOne) {
    struct Case {
        const char* what;
        QStringList unset;
        QStringList set;
    };
    const std::vector<Case> cases{
        {"neither DISPLAY nor WAYLAND_DISPLAY", {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {}},
        {"an X server that is not there", {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {"DISPLAY=:9876"}},
        {"Wayland asked for, no compositor", {"DISPLAY"}, {"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-none"}},
    };
    for (const Case& c : cases) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : c.unset) env.remove(name);
        for (const QString& pair : c.set) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(PLINDOR_EXE, {});
        ASSERT_TRUE(p.waitForFinished(5000)) << c.what;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(p.exitCode(), 1) << c.what;
        const QStringList lines = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << c.what << ": " << lines.join(" / ").toStdString();
        EXPECT_TRUE(lines[0].startsWith("plindor: cannot open display")) << lines[0].toStdString();
    }
}

}  // namespace

namespace {

// A copy of the game in a folder of its own, with what a test puts beside it.
struct Install {
    QTemporaryDir dir;
    QString exe() const { return dir.filePath("plindor"); }
    Install() { QFile::copy(PLINDOR_EXE, exe()); }
    void put(const QString& name, const QByteArray& bytes) {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(name)).path());
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

TEST_F(GameProcess, RunsWithoutItsFoldersAndWithDamagedTunes) {
    Install bare;  // no Puzzles, no BGSound
    Install damaged;
    for (int n = 1; n <= 9; ++n) damaged.put(QStringLiteral("BGSound/bgs0%1.mid").arg(n), "MThd\0\0\0\6\0\1\0\2");
    damaged.put("BGSOUND.txt", "not a folder");
    for (Install* install : {&bare, &damaged}) {
        Game g(runtime(), install->exe());
        EXPECT_TRUE(g.runsFor(2000)) << "it keeps running";
        g.signal(SIGTERM);
        ASSERT_TRUE(g.process.waitForFinished(3000));
        EXPECT_EQ(g.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(g.process.exitCode(), 0);
    }
}

// The processor time the process has used so far, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = stat.readAll();
    // utime and stime are the 12th and 13th fields after the name's ")".
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// Tunes built to stall a synthesiser (a million notes at the first tick,
// a flood of system-exclusive messages) cost the game next to nothing.
TEST_F(GameProcess, TunesBuiltToStallTheSynthesiserAreNotPlayed) {
    Install flooded;
    const auto noteFlood = plindor::test::repeatedMessage(1000000, 0, {0x90, 60, 100});
    const auto resetFlood = plindor::test::repeatedMessage(200000, 20, {0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7});
    for (int n = 1; n <= 9; ++n) {
        const auto& tune = n % 2 ? noteFlood : resetFlood;
        flooded.put(QStringLiteral("BGSound/bgs0%1.mid").arg(n),
                    QByteArray(reinterpret_cast<const char*>(tune.data()), qsizetype(tune.size())));
    }
    Game g(runtime(), flooded.exe());
    ASSERT_TRUE(g.runsFor(1000));
    const double before = cpuSeconds(g.process.processId());
    ASSERT_TRUE(g.runsFor(3000));
    const double used = cpuSeconds(g.process.processId()) - before;
    RecordProperty("cpu_percent", int(used / 3 * 100));
    // Played, either tune keeps a core busy from start to end.
    EXPECT_LT(used / 3, 0.5) << "share of a core";
    g.signal(SIGTERM);
    ASSERT_TRUE(g.process.waitForFinished(3000));
    EXPECT_EQ(g.process.exitCode(), 0);
}

// A close while the soundfont still loads (one that takes minutes) ends the
// game within a second, and its name is free for the next copy at once.
TEST_F(GameProcess, ASoundfontStillLoadingHoldsNothingUp) {
    QTemporaryDir dir;
    const QString slow = dir.filePath("slow.sf2");
    plindor::test::writeSlowSoundfont(slow.toStdString());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("SDL_SOUNDFONTS", slow);
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(PLINDOR_EXE, {});
    ASSERT_TRUE(game.waitForStarted());
    ASSERT_FALSE(game.waitForFinished(1500)) << "the game keeps running";
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(game.processId()), SIGTERM);
    ASSERT_TRUE(game.waitForFinished(5000)) << "the game waited for the soundfont";
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    Game next(runtime());
    EXPECT_TRUE(next.runsFor(1500)) << "the next copy took itself for a second one";
}

}  // namespace
