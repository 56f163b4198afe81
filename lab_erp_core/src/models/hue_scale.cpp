/*
 * Turns hue names and values into forms used at run time. The scale's macro is expanded into a
 * constant table that byName() searches, while css() formats any value without consulting it.
 */
#include "models/hue_scale.h"

#include <array>

namespace {
// Plain constant data: `name` points at a string literal, so it stays valid for the whole run.
struct NamedHue {
  const char *name;
  ErpHue::Rgb value;
};
// `#name` makes the text from the row itself, so slate900 becomes NamedHue{"slate900", 0xFF0F172A}
// and the text cannot drift from the constant. Naming the type in each entry lets std::array
// deduce its element type and length.
#define ERP_HUE_NAMED(name, value) NamedHue{#name, value},
constexpr std::array kNamed{ERP_HUE_SCALE(ERP_HUE_NAMED)};
#undef ERP_HUE_NAMED
} // namespace

// The match is exact and case-sensitive: "navy" is found, "Navy" is not.
std::optional<ErpHue::Rgb> ErpHue::byName(QStringView name) {
  for (const NamedHue &h : kNamed) {
    if (name == QLatin1String(h.name)) return h.value;
  }
  return std::nullopt;
}

// Both forms pad with zeros, since number() drops leading ones. 0xFF0066FF has the pairs 00, 66
// and ff, all doubled, so its digits make 0x06f and the result is "#06f". In 0xFF0062F5 the pair
// 62 is not doubled, so "62f5" is padded to "#0062f5".
QString ErpHue::css(Rgb rgb) {
  const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const auto doubled = [](unsigned c) { return (c >> 4) == (c & 0xF); };
  if (doubled(r) && doubled(g) && doubled(b)) {
    return QLatin1Char('#') +
           QString::number((r & 0xF) << 8 | (g & 0xF) << 4 | (b & 0xF), 16).rightJustified(3, QLatin1Char('0'));
  }
  // The mask drops the alpha, which would otherwise add two digits in front.
  return QLatin1Char('#') + QString::number(rgb & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0'));
}
