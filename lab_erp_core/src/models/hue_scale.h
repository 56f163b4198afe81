/*
 * Keeps one table of colours as a macro that takes another macro, so each row can be turned into
 * whatever code the expanding place needs. Here the rows become compile-time constants in ErpHue,
 * and the source file expands the same rows into the table behind byName(), so a row added once is
 * reachable both ways. css() works on the number alone and also takes colours that are not in the
 * table. The rows form one continued line: every row but the last ends in a backslash, and notes
 * inside must be block comments, because a line comment would swallow the rows after it.
 */
#pragma once
// The one hue scale: every colour value the program paints or prints with,
// each written once, named by family and step (50 lightest, 900 darkest) or,
// for the few colours of our own, by what they are. Qt Core only, so the
// printed pages (services) take their colours from the same values as the
// theme's roles (theme/erp_colors.h).
#include <QString>
#include <QStringView>
#include <optional>

// X(name, 0xAARRGGBB) for each hue, in the scale's order.
#define ERP_HUE_SCALE(X)                                                                                               \
  /* Our own blues and the page grey. */                                                                               \
  X(brand, 0xFF0066FF)                                                                                                 \
  X(brandDeep, 0xFF0062F5)   /* gradient start of the patients tile */                                                 \
  X(brandBright, 0xFF0077FF) /* gradient end of the patients tile */                                                   \
  X(navy, 0xFF0B2247)        /* sidebar background */                                                                  \
  X(pageGrey, 0xFFF3F6FA)                                                                                              \
  X(orangeBright, 0xFFFF8800)                                                                                          \
  X(cardBlueTop, 0xFF0B63CE) /* the blue card's gradient */                                                            \
  X(cardBlueBottom, 0xFF0950A7)                                                                                        \
  X(blue50, 0xFFEFF6FF)                                                                                                \
  X(blue100, 0xFFDBEAFE)                                                                                               \
  X(blue200, 0xFFBFDBFE)                                                                                               \
  X(blue300, 0xFF93C5FD)                                                                                               \
  X(blue600, 0xFF2563EB)                                                                                               \
  X(blue700, 0xFF1D4ED8)                                                                                               \
  X(blue900, 0xFF1E3A8A)                                                                                               \
  X(sky50, 0xFFF0F9FF)                                                                                                 \
  X(sky100, 0xFFE0F2FE)                                                                                                \
  X(sky200, 0xFFBAE6FD)                                                                                                \
  X(sky300, 0xFF7DD3FC)                                                                                                \
  X(sky500, 0xFF0EA5E9)                                                                                                \
  X(sky600, 0xFF0284C7)                                                                                                \
  X(sky700, 0xFF0369A1)                                                                                                \
  X(cyan600, 0xFF0891B2)                                                                                               \
  X(teal600, 0xFF0D9488)                                                                                               \
  X(teal700, 0xFF0F766E)                                                                                               \
  X(slate50, 0xFFF8FAFC)                                                                                               \
  X(slate100, 0xFFF1F5F9)                                                                                              \
  X(slate200, 0xFFE2E8F0)                                                                                              \
  X(slate300, 0xFFCBD5E1)                                                                                              \
  X(slate400, 0xFF94A3B8)                                                                                              \
  X(slate500, 0xFF64748B)                                                                                              \
  X(slate600, 0xFF475569)                                                                                              \
  X(slate700, 0xFF334155)                                                                                              \
  X(slate800, 0xFF1E293B)                                                                                              \
  X(slate900, 0xFF0F172A)                                                                                              \
  X(gray200, 0xFFE5E7EB)                                                                                               \
  X(gray600, 0xFF4B5563)                                                                                               \
  X(white, 0xFFFFFFFF)                                                                                                 \
  X(black, 0xFF000000)                                                                                                 \
  X(emerald50, 0xFFECFDF5)                                                                                             \
  X(emerald100, 0xFFD1FAE5)                                                                                            \
  X(emerald200, 0xFFA7F3D0)                                                                                            \
  X(emerald300, 0xFF6EE7B7)                                                                                            \
  X(emerald500, 0xFF10B981)                                                                                            \
  X(emerald600, 0xFF059669)                                                                                            \
  X(emerald800, 0xFF065F46)                                                                                            \
  X(emerald900, 0xFF064E3B)                                                                                            \
  X(green50, 0xFFF0FDF4)                                                                                               \
  X(green300, 0xFF86EFAC)                                                                                              \
  X(green600, 0xFF16A34A)                                                                                              \
  X(green700, 0xFF15803D)                                                                                              \
  X(green800, 0xFF166534)                                                                                              \
  X(red50, 0xFFFEF2F2)                                                                                                 \
  X(red100, 0xFFFEE2E2)                                                                                                \
  X(red200, 0xFFFECACA)                                                                                                \
  X(red400, 0xFFF87171)                                                                                                \
  X(red500, 0xFFEF4444)                                                                                                \
  X(red600, 0xFFDC2626)                                                                                                \
  X(red700, 0xFFB91C1C)                                                                                                \
  X(red800, 0xFF991B1B)                                                                                                \
  X(amber50, 0xFFFFFBEB)                                                                                               \
  X(amber100, 0xFFFEF3C7)                                                                                              \
  X(amber200, 0xFFFDE68A)                                                                                              \
  X(amber300, 0xFFFCD34D)                                                                                              \
  X(amber500, 0xFFF59E0B)                                                                                              \
  X(amber600, 0xFFD97706)                                                                                              \
  X(amber700, 0xFFB45309)                                                                                              \
  X(yellow600, 0xFFCA8A04)                                                                                             \
  X(orange50, 0xFFFFF7ED)                                                                                              \
  X(orange600, 0xFFEA580C)                                                                                             \
  X(violet50, 0xFFF5F3FF)                                                                                              \
  X(violet200, 0xFFDDD6FE)                                                                                             \
  X(violet600, 0xFF7C3AED)                                                                                             \
  X(violet700, 0xFF6D28D9)                                                                                             \
  X(indigo600, 0xFF4F46E5)                                                                                             \
  X(pink600, 0xFFDB2777)

namespace ErpHue {
// 0xAARRGGBB, the same type as Qt Gui's QRgb.
using Rgb = unsigned int;

// Turns one row into one constant: X(navy, 0xFF0B2247) becomes `inline constexpr Rgb navy =
// 0xFF0B2247;`. `inline` lets every source file that includes this header share one definition,
// and `constexpr` lets the values be used in constant expressions. The macro brings its own
// semicolon because the rows are separated by nothing but spaces. Rgb has to be declared above the
// expansion, since each constant is of that type.
#define ERP_HUE_CONSTANT(name, value) inline constexpr Rgb name = value;
// Each row's name becomes an identifier in this namespace, so it must be a valid C++ name, and a
// name given twice, or one already taken here such as Rgb, does not compile. Two names may share
// one value. The scale macro stays defined after this, unlike the helper, because the source file
// expands it again. All rows carry the alpha FF; css() leaves the alpha out, so a translucent row
// would print the same as an opaque one.
ERP_HUE_SCALE(ERP_HUE_CONSTANT)
#undef ERP_HUE_CONSTANT

// The hue of that name ("slate900"), or none.
std::optional<Rgb> byName(QStringView name);

// `rgb` as a CSS colour: "#rrggbb" in small letters, or "#rgb" where every
// pair is one digit twice ("#fff"). The alpha plays no part.
QString css(Rgb rgb);
} // namespace ErpHue
