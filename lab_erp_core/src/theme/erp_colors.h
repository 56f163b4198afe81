#pragma once
// The program's named colours and the helpers that turn them into QColors.
// Kept apart from the theme (theme/erp_theme.h) so that the many units that
// only paint with a named colour do not depend on the style's machinery.
#include <QColor>

// The program's colours. Two layers:
//   ErpHue   - the one hue scale: every colour value the program paints with,
//              each written once, named by family and step (50 lightest, 900
//              darkest) or, for the few colours of our own, by what they are.
//   ErpColor - the roles: what a colour means where it is drawn (primary, text,
//              border, error, due, paid, verified, offline, abnormal ...), each
//              defined as a hue. Two roles may share a hue; a role is never
//              written as a second literal of a value the scale already has.
// Screens and components paint with a role, or with a hue where the colour
// only tells things apart (category, tile and tube tones, chart series); a
// colour a new screen needs is added here, not written where it is drawn.
namespace ErpHue {
// Our own blues and the page grey.
inline constexpr QRgb brand = 0xFF0066FF;
inline constexpr QRgb brandDeep = 0xFF0062F5;   // gradient start of the patients tile
inline constexpr QRgb brandBright = 0xFF0077FF; // gradient end of the patients tile
inline constexpr QRgb navy = 0xFF0B2247;        // sidebar background
inline constexpr QRgb pageGrey = 0xFFF3F6FA;
inline constexpr QRgb orangeBright = 0xFFFF8800;
inline constexpr QRgb cardBlueTop = 0xFF0B63CE; // the blue card's gradient
inline constexpr QRgb cardBlueBottom = 0xFF0950A7;

inline constexpr QRgb blue50 = 0xFFEFF6FF;
inline constexpr QRgb blue100 = 0xFFDBEAFE;
inline constexpr QRgb blue200 = 0xFFBFDBFE;
inline constexpr QRgb blue300 = 0xFF93C5FD;
inline constexpr QRgb blue600 = 0xFF2563EB;

inline constexpr QRgb sky50 = 0xFFF0F9FF;
inline constexpr QRgb sky100 = 0xFFE0F2FE;
inline constexpr QRgb sky200 = 0xFFBAE6FD;
inline constexpr QRgb sky300 = 0xFF7DD3FC;
inline constexpr QRgb sky600 = 0xFF0284C7;

inline constexpr QRgb cyan600 = 0xFF0891B2;
inline constexpr QRgb teal600 = 0xFF0D9488;

inline constexpr QRgb slate50 = 0xFFF8FAFC;
inline constexpr QRgb slate100 = 0xFFF1F5F9;
inline constexpr QRgb slate200 = 0xFFE2E8F0;
inline constexpr QRgb slate300 = 0xFFCBD5E1;
inline constexpr QRgb slate400 = 0xFF94A3B8;
inline constexpr QRgb slate500 = 0xFF64748B;
inline constexpr QRgb slate600 = 0xFF475569;
inline constexpr QRgb slate700 = 0xFF334155;
inline constexpr QRgb slate800 = 0xFF1E293B;
inline constexpr QRgb slate900 = 0xFF0F172A;
inline constexpr QRgb gray600 = 0xFF4B5563;
inline constexpr QRgb white = 0xFFFFFFFF;
inline constexpr QRgb black = 0xFF000000;

inline constexpr QRgb emerald50 = 0xFFECFDF5;
inline constexpr QRgb emerald100 = 0xFFD1FAE5;
inline constexpr QRgb emerald200 = 0xFFA7F3D0;
inline constexpr QRgb emerald300 = 0xFF6EE7B7;
inline constexpr QRgb emerald500 = 0xFF10B981;
inline constexpr QRgb emerald600 = 0xFF059669;
inline constexpr QRgb emerald800 = 0xFF065F46;
inline constexpr QRgb emerald900 = 0xFF064E3B;

inline constexpr QRgb green50 = 0xFFF0FDF4;
inline constexpr QRgb green300 = 0xFF86EFAC;
inline constexpr QRgb green600 = 0xFF16A34A;
inline constexpr QRgb green800 = 0xFF166534;

inline constexpr QRgb red50 = 0xFFFEF2F2;
inline constexpr QRgb red100 = 0xFFFEE2E2;
inline constexpr QRgb red200 = 0xFFFECACA;
inline constexpr QRgb red400 = 0xFFF87171;
inline constexpr QRgb red500 = 0xFFEF4444;
inline constexpr QRgb red600 = 0xFFDC2626;
inline constexpr QRgb red700 = 0xFFB91C1C;
inline constexpr QRgb red800 = 0xFF991B1B;

inline constexpr QRgb amber50 = 0xFFFFFBEB;
inline constexpr QRgb amber100 = 0xFFFEF3C7;
inline constexpr QRgb amber200 = 0xFFFDE68A;
inline constexpr QRgb amber300 = 0xFFFCD34D;
inline constexpr QRgb amber500 = 0xFFF59E0B;
inline constexpr QRgb amber600 = 0xFFD97706;
inline constexpr QRgb amber700 = 0xFFB45309;

inline constexpr QRgb orange50 = 0xFFFFF7ED;
inline constexpr QRgb orange600 = 0xFFEA580C;

inline constexpr QRgb violet50 = 0xFFF5F3FF;
inline constexpr QRgb violet200 = 0xFFDDD6FE;
inline constexpr QRgb violet600 = 0xFF7C3AED;
inline constexpr QRgb violet700 = 0xFF6D28D9;
inline constexpr QRgb indigo600 = 0xFF4F46E5;

inline constexpr QRgb pink600 = 0xFFDB2777;
} // namespace ErpHue

