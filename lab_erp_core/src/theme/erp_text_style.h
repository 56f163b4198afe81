#pragma once
// Named looks of text: size in logical pixels, CSS-like weight, colour and
// letter spacing. Screens pick one of these (ErpTextLabel(text, ErpText::cell))
// instead of writing a (size, weight, colour) triple at every label, so one
// look reads the same on every page.
#include "theme/erp_colors.h"

#include <QFont>

struct ErpTextStyle {
  double px = 13;
  int weight = 400;
  QRgb color = ErpColor::text;
  double letterSpacing = 0;

  QFont font() const; // ErpTheme::font(px, weight, letterSpacing)
  QColor qcolor() const { return erpColor(color); }
  // The same look in another colour or weight.
  constexpr ErpTextStyle withColor(QRgb c) const { return {px, weight, c, letterSpacing}; }
  constexpr ErpTextStyle withWeight(int w) const { return {px, w, color, letterSpacing}; }
  friend constexpr bool operator==(const ErpTextStyle &, const ErpTextStyle &) = default;
};

namespace ErpText {
// Titles.
inline constexpr ErpTextStyle pageTitle{19, 800, ErpColor::text, -0.2};
inline constexpr ErpTextStyle pageSubtitle{12.5, 400, ErpColor::textMuted};
inline constexpr ErpTextStyle greeting{21, 800, ErpColor::text};
inline constexpr ErpTextStyle alertTitle{18, 800, ErpColor::text};
inline constexpr ErpTextStyle dialogTitle{16, 800, ErpColor::text};
inline constexpr ErpTextStyle cardTitle{15, 800, ErpColor::text};
inline constexpr ErpTextStyle cardSubtitle{12, 400, ErpColor::textMuted};
inline constexpr ErpTextStyle sectionTitle{13, 700, ErpColor::text};

// Running text.
inline constexpr ErpTextStyle body{13, 400, ErpColor::textSecondary};
inline constexpr ErpTextStyle bodyStrong{13, 500, ErpColor::textSecondary};
inline constexpr ErpTextStyle message{13.5, 400, ErpColor::textSecondary};
inline constexpr ErpTextStyle note{12.5, 500, ErpColor::textSecondary};
inline constexpr ErpTextStyle emptyState{13, 500, ErpColor::textMuted};
inline constexpr ErpTextStyle emptyHint{12.5, 400, ErpColor::textMuted};

// Tables.
inline constexpr ErpTextStyle columnHeading{12, 800, ErpColor::textMuted};
inline constexpr ErpTextStyle cell{13, 500, ErpColor::text};
inline constexpr ErpTextStyle cellStrong{13, 700, ErpColor::text};
inline constexpr ErpTextStyle cellSecondary{13, 500, ErpColor::textSecondary};
inline constexpr ErpTextStyle cellCaption{11, 500, ErpColor::textMuted};

// Small print.
inline constexpr ErpTextStyle caption{11.5, 500, ErpColor::textMuted};
inline constexpr ErpTextStyle captionStrong{11.5, 600, ErpColor::textMuted};
inline constexpr ErpTextStyle smallCaption{10.5, 500, ErpColor::textMuted};
inline constexpr ErpTextStyle legend{12, 600, ErpColor::textSecondary};
inline constexpr ErpTextStyle chip{12, 700, ErpColor::textSecondary};

// Fields and figures.
inline constexpr ErpTextStyle label{12, 700, ErpColor::textSecondary};
inline constexpr ErpTextStyle value{18, 800, ErpColor::text};
inline constexpr ErpTextStyle tileLabel{10.5, 700, ErpColor::textMuted, 0.4};

// Buttons drawn as text.
inline constexpr ErpTextStyle linkButton{13, 700, ErpColor::primary};
inline constexpr ErpTextStyle menuItem{13, 600, ErpColor::text};
} // namespace ErpText
