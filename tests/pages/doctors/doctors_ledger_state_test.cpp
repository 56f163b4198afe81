// The commission ledger's page logic: the filters a load sends, the period
// chips and their taps, the breakdown, and the commission rows' badge and
// action rules.
#include "pages/doctors/doctors_ledger_state.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {
// A fixed clock keeps the chip labels and the default date range the same on whatever day the
// tests run.
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 0));

// The query as "key=value" lines, only the keys that are set.
QStringList lines(const ErpDoctorsQuery &q) {
  QStringList out;
  // The directory search is a plain string, so empty means not sent. The others are optional and
  // print even when empty, which is why "commissionSearch=" appears in the lists.
  if (!q.search.isEmpty()) out << "search=" + q.search;
  auto add = [&out](const char *key, const std::optional<QString> &v) {
    if (v) out << QString::fromUtf8(key) + "=" + *v;
  };
  add("commissionSearch", q.commissionSearch);
  add("commissionStatus", q.commissionStatus);
  add("dateFilter", q.dateFilter);
  add("date", q.date);
  add("month", q.month);
  add("dateFrom", q.dateFrom);
  add("dateTo", q.dateTo);
  if (q.doctorId) out << "doctorId=" + QString::number(*q.doctorId);
  return out;
}

DoctorCommissionModel commission(Json j) { return DoctorCommissionModel::fromJson(j); }
} // namespace

TEST(DoctorsLedger, EachFilterChangeSendsItsNamedParameters) {
  struct Case {
    const char *name;
    // Edits a freshly started state, either through the page's own calls or by setting fields, so
    // no case depends on the one before it.
    std::function<void(DoctorsScreenState &)> change;
    QStringList expected;
  };
  // The ledger search, the status and the period are sent in each case, even at their start
  // values. The day, the month, the range and the doctor join them only in the cases that choose
  // them.
  const Case cases[] = {
      {"opening", [](DoctorsScreenState &) {}, {"commissionSearch=", "commissionStatus=all", "dateFilter=all"}},
      {"this month",
       [](DoctorsScreenState &s) { s.tapPeriod("this_month"); },
       {"commissionSearch=", "commissionStatus=all", "dateFilter=this_month"}},
      {"a picked day",
       [](DoctorsScreenState &s) { s.applyPickedDay(QDate(2025, 3, 5)); },
       {"commissionSearch=", "commissionStatus=all", "dateFilter=day", "date=2025-03-05"}},
      {"a picked month",
       [](DoctorsScreenState &s) { s.applyPickedMonth(QDate(2025, 3, 1)); },
       {"commissionSearch=", "commissionStatus=all", "dateFilter=month", "month=2025-03"}},
      {"a picked range",
       [](DoctorsScreenState &s) { s.applyPickedRange(QDate(2025, 3, 1), QDate(2025, 3, 15)); },
       {"commissionSearch=", "commissionStatus=all", "dateFilter=custom", "dateFrom=2025-03-01", "dateTo=2025-03-15"}},
      {"a doctor with a status",
       [](DoctorsScreenState &s) {
         // Set directly, as a choice in the filter row would do. The id goes out next to the
         // status, and the two do not affect each other.
         s.doctorFilterId = 7;
         s.statusFilter = "partial";
       },
       {"commissionSearch=", "commissionStatus=partial", "dateFilter=all", "doctorId=7"}},
      {"ledger search and directory search",
       [](DoctorsScreenState &s) {
         // The two searches go out under different names: the ledger's as commissionSearch, the
         // directory's as search. Both are trimmed first.
         s.ledgerSearch = "  REP-0042 ";
         s.doctorSearch = " asha ";
       },
       {"search=asha", "commissionSearch=REP-0042", "commissionStatus=all", "dateFilter=all"}},
      {"a day picked, then another period: the day is not sent",
       [](DoctorsScreenState &s) {
         // The picked day stays in the state after the tap on "today". The query must go by the
         // selected period and not by which dates happen to be filled.
         s.applyPickedDay(QDate(2025, 3, 5));
         s.tapPeriod("today");
       },
       {"commissionSearch=", "commissionStatus=all", "dateFilter=today"}},
  };
  for (const Case &c : cases) {
    DoctorsScreenState s = DoctorsScreenState::startingAt(kNow);
    c.change(s);
    EXPECT_EQ(lines(s.ledgerQuery()), c.expected) << c.name;
  }
}

