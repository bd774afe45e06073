#include "qt/qt_world.h"

#include <QCoreApplication>
#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QCompleter>
#include <QMessageBox>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <cmath>

#include "platform/controls.h"
#include "platform/paths.h"
#include "pictures/picture_file.h"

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
    // The same picture drawn for denser screens, where there are such
    // drawings: each is decoded only when a screen of its density shows the
    // picture, so that a screen of scale 1 decodes no more than it shows.
    std::vector<Picture::Sharper> sharper;
    for (const auto& [density, suffix] : {std::pair{1.5, "@1.5x"}, std::pair{2.0, "@2x"}})
        if (const QString file = base + QLatin1String(suffix) + QStringLiteral(".png"); QFile::exists(file))
            sharper.push_back({density, [file] { return toImage(QImage(file)); }});
    return Picture::withSharper(toImage(image), std::move(sharper));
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
    QFile file(QString::fromStdString(path));
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) throw WorldError("unreadable");
    const QByteArray bytes = readAtMost(file, qint64(maxPictureFileBytes));
    if (bytes.size() > qint64(maxPictureFileBytes)) throw WorldError("too large");
    return decodePicture(bytes);
}

QByteArray readAtMost(QIODevice& device, qint64 cap) {
    QByteArray bytes;
    std::vector<char> chunk(std::size_t(1) << 16);
    while (bytes.size() <= cap) {
        const qint64 n = device.read(chunk.data(), std::min(qint64(chunk.size()), cap + 1 - bytes.size()));
        if (n <= 0) break;
        bytes.append(chunk.data(), n);
    }
    return bytes;
}

namespace {

// libjpeg reports errors by calling back; the decoder jumps out of it.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1); }

// Warnings (data missing or corrupt, filled in by the decoder) are counted;
// nothing is printed.
void jpegMessage(j_common_ptr info, int level) {
    if (level < 0) ++info->err->num_warnings;
}

// Decodes a JPEG into `image`, which has the size its frame header gives.
// False when the decoder fails or warns that it made up any of the pixels.
// (Only plain data lives here: the decoder's errors jump back into it.)
bool decodeJpegInto(const QByteArray& bytes, QImage& image) {
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegMessage;
    jpeg_create_decompress(&info);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // Straight into the picture's rows, four bytes a pixel as Qt keeps them.
    info.out_color_space = cmyk ? JCS_CMYK : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_start_decompress(&info);
    if (int(info.output_width) != image.width() || int(info.output_height) != image.height() ||
        info.output_components != 4) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        auto* row = image.scanLine(int(info.output_scanline));
        JSAMPROW rows[] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        if (cmyk) {  // inverted CMYK, as Adobe's programs write it
            auto* out = reinterpret_cast<QRgb*>(row);
            for (int x = 0; x < image.width(); ++x) {
                const unsigned char* p = row + 4 * x;
                const unsigned k = p[3];
                out[x] = qRgb(int(p[0] * k / 255), int(p[1] * k / 255), int(p[2] * k / 255));
            }
        }
    }
    jpeg_finish_decompress(&info);
    const bool whole = errors.manager.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    return whole;
}

}  // namespace

Picture decodePicture(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const PictureFile file = inspectPicture({data, std::size_t(bytes.size())});
    if (file.format == PictureFormat::None) throw WorldError("no picture");
    if (long(file.width) * long(file.height) > maxDecodedPixels) return Picture::unread(file.width, file.height);

    QImage image;
    if (file.format == PictureFormat::Jpeg) {
        image = QImage(file.width, file.height, QImage::Format_RGB32);
        if (image.isNull() || !decodeJpegInto(bytes, image)) throw WorldError("damaged");
    } else {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, file.format == PictureFormat::Bmp ? "bmp" : "gif");
        reader.setAllocationLimit(64);  // megabytes: far more than any picture decoded here needs
        image = reader.read();
    }
    if (image.isNull() || image.size() != QSize(file.width, file.height)) throw WorldError("damaged");
    return Picture::fromImage(toImage(image));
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
