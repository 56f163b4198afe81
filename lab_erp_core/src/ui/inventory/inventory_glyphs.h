#pragma once
// The plus and minus marks of the inventory page's stock buttons.
#include <QColor>
#include <QIcon>

namespace InventoryGlyphs {
// Drawn in `color` (black strokes, for places that tint, unless told).
QIcon plus(const QColor &color = Qt::black);
QIcon minus(const QColor &color = Qt::black);
} // namespace InventoryGlyphs
