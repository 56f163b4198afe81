#pragma once
// The program's named colours and the helpers that turn them into QColors.
// Kept apart from the theme (theme/erp_theme.h) so that the many units that
// only paint with a named colour do not depend on the style's machinery.
#include "models/hue_scale.h"

#include <QColor>

// The program's colours. Two layers:
//   ErpHue   - the one hue scale (models/hue_scale.h), which the printed
//              pages use too: every colour value, each written once.
//   ErpColor - the roles: what a colour means where it is drawn (primary, text,
//              border, error, due, paid, verified, offline, abnormal ...), each
//              defined as a hue. Two roles may share a hue; a role is never
//              written as a second literal of a value the scale already has.
// Screens and components paint with a role, or with a hue where the colour
// only tells things apart (category, tile and tube tones, chart series); a
// colour a new screen needs is added to the scale and here, not written where
// it is drawn.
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
