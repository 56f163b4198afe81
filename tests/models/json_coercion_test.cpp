/*
 * Checks the lenient readers that turn loosely typed JSON values into text, numbers, flags and
 * maps. The larger tests walk tables of value, fallback and expected result, and print the JSON of
 * a failing row. What counts as unreadable differs by reader: an overflowing text gives the
 * fallback in asInt but infinity in asDouble.
 */
#include "models/json.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {
// Keeps a whole number stored as a double, which matters for text: num(12.0) reads as "12.0",
// Json(12) as "12".
Json num(double d) { return Json(d); }
const QString kPending = QStringLiteral("UHID-PENDING");
} // namespace

// The fallback replaces null only, so an empty text stays empty even when a fallback is offered.
// Doubles are spelled out for 1e20 and 0.000001 but take an exponent at 1e21 and 1e-7.
TEST(JsonCoercion, AsStrAndTextForm) {
  struct Case {
    Json value;
    QString fallback;
    QString expected;
  };
  const std::vector<Case> cases = {
      {Json(nullptr), QString(), QString()},
      {Json(nullptr), kPending, kPending},
      {Json(""), kPending, QString()},
      {Json(12), QString(), "12"},
      {Json(-7), QString(), "-7"},
      {num(12.0), QString(), "12.0"},
      {num(0.1), QString(), "0.1"},
      {num(1200.5), QString(), "1200.5"},
      {num(-0.0), QString(), "-0.0"},
      {num(1e21), QString(), "1e+21"},
      {num(1.5e21), QString(), "1.5e+21"},
      {num(1e20), QString(), "100000000000000000000.0"},
      {num(1e-7), QString(), "1e-7"},
      {num(0.000001), QString(), "0.000001"},
      {num(1.25e-7), QString(), "1.25e-7"},
      {num(std::nan("")), QString(), "NaN"},
      {num(INFINITY), QString(), "Infinity"},
      {num(-INFINITY), QString(), "-Infinity"},
      {Json(true), QString(), "true"},
      {Json(" a "), QString(), " a "},
  };
  for (const auto &c : cases) EXPECT_EQ(asStr(c.value, c.fallback), c.expected) << c.value.dump();
}

TEST(JsonCoercion, AsNullableStr) {
  EXPECT_EQ(asNullableStr(Json(nullptr)), std::nullopt);
  EXPECT_EQ(asNullableStr(Json("")), std::nullopt);
  // Blanks are not trimmed here, so a single space is still a text.
  EXPECT_EQ(asNullableStr(Json(" ")), QString(" "));
  EXPECT_EQ(asNullableStr(Json(0)), QString("0"));
}

TEST(JsonCoercion, AsInt) {
  struct Case {
    Json value;
    qint64 fallback;
    qint64 expected;
  };
  // Numbers are cut toward zero, so 12.9 gives 12 and -2.5 gives -2, but the text "12.5" is
  // refused. Range has to be checked before converting: casting 1e30 to qint64 is undefined in
  // C++, and the largest unsigned value would not fit either.
  const std::vector<Case> cases = {
      {Json(nullptr), 0, 0},
      {Json(nullptr), 9, 9},
      {Json(" 42 "), 0, 42},
      {Json("+7"), 0, 7},
      {Json("0x1F"), 0, 31},
      {Json("-0x1f"), 0, -31},
      {Json("12.5"), 0, 0},
      {Json("12.5"), 3, 3},
      {Json("1,200"), 5, 5},
      {Json(""), 4, 4},
      {Json("true"), 2, 2},
      {num(12.9), 0, 12},
      {num(-2.5), 0, -2},
      {Json(true), 0, 0},
      {Json("99999999999999999999"), 6, 6},
      {Json("9223372036854775807"), 0, std::numeric_limits<qint64>::max()},
      {Json("-9223372036854775808"), 0, std::numeric_limits<qint64>::min()},
      {Json("9223372036854775808"), 1, 1},
      {Json("\u00a012\ufeff"), 0, 12},
      {Json("0x"), 8, 8},
      {Json("1 2"), 8, 8},
      {num(INFINITY), 3, 3},
      {num(1e30), 3, 3},
      {Json(std::uint64_t(18446744073709551615ULL)), 3, 3},
  };
  for (const auto &c : cases) EXPECT_EQ(asInt(c.value, c.fallback), c.expected) << c.value.dump();
}

