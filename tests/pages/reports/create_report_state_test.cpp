// The create-report dialog's rules: snapshots, quick picks, referrers, the
// bill with its auto-filled paid amount, search, validation and the create
// call's arguments.
#include "pages/reports/create_report_state.h"

#include <gtest/gtest.h>

namespace {

TestCatalogItem catalogEntry(qint64 id, const char *code, const char *name, const char *category, double price,
                             bool active = true) {
  TestCatalogItem t;
  t.id = id;
  t.code = QString::fromUtf8(code);
  t.name = QString::fromUtf8(name);
  t.category = QString::fromUtf8(category);
  t.price = price;
  t.isActive = active;
  return t;
}

PatientModel reportPatient(qint64 id, const char *name, std::optional<QString> referredBy = std::nullopt) {
  PatientModel p;
  p.id = id;
  p.name = QString::fromUtf8(name);
  p.patientId = QStringLiteral("UHID-%1").arg(id);
  p.phone = QStringLiteral("9876543210");
  p.gender = QStringLiteral("Female");
  p.age = 34;
  p.referredBy = std::move(referredBy);
  return p;
}

ReferralDoctorModel reportDoctor(const char *name, bool active = true) {
  ReferralDoctorModel d;
  d.name = QString::fromUtf8(name);
  d.isActive = active;
  return d;
}

// Catalogue order differs from the order the common codes are listed in.
const QList<TestCatalogItem> kReportCatalogue{
    catalogEntry(1, "WIDAL", "Widal Test", "Serology", 200),
    catalogEntry(2, "tsh", "Thyroid Stimulating Hormone", "Hormones", 350),
    catalogEntry(3, "CBC", "Complete Blood Count", "Haematology", 300),
    catalogEntry(4, "LIPID", "Lipid Profile", "Biochemistry", 600, false),
    catalogEntry(5, "LP2", "Lipoprotein (a)", "Lipid Studies", 900),
    catalogEntry(6, "GLU", "Glucose Fasting", "Biochemistry", 100),
    catalogEntry(7, "KFT", "Kidney Function Test", "Biochemistry", 550),
};

CreateReportState stateWith(QList<PatientModel> patients = {}, QList<ReferralDoctorModel> doctors = {}) {
  return CreateReportState(std::move(patients), kReportCatalogue, doctors, QStringLiteral("₹"));
}

QList<qint64> idsOf(const QList<TestCatalogItem> &tests) {
  QList<qint64> ids;
  for (const auto &t : tests) ids.push_back(t.id);
  return ids;
}

TEST(CreateReportState, SnapshotsQuickPicksAndReferrerOptions) {
  const auto s = stateWith({}, {reportDoctor("Dr. Rao"), reportDoctor("Dr. Sen", false), reportDoctor("Dr. Rao")});
  EXPECT_EQ(idsOf(s.tests()), (QList<qint64>{1, 2, 3, 5, 6, 7})); // the inactive lipid profile is left out
  // Catalogue order; codes compared upper-cased; an inactive catalogEntry is no pick.
  EXPECT_EQ(idsOf(s.quickPicks()), (QList<qint64>{1, 2, 3, 7}));
  EXPECT_EQ(s.referrerOptions(), (QStringList{"Self (Direct Walk-in)", "Dr. Rao", "Dr. Sen"}));
  EXPECT_EQ(s.quickPickText(s.quickPicks()[1]), "+ tsh  ₹350");

  // No common code among the active tests: no quick picks at all.
  const CreateReportState none({}, {catalogEntry(9, "GLU", "Glucose", "Biochemistry", 90)}, {}, QStringLiteral("₹"));
  EXPECT_TRUE(none.quickPicks().isEmpty());

  // More than eight common tests: the first eight in catalogue order.
  QList<TestCatalogItem> many;
  for (int i = 0; i < 10; ++i) many.push_back(catalogEntry(100 + i, "CBC", "Blood count", "Haematology", 10));
  EXPECT_EQ(CreateReportState({}, many, {}, QStringLiteral("₹")).quickPicks().size(), 8);
}

TEST(CreateReportState, BillFiguresStatusAndThePaidFieldFollowingTheNet) {
  auto s = stateWith();
  EXPECT_EQ(s.statusText(), "N/A");
  EXPECT_FALSE(s.followNet()); // nothing chosen: the paid text stays empty
  s.toggleTest(3);             // 300
  s.toggleTest(6);             // 100
  s.toggleTest(1);             // 200 -> 600
  s.toggleTest(1);             // off again -> 400
  s.toggleTest(1);
  s.toggleTest(6); // 500: CBC and Widal
  EXPECT_EQ(s.chosenTestIds, (QList<qint64>{3, 1}));
  EXPECT_DOUBLE_EQ(s.gross(), 500);
  EXPECT_TRUE(s.followNet());
  EXPECT_EQ(s.paidText, "500.00");
  EXPECT_EQ(s.statusText(), "Paid in Full");
  EXPECT_EQ(s.badgeText(), "2 Tests Selected");
  EXPECT_EQ(s.footerText(), "2 Tests Selected  ·  Net: ₹500.00");

  s.editPaid(QStringLiteral("200"));
  EXPECT_EQ(s.statusText(), "Partial (Due ₹300.00)");
  s.toggleTest(7); // later changes leave a typed paid amount alone
  EXPECT_FALSE(s.followNet());
  EXPECT_EQ(s.paidText, "200");
  s.editPaid(QString());
  EXPECT_EQ(s.statusText(), "Payment Due");

  struct Case {
    const char *discount;
    double net;
    const char *status;
    const char *paid; // auto-filled
  } cases[] = {
      {"0", 500, "Paid in Full", "500.00"},
      {" 120.5 ", 379.5, "Paid in Full", "379.50"},
      {"900", 0, "N/A", ""},                   // above the gross: net 0, paid emptied
      {"-100", 600, "Paid in Full", "600.00"}, // a negative discount raises the net
      {"abc", 500, "Paid in Full", "500.00"},  // not a number counts as 0
      {"nan", 500, "Paid in Full", "500.00"},
      {"", 500, "Paid in Full", "500.00"},
  };
  for (const auto &c : cases) {
    auto t = stateWith();
    t.toggleTest(3);
    t.toggleTest(1);
    t.editDiscount(QString::fromUtf8(c.discount));
    t.followNet();
    EXPECT_DOUBLE_EQ(t.net(), c.net) << c.discount;
    EXPECT_EQ(t.paidText, QString::fromUtf8(c.paid)) << c.discount;
    EXPECT_EQ(t.statusText(), QString::fromUtf8(c.status)) << c.discount;
  }

  // One catalogEntry: "Test" in the badge, "Tests" in the footer.
  auto one = stateWith();
  one.toggleTest(2);
  EXPECT_EQ(one.badgeText(), "1 Test Selected");
  EXPECT_EQ(one.footerText(), "1 Tests Selected  ·  Net: ₹350.00");
}

TEST(CreateReportState, SearchListsAtMostTwelveMatchesOfCodeNameOrCategory) {
  auto s = stateWith();
  s.search = QStringLiteral("  LiPiD ");
  EXPECT_EQ(idsOf(s.searchResults()), (QList<qint64>{5})); // "Lipid Studies"; the inactive profile is not offered
  s.search = QStringLiteral("   ");
  EXPECT_TRUE(s.searchResults().isEmpty());
  QList<TestCatalogItem> many;
  for (int i = 0; i < 20; ++i) many.push_back(catalogEntry(i + 1, "L", "Lipid fraction", "Biochemistry", 10));
  CreateReportState big({}, many, {}, QStringLiteral("₹"));
  big.search = QStringLiteral("lipid");
  EXPECT_EQ(big.searchResults().size(), 12);
  EXPECT_EQ(big.searchResults().front().id, 1);
}

TEST(CreateReportState, ChoosingAPatientTakesItsReferrer) {
  auto s = stateWith({reportPatient(1, "Asha", QStringLiteral("  Dr. Kulkarni ")), reportPatient(2, "Ravi"),
                      reportPatient(3, "Meena", QStringLiteral("Dr. Rao"))},
                     {reportDoctor("Dr. Rao")});
  s.chooseReferrer(QStringLiteral("Dr. Rao"));
  s.choosePatient(2); // no referrer: the choice stays
  EXPECT_EQ(s.referrer, "Dr. Rao");
  s.choosePatient(1); // a new name joins the options at the end and is chosen
  EXPECT_EQ(s.referrer, "Dr. Kulkarni");
  EXPECT_EQ(s.referrerOptions(), (QStringList{"Self (Direct Walk-in)", "Dr. Rao", "Dr. Kulkarni"}));
  s.choosePatient(3); // a known name is not added twice
  EXPECT_EQ(s.referrerOptions().size(), 3);
  EXPECT_EQ(s.referrer, "Dr. Rao");
  s.chooseReferrer(QString()); // an empty choice is ignored
  EXPECT_EQ(s.referrer, "Dr. Rao");
  s.choosePatient(std::nullopt);
  EXPECT_EQ(s.chosenPatient(), nullptr);

  auto p = reportPatient(4, "Kiran");
  EXPECT_EQ(CreateReportState::patientLabel(p), "Kiran (UHID-4) • 9876543210 • Female, 34 Years");
  p.phone.reset();
  EXPECT_EQ(CreateReportState::patientLabel(p), "Kiran (UHID-4) • No phone • Female, 34 Years");
}

TEST(CreateReportState, ValidationAndTheCreateArguments) {
  auto s = stateWith({reportPatient(1, "Asha", QStringLiteral("Dr. Kulkarni"))});
  EXPECT_EQ(s.validationMessage(), "Please select an existing patient.");
  s.toggleTest(3);
  EXPECT_EQ(s.validationMessage(), "Please select an existing patient."); // the reportPatient is asked for first
  s.toggleTest(3);
  s.choosePatient(1);
  EXPECT_EQ(s.validationMessage(), "Please select at least one diagnostic test.");
  EXPECT_FALSE(s.createArguments());

  s.message = QStringLiteral("Please select at least one diagnostic test.");
  s.toggleTest(7);
  EXPECT_FALSE(s.message); // toggling a catalogEntry clears the message
  s.toggleTest(2);
  s.editDiscount(QStringLiteral("50"));
  s.followNet();
  s.editPaid(QStringLiteral("100"));
  s.choosePaymentMode(QStringLiteral("UPI"));
  const auto args = s.createArguments();
  ASSERT_TRUE(args);
  EXPECT_EQ(args->patient.id, 1);
  EXPECT_EQ(args->paymentMode, "UPI");
  EXPECT_EQ(args->referredBy, "Dr. Kulkarni");
  EXPECT_EQ(args->testIds, (QList<qint64>{7, 2}));
  EXPECT_DOUBLE_EQ(args->discountAmount, 50);
  EXPECT_DOUBLE_EQ(args->paidAmount, 100);

  EXPECT_EQ(CreateReportState::failureMessage(QStringLiteral("Patient archived")), "Patient archived");
  EXPECT_EQ(CreateReportState::failureMessage(std::nullopt), "Unable to create report.");
  EXPECT_EQ(CreateReportState::failureMessage(QString()), "Unable to create report.");
}

} // namespace