namespace ErpColor {
// Brand and actions.
inline constexpr QRgb primary = ErpHue::brand; // primary actions, focused borders, selected tabs
inline constexpr QRgb secondary = ErpHue::sky600;
inline constexpr QRgb primaryTint = ErpHue::blue50; // hover, and the tint behind blue text
inline constexpr QRgb primarySoft = ErpHue::blue100;
inline constexpr QRgb primaryBorder = ErpHue::blue200; // outline of a blue box, the avatar's fill

// Text, borders and fills.
inline constexpr QRgb text = ErpHue::slate900;          // titles, values
inline constexpr QRgb textSecondary = ErpHue::slate700; // labels, legends
inline constexpr QRgb textMuted = ErpHue::slate500;     // subtitles, captions
inline constexpr QRgb hint = ErpHue::slate400;          // hints and disabled glyphs
inline constexpr QRgb borderStrong = ErpHue::slate300;
inline constexpr QRgb border = ErpHue::slate200;
inline constexpr QRgb fill = ErpHue::slate100; // light fills: enabled arrow buttons, small badges
inline constexpr QRgb fillSubtle = ErpHue::slate50;
inline constexpr QRgb page = ErpHue::pageGrey;
inline constexpr QRgb white = ErpHue::white;
inline constexpr QRgb black = ErpHue::black;

// The sidebar (on navy).
inline constexpr QRgb sidebarMuted = ErpHue::blue300; // captions and idle icons
inline constexpr QRgb sidebarAccent = ErpHue::sky300; // the logo, the selected entry's outline

// Success, and the green of what is done.
inline constexpr QRgb success = ErpHue::emerald600; // positive actions, active records
inline constexpr QRgb successText = ErpHue::emerald800;
inline constexpr QRgb successSoft = ErpHue::emerald100;
inline constexpr QRgb successTint = ErpHue::emerald50;
inline constexpr QRgb successBorder = ErpHue::emerald200;
inline constexpr QRgb successFaint = ErpHue::green50;
inline constexpr QRgb verified = ErpHue::green600; // a verified report
inline constexpr QRgb paid = ErpHue::green600;     // a report paid in full
inline constexpr QRgb whatsapp = ErpHue::green600;

// Errors, what is due and counts.
inline constexpr QRgb error = ErpHue::red600; // errors, the required-field mark
inline constexpr QRgb errorSoft = ErpHue::red100;
inline constexpr QRgb errorTint = ErpHue::red50;
inline constexpr QRgb errorBorder = ErpHue::red200;
inline constexpr QRgb due = ErpHue::red600; // a report with nothing paid
inline constexpr QRgb countBadge = ErpHue::red500;

// Warnings, work in progress and the offline state.
inline constexpr QRgb warning = ErpHue::amber600;
inline constexpr QRgb warningStrong = ErpHue::amber700; // amber text on a light fill
inline constexpr QRgb warningSoft = ErpHue::amber100;
inline constexpr QRgb warningTint = ErpHue::amber50;
inline constexpr QRgb warningBorder = ErpHue::amber200;
inline constexpr QRgb pending = ErpHue::amber500; // a report in testing, a part payment
inline constexpr QRgb offline = ErpHue::amber700; // the offline pill
inline constexpr QRgb offlineFill = ErpHue::amber100;
inline constexpr QRgb offlineBorder = ErpHue::amber300;

// Result fields of the findings editor: a flagged value, a filled one and a
// derived one.
inline constexpr QRgb abnormal = ErpHue::red700; // an abnormal result as the printed report shows it
inline constexpr QRgb abnormalFill = ErpHue::red50;
inline constexpr QRgb abnormalBorder = ErpHue::red400;
inline constexpr QRgb abnormalText = ErpHue::red800;
inline constexpr QRgb resultFill = ErpHue::green50;
inline constexpr QRgb resultBorder = ErpHue::green300;
inline constexpr QRgb resultText = ErpHue::green800;
inline constexpr QRgb derivedFill = ErpHue::sky100;
inline constexpr QRgb derivedMark = ErpHue::amber500; // the bolt beside a derived result

// See-through layers.
inline constexpr QRgb barrier = 0x8A000000; // the dim behind a dialog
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
