// What a reports table row shows and offers, and the collect-payment form.
#include "pages/reports/collect_payment_state.h"
#include "pages/reports/report_row.h"
#include "support/report_builders.h"

#include <gtest/gtest.h>

using reportbuild::line;
using reportbuild::report;

namespace {
// The currency sign is an argument of forReport, not something the row decides, so each call
// passes it in.
const QString kRupee = QStringLiteral("₹");
}

TEST(ReportRowTest, AccessionAndPatientColumns) {
  // Both dates are set, one day apart, to show that the date column takes the collection time
  // before the creation time. The date filter of the reports page reads them in the opposite
  // order.
  const ReportRow full = ReportRow::forReport(report(7,
                                                     [](auto &r) {
                                                       r.reportNumber = "QOR-2026-0007";
                                                       r.sampleCollectedAt = "2026-12-15T09:05:00";
                                                       r.createdAt = "2026-12-14T08:00:00";
                                                       r.branchName = "Koramangala";
                                                       r.patient->gender = "Female";
                                                       r.patient->ageUnit = "Months";
                                                       r.patient->age = 7;
                                                       r.referredBy = "  Dr. Asha Rao";
                                                     }),
                                              kRupee);
  EXPECT_EQ(full.reportNumber, "QOR-2026-0007");
  EXPECT_EQ(full.dateText, "15 Dec 2026, 09:05 AM");
  EXPECT_EQ(full.branchName, "Koramangala");
  EXPECT_EQ(full.patientName, "Patient 7");
  EXPECT_EQ(full.uhid, "QOR-P00001");
  EXPECT_EQ(full.ageGender, "7 Months / Female");
  // The prefix "Ref: " is followed by the stored text with its two leading spaces, which makes
  // three spaces in all.
  EXPECT_EQ(full.referrer, "Ref:   Dr. Asha Rao"); // as stored

  struct Row {
    const char *name;
    std::function<void(DiagnosticReportModel &)> edit;
    const char *date;
  };
  // The fall-back runs from collection time to creation time to "-". A text that is no ISO date
  // comes back unchanged, so the user still sees what was stored.
  const Row dates[] = {
      {"created when not collected", [](auto &r) { r.createdAt = "2026-12-14T18:45:00"; }, "14 Dec 2026, 06:45 PM"},
      {"neither", [](auto &) {}, "-"},
      {"unreadable", [](auto &r) { r.sampleCollectedAt = "15/12/2026"; }, "15/12/2026"},
  };
  for (const Row &row : dates)
    EXPECT_EQ(ReportRow::forReport(report(1, row.edit), kRupee).dateText, row.date) << row.name;

  const ReportRow orphan = ReportRow::forReport(report(8,
                                                       [](auto &r) {
                                                         r.patient.reset();
                                                         r.branchName = "";
                                                         r.referredBy = "   ";
                                                       }),
                                                kRupee);
  EXPECT_EQ(orphan.patientName, "Unknown Patient");
  EXPECT_EQ(orphan.uhid, "N/A");
  EXPECT_EQ(orphan.ageGender, "- Yrs / -");
  EXPECT_EQ(orphan.branchName, std::nullopt);
  EXPECT_EQ(orphan.referrer, std::nullopt);
}

TEST(ReportRowTest, TestChipsMoreChipAndAnalytes) {
  struct Row {
    QStringList lines;
    QStringList chips;
    std::optional<QString> more;
    QString moreTooltip;
    QString analytes;
  };
  // Chips hold the distinct test names in the order they first appear, at most three; the rest are
  // counted in the extra chip and named in its tooltip. The analytes text counts every line,
  // repeats included. Five lines CBC, LFT, KFT, TSH, CBC give four names: three chips, "+1 more"
  // for TSH, and "5 Analytes".
  const Row rows[] = {
      {{}, {}, std::nullopt, "", "0 Analytes"},
      {{"CBC", "CBC", "LFT"}, {"CBC", "LFT"}, std::nullopt, "", "3 Analytes"},
      {{"CBC", "LFT", "KFT", "TSH", "CBC"}, {"CBC", "LFT", "KFT"}, QStringLiteral("+1 more"), "TSH", "5 Analytes"},
      {{"A", "B", "C", "D", "E", "F"}, {"A", "B", "C"}, QStringLiteral("+3 more"), "D, E, F", "6 Analytes"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.lines.join(",").toStdString());
    const ReportRow r = ReportRow::forReport(report(1,
                                                    [&](auto &m) {
                                                      for (int i = 0; i < row.lines.size(); ++i)
                                                        m.items.append(line(i + 1, row.lines[i]));
                                                    }),
                                             kRupee);
    EXPECT_EQ(r.testChips, row.chips);
    EXPECT_EQ(r.moreChip, row.more);
    EXPECT_EQ(r.moreTooltip, row.moreTooltip);
    EXPECT_EQ(r.analytesText, row.analytes);
  }
}

