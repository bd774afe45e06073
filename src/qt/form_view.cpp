#include "qt/form_view.h"

#include "qt/painting.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <cmath>

#include "qt/qt_world.h"
#include "qt/timer_view.h"

namespace plindor {

namespace {

int toTwips(int pixels) { return pixels * Window::twipsPerPixel; }
int toPixels(int twips) { return int(std::lround(double(twips) / Window::twipsPerPixel)); }

// Button and modifier codes as the game receives them: 1 left, 2 right,
// 4 middle; 1 Shift, 2 Ctrl, 4 Alt.
int buttonCode(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

int shiftCode(Qt::KeyboardModifiers m) {
    return (m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::ControlModifier) ? 2 : 0) |
           (m.testFlag(Qt::AltModifier) ? 4 : 0);
}

// The four menus must fit side by side over a board only 217 pixels wide,
// so the menu bar's items get less padding than the toolkit gives them.
class CompactMenuBarStyle : public QProxyStyle {
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                const int text = item->fontMetrics.horizontalAdvance(QString(item->text).remove(QLatin1Char('&')));
                s.setWidth(text + 10);
            }
        }
        return s;
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_MenuBarHMargin || metric == PM_MenuBarItemSpacing) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

}  // namespace

// ---- Main window ---------------------------------------------------------

Form15View::Form15View(Form15& form, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      form_(form), client_(new ClientArea(form, this)) {
    setCentralWidget(client_);
    buildMenus();
    // The four menus must fit side by side over a board only 217 pixels wide.
    auto* style = new CompactMenuBarStyle;
    style->setParent(this);
    menuBar()->setStyle(style);
    QFont menuFont = menuBar()->font();
    menuFont.setPixelSize(11);
    menuBar()->setFont(menuFont);
    QIcon icon(QStringLiteral(":/pictures/icon.png"));
    icon.addFile(QStringLiteral(":/pictures/icon@2x.png"));  // for denser screens
    setWindowIcon(icon);

    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(Form15::clientWidth, Form15::clientHeight + menuHeight);
    // The frame is not known until the window is mapped; showEvent corrects it.
    form_.window.setOuterSize(toTwips(width()), toTwips(height()));

    // Screen readers name the window by the game's title, not by the
    // caption, which scrolls several times a second.
    setAccessibleName(QString::fromUtf8(Form15::title));
    form_.window.changed = [this] { showWindow(); };
    new TimerView(form_.Timer1, [this] { form_.timerTick(form_.Timer1); }, this);
    showCaption();
}

void Form15View::buildMenus() {
    for (MenuEntry* menuEntry : form_.menuBar) {
        QMenu* menu = menuBar()->addMenu(QString::fromStdString(menuEntry->caption()));
        actions_[menuEntry] = menu->menuAction();
        for (MenuEntry* item : menuEntry->items()) {
            if (item->isSeparator()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromStdString(item->caption()));
            action->setObjectName(QString::fromStdString(item->name()));
            actions_[item] = action;
            connect(action, &QAction::triggered, this, [this, item, action] {
                // The model decides the check marks; undo Qt's own toggling.
                action->setChecked(item->checked());
                form_.menuClick(*item);
            });
            item->changed = [this, item] { showEntry(*item); };
            showEntry(*item);
        }
        menu->menuAction()->setObjectName(QString::fromStdString(menuEntry->name()));
        menuEntry->changed = [this, menuEntry] { showEntry(*menuEntry); };
        showEntry(*menuEntry);
    }
}

QAction* Form15View::action(const MenuEntry& entry) const {
    const auto it = actions_.find(&entry);
    return it == actions_.end() ? nullptr : it->second;
}

void Form15View::showEntry(const MenuEntry& entry) {
    QAction* a = action(entry);
    if (!a) return;
    a->setEnabled(entry.enabled());
    if (entry.checked()) a->setCheckable(true);
    a->setChecked(entry.checked());
}

void Form15View::showCaption() {
    QString caption = QString::fromStdString(form_.window.caption());
    // An empty title makes the desktop put a name of its own there (Qt on
    // X11 and on Wayland sends the application's name, openbox shows
    // "Unnamed Window"); one space looks empty and stays as it is.
    if (caption.isEmpty()) caption = QStringLiteral(" ");
    if (caption != windowTitle()) setWindowTitle(caption);
}

void Form15View::showPosition() {
    // Only where the game placed the window anew: a caption or a menu change
    // leaves it where the player put it.
    if (form_.window.placements() == shownPlacements_) return;
    shownPlacements_ = form_.window.placements();
    move(toPixels(form_.window.left()), toPixels(form_.window.top()));
}

void Form15View::reportFrame() {
    const QRect frame = frameGeometry();
    if (!isVisible() || frame.size() == reportedFrame_) return;
    reportedFrame_ = frame.size();
    form_.outerSizeChanged(toTwips(frame.width()), toTwips(frame.height()));
}

void Form15View::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (isVisible()) form_.window.noteMoved(toTwips(pos().x()), toTwips(pos().y()));
    reportFrame();
}

