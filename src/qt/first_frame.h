#pragma once
// Runs a piece of work once a widget has first been painted (and its frame
// handed to the display), so that slow work started then does not hold up
// the window's first appearance.

#include <functional>

class QWidget;

namespace plindor {

// Calls `then` once, on the widget's thread, as soon as the event loop is
// free after the widget's first paint; at the latest `latestMs` after this
// call, for a window that is never painted (minimised, or on a desktop that
// does not show it).
void afterFirstFrame(QWidget* widget, std::function<void()> then, int latestMs = 1000);

}  // namespace plindor
