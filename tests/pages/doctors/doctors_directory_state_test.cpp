// The directory's filter, rows, tiles and tile columns, and the "Ledger" hand-off.
#include "pages/doctors/doctors_directory_state.h"
#include "pages/doctors/doctors_screen_state.h"

#include <gtest/gtest.h>

namespace {
// Three doctors for the three looks of the unpaid column. The first is owed 600, the second has
// been paid 500.25 with no pending amount given, and the third has no money at all. The third also
// has a clinic made of blanks, which must read as no clinic.
QList<ReferralDoctorModel> doctors() {
  return {
      ReferralDoctorModel::fromJson({{"id", 1},
                                     {"name", "Dr. Asha Rao"},
                                     {"specialization", "Cardiologist"},
                                     {"clinic_hospital_name", "Apollo Clinic"},
                                     {"phone", "9876543210"},
                                     {"total_earned", 1000},
                                     {"paid_payout", 400},
                                     {"pending_payout", 600}}),
      ReferralDoctorModel::fromJson({{"id", 2},
                                     {"name", "Dr. Vikram"},
                                     {"specialization", "Pathologist"},
                                     {"phone", "9123400000"},
                                     {"total_earned", 500},
                                     {"paid_payout", 500.25}}),
      ReferralDoctorModel::fromJson({{"id", 3}, {"name", "Dr. Parent"}, {"clinic_hospital_name", "  "}}),
  };
}
QList<qint64> ids(const QList<ReferralDoctorModel> &list) {
  QList<qint64> out;
  for (const auto &d : list) out << d.id;
  return out;
}
} // namespace

TEST(DoctorsDirectory, FilterLooksInNameClinicPhoneAndSpecialization) {
  struct Case {
    const char *search;
    QList<qint64> expected;
  };
  // The search ignores case and outer blanks, and a blank search keeps the whole list in its
  // order. "apollo" matches a clinic, "91234" the start of a phone number and "path" a
  // specialization.
  const Case cases[] = {
      {"", {1, 2, 3}},    {"   ", {1, 2, 3}}, {"CARDIO", {1}}, {"  apollo ", {1}}, {"91234", {2}},
      {"dr.", {1, 2, 3}}, {"path", {2}},      {"nobody", {}},  {"parent", {3}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ids(DoctorsDirectory::filter(doctors(), QString::fromUtf8(c.search))), c.expected) << c.search;
}

TEST(DoctorsDirectory, RowsTilesAndColumns) {
  const QList<DoctorRow> rows = DoctorsDirectory::rows(doctors(), QString(), QStringLiteral("₹"));
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].clinicText, "Apollo Clinic");
  // The look depends on two amounts: something pending gives due, nothing pending but something
  // paid gives settled, and neither gives none. Payment is offered for the first and not for the
  // second.
  EXPECT_EQ(rows[0].unpaidLook, DoctorUnpaidLook::due);
  EXPECT_EQ(rows[0].unpaidText, "₹600.00");
  EXPECT_TRUE(rows[0].canPay);
  // This doctor's record has no percentage, and a missing one is shown as 0 instead of being left
  // out.
  EXPECT_EQ(rows[0].commissionLabel, "0%");
  EXPECT_EQ(rows[1].unpaidLook, DoctorUnpaidLook::settled);
  EXPECT_EQ(rows[1].unpaidText, "Settled (₹0.00)");
  EXPECT_EQ(rows[1].paidText, "₹500.25");
  EXPECT_FALSE(rows[1].canPay);
  EXPECT_EQ(rows[1].clinicText, "Independent Practice");
  EXPECT_EQ(rows[2].unpaidLook, DoctorUnpaidLook::none);
  EXPECT_EQ(rows[2].unpaidText, "₹0.00");
  EXPECT_EQ(rows[2].clinicText, "Independent Practice") << "a blank clinic is no clinic";
  EXPECT_EQ(rows[2].specializationText, "General Practice");
  EXPECT_EQ(rows[2].phone, std::nullopt);

  // Tiles sum every doctor, whatever the search; an empty store shows zeros.
  EXPECT_EQ(DoctorsDirectory::tiles(doctors(), QStringLiteral("$")),
            (DoctorsTiles{"3", "$1500.00", "$900.25", "$600.00"}));
  EXPECT_EQ(DoctorsDirectory::tiles({}, QStringLiteral("₹")), (DoctorsTiles{"0", "₹0.00", "₹0.00", "₹0.00"}));

  struct Width {
    int width;
    int columns;
  };
  // 920 and 560 are the first widths of the wider layouts, and a width of 0 still gives one
  // column.
  for (const Width w : {Width{1400, 4}, Width{920, 4}, Width{919, 2}, Width{560, 2}, Width{559, 1}, Width{0, 1}})
    EXPECT_EQ(DoctorsDirectory::tileColumns(w.width), w.columns) << w.width;
}

TEST(DoctorsDirectory, PayoutDetailsAreCutOnlyPast25Characters) {
  const QString exactly25 = QStringLiteral("abcdefghijklmnopqrstuvwxy");
  // One character over the limit: the first 22 are kept and three dots follow, so the result is
  // again 25 long.
  const QString of26 = exactly25 + QStringLiteral("z");
  EXPECT_EQ(DoctorsDirectory::upiShown(exactly25), exactly25);
  EXPECT_EQ(DoctorsDirectory::upiShown(of26), QStringLiteral("abcdefghijklmnopqrstuv..."));
  const DoctorRow row = DoctorsDirectory::row(
      ReferralDoctorModel::fromJson({{"id", 1}, {"name", "A"}, {"bank_upi_details", of26.toStdString()}}),
      QStringLiteral("₹"));
  EXPECT_EQ(row.upiText, QStringLiteral("abcdefghijklmnopqrstuv..."));
}

TEST(DoctorsScreenState, StartsOnTheDirectoryAndLedgerSwitchesToTheDoctorsLedger) {
  const QDateTime now(QDate(2026, 12, 14), QTime(10, 30));
  // The day keeps the time it was given, while the month is set back to midnight on its first day.
  DoctorsScreenState s = DoctorsScreenState::startingAt(now);
  EXPECT_EQ(s.tab, "directory");
  EXPECT_EQ(s.statusFilter, "all");
  EXPECT_EQ(s.periodFilter, "all");
  EXPECT_EQ(s.breakdown, "daily");
  EXPECT_EQ(s.dayDate, now);
  EXPECT_EQ(s.monthDate, QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
  EXPECT_FALSE(s.doctorFilterId.has_value());

  // These fields are moved off their start values first, so that the checks below can tell what
  // the ledger hand-off resets from what it leaves alone. The status and the ledger search would
  // hide some of the doctor's rows if they stayed.
  s.statusFilter = "paid";
  s.periodFilter = "this_month";
  s.ledgerSearch = "rao";
  s.doctorSearch = "dr";
  s.viewDoctorLedger(7);
  EXPECT_EQ(s.tab, "commissions");
  EXPECT_EQ(s.doctorFilterId, 7);
  EXPECT_EQ(s.statusFilter, "all");
  EXPECT_EQ(s.ledgerSearch, "");
  EXPECT_EQ(s.periodFilter, "this_month") << "the period stays";
  EXPECT_EQ(s.doctorSearch, "dr");
}
