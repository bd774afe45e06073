#pragma once
// The About box on Qt: a fixed dialog with no system menu and no close
// button, showing the model's logo and credit line, its contact label and
// its OK button.

#include <QDialog>

#include "about/about.h"

class QLabel;
class QPushButton;

namespace plindor {

class AboutView : public QDialog {
    Q_OBJECT
public:
    AboutView(About& box, QWidget* owner);

    // The contact label's width for its text, as the toolkit draws it.
    int labelWidth() const;
    // Puts the label, logo and button where the model has them.
    void placeControls();
    QPushButton* okButton() const { return ok_; }
    QLabel* contactLabel() const { return label_; }
    About& box() const { return box_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    About& box_;
    QLabel* label_;
    QPushButton* ok_;
};

}  // namespace plindor
