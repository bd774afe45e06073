// The game as a process: one copy at a time, and a clean end on signals.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QThread>

namespace {

// Whether a copy of the game already runs for this user: it holds the name
// these tests' copies would claim, and they would all end at once.
bool gameAlreadyRunning() {
    const std::string name = "plindor-" + std::to_string(getuid());
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool taken = bind(s, reinterpret_cast<sockaddr*>(&address),
                            socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size())) != 0;
    close(s);
    return taken;
}

class GameProcess : public ::testing::Test {
protected:
    void SetUp() override {
        if (gameAlreadyRunning()) GTEST_SKIP() << "a copy of the game is running for this user; close it first";
    }
};

struct Game {
    QProcess process;
    explicit Game(const QString& exe = PLINDOR_EXE) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    Game first;
    ASSERT_TRUE(first.runsFor(1500)) << "the first copy keeps running";

    QElapsedTimer clock;
    clock.start();
    Game second;
    ASSERT_TRUE(second.process.waitForFinished(5000));
    EXPECT_LT(clock.elapsed(), 1000) << "the second copy ends within a second";
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);

    first.signal(SIGKILL);
    first.process.waitForFinished();
    Game third;
    EXPECT_TRUE(third.runsFor(1500)) << "a killed copy leaves nothing that stops the next";
}

TEST_F(GameProcess, TerminateAndInterruptEndTheGameCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        Game g;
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
        Game g(install->exe());
        EXPECT_TRUE(g.runsFor(2000)) << "it keeps running";
        g.signal(SIGTERM);
        ASSERT_TRUE(g.process.waitForFinished(3000));
        EXPECT_EQ(g.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(g.process.exitCode(), 0);
    }
}

}  // namespace
