/*
 * Makes two icons in the caller's colour: the plus comes from the shared glyph set, the minus is a
 * small SVG composed here.
 */
#include "ui/inventory/inventory_glyphs.h"

#include "theme/erp_icons.h"

namespace InventoryGlyphs {

QIcon plus(const QColor &color) { return ErpIcons::glyph(ErpGlyph::add, color); }

QIcon minus(const QColor &color) {
  // HexRgb gives the #rrggbb form, so black becomes #000000 and any alpha is dropped.
  const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='" +
                         color.name(QColor::HexRgb).toLatin1() +
                         "' stroke-width='2.2' stroke-linecap='round'><path d='M5 12h14'/></svg>";
  return ErpIcons::fromSvg(svg);
}

} // namespace InventoryGlyphs
