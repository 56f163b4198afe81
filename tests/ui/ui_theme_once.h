/*
 * Applies the theme to qApp once; later calls return at once.
 */
#pragma once
#include "theme/erp_theme.h"

#include <QApplication>

namespace shelltest {
inline void ensureTheme() {
  static bool applied = false;
  if (applied) return;
  applied = true;
  ErpTheme::build().apply(*qApp);
}
} // namespace shelltest
