// The payout history dialog's scope buttons, print action and rows.
#include "pages/doctors/transaction_history_state.h"

#include <gtest/gtest.h>

// Starts from the narrowest scope, one commission of one doctor, and drops one filter per step.
// With doctor 4 and commission 70 set, both buttons are offered; without the commission only the
// wider one is left, and without the doctor neither.
TEST(TransactionHistoryState, TheScopeWidensStepByStep) {
  TransactionHistoryState s;
  s.openingScope = "All Referral Doctors";
  s.doctorId = 4;
  s.commissionId = 70;
  EXPECT_FALSE(s.canShowDoctorOnly()) << "hidden while loading";
  EXPECT_FALSE(s.canShowAllDoctors());
  EXPECT_EQ(s.scopeText(), "All Referral Doctors");
  s.loading = false;
  // Once an answer is in, its scope_name replaces openingScope as the scope text.
  s.data = DoctorTransactionData::fromJson({{"scope_name", "Commission #70"}});
  EXPECT_EQ(s.scopeText(), "Commission #70");
  EXPECT_TRUE(s.canShowDoctorOnly());
  EXPECT_TRUE(s.canShowAllDoctors());
  s.showDoctorOnly();
  // The doctor has to survive this step: only the commission filter is dropped.
  EXPECT_EQ(s.doctorId, 4);
  EXPECT_EQ(s.commissionId, std::nullopt);
  EXPECT_FALSE(s.canShowDoctorOnly());
  EXPECT_TRUE(s.canShowAllDoctors());
  s.showAllDoctors();
  EXPECT_FALSE(s.canShowAllDoctors());
  EXPECT_FALSE(s.canShowDoctorOnly());
}

TEST(TransactionHistoryState, PrintSummaryAndRows) {
  TransactionHistoryState s;
  EXPECT_FALSE(s.canPrint());
  EXPECT_TRUE(s.showsEmpty());
  // Without data the three amounts still read as money with two decimals, while the count is a
  // plain number.
  EXPECT_EQ(s.summaryTexts("₹"), (QList<QString>{"₹0.00", "₹0.00", "₹0.00", "0"}));
  // The first entry has all the fields a row shows. The second has only an id and an amount plus
  // an empty clinic and empty notes, so it exercises the fallbacks.
  s.data = DoctorTransactionData::fromJson(
      {{"summary",
        {{"total_commission", 1500}, {"total_paid", 700.5}, {"total_unpaid", 799.5}, {"transaction_count", 9}}},
       {"transactions", Json::array({{{"commission_id", 70},
                                      {"paid_at_formatted", "05 Mar 2025 10:00"},
                                      {"doctor_name", "Dr. Rao"},
                                      {"clinic", "Apollo"},
                                      {"report_number", "REP-1"},
                                      {"patient_name", "Ravi"},
                                      {"payment_mode", "UPI"},
                                      {"amount", 500},
                                      {"payment_reference", "UTR-1"},
                                      {"notes", "first"}},
                                     {{"commission_id", 71}, {"amount", 200.5}, {"clinic", ""}, {"notes", ""}}})}});
  EXPECT_TRUE(s.canPrint());
  EXPECT_FALSE(s.showsEmpty());
  EXPECT_EQ(s.summaryTexts("₹"), (QList<QString>{"₹1500.00", "₹700.50", "₹799.50", "9"}))
      << "the summary's count, not the number of rows";
  const QList<TransactionRow> rows = s.rows("₹");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0], (TransactionRow{"1", "05 Mar 2025 10:00", "Dr. Rao", QString("Apollo"), "REP-1", "Ravi", "UPI",
                                     "₹500.00", "UTR-1", QString("first")}));
  // An absent date or reference shows "-", and an absent report number is built from the
  // commission id, 71 giving "Entry #71". Empty clinic and notes become nullopt instead of an
  // empty string.
  EXPECT_EQ(rows[1], (TransactionRow{"2", "-", "Doctor", std::nullopt, "Entry #71", "N/A", "Cash", "₹200.50", "-",
                                     std::nullopt}));
  // A reload keeps the previous history printable.
  s.loading = true;
  EXPECT_TRUE(s.canPrint());
}
