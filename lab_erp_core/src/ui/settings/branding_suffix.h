#pragma once
// A unit ("px", "mm") drawn inside the right end of a one-line number box.
#include <QString>

class QLineEdit;

namespace BrandingSuffix {
// Adds `suffix` to `edit` (kept clear of the text) and asks for a number
// keyboard.
void attach(QLineEdit *edit, const QString &suffix);
} // namespace BrandingSuffix
