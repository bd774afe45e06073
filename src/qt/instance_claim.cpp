#include "qt/instance_claim.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstddef>
#include <cstring>

namespace plindor {

namespace {

// The request a later copy sends.
constexpr char raiseByte = 'R';

struct Address {
    sockaddr_un address = {};
    socklen_t length = 0;
    explicit Address(const QString& name) {
        address.sun_family = AF_UNIX;
        const QByteArray bytes = name.toUtf8().left(qsizetype(sizeof address.sun_path) - 1);
        std::memcpy(address.sun_path + 1, bytes.constData(), std::size_t(bytes.size()));  // sun_path[0] = 0: abstract
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(bytes.size()));
    }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
};

bool sameUser(int socket) {
    ucred peer = {};
    socklen_t size = sizeof peer;
    return getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Whether a copy of this user's listens on `name`; if so, it is asked to
// come to the front.
bool heldByThisUser(const QString& name) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    const Address address(name);
    const bool ours = ::connect(s, address.get(), address.length) == 0 && sameUser(s);
    if (ours) [[maybe_unused]] ssize_t n = ::send(s, &raiseByte, 1, MSG_NOSIGNAL);
    ::close(s);
    return ours;
}

}  // namespace

QString InstanceClaim::defaultName() { return QStringLiteral("plindor-%1").arg(getuid()); }

QString InstanceClaim::nameOf(const QString& base, int i) {
    return i == 0 ? base : base + QStringLiteral("-%1").arg(i);
}

InstanceClaim::InstanceClaim(const QString& base) {
    int claimed = -1;
    for (int i = 0; i < names; ++i) {
        const QString name = nameOf(base, i);
        if (claimed < 0) {
            const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (s < 0) return;
            const Address address(name);
            if (::bind(s, address.get(), address.length) == 0 && ::listen(s, 4) == 0) {
                socket_ = s;
                claimed = i;
                continue;
            }
            ::close(s);
        }
        // A name already taken, or one after ours: a copy of this user's may
        // hold it (it took a later name while an earlier one was a
        // stranger's, since freed).
        if (heldByThisUser(name)) {
            otherWasRunning_ = true;
            break;
        }
    }
    if (otherWasRunning_ && socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    if (socket_ >= 0) {
        notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &InstanceClaim::answer);
    }
}

InstanceClaim::~InstanceClaim() {
    if (socket_ >= 0) ::close(socket_);
}

void InstanceClaim::answer() {
    const int peer = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return;
    // The request is one byte, sent before the later copy closes; a short
    // wait covers a peer that connected but has not written yet.
    timeval wait = {0, 200000};
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char byte = 0;
    const bool asked = sameUser(peer) && ::recv(peer, &byte, 1, 0) == 1 && byte == raiseByte;
    ::close(peer);
    if (asked && raiseRequested) raiseRequested();
}

}  // namespace plindor
