// The game as a process: one copy at a time, and a clean end on signals.
#include <gtest/gtest.h>

#include <signal.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace {

struct Game {
    QProcess process;
    explicit Game() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(PLINDOR_EXE, {});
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

TEST(Instances, ASecondCopyEndsAtOnceAndAKilledFirstCopyBlocksNothing) {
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

TEST(Signals, TerminateAndInterruptEndTheGameCleanly) {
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
