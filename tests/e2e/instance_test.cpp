// Only this user's copy of the game counts, and nobody can keep it from
// showing its window: another user who holds every abstract name of the
// game's, silently or accepting and closing each connection, changes
// nothing; peers of this user's that connect and say nothing cost the board
// and the caption nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board.h"
#include "e2e/desktop.h"
#include "qt/instance_claim.h"

namespace plindor::e2e {
namespace {

const QString exe = QStringLiteral(PLINDOR_EXE);

// The user the squatter runs as: nobody, where the tests may change users.
constexpr uid_t nobody = 65534;
bool canBeAnotherUser() { return geteuid() == 0; }

// The abstract names of the game's family for this user, ready for bind().
std::vector<std::pair<sockaddr_un, socklen_t>> abstractNames() {
    std::vector<std::pair<sockaddr_un, socklen_t>> names;
    for (int i = 0; i < InstanceClaim::names; ++i) {
        const QByteArray name = InstanceClaim::nameOf(InstanceClaim::defaultName(), i).toUtf8();
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
        names.emplace_back(address, socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size())));
    }
    return names;
}

// Abstract names belong to the network namespace: in one of the test's
// own, no other test's copies, nor one the developer plays, share them.
// The test's X server, which listens on an abstract name, lives there too.
bool abstractNamesOfOurOwn() { return unshare(CLONE_NEWNET) == 0; }

enum class Manners { Silent, Polite };

// A process that holds every abstract name of the game's family: it
// listens and never accepts, its backlogs filled, or accepts each
// connection and closes it at once.
struct Squatter {
    pid_t pid = -1;
    Squatter(uid_t as, Manners manners) {
        const auto names = abstractNames();  // before fork: nothing that allocates after it
        int ready[2];
        if (pipe(ready) != 0) return;
        pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            if (as != getuid() && (setgroups(0, nullptr) != 0 || setgid(as) != 0 || setuid(as) != 0)) _exit(1);
            std::vector<pollfd> listening;
            for (const auto& [address, length] : names) {
                const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
                if (::bind(s, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(s, 0) != 0) _exit(2);
                listening.push_back({s, POLLIN, 0});
                if (manners == Manners::Silent) {
                    // Connections of its own until the backlog takes no more.
                    for (;;) {
                        const int c = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                        if (::connect(c, reinterpret_cast<const sockaddr*>(&address), length) != 0) break;
                    }
                }
            }
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1) _exit(3);
            for (;;) {
                if (manners == Manners::Silent) {
                    pause();
                    continue;
                }
                poll(listening.data(), nfds_t(listening.size()), -1);
                for (const pollfd& p : listening)
                    if (p.revents & POLLIN) ::close(accept(p.fd, nullptr, nullptr));
            }
        }
        ::close(ready[1]);
        char byte = 0;
        if (pid < 0 || read(ready[0], &byte, 1) != 1) stop();
        ::close(ready[0]);
    }
    ~Squatter() { stop(); }
    bool up() const { return pid > 0; }
    void stop() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

struct SquatCase {
    const char* name;
    bool runtimeFolder;  // else the game has only the abstract names
    Manners manners;
};

void PrintTo(const SquatCase& c, std::ostream* os) { *os << c.name; }

class AnotherUsersSquatter : public ::testing::TestWithParam<SquatCase> {};

