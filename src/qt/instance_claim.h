#pragma once
// This user's running copy of the game. The claim is a socket bound in the
// abstract namespace: it belongs to the process and vanishes with it, so a
// copy that crashed or was killed leaves nothing behind, and no file is
// written. Such names carry no permissions, so a name counts as the game's
// only when the process listening on it runs as this user (its credentials
// tell); a name another user took is passed over for the next one.

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace plindor {

class InstanceClaim : public QObject {
    Q_OBJECT
public:
    // Claims the first free name of `base`'s family, unless a copy run by
    // this user holds one of them already; that copy is then asked to bring
    // its window to the front.
    explicit InstanceClaim(const QString& base = defaultName());
    ~InstanceClaim() override;
    InstanceClaim(const InstanceClaim&) = delete;
    InstanceClaim& operator=(const InstanceClaim&) = delete;

    // Whether another copy of this user's held a claim when this one tried.
    bool otherWasRunning() const { return otherWasRunning_; }
    // Called when a later copy asks this one to show itself.
    std::function<void()> raiseRequested;

    static QString defaultName();
    // How many names of the family are tried.
    static constexpr int names = 8;
    static QString nameOf(const QString& base, int i);

private:
    void answer();

    int socket_ = -1;
    bool otherWasRunning_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace plindor
