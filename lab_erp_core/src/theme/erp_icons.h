#pragma once
// A small set of monochrome line glyphs drawn from SVG paths, and tinting.
// Components tint every icon they are given to the colour they draw it in, so
// any single-colour QIcon works (these glyphs, theme icons or the pages' own).
#include <QByteArray>
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>

enum class ErpGlyph {
  home,
  chevronLeft,
  chevronRight,
  chevronDown,
  search,
  add,
  edit,
  trash,
  print,
  refresh,
  close,
  check,
  person,
  people,
  download,
  upload,
  filter,
  calendar,
  eye,
  eyeOff,
  lock,
  mail,
  flask,
  bolt,
  qrScanner,
  receipt,
  wallet,
  chart,
  settings,
  info,
  warning,
  error,
  cloud,
  cloudOff,
  logout,
  report,
  science,
  phone,
  bell,
  megaphone,
  headset,
  keyboard,
  arrowForward,
  microscope,
  checkCircle,
  pieChart,
  personAdd,
  addBox,
  addCircle,
  medicalCase,
  hub,
  tag,
  listCheck,
  box,
  personGear,
  help,
  history,
  undo,
  clock,
  globe,
  halfCircle,
  money,
};

namespace ErpIcons {
// The glyph as a resolution-independent icon (black strokes; tint it).
QIcon glyph(ErpGlyph g);
// The glyph drawn in `color` (for places that do not tint, such as line-edit actions).
QIcon glyph(ErpGlyph g, const QColor &color);
// An icon from SVG markup in a 24 x 24 view box.
QIcon fromSvg(const QByteArray &svg);
// `icon` at `size` with every opaque pixel painted in `color`, keeping alpha.
QPixmap tinted(const QIcon &icon, const QSize &size, const QColor &color, qreal devicePixelRatio = 1.0);
} // namespace ErpIcons
