#pragma once
// The program's named colours and the helpers that turn them into QColors.
// Kept apart from the theme (theme/erp_theme.h) so that the many units that
// only paint with a named colour do not depend on the style's machinery.
#include <QColor>

// The program's colours by name. Screens and components take every colour
// from here (QColor::fromRgba(ErpColor::border), or erpColor(...)); a colour
// a new screen needs is added here with a name, not written where it is drawn.
namespace ErpColor {
// Blues: the brand and its tints.
inline constexpr QRgb brandBlue = 0xFF0066FF;
inline constexpr QRgb secondary = 0xFF0284C7;
inline constexpr QRgb blueDeep = 0xFF0062F5;   // gradient start of the patients tile
inline constexpr QRgb blueBright = 0xFF0077FF; // gradient end of the patients tile
inline constexpr QRgb blueFaint = 0xFFEFF6FF;  // hover and tint behind blue text
inline constexpr QRgb blueSoft = 0xFFDBEAFE;
inline constexpr QRgb blueLight = 0xFFBFDBFE;  // avatar fill
inline constexpr QRgb blueMuted = 0xFF93C5FD;  // captions and idle icons on the sidebar
inline constexpr QRgb skyFaint = 0xFFF0F9FF;
inline constexpr QRgb skyTint = 0xFFE0F2FE;
inline constexpr QRgb skyBorder = 0xFFBAE6FD;
inline constexpr QRgb skyAccent = 0xFF7DD3FC;  // sidebar logo, selected entry's outline
inline constexpr QRgb navy = 0xFF0B2247;       // sidebar background

// Slate: text, borders and fills.
inline constexpr QRgb darkText = 0xFF0F172A;
inline constexpr QRgb darkHover = 0xFF1E293B;  // a dark button under the pointer
inline constexpr QRgb secondaryText = 0xFF334155;
inline constexpr QRgb slateText = 0xFF475569;
inline constexpr QRgb mutedText = 0xFF64748B;
inline constexpr QRgb hint = 0xFF94A3B8;
inline constexpr QRgb borderStrong = 0xFFCBD5E1;
inline constexpr QRgb border = 0xFFE2E8F0;
inline constexpr QRgb lightFill = 0xFFF1F5F9;
inline constexpr QRgb subtleFill = 0xFFF8FAFC;
inline constexpr QRgb pageBackground = 0xFFF3F6FA;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;
// Test entry: action buttons, tinted boxes and the STAT strip.
inline constexpr QRgb amber = 0xFFD97706;
inline constexpr QRgb purple = 0xFF7C3AED;
inline constexpr QRgb greenTint = 0xFFECFDF5;
inline constexpr QRgb greenBorder = 0xFFA7F3D0;
inline constexpr QRgb blueTint = 0xFFEFF6FF;
inline constexpr QRgb blueBorder = 0xFFBFDBFE;
inline constexpr QRgb redTint = 0xFFFEF2F2;
inline constexpr QRgb redBorder = 0xFFFECACA;
inline constexpr QRgb amberTint = 0xFFFFFBEB;
inline constexpr QRgb amberBorder = 0xFFFDE68A;
// Report stages, payment badges and pills.
inline constexpr QRgb successGreen = 0xFF16A34A;
inline constexpr QRgb teal = 0xFF0891B2;
inline constexpr QRgb amberBright = 0xFFF59E0B;
inline constexpr QRgb amberSoft = 0xFFFEF3C7;
inline constexpr QRgb slateInk = 0xFF1E293B;
// Specimen tubes: the caps a sample type is drawn in.
inline constexpr QRgb tubeBlue = 0xFF2563EB;
inline constexpr QRgb tubeGrey = 0xFF4B5563;

// Greens: success, the sign-in panel, WhatsApp.
inline constexpr QRgb green = 0xFF10B981;
inline constexpr QRgb greenDark = 0xFF059669;
inline constexpr QRgb greenText = 0xFF065F46;
inline constexpr QRgb greenDeep = 0xFF064E3B;
inline constexpr QRgb greenMint = 0xFF6EE7B7;
inline constexpr QRgb greenSoft = 0xFFD1FAE5;
inline constexpr QRgb greenFaint = 0xFFF0FDF4;
inline constexpr QRgb whatsappGreen = 0xFF16A34A;

// Reds: errors, sign out, counts.
inline constexpr QRgb errorRed = 0xFFDC2626;
inline constexpr QRgb redBright = 0xFFEF4444;  // count badges
inline constexpr QRgb redSoft = 0xFFF87171;    // red on the dark sidebar
inline constexpr QRgb errorBorder = 0xFFFECACA;
inline constexpr QRgb errorSoft = 0xFFFEE2E2;
inline constexpr QRgb errorTint = 0xFFFEF2F2;
inline constexpr QRgb abnormalRed = 0xFFB91C1C; // an abnormal result as the printed report shows it

// Ambers and oranges: warnings, offline, money.
inline constexpr QRgb amberDark = 0xFFB45309;
inline constexpr QRgb amberEdge = 0xFFFCD34D;    // the offline pill's outline
inline constexpr QRgb orange = 0xFFFF8800;
inline constexpr QRgb orangeDark = 0xFFEA580C;
inline constexpr QRgb orangeTint = 0xFFFFF7ED;

// Violets: help and reports.
inline constexpr QRgb violet = 0xFF6D28D9;
inline constexpr QRgb violetBright = 0xFF7C3AED;
inline constexpr QRgb violetBorder = 0xFFDDD6FE;
inline constexpr QRgb violetTint = 0xFFF5F3FF;
inline constexpr QRgb indigo = 0xFF4F46E5;     // the header banner's card, inventory category pills

// Catalogue: the pink of endocrine and thyroid categories (the other
// category colours reuse the names above).
inline constexpr QRgb categoryPink = 0xFFDB2777;

// See-through layers.
inline constexpr QRgb barrier = 0x8A000000;           // the dim behind a dialog
inline constexpr QRgb sidebarHairline = 0x18FFFFFF;
inline constexpr QRgb sidebarEntryFill = 0x47020617;
inline constexpr QRgb sidebarEntryBorder = 0x0FFFFFFF;
inline constexpr QRgb sidebarEntryHover = 0x14FFFFFF;
} // namespace ErpColor

// A named colour as a QColor.
inline QColor erpColor(QRgb rgba) { return QColor::fromRgba(rgba); }

// `color` with its red, green and blue kept and its alpha replaced by
// round(clamp(fraction, 0, 1) * 255), halves away from zero. The input's own
// alpha plays no part; NaN counts as 0.
QColor withAlphaFraction(const QColor &color, double fraction);

// Result fields of the findings editor: a flagged value and a filled one.
namespace ErpColor {
inline constexpr QRgb abnormalFill = 0xFFFEF2F2;
inline constexpr QRgb abnormalBorder = 0xFFF87171;
inline constexpr QRgb abnormalText = 0xFF991B1B;
inline constexpr QRgb resultFill = 0xFFF0FDF4;
inline constexpr QRgb resultBorder = 0xFF86EFAC;
inline constexpr QRgb resultText = 0xFF166534;
inline constexpr QRgb autoCalcFill = 0xFFE0F2FE;
inline constexpr QRgb amberBolt = 0xFFF59E0B;
inline constexpr QRgb categoryBand = 0xFFEFF6FF;
} // namespace ErpColor
