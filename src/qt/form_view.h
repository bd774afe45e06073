#pragma once
// The main window on Qt: a humble view that shows Form15's controls as they
// stand and forwards presses, menu commands, timer ticks and the close button
// to it. It makes no game decision.

#include <QMainWindow>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "game/form15.h"

class QAction;
class QMenu;

namespace plindor {

class ClientArea;

class Form15View : public QMainWindow {
    Q_OBJECT
public:
    explicit Form15View(Form15& form, QWidget* parent = nullptr);

    ClientArea* clientArea() const { return client_; }
    QAction* action(const MenuEntry& entry) const;
    // Restores the window if minimised and brings it (and any dialog it has
    // open) to the front; where the desktop refuses, it marks the window as
    // wanting attention.
    void bringToFront();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void showEntry(const MenuEntry& entry);
    void showCaption();
    void showPosition();
    void showWindow();
    // Tells the game the outer size when the desktop's frame changes it.
    void reportFrame();

    Form15& form_;
    ClientArea* client_;
    std::map<const MenuEntry*, QAction*> actions_;
    bool inCloseEvent_ = false;
    unsigned shownPlacements_ = 0;
    QSize reportedFrame_;
    std::pair<std::uint64_t, Rgb> shownBackground_{~std::uint64_t(0), 0};
};

// The client area: the window's background and picture, then every shown
// control in stacking order (the cells, then the goal preview above them).
class ClientArea : public QWidget {
    Q_OBJECT
public:
    explicit ClientArea(Form15& form, QWidget* parent = nullptr);
    // The widget that stands for cell k (1 to 16) before screen readers.
    QWidget* cell(int k) const { return cells_.at(std::size_t(k - 1)); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Form15& form_;
    std::vector<QWidget*> cells_;
};

}  // namespace plindor
