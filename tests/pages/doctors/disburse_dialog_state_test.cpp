// The two payout dialogs' rules: the unpaid balance, the one-cent limit, the
// split buttons, amounts that are not finite numbers, the payment handed to
// the store, and the texts that differ between the twins.
#include "pages/doctors/disburse_dialog_state.h"

#include <gtest/gtest.h>

namespace {
// Keys in extra are written over the base record, so a test can add a doctor, a report or a
// history, or replace an amount, without repeating the rest. The record goes through the same JSON
// reader as stored data, which lets the tests cover missing and badly typed values too.
DisburseDialogState single(double amount, double paid, Json extra = Json::object()) {
  Json j = {{"id", 70}, {"commission_amount", amount}, {"paid_amount", paid}};
  for (auto it = extra.begin(); it != extra.end(); ++it) j[it.key()] = it.value();
  return DisburseDialogState::forCommission(DoctorCommissionModel::fromJson(j), "₹");
}
// Reads the totals of one doctor instead of a single commission, so the unpaid balance comes from
// the pending payout and not from a subtraction.
DisburseDialogState aggregate(Json doctor) {
  return DisburseDialogState::forDoctor(ReferralDoctorModel::fromJson(doctor), "₹");
}
} // namespace

TEST(DisburseDialogState, TheLimitIsOneCentAboveTheUnpaidBalance) {
  struct Case {
    double amount, paid;
    const char *typed;
    bool over;
  };
  // The limit is the balance plus 0.01: for 100 and 0 paid, 100.01 passes and 100.02 does not.
  // With 250 and 150 paid the balance is again 100, which shows that the limit follows the unpaid
  // part and not the commission.
  const Case cases[] = {
      {100, 0, "100.00", false},
      {100, 0, "100.01", false},
      {100, 0, "100.02", true},
      {250, 150, "100.01", false},
      // 10.21 − 10.20 is a hair above 0.01 in binary; a cent more still passes.
      {10.2, 0, "10.21", false},
      {10.2, 0, "10.22", true},
      // Overpaid: the balance is 0, so only a cent passes.
      {500, 650, "0.01", false},
      {500, 650, "0.02", true},
  };
  for (const Case &c : cases) {
    DisburseDialogState s = single(c.amount, c.paid);
    // Overwrites the opening amount that the factory filled in, as typing into the field would.
    s.amountText = c.typed;
    EXPECT_EQ(s.overLimit(), c.over) << c.amount << "-" << c.paid << " typed " << c.typed;
    EXPECT_EQ(s.submitEnabled(), !c.over) << c.typed;
    // The typed amounts in this table are above zero and nothing is being saved, so the limit
    // alone decides whether a payment comes out. The error and the remaining text take turns: one
    // is present exactly when the other is not.
    EXPECT_EQ(s.payment().has_value(), !c.over) << c.typed;
    EXPECT_EQ(s.limitError().has_value(), c.over) << c.typed;
    EXPECT_EQ(s.remainingText().has_value(), !c.over) << c.typed;
  }
  DisburseDialogState s = single(100, 0);
  s.amountText = "100.02";
  EXPECT_EQ(s.limitError(), "Amount exceeds unpaid balance (₹100.00)");
  s.amountText = "75";
  EXPECT_EQ(s.remainingText(), "Unpaid after payment: ₹25.00");
  EXPECT_FALSE(s.settles());
  // One cent over the balance would leave -0.01. The text shows 0.00 instead, and the payment
  // counts as settling the commission.
  s.amountText = "100.01";
  EXPECT_EQ(s.remainingText(), "Unpaid after payment: ₹0.00");
  EXPECT_TRUE(s.settles());
}

