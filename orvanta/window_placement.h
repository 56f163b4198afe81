#pragma once
// Where the program's window opens: at its own size, centred, on a screen
// with room for it; filling the screen's free area (maximised) on one
// without, such as a 1366x768 monitor or a 1920x1080 laptop at 150 %.
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace orvanta {

// The window's own size and the smallest it can be made, in logical pixels.
inline constexpr QSize kDefaultWindowSize{1360, 840};
inline constexpr QSize kMinimumWindowSize{800, 600};
// What the system's frame (title bar and borders) adds around the content.
inline constexpr QSize kWindowFrameAllowance{16, 40};

struct WindowPlacement {
  QRect geometry; // the content's rectangle when not maximised
  bool maximised = false;
  QSize minimumSize; // never larger than the free area
};

// `available` is the screen's area less the task bar, in logical pixels.
WindowPlacement placeWindow(QSize wanted, const QRect &available);

// Sizes and shows `window` on `screen` (the primary screen when null).
void showPlaced(QWidget &window, QScreen *screen = nullptr);

} // namespace orvanta
