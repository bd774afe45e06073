#pragma once
// This user's running copy of the game.
//
// The claim is an flock()ed file in the user's runtime folder
// ($XDG_RUNTIME_DIR: the user's own, mode 0700), with a socket beside it on
// which the running copy hears "come to the front". Nobody else can reach
// either, and the kernel drops the lock with the process, so a copy that
// crashed or was killed blocks nothing: the next one takes the lock and
// replaces the socket it left behind.
//
// Only where there is no usable runtime folder does the claim fall back to
// a family of names in the abstract socket namespace, which anyone can
// take: a name counts as the game's only when the process listening on it
// runs as this user, and a name another user holds is passed over.
//
// No step waits on a peer: every connect and read is non-blocking, the
// running copy reads a request only when it has come, and drops a peer
// that says nothing within a short time.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace plindor {

class InstanceClaim : public QObject {
    Q_OBJECT
public:
    // Claims the game in `folder` when it is a usable runtime folder, else
    // the first free name of `base`'s abstract family, unless a copy run by
    // this user holds the claim already; that copy is then asked to bring its
    // window to the front.
    explicit InstanceClaim(const QString& folder = runtimeFolder(), const QString& base = defaultName());
    ~InstanceClaim() override;
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

    // Whether another copy of this user's held a claim when this one tried.
    bool otherWasRunning() const { return otherWasRunning_; }
    // Called when a later copy asks this one to show itself.
    std::function<void()> raiseRequested;

    // $XDG_RUNTIME_DIR; empty when unset.
    static QString runtimeFolder();
    static QString defaultName();
    // How many abstract names of the family are tried.
    static constexpr int names = 8;
    static QString nameOf(const QString& base, int i);
    // The files the claim keeps in the runtime folder.
    static constexpr const char* lockName = "plindor.lock";
    static constexpr const char* socketName = "plindor.socket";
    // How long a connected peer may take to send its request.
    static constexpr int peerPatienceMs = 500;
    // How many peers are heard at once; more are turned away.
    static constexpr int peersAtOnce = 16;

private:
    bool claimInFolder(int folder);
    void claimAbstract(const QString& base);
    void listenOn(int socket);
    void accept();
    void hear(int peer);
    void drop(int peer);

    int lock_ = -1;
    int folder_ = -1;
    int socket_ = -1;
    QSocketNotifier* listening_ = nullptr;
    bool otherWasRunning_ = false;
    struct Peer;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace plindor
