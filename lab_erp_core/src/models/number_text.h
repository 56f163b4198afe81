#pragma once
// The one home of number texts. printf-style formatting rounds ties to even
// and must not be used for money or results; everything goes through here.
#include <QString>
#include <optional>

namespace NumberText {

// Shortest text that reads back to the same double, with ".0" when whole;
// exponent form from 1e21 up and below 1e-6 ("1e+21", "1e-7"); "NaN",
// "Infinity", "-Infinity".
QString shortest(double v);

// Exactly `decimals` digits after the point, rounded half away from zero on
// the exact binary value (1.005 is slightly below 1.005, so it gives "1.00").
// A result whose digits are all zero carries no minus sign.
QString fixed(double v, int decimals);

// Same, with thousands grouped by commas ("12,345.60").
QString groupedFixed(double v, int decimals);

// True when the value equals its truncation.
bool isWhole(double v);

// "0 decimals when whole, else N".
QString wholeOrFixed(double v, int decimals);

// The nearest whole number, ties away from zero ("3" for 2.5, "-3" for -2.5).
QString whole(double v);

// An amount in an editable box: no decimals when whole, else 2 ("450",
// "450.50").
QString editableAmount(double v);

// A typed value shown again for editing: the whole number when it has no
// fraction ("15"), else the shortest text that reads back to it ("12.5").
QString plain(double v);

// Money: the symbol directly before the amount, a minus after the symbol
// ("₹-12.00").
QString currency(const QString &symbol, double amount, int decimals, bool grouped = false);

// Reads a number typed by a person: the whole trimmed text must be a finite
// decimal number ("12", "-3.5", "1e3"). "nan", "inf", "1,200", "12 mg" and
// the empty text give nothing.
std::optional<double> parseFinite(const QString &text);

// Reads an amount of money typed by a person: as parseFinite, and grouping
// commas between the digits before the point read as the number they group
// ("1,000" is 1000, "1,00,000" is 100000). A comma anywhere else ("1,",
// ",5", "1.000,5") gives nothing.
std::optional<double> parseAmount(const QString &text);

// The strict decimal grammar without the finiteness rule: overflow gives an
// infinity. Used by the JSON coercion helpers.
std::optional<double> parseDecimal(const QString &trimmedText);

} // namespace NumberText
