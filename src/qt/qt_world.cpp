#include "qt/qt_world.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QCompleter>
#include <QMessageBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeView>
#include <QScreen>
#include <QSettings>
#include <chrono>
#include <vector>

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

// The toolkit's dialog comes up at 624 × 412 with its columns at fixed
// widths, too narrow for sizes, types and dates ("11....KiB", "GIF...age"):
// the columns but the name take the width of what they show, the name the
// rest, and the dialog comes up large enough for them, within the screen.
void showWhole(QFileDialog& box) {
    if (auto* tree = box.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = tree->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    QSize size(880, 520);
    if (const QScreen* screen = box.screen()) size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    box.resize(size);
}

// The rows a typed name selects in the dialog's list: whatever the name
// leads through on its way ("/", "tmp", ...) is selected as it is typed, and
// the dialog lets go of the rows the name has left only while the name box
// holds the keyboard, which the completion list takes once it is up. The
// rows then pile up, and Return takes them all: the dialog goes into the
// first folder among them and opens nothing. Each key that edits the name
// lets go of them first; the dialog then selects what the name names now.
class TypedNameSelectsAlone : public QObject {
public:
    TypedNameSelectsAlone(QFileDialog& box, QLineEdit& name) : QObject(&box), box_(box) {
        name.installEventFilter(this);
        if (name.completer() && name.completer()->popup()) name.completer()->popup()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool edits = !key->text().isEmpty() && key->text().at(0).isPrint();
        if (edits || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
            if (auto* view = box_.findChild<QAbstractItemView*>(QStringLiteral("listView")); view && view->selectionModel())
                view->selectionModel()->clear();
        return false;
    }

private:
    QFileDialog& box_;
};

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
        showWhole(*openBox_);
        if (auto* name = openBox_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            new TypedNameSelectsAlone(*openBox_, *name);
    }
    QFileDialog& box = *openBox_;
    box.setFileMode(dialog.Flags & cdlOFNFileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    box.setDirectory(QDir::currentPath());
    box.setNameFilter(nameFilter(dialog.Filter));
    // Each use starts as a new dialog would: no completions up, the
    // caller's name in its box or none (selectFile() leaves the box as it
    // was for an empty name), and nothing selected in its list. A row left
    // selected (even the folder itself, which emptying the box or typing a
    // path selects on the way) would be taken with the next name and the
    // choice lost. The box and the lists are the dialog's own widgets, known
    // by their names.
    auto* name = box.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name && name->completer() && name->completer()->popup()) name->completer()->popup()->hide();
    if (name) name->clear();
    if (dialog.FileName.empty()) {
        for (const char* list : {"listView", "treeView"})
            if (auto* view = box.findChild<QAbstractItemView*>(QLatin1String(list)); view && view->selectionModel())
                view->selectionModel()->clear();
    } else {
        box.selectFile(QString::fromStdString(dialog.FileName));
    }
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
