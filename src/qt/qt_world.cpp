#include "qt/qt_world.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QCompleter>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <chrono>
#include <vector>
#include <cmath>

#include "platform/controls.h"
#include "platform/paths.h"
#include "pictures/picture_read.h"

namespace plindor {

Image toImage(const QImage& source) {
    // Transparency is kept (not premultiplied), so that a control shows its
    // own colour through it.
    const QImage rgb = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Image image(rgb.width(), rgb.height(), 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        std::copy(line, line + rgb.width(), image.bits() + std::size_t(y) * rgb.width());
    }
    return image;
}

QImage asQImage(const Image& image) {
    return QImage(reinterpret_cast<const uchar*>(image.bits()), image.width(), image.height(),
                  image.width() * 4, QImage::Format_RGB32);
}

void QtWorld::doEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::string QtWorld::appPath() { return QCoreApplication::applicationDirPath().toStdString(); }

void QtWorld::chDir(const std::string& path) { QDir::setCurrent(QString::fromStdString(nativePath(path))); }

int QtWorld::screenWidthTwips() {
    const QScreen* s = QGuiApplication::primaryScreen();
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
    const QString base = QStringLiteral(":/pictures/") + QString::fromUtf8(name.data(), qsizetype(name.size()));
    const QImage image(base + QStringLiteral(".png"));
    if (image.isNull()) return {};
    // The same picture drawn for denser screens, when there are such drawings.
    std::vector<Image> sharper;
    for (const char* density : {"@1.5x", "@2x"})
        if (const QImage s(base + QLatin1String(density) + QStringLiteral(".png")); !s.isNull()) sharper.push_back(toImage(s));
    return Picture::fromImage(toImage(image), std::move(sharper));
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
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(event), Qt::QueuedConnection);
}

}  // namespace plindor

namespace plindor {

namespace {

// A Windows filter ("description|pattern;pattern") as a Qt name filter.
// File names match whatever their letter case, as they do on Windows, and
// only the description is shown.
QString nameFilter(const std::string& filter) {
    const QString f = QString::fromStdString(filter);
    const qsizetype bar = f.indexOf(QLatin1Char('|'));
    if (bar < 0) return f;
    QStringList patterns;
    for (QString pattern : f.mid(bar + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString anyCase;
        for (QChar c : pattern) {
            if (c.isLetter()) anyCase += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else anyCase += c;
        }
        patterns << anyCase;
    }
    return f.left(bar) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

void QtWorld::showOpen(CommonDialog& dialog) {
    if (!openBox_ || openBox_->parentWidget() != owner_) {
        delete openBox_;
        // The game keeps no settings, and Qt's file dialog would keep its
        // history and view in the user's: they go where nothing can be written.
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/plindor"));
        openBox_ = new QFileDialog(owner_);  // the toolkit's own title
        openBox_->setAcceptMode(QFileDialog::AcceptOpen);
        openBox_->setOption(QFileDialog::HideNameFilterDetails);
    }
    QFileDialog& box = *openBox_;
    box.setFileMode(dialog.Flags & cdlOFNFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    box.setDirectory(QDir::currentPath());
    box.setNameFilter(nameFilter(dialog.Filter));
    // Each use starts as a new dialog would: with the caller's name in its
    // box, or none (the box is the dialog's own line edit; selectFile()
    // leaves it as it was for an empty name).
    auto* name = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name) name->clear();
    box.selectFile(QString::fromStdString(dialog.FileName));
    const int answer = box.exec();
    // A dialog that is only hidden leaves behind what a destroyed one takes
    // with it: the name box's list of completions, which stays the active
    // window once a name was typed. The game's menus would not answer their
    // keys until the player clicked the window.
    if (name && name->completer() && name->completer()->popup()) name->completer()->popup()->hide();
    if (answer != QDialog::Accepted || box.selectedFiles().isEmpty()) {
        if (dialog.CancelError) throw WorldError("cancelled");
        return;
    }
    dialog.FileName = box.selectedFiles().constFirst().toStdString();
}

Picture QtWorld::loadPicture(const std::string& path) {
    PictureRead read = readPicture(path);
    switch (read.outcome) {
    case PictureRead::Outcome::Refused: throw WorldError("no picture");
    case PictureRead::Outcome::SizeOnly: return Picture::unread(read.width, read.height);
    case PictureRead::Outcome::Decoded: break;
    }
    return Picture::fromImage(std::move(read.image));
}

void QtWorld::msgBox(const std::string& text, int style, const std::string& title) {
    QString shown = QString::fromStdString(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(style == vbCritical ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromStdString(title), shown, QMessageBox::Ok, owner_);
    box.exec();
}

void QtWorld::setBusyPointer(bool busy) {
    if (busy) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else QGuiApplication::restoreOverrideCursor();
}

}  // namespace plindor
