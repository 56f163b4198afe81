#pragma once
// What a screen reader finds in a window: every interactive control reached
// through the accessibility bus (QAccessible), as a reader walks it, with the
// ones that have no accessible name, so a test can require that none is
// left unnamed on a page or in a dialog.
#include <QString>
#include <QStringList>

class QWidget;

namespace a11y {

struct ControlCount {
  int interactive = 0;   // shown, interactive controls walked
  QStringList unnamed;   // "<role> <class>#<objectName> in <parent>#<name>"
  QStringList multiline; // the names of the multi-line fields walked (notes boxes)
};

// Walks the accessible tree below `root` (shown objects only) and counts
// the buttons, check boxes, fields, selectors, sliders, tabs and lists.
ControlCount countControls(QWidget *root);

} // namespace a11y
