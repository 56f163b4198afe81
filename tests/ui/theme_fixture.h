#pragma once
// Widget tests of the theme and components: the theme is installed once per
// binary, as the application root does.
#include "theme/erp_theme.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace themetest {

inline void ensureTheme() {
  static bool applied = false;
  if (applied) return;
  applied = true;
  ErpTheme::build().apply(*qApp);
}

// Lays out and renders `w` at `size` (device pixel ratio 1).
inline QImage render(QWidget &w, QSize size = QSize()) {
  if (size.isValid()) w.resize(size);
  w.show();
  // Layout requests are posted; a few rounds settle nested layouts.
  for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
  return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace themetest
