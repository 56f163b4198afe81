#include "models/patient_records.h"
#include "models/report_money.h"
#include "models/commission_money.h"

#include <gtest/gtest.h>
#include <cmath>
#include <optional>

namespace {
constexpr std::nullopt_t kPaysNet = std::nullopt;
}

// Net, paid, due and status over discounts, surcharges,
// round-offs, over-payments and cents. Amounts compare exactly: binary noise
// left in a net or a due amount is a fault here.
TEST(ReportMoney, OneRuleForNetPaidDueAndStatus) {
  struct Case {
    const char *name;
    double gross, discount, surcharge, roundOff;
    std::optional<double> paid;
    double net, paidTaken, due;
    const char *status;
  };
  const Case cases[] = {
      {"no payment named pays the net", 500, 100, 0, 0, kPaysNet, 400, 400, 0, "paid"},
      {"part paid", 1000, 50, 20, -0.5, 500, 969.5, 500, 469.5, "partial"},
      {"nothing paid", 300, 0, 25.5, 0, 0, 325.5, 0, 325.5, "due"},
      {"an over-payment leaves nothing due", 1000, 100, 0, 0, 950, 900, 950, 0, "paid"},
      {"a refund adds to what is due", 100, 0, 0, 0, -20, 100, -20, 120, "due"},
      {"a refund on a net of 0 is due", 500, 600, 0, 0, -50, 0, -50, 50, "due"},
      {"a payment that is no number pays nothing", 100, 0, 0, 0, std::nan(""), 100, 0, 100, "due"},
      {"a discount above the gross floors the net at 0", 500, 600, 0, 0, 0, 0, 0, 0, "paid"},
      {"the discount is taken as given, also above the gross", 0, 40, 10, 0, 0, 0, 0, 0, "paid"},
      {"a negative discount raises the net", 500, -100, 0, 0, kPaysNet, 600, 600, 0, "paid"},
      {"surcharge and round-off make a net of their own", 0, 0, 30, -5, kPaysNet, 25, 25, 0, "paid"},
      {"round-off up to the whole amount", 99.5, 0, 0, 0.5, 50, 100, 50, 50, "partial"},
      {"round-off below zero floors at 0", 10, 0, 0, -20, 0, 0, 0, 0, "paid"},
      {"prices with binary noise give the cent", 0.1 + 0.2, 0, 0, 0, kPaysNet, 0.3, 0.3, 0, "paid"},
      {"a discount with noise gives the cent", 4.6, 1.1, 0, 0, 0, 3.5, 0, 3.5, "due"},
      {"a due amount with noise gives the cent", 100.1 + 200.2, 0, 0, 0, 0.3, 300.3, 0.3, 300, "partial"},
      {"a cent left is due", 100, 0, 0, 0, 99.99, 100, 99.99, 0.01, "partial"},
      {"less than half a cent left is paid", 100, 0, 0, 0, 99.996, 100, 99.996, 100 - 99.996, "paid"},
      {"a part of a cent stays what it is", 0.125, 0, 0, 0, 0, 0.125, 0, 0.125, "due"},
      {"nothing at all is paid", 0, 0, 0, 0, 0, 0, 0, 0, "paid"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ReportMoney m = ReportMoney::of(c.gross, c.discount, c.surcharge, c.roundOff, c.paid);
    EXPECT_EQ(m.net, c.net);
    EXPECT_EQ(m.paid, c.paidTaken);
    EXPECT_EQ(m.due, c.due);
    EXPECT_EQ(m.paymentStatus(), QString::fromLatin1(c.status));
    EXPECT_EQ(m.fullyPaid(), std::string_view(c.status) == "paid");
  }
}

TEST(ReportMoney, SnapsOnlyWithinAHairOfACent) {
  EXPECT_EQ(ReportMoney::snapToCent(0.1 + 0.2), 0.3);
  EXPECT_EQ(ReportMoney::snapToCent(-(0.1 + 0.2)), -0.3);
  EXPECT_EQ(ReportMoney::snapToCent(469.5), 469.5);
  EXPECT_EQ(ReportMoney::snapToCent(0.125), 0.125);
  EXPECT_EQ(ReportMoney::snapToCent(0.00001), 0.00001);
}

// The record's due amount is the rule's: a server's report whose figures
// carry noise shows the same due amount as the bill it was made from.
TEST(ReportMoney, TheRecordDueIsTheRule) {
  DiagnosticReportModel r;
  r.totalAmount = 100.1 + 200.2;
  r.discountAmount = 0.3;
  r.surchargeAmount = 0;
  r.roundOffAmount = 0;
  r.paidAmount = 100;
  EXPECT_EQ(r.money(), ReportMoney::of(r.totalAmount, 0.3, 0, 0, 100.0));
  EXPECT_EQ(r.balanceDue(), 200);
  r.paidAmount = 900; // paid above the net
  EXPECT_EQ(r.balanceDue(), 0);
  EXPECT_EQ(r.money().paymentStatus(), QStringLiteral("paid"));
}

// A commission's unpaid part and status, by the report's half-cent rule.
TEST(CommissionMoney, UnpaidAndStatusByTheHalfCentRule) {
  struct Case {
    double commission, paid, unpaid;
    const char *status;
  };
  const Case cases[] = {
      {0.80, 0.10 + 0.70, 0, "paid"}, // 1.1e-16 left by the sum
      {100, 99.996, 0, "paid"},       // less than half a cent
      {100, 99.99, 0.01, "partial"},  {1000, 400, 600, "partial"},
      {250, 300, 0, "paid"}, // paid above the commission
      {500, 0, 500, "pending"},       {0.3, 0.1 + 0.1, 0.1, "partial"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.commission << " paid " << c.paid);
    const CommissionMoney m = CommissionMoney::of(c.commission, c.paid);
    EXPECT_EQ(m.unpaid, c.unpaid);
    EXPECT_EQ(m.status(), QString::fromLatin1(c.status));
  }
}
