/*
 * Runs the About box as a modal dialog whose state lives in the model. The view passes the OK
 * click, the timer ticks and its own showing to the model, and the model answers through its
 * changed callbacks: a picture change repaints, and a window no longer loaded ends the dialog.
 * showAbout fixes the order: measure the label, load the model, place the widgets, then run.
 */
#include "qt/about_view.h"

#include "qt/painting.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cmath>

#include "qt/qt_world.h"
#include "qt/timer_view.h"

namespace plindor {

AboutView::AboutView(About& box, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      box_(box), label_(new QLabel(QString::fromStdString(box.Label2.caption), this)),
      ok_(new QPushButton(QString::fromStdString(box.Command1.caption), this)) {
    setModal(true);
    setFixedSize(About::innerWidth, About::innerHeight);
    setWindowTitle(QString::fromStdString(box.window.caption()));
    // Qt no longer clears the background, so paintEvent must fill the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { box_.Command1_Click(); });

    box_.window.changed = [this] {
        if (!box_.window.loaded()) accept();
    };
    box_.Picture1.changed = [this] {
        update(box_.Picture1.left(), box_.Picture1.top(), box_.Picture1.width(), box_.Picture1.height());
    };
    new TimerView(box_.Timer1, [this] { box_.Timer1_Timer(); }, this);
}

int AboutView::labelWidth() const { return label_->sizeHint().width(); }

void AboutView::placeControls() {
    const Label& l = box_.Label2;
    // The model's left may be fractional; floor takes 10.5 to 10 and -0.5 to -1.
    label_->setGeometry(int(std::floor(l.left)), l.top, l.width, l.height);
    const Button& b = box_.Command1;
    ok_->setGeometry(int(std::floor(b.left)), b.top, b.width, b.height);
    update();
}

void AboutView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    // The logo inside a single-line sunken border.
    const PictureControl& logo = box_.Image1;
    // QRect's right edge is left + width - 1, so the border stays inside the logo's area: left 10
    // and width 100 put the lines at 10 and 109, and the picture starts at 12.
    const QRect frame(logo.left(), logo.top(), logo.width(), logo.height());
    p.setPen(palette().dark().color());
    p.drawLine(frame.topLeft(), frame.topRight());
    p.drawLine(frame.topLeft(), frame.bottomLeft());
    p.setPen(palette().light().color());
    p.drawLine(frame.bottomLeft(), frame.bottomRight());
    p.drawLine(frame.topRight(), frame.bottomRight());
    if (!logo.picture().isEmpty())
        drawPicture(p, QRect(frame.left() + 2, frame.top() + 2, logo.picture().width(), logo.picture().height()),
                    logo.picture());
    // The credit line over the lower part of the logo.
    drawControl(p, box_.Picture1);
}

void AboutView::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    box_.Form_Activate();
}

void AboutView::closeEvent(QCloseEvent* event) {
    // Only OK closes the box.
    event->setAccepted(!box_.window.loaded());
}

void AboutView::keyPressEvent(QKeyEvent* event) {
    // QDialog would reject on Escape, ending exec with the model still loaded.
    if (event->key() == Qt::Key_Escape) return;  // no way out but OK
    QDialog::keyPressEvent(event);
}

void QtWorld::showAbout(About& box) {
    AboutView view(box, owner_);
    // Form_Load must find the width measured with the real font.
    box.Label2.width = view.labelWidth();
    box.Form_Load();
    view.placeControls();
    view.exec();
    // The model outlives the view, and these callbacks capture it.
    box.window.changed = nullptr;
    box.Picture1.changed = nullptr;
}

}  // namespace plindor
