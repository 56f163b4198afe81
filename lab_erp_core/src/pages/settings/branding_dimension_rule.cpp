/*
 * Holds the limits and presets of the header and footer heights and turns typed text into a
 * height. Text passes two gates in turn: the typed range shared by both fields, then the clamp to
 * the field's own range.
 */
#include "pages/settings/branding_dimension_rule.h"

#include <algorithm>

const BrandingDimensionRule &BrandingDimensionRule::header() {
  static const BrandingDimensionRule rule{30,
                                          500,
                                          {{QStringLiteral("Compact (90px)"), 90},
                                           {QStringLiteral("Standard (140px)"), 140},
                                           {QStringLiteral("Large (180px)"), 180},
                                           {QStringLiteral("X-Large (220px)"), 220}}};
  return rule;
}

const BrandingDimensionRule &BrandingDimensionRule::footer() {
  static const BrandingDimensionRule rule{20,
                                          400,
                                          {{QStringLiteral("Compact (60px)"), 60},
                                           {QStringLiteral("Standard (80px)"), 80},
                                           {QStringLiteral("Large (120px)"), 120}}};
  return rule;
}

// Needs heldMin <= heldMax, since std::clamp is undefined otherwise.
int BrandingDimensionRule::held(int value) const { return std::clamp(value, heldMin, heldMax); }

std::optional<int> BrandingDimensionRule::typed(const QString &text) {
  bool ok = false;
  // Text with a unit such as "90px", or a number too large for int, clears ok and is refused.
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok || value < kTypedMin || value > kTypedMax) return std::nullopt;
  return value;
}

// For the header "25" gives 30, for the footer "450" gives 400, and "600" gives none for either.
std::optional<int> BrandingDimensionRule::heldAfterTyping(const QString &text) const {
  const std::optional<int> value = typed(text);
  if (!value) return std::nullopt;
  return held(*value);
}

// Only an exact match counts: a header of 150 highlights nothing.
int BrandingDimensionRule::highlightedPreset(int heldValue) const {
  for (int i = 0; i < presets.size(); ++i)
    if (presets[i].value == heldValue) return i;
  return -1;
}