TEST(ReportRowTest, StageBadgeAndVerifiedTime) {
  struct Row {
    const char *status;
    std::optional<QString> reportedAt;
    ReportStageLook look;
    const char *text;
    std::optional<QString> time;
    bool findingsOutlined;
  };
  // Case does not matter, and a status with no stage of its own, such as "on_hold", falls to
  // "Sample In". "approved" looks the same as "verified", but the time and the outlined findings
  // belong to "verified" alone: the approved row has a report time and still shows none.
  const Row rows[] = {
      {"verified", QStringLiteral("2026-12-15T17:20:00"), ReportStageLook::verified, "Verified",
       QStringLiteral("15 Dec, 05:20 PM"), true},
      {"VERIFIED", std::nullopt, ReportStageLook::verified, "Verified", std::nullopt, true},
      {"approved", QStringLiteral("2026-12-15T17:20:00"), ReportStageLook::verified, "Verified", std::nullopt, false},
      {"completed", QStringLiteral("2026-12-15T17:20:00"), ReportStageLook::completed, "Completed", std::nullopt,
       false},
      {"in_progress", std::nullopt, ReportStageLook::testing, "Testing...", std::nullopt, false},
      {"Processing", std::nullopt, ReportStageLook::testing, "Testing...", std::nullopt, false},
      {"sample_collected", std::nullopt, ReportStageLook::sampleIn, "Sample In", std::nullopt, false},
      {"on_hold", std::nullopt, ReportStageLook::sampleIn, "Sample In", std::nullopt, false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.status);
    const ReportRow r = ReportRow::forReport(report(1,
                                                    [&](auto &m) {
                                                      m.status = row.status;
                                                      m.reportedAt = row.reportedAt;
                                                    }),
                                             kRupee);
    EXPECT_EQ(r.stage, row.look);
    EXPECT_EQ(r.stageText, row.text);
    EXPECT_EQ(r.verifiedTime, row.time);
    EXPECT_EQ(r.findingsOutlined, row.findingsOutlined);
  }
}

