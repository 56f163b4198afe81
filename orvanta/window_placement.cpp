#include "window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace orvanta {

WindowPlacement placeWindow(QSize wanted, const QRect &available) {
  WindowPlacement out;
  const QSize room = (available.size() - kWindowFrameAllowance).expandedTo(QSize(1, 1));
  out.minimumSize = kMinimumWindowSize.boundedTo(room);
  if (wanted.width() <= room.width() && wanted.height() <= room.height()) {
    out.geometry = QRect(QPoint(0, 0), wanted);
    out.geometry.moveCenter(available.center());
    return out;
  }
  // Too large for this screen: the free area, less the frame, and maximised
  // so the system fits the frame around it.
  out.geometry = QRect(available.topLeft(), wanted.boundedTo(room));
  out.maximised = true;
  return out;
}

void showPlaced(QWidget &window, QScreen *screen) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kDefaultWindowSize);
  const WindowPlacement placement = placeWindow(kDefaultWindowSize, available);
  window.setMinimumSize(placement.minimumSize);
  window.setGeometry(placement.geometry);
  if (placement.maximised)
    window.showMaximized();
  else
    window.show();
}

} // namespace orvanta