TEST(DoctorsLedger, PeriodChipsTheirLabelsAndWhatATapDoes) {
  DoctorsScreenState s = DoctorsScreenState::startingAt(kNow);
  QStringList labels;
  // The day and month chips already name a date, taken from the start time, while the range chip
  // keeps its plain words until a range has been picked.
  for (const LedgerChoice &c : DoctorsLedger::periodChips(s)) labels << c.label;
  EXPECT_EQ(labels, (QStringList{"All Dates", "Today", "Yesterday", "This Week", "This Month", "Last Month",
                                 "Day-wise (2026-12-14)", "Monthly (2026-12)", "Custom Range"}));

  struct Tap {
    const char *key;
    LedgerPeriodTap action;
    const char *period;
    const char *breakdown;
  };
  // The taps run on one state in this order, so each row also depends on the rows before it. The
  // month periods switch the breakdown to monthly and "today" switches it back. The last three
  // rows therefore expect the "today" and "daily" left by the row before them.
  const Tap taps[] = {
      {"this_month", LedgerPeriodTap::fetch, "this_month", "monthly"},
      {"today", LedgerPeriodTap::fetch, "today", "daily"},
      {"last_month", LedgerPeriodTap::fetch, "last_month", "monthly"},
      {"today", LedgerPeriodTap::fetch, "today", "daily"}, // the selected chip again: fetched again
      {"day", LedgerPeriodTap::pickDay, "today", "daily"}, // pickers change nothing until picked
      {"month", LedgerPeriodTap::pickMonth, "today", "daily"},
      {"custom", LedgerPeriodTap::pickRange, "today", "daily"},
  };
  for (const Tap &t : taps) {
    // The returned action tells the page what to do next, either load at once or open a picker.
    // The state itself changes just for the periods that load at once.
    EXPECT_EQ(s.tapPeriod(t.key), t.action) << t.key;
    EXPECT_EQ(s.periodFilter, t.period) << t.key;
    EXPECT_EQ(s.breakdown, t.breakdown) << t.key;
  }

  // The custom picker opens on the last 7 days, then on the chosen range.
  EXPECT_EQ(s.rangePickerInitial(kNow), std::make_pair(QDate(2026, 12, 7), QDate(2026, 12, 14)));
  // Set by hand because the taps ended on "daily", so the next check can tell a breakdown that is
  // kept from one that is reset to its start value.
  s.breakdown = "monthly";
  s.applyPickedRange(QDate(2025, 3, 1), QDate(2025, 3, 15));
  EXPECT_EQ(s.breakdown, "monthly") << "a range keeps the breakdown";
  // Position 8 is the range chip, the last of the nine. Its words give way to the two dates once a
  // range has been applied.
  EXPECT_EQ(DoctorsLedger::periodChips(s)[8].label, "2025-03-01..2025-03-15");
  EXPECT_EQ(s.rangePickerInitial(kNow), std::make_pair(QDate(2025, 3, 1), QDate(2025, 3, 15)));
  s.applyPickedMonth(QDate(2025, 3, 1));
  EXPECT_EQ(s.breakdown, "monthly");
  // A picked day brings the breakdown back to daily, unlike a range, which leaves it alone.
  s.applyPickedDay(QDate(2025, 3, 5));
  EXPECT_EQ(s.breakdown, "daily");
  EXPECT_EQ(DoctorsLedger::periodChips(s)[6].label, "Day-wise (2025-03-05)");
}

TEST(DoctorsLedger, ResetClearsTheLedgerFiltersOnly) {
  DoctorsScreenState s = DoctorsScreenState::startingAt(kNow);
  s.doctorSearch = "asha";
  s.ledgerSearch = "REP";
  s.doctorFilterId = 3;
  s.statusFilter = "paid";
  // A range, a month and a day are picked one after the other, so their dates are all filled at
  // the same time and the period ends on the day.
  s.applyPickedRange(QDate(2025, 3, 1), QDate(2025, 3, 15));
  s.applyPickedMonth(QDate(2025, 2, 1));
  s.applyPickedDay(QDate(2025, 3, 5));
  // Has to come after the picked day, which sets the breakdown to daily. Otherwise the reset would
  // have nothing to change here.
  s.breakdown = "monthly";
  // The expected state is a fresh one with three values carried over: the directory search and the
  // picked day and month. The range, the doctor, the status, the ledger search, the period and the
  // breakdown must be back at their start.
  DoctorsScreenState expected = DoctorsScreenState::startingAt(kNow);
  expected.doctorSearch = "asha";
  expected.dayDate = s.dayDate;
  expected.monthDate = s.monthDate;
  s.resetLedgerFilter();
  // Comparing the whole state also catches a field that the reset changes by mistake.
  EXPECT_EQ(s, expected);
}