void Form15View::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    reportFrame();
}

void Form15View::showWindow() {
    if (!form_.window.loaded()) {
        if (!inCloseEvent_) close();
        return;
    }
    showCaption();
    showPosition();
    if (form_.window.state() == WindowState::Normal && (windowState() & Qt::WindowMinimized))
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // The client area only when its background changed: the caption changes
    // every 300 ms and needs no repaint of the board.
    const auto background = std::make_pair(form_.window.picture().handle(), form_.window.backColor());
    if (background != shownBackground_) {
        shownBackground_ = background;
        client_->update();
    }
}

void Form15View::bringToFront() {
    if (!isVisible()) return;
    if (isMinimized()) setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    QWidget* front = QApplication::activeModalWidget();
    for (QWidget* w : {static_cast<QWidget*>(this), front}) {
        if (!w) continue;
        w->raise();
        w->activateWindow();
    }
    QApplication::alert(front ? front : this);
}

void Form15View::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    reportFrame();
    showCaption();
}

void Form15View::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        form_.window.setState(isMinimized() ? WindowState::Minimized : WindowState::Normal);
}

void Form15View::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: form_.arrowKey(Form15::Arrow::Left); break;
    case Qt::Key_Right: form_.arrowKey(Form15::Arrow::Right); break;
    case Qt::Key_Up: form_.arrowKey(Form15::Arrow::Up); break;
    case Qt::Key_Down: form_.arrowKey(Form15::Arrow::Down); break;
    default: QMainWindow::keyPressEvent(event); return;
    }
}

void Form15View::closeEvent(QCloseEvent* event) {
    // The window goes only when the game unloads it, which may wait until a
    // move under way is complete.
    if (form_.window.loaded()) {
        inCloseEvent_ = true;
        form_.closeRequest();
        inCloseEvent_ = false;
    }
    event->setAccepted(!form_.window.loaded());
}

// ---- Client area ---------------------------------------------------------

ClientArea::ClientArea(Form15& form, QWidget* parent) : QWidget(parent), form_(form) {
    setFixedSize(Form15::clientWidth, Form15::clientHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // One widget for each cell, so that screen readers can tell what it
    // shows; the client area paints the cells and takes their presses.
    for (int k = 1; k <= 16; ++k) {
        auto* cell = new QWidget(this);
        const PictureControl& c = form_.Image(k);
        cell->setGeometry(c.left(), c.top(), c.width(), c.height());
        cell->setAttribute(Qt::WA_TransparentForMouseEvents);
        cell->setAttribute(Qt::WA_NoSystemBackground);
        cells_.push_back(cell);
    }
    for (int k = 1; k <= Form15::imageCount; ++k) {
        PictureControl& c = form_.Image(k);
        c.changed = [this, &c, k] {
            update(c.left(), c.top(), c.width(), c.height());
            if (k <= 16) cells_[std::size_t(k - 1)]->setAccessibleName(QString::fromStdString(form_.cellDescription(k)));
        };
    }
}

void ClientArea::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setClipRegion(event->region());
    const Window& w = form_.window;
    p.fillRect(rect(), QColor::fromRgb(w.backColor()));
    if (!w.picture().isEmpty()) drawPicture(p, QRect(0, 0, w.picture().width(), w.picture().height()), w.picture());
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, Form15::previewIndex}) {
        const PictureControl& c = form_.Image(k);
        if (!c.visible()) continue;
        const QRect r(c.left(), c.top(), c.width(), c.height());
        if (!event->region().intersects(r)) continue;
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        drawControl(p, c);
        p.restore();
    }
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    form_.mouseDown(at.x(), at.y(), buttonCode(event->button()), shiftCode(event->modifiers()));
}

}  // namespace plindor
