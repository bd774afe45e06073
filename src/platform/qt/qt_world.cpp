/*
 * Serves the game's needs from Qt: screen sizes converted to twips, pictures and raw bytes from
 * the resources under ":/", random fractions and the event queue. Work given to post waits in that
 * queue until doEvents or the event loop runs it. The claim to be the running instance is a bound
 * Unix socket, held for as long as its InstanceClaim lives.
 */
#include "platform/qt/qt_world.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cmath>

#include "platform/controls.h"
#include "platform/paths.h"

namespace plindor {

Image toImage(const QImage& source) {
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    Image image(rgb.width(), rgb.height(), 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        std::copy(line, line + rgb.width(), image.bits() + std::size_t(y) * rgb.width());
    }
    return image;
}

// Borrows the pixels without copying, so the image must outlive the result and keep its pixel
// storage meanwhile.
QImage asQImage(const Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.bits()), image.width(), image.height(),
                  image.width() * 4, QImage::Format_RGB32);
}

QString InstanceClaim::defaultName() { return QStringLiteral("plindor-%1").arg(getuid()); }

InstanceClaim::InstanceClaim(const QString& name) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = name.toUtf8().left(qsizetype(sizeof address.sun_path) - 1);
    std::memcpy(address.sun_path + 1, bytes.constData(), std::size_t(bytes.size()));  // sun_path[0] = 0: abstract
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return;
    // Every byte within the length belongs to an abstract name, zeros included, so only the bytes
    // used are counted.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(bytes.size()));
    // The system lets one socket at a time hold the name and frees it when that socket closes,
    // even after a crash, so no stale file can block a later start.
    if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // Read before close, which may change errno; a bind that fails for another reason does not
        // count as a running copy.
        otherWasRunning_ = errno == EADDRINUSE;
        ::close(socket_);
        socket_ = -1;
    }
}

InstanceClaim::~InstanceClaim() {
    if (socket_ >= 0) ::close(socket_);
}

void QtWorld::doEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::string QtWorld::appPath() { return QCoreApplication::applicationDirPath().toStdString(); }

void QtWorld::chDir(const std::string& path) { QDir::setCurrent(QString::fromStdString(nativePath(path))); }

int QtWorld::screenWidthTwips() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // A screen 1920 pixels wide gives 28800 twips; without a screen the answer is 0.
    return s ? s->geometry().width() * Window::twipsPerPixel : 0;
}

int QtWorld::screenHeightTwips() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() * Window::twipsPerPixel : 0;
}

void QtWorld::randomize() {
    random_.seed(std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
}

double QtWorld::rnd() {
    // generate_canonical may round up to 1.0 in some libraries; keep [0, 1).
    const double r = std::generate_canonical<double, 53>(random_);
    return r < 1.0 ? r : std::nextafter(1.0, 0.0);
}

Picture QtWorld::builtInPicture(std::string_view name) {
    const QImage image(QStringLiteral(":/pictures/%1.png").arg(QString::fromUtf8(name.data(), qsizetype(name.size()))));
    return image.isNull() ? Picture() : Picture::fromImage(toImage(image));
}

std::vector<std::uint8_t> QtWorld::loadResData(int id, std::string_view type) {
    QFile file(QStringLiteral(":/%1/%2").arg(QString::fromUtf8(type.data(), qsizetype(type.size()))).arg(id));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

}  // namespace plindor

namespace plindor {

void QtWorld::post(std::function<void()> event) {
    // Queued even when called on the application's own thread, so the event never runs inside the
    // caller.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(event), Qt::QueuedConnection);
}

}  // namespace plindor