TEST(DisburseDialogState, AmountsThatAreNotAboveZeroOrNotFiniteAreRefused) {
  // Besides blanks and letters the list holds spellings that a number parser may accept: "nan",
  // "inf", and "1e999", which is too large for a double. The comma in "12,50" is not taken as a
  // decimal point.
  for (const char *typed : {"", "   ", "0", "0.00", "-5", "abc", "NaN", "nan", "inf", "-inf", "1e999", "12,50"}) {
    DisburseDialogState s = single(100, 0);
    s.amountText = typed;
    // A negative amount is kept as read and refused later for not being above zero, while text
    // that gives no finite number becomes 0.
    EXPECT_EQ(s.entered(), QString(typed) == "-5" ? -5.0 : 0.0) << typed;
    EXPECT_FALSE(s.payment().has_value()) << typed;
    EXPECT_TRUE(s.submitEnabled()) << "the button stays enabled and does nothing: " << typed;
  }
  DisburseDialogState s = single(100, 0);
  // Padding is removed from the amount, the reference and the notes before they go into the
  // payment. The 70 expected first is the id that the helper sets.
  s.amountText = " 40.5 ";
  s.reference = "  UTR-9 ";
  s.notes = "  first part  ";
  s.paymentMode = "Cheque";
  EXPECT_EQ(s.payment(), (DisbursePayment{70, 40.5, "Cheque", "UTR-9", "first part"}));
  // The input is still the valid one from above, so the refusals below come from the saving flag
  // alone. Cancel is locked as well while the payment is on its way.
  s.saving = true;
  EXPECT_FALSE(s.payment().has_value()) << "no second payment while one is in flight";
  EXPECT_FALSE(s.submitEnabled());
  EXPECT_FALSE(s.cancelEnabled());
}

TEST(DisburseDialogState, OpeningAmountsAndSplits) {
  // The field opens with the whole unpaid balance, 100 less 24.50, written with two decimals.
  DisburseDialogState s = single(100, 24.5);
  EXPECT_EQ(s.amountText, "75.50");
  // A split is a share of the unpaid balance, not of the commission or of the text in the field:
  // half of 75.50 is 37.75, and the full split afterwards returns to 75.50 rather than staying at
  // 37.75.
  s.setSplit(0.5);
  EXPECT_EQ(s.amountText, "37.75");
  s.setSplit(1);
  EXPECT_EQ(s.amountText, "75.50");

  // 500 less 650 would be -150. For a single commission the balance stops at 0, in the opening
  // amount and in the figure alike.
  const DisburseDialogState overpaid = single(500, 650);
  EXPECT_EQ(overpaid.amountText, "0.00");
  EXPECT_EQ(overpaid.figures[2], (DisburseFigure{"UNPAID DUE", "₹0.00"}));

  DisburseDialogState doctor = aggregate({{"id", 5}, {"name", "Dr. Rao"}, {"pending_payout", 0}});
  EXPECT_EQ(doctor.amountText, "0.00");
  EXPECT_FALSE(doctor.payment().has_value()) << "nothing to pay";
  // The doctor's pending payout is taken as the server keeps it, not clamped.
  DisburseDialogState negative = aggregate({{"id", 5}, {"name", "Dr. Rao"}, {"pending_payout", -20}});
  EXPECT_EQ(negative.unpaid, -20);
  EXPECT_EQ(negative.amountText, "-20.00");
  // With -20 as the balance the limit is -19.99, so even one cent is too much.
  negative.amountText = "0.01";
  EXPECT_TRUE(negative.overLimit());
}

// An instalment paid offline carries the store's own time stamp; the
// previous-payments box shows it as it shows the server's times.
TEST(DisburseDialogState, AnInstalmentPaidOfflineShowsItsTimeLikeTheOthers) {
  // Two kinds of time text sit side by side: one already written for people, which stays as it is,
  // and an ISO stamp, which is rewritten without its seconds.
  const DisburseDialogState s =
      single(300, 150,
             {{"payment_history",
               Json::array({{{"paid_at", "05 Mar 2025 11:20"}, {"payment_mode", "Cash"}, {"amount", 50}},
                            {{"paid_at", "2026-12-16T20:56:29.660"}, {"payment_mode", "UPI"}, {"amount", 100}}})}});
  EXPECT_EQ(s.previousPayments, (QList<DisbursePreviousPayment>{{"05 Mar 2025 11:20 • Cash", "₹50.00"},
                                                                {"16 Dec 2026 20:56 • UPI", "₹100.00"}}));
}