TEST(DoctorsLedger, BreakdownChipsAndTheirTaps) {
  // Ten months, two more than the eight chips that are shown. The bill is given as text and the
  // commission as a number, since both forms have to be read.
  QList<Json> monthly;
  for (int m = 1; m <= 10; ++m)
    monthly << Json{{"label", QStringLiteral("2025-%1").arg(m, 2, 10, QLatin1Char('0')).toStdString()},
                    {"month", QStringLiteral("2025-%1").arg(m, 2, 10, QLatin1Char('0')).toStdString()},
                    {"cases_count", m},
                    {"bill_total", "1250.5"},
                    {"commission_total", 125.49}};
  const QList<BreakdownChip> chips = DoctorsLedger::breakdownChips(monthly, "₹");
  ASSERT_EQ(chips.size(), 8);
  // The second chip is month 2. Its amounts are rounded to whole units, so 1250.5 becomes 1251 and
  // 125.49 becomes 125.
  EXPECT_EQ(chips[1].label, "2025-02 · 2 case(s) · Bill ₹1251 · Comm ₹125");
  // An entry without any keys still gives a chip, with an empty label in front of the first dot
  // and zeros for the numbers.
  EXPECT_EQ(DoctorsLedger::breakdownChips({Json::object()}, "$")[0].label, " · 0 case(s) · Bill $0 · Comm $0");
  EXPECT_EQ(DoctorsLedger::breakdownTitle("This Month", 12), "Period Breakdown · This Month (12 referred cases)");

  DoctorsScreenState s = DoctorsScreenState::startingAt(kNow);
  // The breakdown decides which key of an entry is read: "month" when monthly and "date" when
  // daily. It must be set before an entry is applied.
  s.breakdown = "monthly";
  // The chip carries its entry along, so a tap can hand it straight back. The text 2025-02 becomes
  // the first of February, and the period switches to that month.
  ASSERT_TRUE(s.applyBreakdownEntry(chips[1].entry));
  EXPECT_EQ(s.periodFilter, "month");
  EXPECT_EQ(s.monthDate, QDateTime(QDate(2025, 2, 1), QTime(0, 0)));
  EXPECT_EQ(s.breakdown, "monthly");

  // A full copy is taken so that the refusals below can be shown to leave every compared field as
  // it was, the period included.
  const DoctorsScreenState before = s;
  EXPECT_FALSE(s.applyBreakdownEntry(Json{{"month", "Feb 2025"}}));
  EXPECT_FALSE(s.applyBreakdownEntry(Json::object()));
  EXPECT_EQ(s, before) << "an entry whose date does not read changes nothing";

  // From here the entries are read by their date. The same state moves from the month chosen above
  // to a single day.
  s.breakdown = "daily";
  ASSERT_TRUE(s.applyBreakdownEntry(Json{{"date", "2025-03-05"}}));
  EXPECT_EQ(s.periodFilter, "day");
  EXPECT_EQ(s.dayDate.date(), QDate(2025, 3, 5));
  EXPECT_EQ(s.breakdown, "daily");
  // Only the year-month-day form with dashes is accepted in these cases. A date with slashes is
  // refused, not guessed at.
  EXPECT_FALSE(s.applyBreakdownEntry(Json{{"date", "05/03/2025"}}));
}

TEST(DoctorsLedger, BadgeUnpaidAndActionsOfARow) {
  struct Case {
    double amount, paid;
    const char *status;
    SettlementBadge badge;
    const char *unpaid;
    bool due;
    std::optional<QString> pay;
    bool voucher;
  };
  // The badge is paid when the status says so or nothing is left, partial when something has been
  // paid, and pending otherwise. The button goes by the amounts instead: none when nothing is due,
  // "Pay" when nothing has been paid yet and "Pay Balance" after a first payment. A voucher needs
  // a paid amount above zero, whatever the status says.
  const Case cases[] = {
      {1000, 400, "partial", SettlementBadge::partial, "₹600.00", true, QString("Pay Balance"), true},
      {1000, 1000, "paid", SettlementBadge::paid, "₹0.00", false, std::nullopt, true},
      {1000, 0, "pending", SettlementBadge::pending, "₹1000.00", true, QString("Pay"), false},
      // The server's "paid" wins over the amounts: PAID beside a red balance.
      {1000, 700, "paid", SettlementBadge::paid, "₹300.00", true, QString("Pay Balance"), true},
      {1000, 0, "paid", SettlementBadge::paid, "₹1000.00", true, QString("Pay"), false},
      // Some paid while the status still reads pending.
      {1000, 100, "pending", SettlementBadge::partial, "₹900.00", true, QString("Pay Balance"), true},
      // Overpaid: nothing is unpaid.
      {500, 650, "partial", SettlementBadge::paid, "₹0.00", false, std::nullopt, true},
  };
  for (const Case &c : cases) {
    const CommissionRow r = DoctorsLedger::commissionRow(
        commission({{"id", 70}, {"commission_amount", c.amount}, {"paid_amount", c.paid}, {"status", c.status}}), "₹");
    // The two amounts and the status together tell the cases apart in a failure message, as
    // several of them share an amount.
    const std::string name = std::to_string(c.amount) + "/" + std::to_string(c.paid) + " " + c.status;
    EXPECT_EQ(r.badge, c.badge) << name;
    EXPECT_EQ(r.unpaidText, c.unpaid) << name;
    EXPECT_EQ(r.unpaidDue, c.due) << name;
    EXPECT_EQ(r.payText, c.pay) << name;
    EXPECT_EQ(r.canPrintVoucher, c.voucher) << name;
  }
}

