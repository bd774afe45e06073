#include "e2e/desktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace plindor::e2e {

Desktop::Desktop() {
    // A display number of our own, free of any other test's.
    for (int n = 40 + int(getpid() % 200);; ++n) {
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
            QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            continue;
        display_ = QStringLiteral(":%1").arg(n);
        break;
    }
    xvfb_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp")});
    if (!xvfb_.waitForStarted()) return;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        QProcess probe;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral("xdpyinfo"), {});
        probe.waitForFinished();
        if (probe.exitCode() == 0) {
            ready_ = true;
            return;
        }
        QThread::msleep(50);
    }
}

Desktop::~Desktop() {
    xvfb_.terminate();
    xvfb_.waitForFinished(3000);
}

QString Desktop::run(const QString& program, const QStringList& args, int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage Desktop::screenshot() const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    p.waitForFinished(10000);
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

GameWindow::GameWindow(Desktop& desktop, const QString& exe, int scale) : desktop_(desktop), scale_(scale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display());
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
    env.insert(QStringLiteral("SDL_DISKAUDIOFILE"), audio_.filePath(QStringLiteral("out.raw")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (scale != 1) env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(exe, {});
    if (process_.waitForStarted()) findWindow();
}

GameWindow::~GameWindow() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished();
    }
}

void GameWindow::findWindow() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && process_.state() == QProcess::Running) {
        const QStringList ids = desktop_.run(QStringLiteral("xdotool"),
                                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--pid"), QString::number(process_.processId())})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QString geometry = desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
            if (geometry.contains(QStringLiteral("Geometry: %1x").arg(217 * scale_))) {
                window_ = id.toULong();
                return;
            }
        }
        process_.waitForFinished(30);  // also notices that it has ended
    }
}

QRect GameWindow::frame() const {
    const QString shell = desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                                   QStringLiteral("--shell"), QString::number(window_)});
    auto value = [&](const char* key) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(key)).match(shell);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

QRect GameWindow::client() const {
    const QRect f = frame();
    return {f.left(), f.bottom() + 1 - 215 * scale_, f.width(), 215 * scale_};
}

QString GameWindow::caption() const {
    const QString line = desktop_.run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window_),
                                                               QStringLiteral("_NET_WM_NAME")});
    const qsizetype quote = line.indexOf(QLatin1Char('"'));
    if (quote < 0) return {};
    return line.mid(quote + 1, line.lastIndexOf(QLatin1Char('"')) - quote - 1);
}

QImage GameWindow::clientImage() const { return desktop_.screenshot().copy(client()); }

void GameWindow::clickClient(int x, int y, int button) const {
    const QRect c = client();
    desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(c.left() + x * scale_),
                                             QString::number(c.top() + y * scale_), QStringLiteral("click"),
                                             QString::number(button)});
}

void GameWindow::clickCell(int k) const { clickClient(8 + 50 * ((k - 1) % 4) + 25, 8 + 50 * ((k - 1) / 4) + 25); }

void GameWindow::clickCells(const std::vector<int>& cells, int delayMs) const {
    const QRect c = client();
    QStringList args;
    for (int k : cells) {
        args << QStringLiteral("mousemove") << QString::number(c.left() + 8 + 50 * ((k - 1) % 4) + 25)
             << QString::number(c.top() + 8 + 50 * ((k - 1) / 4) + 25) << QStringLiteral("click")
             << QStringLiteral("1") << QStringLiteral("sleep") << QString::number(delayMs / 1000.0);
    }
    desktop_.run(QStringLiteral("xdotool"), args, 120000);
}

void GameWindow::keys(const QString& keys) const {
    desktop_.run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window_)});
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        QThread::msleep(150);
    }
}

bool GameWindow::windowShown(const QString& title) const {
    return !desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--name"),
                                                     QStringLiteral("^%1$").arg(QRegularExpression::escape(title))})
                .trimmed()
                .isEmpty();
}

bool GameWindow::windowAppears(const QString& title, int ms) const {
    return within(ms, [&] { return windowShown(title); });
}

bool GameWindow::windowGone(const QString& title, int ms) const {
    return within(ms, [&] { return !windowShown(title); });
}

bool GameWindow::within(int ms, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (done()) return true;
        QThread::msleep(50);
    }
    return false;
}

std::vector<short> GameWindow::sound() const {
    QFile f(audio_.filePath(QStringLiteral("out.raw")));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    std::vector<short> samples(std::size_t(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

}  // namespace plindor::e2e
