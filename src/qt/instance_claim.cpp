#include "qt/instance_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <vector>

namespace plindor {

namespace {

// The request a later copy sends.
constexpr char raiseByte = 'R';
// How long a later copy goes on trying to hand its request over, while
// the running copy's socket is not yet listening or its backlog is full.
constexpr int handOverMs = 500;

struct Address {
    sockaddr_un address = {};
    socklen_t length = 0;
    // A name in the abstract namespace (sun_path[0] = 0).
    static Address abstract(const QString& name) {
        Address a;
        const QByteArray bytes = name.toUtf8().left(qsizetype(sizeof a.address.sun_path) - 1);
        std::memcpy(a.address.sun_path + 1, bytes.constData(), std::size_t(bytes.size()));
        a.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(bytes.size()));
        return a;
    }
    // The socket file in the folder open as `folder`, reached through that
    // descriptor: the folder that was checked, however long its path.
    static Address inFolder(int folder) {
        Address a;
        const QByteArray path = QStringLiteral("/proc/self/fd/%1/%2").arg(folder).arg(QLatin1String(InstanceClaim::socketName)).toUtf8();
        std::memcpy(a.address.sun_path, path.constData(), std::size_t(path.size()));
        a.length = socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(path.size()) + 1);
        return a;
    }
    Address() { address.sun_family = AF_UNIX; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

int newSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

bool sameUser(int socket) {
    ucred peer = {};
    socklen_t size = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// What came of asking whoever listens at an address.
enum class Asked { Ours, NotOurs, Nobody, Busy };

// Connects without waiting and, if a copy of this user's listens there,
// hands it the request to come to the front.
Asked ask(const Address& address) {
    const int s = newSocket();
    if (s < 0) return Asked::Nobody;
    Asked result = Asked::Nobody;
    if (::connect(s, address.get(), address.length) == 0) {
        result = sameUser(s) ? Asked::Ours : Asked::NotOurs;
        if (result == Asked::Ours) [[maybe_unused]] ssize_t n = ::send(s, &raiseByte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    } else if (errno == EAGAIN) {
        result = Asked::Busy;  // someone listens, with a full backlog
    }
    ::close(s);
    return result;
}

// The folder open for reading when it is this user's own and nobody else
// may write in it; -1 otherwise.
int openPrivateFolder(const QString& path) {
    if (path.isEmpty()) return -1;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st = {};
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return fd;
    ::close(fd);
    return -1;
}

}  // namespace

struct InstanceClaim::Peer {
    int fd;
    QSocketNotifier* notifier;
    QTimer* patience;
};

QString InstanceClaim::runtimeFolder() { return qEnvironmentVariable("XDG_RUNTIME_DIR"); }

QString InstanceClaim::defaultName() { return QStringLiteral("plindor-%1").arg(getuid()); }

QString InstanceClaim::nameOf(const QString& base, int i) {
    return i == 0 ? base : base + QStringLiteral("-%1").arg(i);
}

InstanceClaim::InstanceClaim(const QString& folder, const QString& base) {
    const int fd = openPrivateFolder(folder);
    if (fd >= 0) {
        if (claimInFolder(fd)) return;
        ::close(fd);
    }
    claimAbstract(base);
}

bool InstanceClaim::claimInFolder(int folder) {
    const int lock = ::openat(folder, lockName, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return false;
    struct stat st = {};
    if (fstat(lock, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        ::close(lock);
        return false;
    }
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lock);
        if (!held) return false;  // a file system without locks: the abstract names then
        // Held: a copy of this user's runs. Asked for its window, it answers
        // unless it has only just taken the lock and does not listen yet.
        otherWasRunning_ = true;
        const Address address = Address::inFolder(folder);
        for (int waited = 0; waited < handOverMs; waited += 10) {
            const Asked asked = ask(address);
            if (asked == Asked::Ours || asked == Asked::NotOurs) break;
            QThread::msleep(10);
        }
        ::close(folder);
        folder_ = -1;
        return true;
    }
    lock_ = lock;
    folder_ = folder;
    // The lock is ours, so a socket file there is one a copy that ended
    // without cleaning up left behind; only this user can write in the
    // folder, so nobody can slip another file in meanwhile.
    unlinkat(folder, socketName, 0);
    const int s = newSocket();
    if (s < 0) return true;
    const Address address = Address::inFolder(folder);
    // Private before anyone may connect: bound, not yet listening.
    if (::bind(s, address.get(), address.length) != 0 || fchmodat(folder, socketName, 0600, 0) != 0 ||
        ::listen(s, peersAtOnce) != 0) {
        ::close(s);
        return true;  // still the one copy, only no later copy can raise it
    }
    listenOn(s);
    return true;
}

void InstanceClaim::claimAbstract(const QString& base) {
    int claimed = -1;
    for (int i = 0; i < names; ++i) {
        const Address address = Address::abstract(nameOf(base, i));
        if (claimed < 0) {
            const int s = newSocket();
            if (s < 0) return;
            if (::bind(s, address.get(), address.length) == 0 && ::listen(s, peersAtOnce) == 0) {
                claimed = s;
                continue;
            }
            ::close(s);
        }
        // A name already taken, or one after ours: a copy of this user's may
        // hold it (it took a later name while an earlier one was a
        // stranger's, since freed). A name whose backlog is full tells
        // nothing and is passed over.
        if (ask(address) == Asked::Ours) {
            otherWasRunning_ = true;
            break;
        }
    }
    if (claimed < 0) return;
    if (otherWasRunning_) {
        ::close(claimed);
        return;
    }
    listenOn(claimed);
}

void InstanceClaim::listenOn(int socket) {
    socket_ = socket;
    listening_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &InstanceClaim::accept);
}

InstanceClaim::~InstanceClaim() {
    // Each notifier is switched off before its descriptor closes.
    for (const auto& peer : peers_) {
        peer->notifier->setEnabled(false);
        ::close(peer->fd);
    }
    if (listening_) listening_->setEnabled(false);
    if (socket_ >= 0) {
        if (folder_ >= 0) unlinkat(folder_, socketName, 0);  // still under the lock
        ::close(socket_);
    }
    if (lock_ >= 0) ::close(lock_);
    if (folder_ >= 0) ::close(folder_);
}

void InstanceClaim::accept() {
    for (;;) {
        const int peer = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) return;
        if (!sameUser(peer) || int(peers_.size()) >= peersAtOnce) {
            ::close(peer);
            continue;
        }
        // Heard when it writes; dropped if it has not within a short time.
        auto* notifier = new QSocketNotifier(peer, QSocketNotifier::Read, this);
        auto* patience = new QTimer(this);
        patience->setSingleShot(true);
        connect(notifier, &QSocketNotifier::activated, this, [this, peer] { hear(peer); });
        connect(patience, &QTimer::timeout, this, [this, peer] { drop(peer); });
        patience->start(peerPatienceMs);
        peers_.push_back(std::make_unique<Peer>(Peer{peer, notifier, patience}));
    }
}

void InstanceClaim::hear(int peer) {
    char bytes[16];
    const ssize_t n = ::recv(peer, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    const bool asked = n > 0 && std::memchr(bytes, raiseByte, std::size_t(n)) != nullptr;
    drop(peer);
    if (asked && raiseRequested) raiseRequested();
}

void InstanceClaim::drop(int peer) {
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
        if ((*it)->fd != peer) continue;
        // Deleted later: this may run inside the notifier's or timer's own signal.
        (*it)->notifier->setEnabled(false);
        (*it)->notifier->deleteLater();
        (*it)->patience->stop();
        (*it)->patience->deleteLater();
        ::close(peer);
        peers_.erase(it);
        return;
    }
}

}  // namespace plindor