TEST(ReportRowTest, NetDiscountAndPaymentBadge) {
  struct Row {
    const char *name;
    double total, discount, surcharge, roundOff, paid;
    const char *paymentStatus;
    const char *net;
    std::optional<QString> struck, discountNote;
    ReportPaymentLook look;
    const char *badge;
  };
  // The net is total minus discount plus surcharge plus round-off, not below zero: 1000 + 50 - 0.5
  // gives 1049.50, and 100 - 250.4 gives 0.00. The net keeps two decimals, while the badge and the
  // discount note round to whole units, so a due of 249.5 reads 250 and a discount of 250.4 reads
  // 250. The struck total appears only in the rows with a discount.
  const Row rows[] = {
      {"discounted and paid", 1000, 100, 0, 0, 900, "paid", "₹900.00", QStringLiteral("₹1000.00"),
       QStringLiteral("(-₹100)"), ReportPaymentLook::paid, "Paid"},
      {"surcharge and round-off", 1000, 0, 50, -0.5, 0, "due", "₹1049.50", std::nullopt, std::nullopt,
       ReportPaymentLook::due, "Due ₹1050"},
      {"partial with half a rupee due", 1000, 0, 0, 0, 750.5, "PARTIAL", "₹1000.00", std::nullopt, std::nullopt,
       ReportPaymentLook::partial, "Partial (Due ₹250)"},
      {"negative net", 100, 250.4, 0, 0, 0, "unpaid", "₹0.00", QStringLiteral("₹100.00"), QStringLiteral("(-₹250)"),
       ReportPaymentLook::due, "Due ₹0"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const ReportRow r = ReportRow::forReport(report(1,
                                                    [&](auto &m) {
                                                      m.totalAmount = row.total;
                                                      m.discountAmount = row.discount;
                                                      m.surchargeAmount = row.surcharge;
                                                      m.roundOffAmount = row.roundOff;
                                                      m.paidAmount = row.paid;
                                                      m.paymentStatus = row.paymentStatus;
                                                    }),
                                             kRupee);
    // The narrow literals hold the currency sign as UTF-8 bytes, so the expected texts are decoded
    // explicitly.
    EXPECT_EQ(r.netText, QString::fromUtf8(row.net));
    EXPECT_EQ(r.struckTotal, row.struck);
    EXPECT_EQ(r.discountNote, row.discountNote);
    EXPECT_EQ(r.payment, row.look);
    EXPECT_EQ(r.paymentText, QString::fromUtf8(row.badge));
  }
  // The builder's plain report has a total of 1000 and nothing taken off, so only the sign differs
  // from the rows above.
  EXPECT_EQ(ReportRow::forReport(report(1), QStringLiteral("$")).netText, "$1000.00");
}

TEST(ReportRowTest, ActionsOfPaidPartlyPaidAndLocalReports) {
  struct Row {
    const char *name;
    std::function<void(DiagnosticReportModel &)> edit;
    bool collect, remove;
    const char *whatsApp;
  };
  // Collecting needs an amount still due and a report the server already has. The partly paid row
  // owes 1000 - 400 = 600 and can be collected; the offline one owes the full 1000 but allows
  // neither collecting nor deleting. A phone of blanks is left out of the tooltip instead of
  // giving empty brackets.
  const Row rows[] = {
      {"paid", [](auto &) {}, false, true, "Dispatch Report on WhatsApp"},
      {"partly paid",
       [](auto &r) {
         r.paidAmount = 400;
         r.patient->phone = "98450 12345";
       },
       true, true, "Dispatch Report on WhatsApp (98450 12345)"},
      {"blank phone",
       [](auto &r) {
         r.paidAmount = 0;
         r.patient->phone = "  ";
       },
       true, true, "Dispatch Report on WhatsApp"},
      {"made offline, not sent",
       [](auto &r) {
         r.paidAmount = 0;
         r.isLocalPending = true;
       },
       false, false, "Dispatch Report on WhatsApp"},
  };
  for (const Row &row : rows) {
    const ReportRow r = ReportRow::forReport(report(1, row.edit), kRupee);
    EXPECT_EQ(r.canCollect, row.collect) << row.name;
    EXPECT_EQ(r.canDelete, row.remove) << row.name;
    EXPECT_EQ(r.whatsAppTooltip, row.whatsApp) << row.name;
  }
}

TEST(CollectPaymentStateTest, PrefillRecordsExactlyTheDue) {
  struct Row {
    double paid;
    const char *prefill;
  };
  // Total 1000: dues of 250, 249.5, 0.25 and nothing.
  for (const Row row : {Row{750, "250"}, Row{750.5, "249.50"}, Row{999.75, "0.25"}, Row{1000, "0"}}) {
    const CollectPaymentState s = CollectPaymentState::forReport(report(3, [&](auto &r) { r.paidAmount = row.paid; }));
    EXPECT_EQ(s.amountText, row.prefill);
    EXPECT_EQ(s.reportId, 3);
    EXPECT_EQ(s.title, "Collect Payment — #REP-00003");
    EXPECT_EQ(s.paymentMode, "Cash");
    // With nothing due the prefill is "0", which is not an amount that can be recorded, so that
    // row has no amount to compare.
    if (std::string(row.prefill) != "0") {
      EXPECT_EQ(s.amountToRecord(), 1000 - row.paid);
    }
  }
}

TEST(CollectPaymentStateTest, OnlyAPositiveFiniteAmountIsRecorded) {
  struct Row {
    const char *typed;
    std::optional<double> amount;
  };
  // Outer spaces are ignored and an exponent is accepted, so "1e3" is 1000. A thousands separator
  // is refused instead of being read as 1. "nan" and "inf" need a check of their own, because a
  // number parser may accept them and infinity is greater than zero.
  const Row rows[] = {{" 120.5 ", 120.5},    {"1e3", 1000.0},       {"abc", std::nullopt},
                      {"", std::nullopt},    {"0", std::nullopt},   {"-20", std::nullopt},
                      {"nan", std::nullopt}, {"inf", std::nullopt}, {"1,200", std::nullopt}};
  for (const Row &row : rows) {
    CollectPaymentState s;
    s.amountText = QString::fromUtf8(row.typed);
    EXPECT_EQ(s.amountToRecord(), row.amount) << row.typed;
  }
  // A fresh state starts with "Cash", and choosing a null text goes back to it, so the payment
  // mode is not left empty.
  CollectPaymentState s;
  EXPECT_EQ(CollectPaymentState::paymentModes(), (QStringList{"Cash", "UPI", "Card", "Net Banking"}));
  s.choosePaymentMode(QStringLiteral("UPI"));
  EXPECT_EQ(s.paymentMode, "UPI");
  s.choosePaymentMode(QString());
  EXPECT_EQ(s.paymentMode, "Cash");
}