TEST(JsonCoercion, AsNullableInt) {
  EXPECT_EQ(asNullableInt(Json(nullptr)), std::nullopt);
  // Only null gives no value; unreadable text gives 0, just like a zero that was sent.
  EXPECT_EQ(asNullableInt(Json("abc")), 0);
  EXPECT_EQ(asNullableInt(Json("")), 0);
  EXPECT_EQ(asNullableInt(Json("12")), 12);
}

TEST(JsonCoercion, AsDouble) {
  struct Case {
    Json value;
    double fallback;
    double expected;
  };
  const std::vector<Case> cases = {
      {Json("12"), 0, 12.0},   {Json(7), 0, 7.0},      {Json(" 3.5e2 "), 0, 350.0}, {Json("1,200"), 0, 0.0},
      {Json(nullptr), 5, 5.0}, {Json("₹100"), 1, 1.0}, {Json("nan"), 2, 2.0},       {Json("-.5"), 0, -0.5},
      {Json("+4"), 0, 4.0},    {Json(true), 9, 9.0},
  };
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(asDouble(c.value, c.fallback), c.expected) << c.value.dump();
  // Callers that need a finite number must check the result themselves.
  EXPECT_TRUE(std::isinf(asDouble(Json("1e999"))));
}

TEST(JsonCoercion, AsBool) {
  struct Case {
    Json value;
    bool fallback;
    bool expected;
  };
  // "y" and "1.0" appear with both fallbacks to show that unknown words leave the choice to the
  // caller. For numbers, anything but zero is true, even -1 and 0.5.
  const std::vector<Case> cases = {
      {Json(" Yes "), false, true}, {Json("NO"), true, false},   {Json("y"), false, false},   {Json("y"), true, true},
      {Json("on"), true, true},     {Json(2), false, true},      {Json(-1), false, true},     {num(0.5), false, true},
      {num(0.0), true, false},      {Json(0), true, false},      {Json("1.0"), false, false}, {Json("1.0"), true, true},
      {num(1.0), false, true},      {Json(nullptr), true, true}, {Json("TRUE"), false, true}, {Json("0"), true, false},
  };
  for (const auto &c : cases) EXPECT_EQ(asBool(c.value, c.fallback), c.expected) << c.value.dump();
}

TEST(JsonCoercion, AsMapAndLookup) {
  EXPECT_EQ(asMap(Json(nullptr)), Json::object());
  EXPECT_EQ(asMap(Json::array({1, 2})), Json::object());
  EXPECT_EQ(asMap(Json("x")), Json::object());
  Json obj = {{"b", 1}, {"a", 2}};
  EXPECT_EQ(asMap(obj).dump(), obj.dump());
  // Looking a key up never inserts it, also on non-objects.
  EXPECT_TRUE(jsonAt(obj, "zz").is_null());
  // A plain operator[] on a non-const object would have added "zz" and made this 3.
  EXPECT_EQ(obj.size(), 2u);
  EXPECT_TRUE(jsonAt(Json::array(), "a").is_null());
  // A key that holds null counts as absent.
  EXPECT_FALSE(jsonHas(Json{{"a", nullptr}}, "a"));
}

TEST(JsonCoercion, DumpReplacesBadUtf8AndParseNeverThrows) {
  // The literal is split because a hex escape swallows every hex digit after it, so the b would
  // become part of the escape.
  Json j = std::string("a\xff"
                       "b");
  // The byte ff never occurs in valid UTF-8, and the library's default dump throws on it.
  EXPECT_NO_THROW(dumpJson(j));
  EXPECT_TRUE(parseJson("{not json").is_null());
  EXPECT_EQ(parseJson("{\"x\":12.0,\"y\":12}").dump(), "{\"x\":12.0,\"y\":12}");
}