// The game shows its window within a second of the time it takes on this
// desktop with nobody in the way, and in its runtime folder a second copy
// still ends at once.
TEST_P(AnotherUsersSquatter, NeitherHoldsUpTheWindowNorLetsTwoCopiesRun) {
    const SquatCase& c = GetParam();
    const bool anotherUser = canBeAnotherUser();
    if (!c.runtimeFolder && !anotherUser)
        GTEST_SKIP() << "needs root, to run the squatter as another user: with the abstract names alone, a squatter "
                        "of this user's is rightly taken for a copy of the game";
    // Not root: the squatter runs as this user, which in the runtime folder
    // must count for no more than a stranger's.
    // With the runtime folder the abstract names play no part, so the test
    // may hold them where others see them; the abstract names alone must be
    // the test's own.
    const bool ownNames = abstractNamesOfOurOwn();
    if (!c.runtimeFolder && !ownNames) GTEST_SKIP() << "needs root, for a network namespace of its own in which the abstract names are the test's alone";
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    GameWindow::Options options;
    options.withoutRuntimeFolder = !c.runtimeFolder;

    QElapsedTimer clock;
    clock.start();
    qint64 unhindered = 0;
    {
        GameWindow game(desktop, exe, options);
        ASSERT_TRUE(game.mapped());
        unhindered = clock.elapsed();
    }

    Squatter squatter(anotherUser ? nobody : getuid(), c.manners);
    if (!squatter.up() && !ownNames) GTEST_SKIP() << "the game's abstract names are taken: a copy of it runs here";
    ASSERT_TRUE(squatter.up()) << "the squatter could not take the names";
    clock.restart();
    GameWindow game(desktop, exe, options);
    ASSERT_TRUE(game.mapped()) << "no window";
    EXPECT_LT(clock.elapsed(), unhindered + 1000) << "without a squatter it took " << unhindered << " ms";
    if (!c.runtimeFolder) return;  // every abstract name held: nothing tells a second copy of the first

    GameWindow second(desktop, exe, options);
    EXPECT_FALSE(second.mapped());
    ASSERT_TRUE(second.process().state() == QProcess::NotRunning || second.process().waitForFinished(3000))
        << "the second copy ends";
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_EQ(game.process().state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Claims, AnotherUsersSquatter,
                         ::testing::Values(SquatCase{"RuntimeFolderSilent", true, Manners::Silent},
                                           SquatCase{"RuntimeFolderPolite", true, Manners::Polite},
                                           SquatCase{"AbstractNamesSilent", false, Manners::Silent},
                                           SquatCase{"AbstractNamesPolite", false, Manners::Polite}),
                         [](const auto& info) { return std::string(info.param.name); });

// Connects to the running copy over and over, every few milliseconds, and
// says nothing on any connection, keeping the latest ones open.
class SilentPeers {
public:
    SilentPeers(const sockaddr_un& address, socklen_t length) : thread_([=, this] {
        std::deque<int> open;
        while (!stop_) {
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (::connect(s, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
                ++connected_;
                open.push_back(s);
            } else {
                ::close(s);
            }
            while (open.size() > 200) {
                ::close(open.front());
                open.pop_front();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (int s : open) ::close(s);
    }) {}
    ~SilentPeers() {
        stop_ = true;
        thread_.join();
    }
    int connected() const { return connected_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> connected_{0};
    std::thread thread_;
};

// The board as piece numbers off the screen, 0 for the blank tile, -1 for a
// cell that shows none of the tiles.
std::array<int, 16> boardOnScreen(const GameWindow& game) {
    static const board::Pieces tiles = board::numberedTiles(QStringLiteral(PLINDOR_SOURCE_DIR));
    return board::read(game.clientImage(), tiles);
}

class SilentPeersOfOurs : public ::testing::TestWithParam<bool> {};

// While peers of this user's connect and say nothing, a hundred a second,
// the board answers each press and the caption keeps its 300 ms step.
TEST_P(SilentPeersOfOurs, CostTheBoardAndTheCaptionNothing) {
    const bool runtimeFolder = GetParam();
    if (!runtimeFolder && !abstractNamesOfOurOwn())
        GTEST_SKIP() << "needs root, for a network namespace of its own in which the abstract names are the test's alone";
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    GameWindow::Options options;
    options.withoutRuntimeFolder = !runtimeFolder;
    GameWindow game(desktop, exe, options);
    ASSERT_TRUE(game.mapped());
    std::array<int, 16> board;
    ASSERT_TRUE(within(5000, [&] {
        board = boardOnScreen(game);
        return std::count(board.begin(), board.end(), -1) == 0;
    })) << "the numbered board is drawn";

    sockaddr_un address = {};
    socklen_t length = 0;
    if (runtimeFolder) {
        const QByteArray path = QFile::encodeName(desktop.runtimeFolder() + "/" + InstanceClaim::socketName);
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        length = sizeof address;
    } else {
        std::tie(address, length) = abstractNames().front();
    }
    SilentPeers peers(address, length);
    ASSERT_TRUE(within(2000, [&] { return peers.connected() > 0; })) << "the peers reach the game";

    for (int press = 0; press < 3; ++press) {
        const int gap = int(std::find(board.begin(), board.end(), 0) - board.begin());
        const int next = gap % 4 < 3 ? gap + 1 : gap - 1;  // the tile beside the gap
        std::swap(board[std::size_t(gap)], board[std::size_t(next)]);
        game.clickCell(next + 1);
        EXPECT_TRUE(within(1000, [&] { return boardOnScreen(game) == board; })) << "press " << press;
    }
    // The caption's steps, while the peers go on connecting.
    std::vector<qint64> steps;
    QString last = game.caption();
    QElapsedTimer clock, since;
    clock.start();
    since.start();
    bool first = true;
    while (clock.elapsed() < 3000) {
        const QString now = game.caption();
        if (now != last) {
            if (!first && !now.isEmpty() && !last.isEmpty()) steps.push_back(since.restart());
            else since.restart();
            first = false;
            last = now;
        }
        QThread::msleep(10);
    }
    ASSERT_GE(steps.size(), 5u) << "the caption scrolls";
    std::sort(steps.begin(), steps.end());
    EXPECT_NEAR(double(steps[steps.size() / 2]), 300.0, 40.0);
    EXPECT_GT(peers.connected(), 100);
}

INSTANTIATE_TEST_SUITE_P(Claims, SilentPeersOfOurs, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "RuntimeFolder" : "AbstractNames"); });

}  // namespace
}  // namespace plindor::e2e

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
