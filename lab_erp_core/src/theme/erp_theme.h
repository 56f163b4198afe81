#pragma once
// The application's one theme: a Fusion-based proxy style plus a palette.
// Components and screens take their colours from ErpColor
// (theme/erp_colors.h) and their text looks from ErpText
// (theme/erp_text_style.h); a unit that only needs those includes them alone,
// so a change here rebuilds only what draws with the style.
#include "theme/erp_colors.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPalette>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QApplication;
class QStyle;

// How a QPushButton is drawn. Buttons without a kind are outlined; flat
// buttons (QPushButton::setFlat) are drawn as text buttons.
enum class ErpButtonKind { filled, outlined, text };

// The theme value: everything QApplication needs, plus the sizes the style
// draws with (kept here so tests and screens read the same numbers).
struct ErpThemeData {
  QPalette palette;
  // Deliberately narrow; the proxy style does the drawing.
  QString styleSheet;

  QColor seed = erpColor(ErpColor::primary);
  QColor primary = erpColor(ErpColor::primary);
  QColor secondary = erpColor(ErpColor::secondary);
  QColor surface = erpColor(ErpColor::white);
  QColor error = erpColor(ErpColor::error);
  QColor pageBackground = erpColor(ErpColor::page);
  QColor divider = erpColor(ErpColor::border);

  // Text fields.
  QColor fieldFill = erpColor(ErpColor::white);
  QMarginsF fieldPadding{12, 13, 12, 13};
  double fieldRadius = 8;
  double fieldBorderWidth = 1;
  QColor fieldBorder = erpColor(ErpColor::border);
  double fieldFocusBorderWidth = 1.6;
  QColor fieldFocusBorder = erpColor(ErpColor::primary);
  QColor fieldLabel = erpColor(ErpColor::textSecondary);   // 13, weight 500
  QColor fieldFloatingLabel = erpColor(ErpColor::primary); // 12, weight 700
  QColor fieldHint = erpColor(ErpColor::hint);             // 13

  // Buttons.
  QColor filledFill = erpColor(ErpColor::primary);
  QColor filledText = erpColor(ErpColor::white);
  QMarginsF filledPadding{18, 12, 18, 12};
  QColor outlinedText = erpColor(ErpColor::text);
  QColor outlinedBorder = erpColor(ErpColor::border);
  QMarginsF outlinedPadding{14, 11, 14, 11};
  double buttonRadius = 8;

  // Data tables.
  QColor tableHeadingText = erpColor(ErpColor::textSecondary); // 12, weight 800
  QColor tableCellText = erpColor(ErpColor::text);             // 13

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
  // installs those the machine has as the application font's).
  static QStringList fontFamilies();
};