// SETTLED INFO shows a payment time as people read it whoever stamped it:
// the store's own time of a payout made offline and a server's ISO time
// read alike; a text written for people, or a date alone, is shown as it is.
TEST(DoctorsLedger, PaymentTimesReadAlikeWhoeverStampedThem) {
  // A stamp ending in Z is shown in the local time of the machine, so the expected text is worked
  // out the same way. A fixed text would fail in other time zones.
  const QString utcShown = QDateTime(QDate(2025, 3, 5), QTime(5, 50), QTimeZone::utc())
                               .toLocalTime()
                               .toString(QStringLiteral("dd MMM yyyy HH:mm"));
  struct Case {
    const char *stored;
    QString shown;
  };
  // A stamp without a zone is taken as local time and keeps its hour, while the one ending in Z is
  // converted. Fractions of three or six digits and a blank in place of the T read equally well.
  // Text that is not a full date and time passes through unchanged.
  const Case cases[] = {
      {"2026-12-16T20:56:29.660", "16 Dec 2026 20:56"}, // the store's stamp of an offline payout
      {"2026-12-16T20:56:29.660123", "16 Dec 2026 20:56"},
      {"2026-12-16 20:56:29", "16 Dec 2026 20:56"},
      {"2025-03-05T05:50:00.000000Z", utcShown},
      {"05 Mar 2025 11:20", "05 Mar 2025 11:20"},
      {"2026-12-02", "2026-12-02"},
      {"soon", "soon"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    // The time is tested through a whole row, so the check covers the path from the stored text to
    // the settled column.
    const CommissionRow row = DoctorsLedger::commissionRow(
        commission({{"id", 70}, {"commission_amount", 100}, {"paid_amount", 50}, {"paid_at", c.stored}}), "₹");
    EXPECT_EQ(row.settledAt, c.shown);
  }
}

TEST(DoctorsLedger, RowTextsAndTheirFallbacks) {
  // A record with nearly everything filled in, as a contrast to the bare one below. The three
  // history entries are empty objects because the row text needs just their number.
  const CommissionRow full = DoctorsLedger::commissionRow(
      commission({{"id", 70},
                  {"referral_doctor_id", 4},
                  {"created_at", "2025-03-05T09:30:00Z"},
                  {"doctor", {{"name", "Dr. <b>Asha</b>"}, {"clinic_hospital_name", "Apollo"}}},
                  {"patient", {{"name", "Ravi"}, {"patient_id", "UHID-9"}}},
                  {"report", {{"report_number", "REP-0042"}}},
                  {"total_bill_amount", 2500},
                  {"commission_type", "fixed_per_test"},
                  {"commission_rate", 50},
                  {"tests_count", 3},
                  {"commission_amount", 150},
                  {"paid_amount", 100},
                  {"paid_at", "05 Mar 2025"},
                  {"payment_reference", "UTR-77"},
                  {"payment_history", Json::array({Json::object(), Json::object(), Json::object()})}}),
      "Rs");
  EXPECT_EQ(full.idText, "#70");
  // The creation time is cut down to its date, without the hour.
  EXPECT_EQ(full.dateText, "2025-03-05");
  // The name reaches the row exactly as stored, tags included. The row neither removes nor escapes
  // them, so the code that displays it has to treat it as plain text.
  EXPECT_EQ(full.doctorName, "Dr. <b>Asha</b>");
  EXPECT_EQ(full.doctorClinic, "Apollo");
  EXPECT_EQ(full.patientCode, "UHID-9");
  EXPECT_EQ(full.reportNumber, "REP-0042");
  EXPECT_EQ(full.totalBillText, "Rs2500.00");
  // For a fixed commission the label gives the rate per test, with the number of tests in
  // brackets: 50 for each of 3 tests, which matches the commission of 150.
  EXPECT_EQ(full.rateLabel, "₹50/test (3)");
  EXPECT_TRUE(full.fixedRate);
  EXPECT_EQ(full.paymentsText, "3 payments");
  EXPECT_EQ(full.settledAt, "05 Mar 2025");
  EXPECT_EQ(full.settledReference, "UTR-77");
  EXPECT_EQ(full.historyName, "Dr. <b>Asha</b>");
  EXPECT_EQ(full.doctorId, 4);

  // Almost everything is missing here. The creation date is present but empty, which must look the
  // same as no date.
  const CommissionRow bare =
      DoctorsLedger::commissionRow(commission({{"id", 71},
                                               {"created_at", ""},
                                               {"payment_reference", "UTR-1"},
                                               {"payment_history", Json::array({Json::object()})}}),
                                   "₹");
  EXPECT_EQ(bare.dateText, "—");
  // A missing doctor shows "N/A" in the cell, but the name for the history stays unset, so that
  // the placeholder is not passed on as if it were a name.
  EXPECT_EQ(bare.doctorName, "N/A");
  EXPECT_EQ(bare.patientName, "N/A");
  // A missing report number stays unset instead of getting a placeholder text, unlike the names
  // above.
  EXPECT_EQ(bare.reportNumber, std::nullopt);
  EXPECT_EQ(bare.paymentsText, std::nullopt) << "one payment shows no count";
  EXPECT_EQ(bare.settledAt, std::nullopt);
  EXPECT_EQ(bare.settledReference, std::nullopt) << "a reference shows only under a payment date";
  EXPECT_EQ(bare.historyName, std::nullopt) << "the history opens with its default name";
}

TEST(DoctorsLedger, RecordsReferredCasesAndDoctorChoices) {
  // Commission rows come first: a single one is enough to show them even when there are more
  // referred cases. The cases are used when there are no commissions, and the empty view when both
  // counts are zero.
  EXPECT_EQ(DoctorsLedger::records(1, 2), LedgerRecords::commissions);
  EXPECT_EQ(DoctorsLedger::records(0, 2), LedgerRecords::referredCases);
  EXPECT_EQ(DoctorsLedger::records(0, 0), LedgerRecords::empty);

  // The bill comes as text and is shown with two decimals. The percentage is rounded to a whole
  // number, 12.5 to 13, and the status is put in capitals. The creation time is shown uncut,
  // unlike the date of a commission row.
  const ReferredCaseRow r = DoctorsLedger::referredCaseRow({{"created_at", "2025-03-05 10:00"},
                                                            {"doctor_name", "Dr. Rao"},
                                                            {"patient_name", "Ravi"},
                                                            {"report_number", "REP-1"},
                                                            {"net_bill", "1200.5"},
                                                            {"commission_percentage", 12.5},
                                                            {"payment_status", "partial"}},
                                                           "₹");
  EXPECT_EQ(r, (ReferredCaseRow{"2025-03-05 10:00", "Dr. Rao", "Ravi", "REP-1", "₹1200.50", "13%", "PARTIAL"}));
  // Missing texts stay empty here, without the "N/A" that commission rows use, and missing numbers
  // show as zero.
  EXPECT_EQ(DoctorsLedger::referredCaseRow(Json::object(), "₹"), (ReferredCaseRow{"", "", "", "", "₹0.00", "0%", ""}));

  // The list starts with a choice that has no id, which stands for no doctor filter. The doctors
  // follow in the order given, with their rate in brackets: 12.5% keeps its decimal here, and a
  // doctor on a fixed commission shows the amount per test.
  const QList<LedgerDoctorChoice> choices = DoctorsLedger::doctorChoices(
      {ReferralDoctorModel::fromJson({{"id", 1}, {"name", "Dr. Rao"}, {"commission_percentage", 12.5}}),
       ReferralDoctorModel::fromJson(
           {{"id", 2}, {"name", "Dr. Iyer"}, {"commission_type", "fixed_per_test"}, {"fixed_rate_per_test", 75}})});
  EXPECT_EQ(choices,
            (QList<LedgerDoctorChoice>{
                {std::nullopt, "— All Referral Doctors —"}, {1, "Dr. Rao (12.5%)"}, {2, "Dr. Iyer (₹75/test)"}}));
}
