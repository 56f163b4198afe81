#pragma once
// The application's one theme and the colour helper every component uses.
//
// The theme is a Fusion-based proxy style plus a palette. Components and
// screens take their colours from ErpColor and their text looks from ErpText
// (theme/erp_text_style.h).
#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPalette>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QApplication;
class QStyle;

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

// How a QPushButton is drawn. Buttons without a kind are outlined; flat
// buttons (QPushButton::setFlat) are drawn as text buttons.
enum class ErpButtonKind { filled, outlined, text };

// The theme value: everything QApplication needs, plus the sizes the style
// draws with (kept here so tests and screens read the same numbers).
struct ErpThemeData {
  QPalette palette;
  // Deliberately narrow; the proxy style does the drawing.
  QString styleSheet;

  QColor seed = QColor::fromRgba(ErpColor::brandBlue);
  QColor primary = QColor::fromRgba(ErpColor::brandBlue);
  QColor secondary = QColor::fromRgba(ErpColor::secondary);
  QColor surface = QColor::fromRgba(ErpColor::white);
  QColor error = QColor::fromRgba(ErpColor::errorRed);
  QColor pageBackground = QColor::fromRgba(ErpColor::pageBackground);
  QColor divider = QColor::fromRgba(ErpColor::border);

  // Text fields.
  QColor fieldFill = QColor::fromRgba(ErpColor::white);
  QMarginsF fieldPadding{12, 13, 12, 13};
  double fieldRadius = 8;
  double fieldBorderWidth = 1;
  QColor fieldBorder = QColor::fromRgba(ErpColor::border);
  double fieldFocusBorderWidth = 1.6;
  QColor fieldFocusBorder = QColor::fromRgba(ErpColor::brandBlue);
  QColor fieldLabel = QColor::fromRgba(ErpColor::secondaryText); // 13, weight 500
  QColor fieldFloatingLabel = QColor::fromRgba(ErpColor::brandBlue); // 12, weight 700
  QColor fieldHint = QColor::fromRgba(ErpColor::hint); // 13

  // Buttons.
  QColor filledFill = QColor::fromRgba(ErpColor::brandBlue);
  QColor filledText = QColor::fromRgba(ErpColor::white);
  QMarginsF filledPadding{18, 12, 18, 12};
  QColor outlinedText = QColor::fromRgba(ErpColor::darkText);
  QColor outlinedBorder = QColor::fromRgba(ErpColor::border);
  QMarginsF outlinedPadding{14, 11, 14, 11};
  double buttonRadius = 8;

  // Data tables.
  QColor tableHeadingText = QColor::fromRgba(ErpColor::secondaryText); // 12, weight 800
  QColor tableCellText = QColor::fromRgba(ErpColor::darkText); // 13

  // A new proxy style on Fusion drawing with these values (the caller owns it).
  QStyle *createStyle() const;
  // Installs style, palette and style sheet on the application.
  void apply(QApplication &app) const;
};

class ErpTheme {
public:
  ErpTheme() = delete;

  // Builds a new theme value on every call; the root builds it once.
  static ErpThemeData build();

  static void setButtonKind(QAbstractButton *button, ErpButtonKind kind);
  static ErpButtonKind buttonKind(const QAbstractButton *button);
  // One button's own colours in place of its kind's: the fill (filled and
  // outlined buttons), the text and icon colour, and the fill of a disabled
  // filled button (none keeps the theme's grey).
  static void setButtonColors(QAbstractButton *button, const QColor &fill, const QColor &text,
                              const QColor &disabledFill = QColor());
  // The outline of an outlined button in place of the theme's (an invalid
  // colour gives the theme's back).
  static void setButtonBorder(QAbstractButton *button, const QColor &border);
  static QColor buttonFill(const QAbstractButton *button);
  static void setButtonRadius(QAbstractButton *button, double radius);

  // A font of `px` logical pixels (fractions allowed), a CSS-like weight
  // (100..900) and absolute letter spacing, on the application's family.
  static QFont font(double px, int weight = 400, double letterSpacing = 0);
  // The families the program's text is set in, tried in order (the theme
  // installs them as the application font's).
  static QStringList fontFamilies();
};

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
