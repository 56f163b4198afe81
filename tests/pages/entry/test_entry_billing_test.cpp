// The money rules of a test entry, without a display.
#include "pages/entry/entry_billing.h"

#include <gtest/gtest.h>

namespace {
// The name is derived from the id, so a row in the tables below only has to care about id, price
// and the active flag.
TestCatalogItem test(qint64 id, double price, bool active = true) {
  TestCatalogItem t;
  t.id = id;
  t.name = QStringLiteral("T%1").arg(id);
  t.price = price;
  t.isActive = active;
  return t;
}
} // namespace

// Follows the money through one computation: the selected prices add up, the discount is held
// between 0 and that sum, surcharge and round-off are added, the net stops at 0, and the paid
// amount is held between 0 and the net. What remains is due.
TEST(TestEntryBillingTest, MoneyRulesWithTheirClamps) {
  // Test 3 is inactive, and 0.1 plus 0.2 does not give exactly 0.3 in binary, which the decimal
  // noise row needs.
  const QList<TestCatalogItem> catalog{test(1, 600), test(2, 400), test(3, 250.5, false), test(4, 0.1), test(5, 0.2)};
  struct Row {
    const char *name;
    QList<qint64> ids;
    TestEntryBillingInputs in;
    double subtotal, discount, surcharge, roundOff, net, paid, due;
    const char *status;
  };
  // The arguments are discount, percent flag, surcharge, round-off, paid and whether paid was
  // edited. With the last one false the paid amount follows the net.
  const auto in = [](const char *d, bool pct, const char *s, const char *r, const char *p, bool edited) {
    return TestEntryBillingInputs{QString::fromUtf8(d), pct,   QString::fromUtf8(s), QString::fromUtf8(r),
                                  QString::fromUtf8(p), edited};
  };
  // In the percent row, 5 % of 1000 is 50, so the net is 1000 - 50 + 0.5 = 950.5. In the last row
  // 0.1 + 0.2 - 0.3 leaves about 5.6e-17 due, and the status must still read as paid.
  const Row rows[] = {
      {"nothing selected", {}, {}, 0, 0, 0, 0, 0, 0, 0, "FULLY PAID"},
      {"flat discount", {1, 2}, in("100", false, "0", "0", "", false), 1000, 100, 0, 0, 900, 900, 0, "FULLY PAID"},
      {"percent discount",
       {1, 2},
       in("5", true, "0.5", "0", "", false),
       1000,
       50,
       0.5,
       0,
       950.5,
       950.5,
       0,
       "FULLY PAID"},
      {"percent over 100 counts as 100",
       {1, 2},
       in("150", true, "0", "0", "", false),
       1000,
       1000,
       0,
       0,
       0,
       0,
       0,
       "FULLY PAID"},
      {"flat over the gross is cut to it",
       {1},
       in("900", false, "0", "0", "", false),
       600,
       600,
       0,
       0,
       0,
       0,
       0,
       "FULLY PAID"},
      {"negative discount counts as 0",
       {1},
       in("-50", false, "0", "0", "", false),
       600,
       0,
       0,
       0,
       600,
       600,
       0,
       "FULLY PAID"},
      {"negative percent counts as 0",
       {1},
       in("-5", true, "0", "0", "", false),
       600,
       0,
       0,
       0,
       600,
       600,
       0,
       "FULLY PAID"},
      {"negative surcharge counts as 0",
       {1},
       in("0", false, "-20", "0", "", false),
       600,
       0,
       0,
       0,
       600,
       600,
       0,
       "FULLY PAID"},
      {"negative round-off lowers the net, not below 0",
       {4},
       in("0", false, "0", "-5", "", false),
       0.1,
       0,
       0,
       -5,
       0,
       0,
       0,
       "FULLY PAID"},
      {"inactive selected test still counts",
       {1, 3},
       in("0", false, "0", "0", "", false),
       850.5,
       0,
       0,
       0,
       850.5,
       850.5,
       0,
       "FULLY PAID"},
      {"vanished test adds nothing",
       {1, 99},
       in("0", false, "0", "0", "", false),
       600,
       0,
       0,
       0,
       600,
       600,
       0,
       "FULLY PAID"},
      {"edited paid above net is cut to net",
       {1},
       in("0", false, "0", "0", "500", true),
       600,
       0,
       0,
       0,
       600,
       500,
       100,
       "BALANCE DUE"},
      {"edited paid 500 after net fell to 300 pays 300",
       {2},
       in("100", false, "0", "0", "500", true),
       400,
       100,
       0,
       0,
       300,
       300,
       0,
       "FULLY PAID"},
      {"negative paid counts as 0",
       {1},
       in("0", false, "0", "0", "-20", true),
       600,
       0,
       0,
       0,
       600,
       0,
       600,
       "BALANCE DUE"},
      {"paid box text is ignored while following",
       {1},
       in("0", false, "0", "0", "5", false),
       600,
       0,
       0,
       0,
       600,
       600,
       0,
       "FULLY PAID"},
      {"not-a-number texts count as 0",
       {1},
       in("NaN", false, "inf", "1e999", "nan", true),
       600,
       0,
       0,
       0,
       600,
       0,
       600,
       "BALANCE DUE"},
      {"decimal noise leaves nothing due",
       {4, 5},
       in("0", false, "0", "0", "0.3", true),
       0.1 + 0.2,
       0,
       0,
       0,
       0.1 + 0.2,
       0.3,
       0.1 + 0.2 - 0.3,
       "FULLY PAID"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    const TestEntryBilling b = TestEntryBilling::compute(catalog, r.ids, r.in);
    EXPECT_DOUBLE_EQ(b.subtotal, r.subtotal);
    EXPECT_DOUBLE_EQ(b.discount, r.discount);
    EXPECT_DOUBLE_EQ(b.surcharge, r.surcharge);
    EXPECT_DOUBLE_EQ(b.roundOff, r.roundOff);
    EXPECT_DOUBLE_EQ(b.netPayable, r.net);
    EXPECT_DOUBLE_EQ(b.paidAmount, r.paid);
    // The due amount can be a tiny remainder next to zero, where a comparison in relative steps
    // would be far too strict, so it gets an absolute tolerance.
    EXPECT_NEAR(b.due, r.due, 1e-12);
    EXPECT_EQ(b.statusLabel(), QString::fromUtf8(r.status));
  }
}

// Covers the round-off that brings the net to a whole amount, and the texts written back into the
// input boxes.
TEST(TestEntryBillingTest, AutoRoundOffAndEditableTexts) {
  struct Auto {
    double subtotal, discount, surcharge;
    const char *expected;
  };
  // The total is subtotal - discount + surcharge, and a half goes up: 950.5 gives "0.50", while
  // 950.49 goes down with "-0.49". A total that is already whole gives "0" without decimals.
  const Auto autos[] = {
      {99.5, 0, 0, "0.50"},
      {100.4, 0, 0, "-0.40"},
      {100, 0, 0, "0"},
      {1000, 50, 0.5, "0.50"},
      {1000, 50, 0.49, "-0.49"},
      // Sums that miss wholeness or the half by binary noise.
      {0.1 + 0.2 + 99.7, 0, 0, "0"},
      {99.99999999999999, 0, 0, "0"},
      {4.6, 1.1, 0, "0.50"}, // 3.4999999999999996 in binary, 3.50 in money
      {10, 40, 0, "0"},      // below zero counts as 0
      {0.004, 0, 0, "0.00"}, // -0.004 in two decimals, never "-0.00"
  };
  for (const Auto &a : autos) {
    SCOPED_TRACE(a.expected);
    EXPECT_EQ(TestEntryBilling::autoRoundOff(a.subtotal, a.discount, a.surcharge), QString::fromUtf8(a.expected));
  }

  // Whole amounts lose their decimals and others get exactly two. 0.125 is exact in binary, so it
  // shows that a half rounds away from zero. -0.004 is not whole, so it keeps its decimals but
  // loses the sign.
  const std::pair<double, const char *> editable[] = {
      {120, "120"},     {120.5, "120.50"}, {0, "0"},        {-0.0, "0"},
      {-0.004, "0.00"}, {0.125, "0.13"},   {-2.5, "-2.50"}, {1e6, "1000000"},
  };
  for (const auto &[v, text] : editable) EXPECT_EQ(TestEntryBilling::editableAmount(v), QString::fromUtf8(text)) << v;

  // 100.5 of 600 is paid, so 499.50 is due. The following text still gives the full net of 600,
  // whatever was typed.
  const TestEntryBilling due = TestEntryBilling::compute(
      {test(1, 600)}, {1},
      {QStringLiteral("0"), false, QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("100.5"), true});
  EXPECT_EQ(due.statusAmount(QStringLiteral("₹")), QStringLiteral("₹499.50"));
  EXPECT_EQ(due.followingPaidText(), QStringLiteral("600"));
}
