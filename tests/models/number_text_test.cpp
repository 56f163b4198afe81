/*
 * Checks how numbers are written for display and how typed text is read back. The writers differ
 * in rounding, grouping and whether whole numbers keep their decimals. Of the two parsers,
 * parseFinite refuses commas and parseAmount accepts them where they group digits.
 */
#include "models/number_text.h"

#include <gtest/gtest.h>
#include <cmath>

TEST(NumberText, FixedRoundsHalfAwayFromZeroOnExactValue) {
  struct Case {
    double v;
    int decimals;
    const char *expected;
  };
  // Ties go away from zero, but only real ties: 0.125 is exact in binary and gives 0.13, while
  // 1.005 is stored slightly below its written value and gives 1.00. A result of zero loses its
  // minus sign, so -0.4 gives "0".
  const Case cases[] = {
      {12.25, 1, "12.3"},
      {0.125, 2, "0.13"},
      {2.5, 0, "3"},
      {1.005, 2, "1.00"},
      {-2.5, 0, "-3"},
      {-0.125, 2, "-0.13"},
      {0.5, 0, "1"},
      {1.45, 1, "1.4"},
      {99.995, 2, "100.00"},
      {999.5, 0, "1000"},
      {0, 2, "0.00"},
      {-0.0, 0, "0"},
      {-0.4, 0, "0"},
      {-0.001, 2, "0.00"},
      {12, 2, "12.00"},
      {1234567.891, 2, "1234567.89"},
      {0.045, 2, "0.04"},
      {2.675, 2, "2.67"},
      {1e-300, 3, "0.000"},
      {5e-324, 0, "0"},
      {1.0000000000000002, 15, "1.000000000000000"},
  };
  for (const auto &c : cases) EXPECT_EQ(NumberText::fixed(c.v, c.decimals), c.expected) << c.v;
  EXPECT_EQ(NumberText::fixed(std::nan(""), 2), "NaN");
}

TEST(NumberText, WholeGroupedAndCurrency) {
  EXPECT_TRUE(NumberText::isWhole(12.0));
  EXPECT_FALSE(NumberText::isWhole(12.5));
  EXPECT_FALSE(NumberText::isWhole(NAN));
  EXPECT_EQ(NumberText::wholeOrFixed(450, 2), "450");
  EXPECT_EQ(NumberText::wholeOrFixed(450.5, 2), "450.50");
  EXPECT_EQ(NumberText::groupedFixed(1234567.5, 2), "1,234,567.50");
  // Rounding comes before grouping, since -999.999 only gains its fourth digit, and so its comma,
  // by rounding up to 1000.00.
  EXPECT_EQ(NumberText::groupedFixed(-999.999, 2), "-1,000.00");
  EXPECT_EQ(NumberText::groupedFixed(123, 0), "123");
  // The minus sign follows the symbol, and grouping is off unless the last argument turns it on.
  EXPECT_EQ(NumberText::currency(QStringLiteral("₹"), -12, 2), QStringLiteral("₹-12.00"));
  EXPECT_EQ(NumberText::currency(QStringLiteral("$"), 1500, 2, true), QStringLiteral("$1,500.00"));
}

TEST(NumberText, ParseFiniteAcceptsOnlyWholeFiniteNumbers) {
  struct Case {
    const char *text;
    std::optional<double> expected;
  };
  // The whole text must be one number, so "12 mg" is refused rather than read as 12. Overflow is
  // refused too.
  const Case cases[] = {
      {"12", 12.0},  {" -3.5 ", -3.5}, {"1e3", 1000.0}, {"+0.25", 0.25}, {".5", 0.5}, {"nan", {}},
      {"inf", {}},   {"Infinity", {}}, {"1,200", {}},   {"12 mg", {}},   {"", {}},    {"  ", {}},
      {"1e999", {}}, {"0x10", {}},     {"1e", {}},      {"-", {}},       {"5.", 5.0}, {" 7 ", 7.0},
      {"1,000", {}}, {"NaN", {}},      {"-inf", {}},    {"1e21", 1e21},
  };
  for (const auto &c : cases) EXPECT_EQ(NumberText::parseFinite(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(NumberText, ShortestRoundTrips) {
  for (double v : {0.1, 1.0 / 3.0, 123456.789, 5e-324, 1.7976931348623157e308, 1e-6, 9.99999e20}) {
    // The comparison is exact on purpose: the text must carry enough digits to restore the same
    // double, from the smallest positive one to the largest.
    EXPECT_EQ(NumberText::shortest(v).toDouble(), v) << v;
  }
  EXPECT_EQ(NumberText::shortest(100.0), "100.0");
  EXPECT_EQ(NumberText::shortest(0.00000123), "0.00000123");
}

// The forms the pages write amounts and rates in.
TEST(NumberText, WholeEditableAndPlainForms) {
  struct Case {
    double v;
    const char *whole;
    const char *editable;
    const char *plain;
  };
  // For 0.125, whole gives 0, editableAmount rounds to 0.13, and plain keeps 0.125. Whole numbers
  // get no decimals in any of the three, and 1e21 is written out without an exponent.
  const Case cases[] = {
      {2.5, "3", "2.50", "2.5"},
      {0.125, "0", "0.13", "0.125"},
      {-0.4, "0", "-0.40", "-0.4"},
      {12.5, "13", "12.50", "12.5"},
      {-2.5, "-3", "-2.50", "-2.5"},
      {15, "15", "15", "15"},
      {1e21, "1000000000000000000000", "1000000000000000000000", "1000000000000000000000"},
      {0, "0", "0", "0"},
      {-1200, "-1200", "-1200", "-1200"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NumberText::whole(c.v), c.whole) << c.v;
    EXPECT_EQ(NumberText::editableAmount(c.v), c.editable) << c.v;
    EXPECT_EQ(NumberText::plain(c.v), c.plain) << c.v;
  }
  EXPECT_EQ(NumberText::currency(QStringLiteral("₹"), -1200, 0), QStringLiteral("₹-1200"));
  EXPECT_EQ(NumberText::currency(QStringLiteral("₹"), 1250, 2), QStringLiteral("₹1250.00"));
}

// Amounts typed by a person read grouping commas as the number they group;
// a comma anywhere else makes the text no amount.
TEST(NumberText, AmountsReadGroupingCommas) {
  struct Case {
    const char *text;
    std::optional<double> value;
  };
  // Groups of two after the first three digits are accepted, so "1,00,000" is 100000. In "1.000,5"
  // the comma follows the decimal point, and "4,5OO" ends in letters, not zeros, so both give no
  // value.
  const Case cases[] = {
      {"1,000", 1000},        {" 1,00,000 ", 100000},   {"4,500.50", 4500.5},      {"-1,200", -1200},
      {"1250.75", 1250.75},   {"", std::nullopt},       {"abc", std::nullopt},     {"1,", std::nullopt},
      {",500", std::nullopt}, {"1,,000", std::nullopt}, {"1.000,5", std::nullopt}, {"4,5OO", std::nullopt},
      {"1e3", 1000},
  };
  for (const Case &c : cases) EXPECT_EQ(NumberText::parseAmount(QString::fromUtf8(c.text)), c.value) << c.text;
}