TEST(DisburseDialogState, TheTwinsDifferInTheirTexts) {
  // The history has gaps on purpose. The first entry lacks a mode and shows "Cash", with its
  // amount given as text. The second lacks a time, which leaves the part before the dot empty, and
  // its amount "x" reads as 0.
  const DisburseDialogState one =
      single(300, 100,
             {{"doctor", {{"name", "Dr. Asha"}}},
              {"report", {{"report_number", "REP-7"}}},
              {"patient", {{"name", "Ravi"}}},
              {"payment_history",
               Json::array({{{"paid_at", "01 Mar"}, {"amount", "60"}}, {{"payment_mode", "UPI"}, {"amount", "x"}}})}});
  EXPECT_EQ(one.title, "Record Commission Payment #70");
  EXPECT_EQ(one.firstLine, "PAYOUT TO: Dr. Asha");
  EXPECT_EQ(one.secondLine, "Report: REP-7 • Patient: Ravi");
  EXPECT_EQ(one.figures,
            (QList<DisburseFigure>{{"TOTAL COMM.", "₹300.00"}, {"PAID SO FAR", "₹100.00"}, {"UNPAID DUE", "₹200.00"}}));
  EXPECT_EQ(one.previousPayments, (QList<DisbursePreviousPayment>{{"01 Mar • Cash", "₹60.00"}, {" • UPI", "₹0.00"}}));
  EXPECT_EQ(one.amountLabel, "Payment Amount (₹) *");
  EXPECT_EQ(one.paymentModes, (QStringList{"Cash", "UPI", "Bank Transfer", "Cheque"}));
  // UPI is preselected although "Cash" leads the list, so the preselection does not simply take
  // the first entry.
  EXPECT_EQ(one.paymentMode, "UPI");
  EXPECT_EQ(one.submitText, "Save Payment");

  EXPECT_EQ(single(1, 0).firstLine, "PAYOUT TO: REFERRAL DOCTOR");
  // Without report and patient there is no second line at all. Once one of them is known the line
  // appears, and a missing report number shows as a dash.
  EXPECT_EQ(single(1, 0).secondLine, std::nullopt);
  EXPECT_EQ(single(1, 0, {{"patient", {{"name", "Ravi"}}}}).secondLine, "Report: - • Patient: Ravi");

  // The doctor's dialog shows the name in capitals, has no second line and adds the saved payout
  // details. The modes are the same four in another order.
  const DisburseDialogState all = aggregate({{"id", 5},
                                             {"name", "Dr. Asha Rao"},
                                             {"total_earned", 1000},
                                             {"paid_payout", 400},
                                             {"pending_payout", 600},
                                             {"bank_upi_details", "asha@okaxis"}});
  EXPECT_EQ(all.title, "Pay Doctor Referral Commission");
  EXPECT_EQ(all.firstLine, "DOCTOR: DR. ASHA RAO");
  EXPECT_EQ(all.secondLine, std::nullopt);
  EXPECT_EQ(all.figures,
            (QList<DisburseFigure>{{"TOTAL COMM.", "₹1000.00"}, {"PAID COMM.", "₹400.00"}, {"UNPAID DUE", "₹600.00"}}));
  EXPECT_EQ(all.savedPayoutInfo, "Saved Payout Info: asha@okaxis");
  EXPECT_EQ(all.amountLabel, "Amount to Pay (₹) *");
  EXPECT_EQ(all.paymentModes, (QStringList{"UPI", "Bank Transfer", "Cash", "Cheque"}));
  EXPECT_EQ(all.paymentMode, "UPI");
  EXPECT_EQ(all.submitText, "Record Payment");
  EXPECT_EQ(all.amountText, "600.00");
}
