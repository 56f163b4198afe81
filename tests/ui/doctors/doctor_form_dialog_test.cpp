// The doctor form against the loopback server: the exact bodies it sends,
// a refused save, and the ways it closes.
#include "ui/page_fixture.h"
#include "services/async_util.h"
#include "ui/doctors/doctor_form_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// The saved answer holds no name, so the name the dialog gives back must come from the form.
const Json kSavedAnswer{{"message", "Doctor saved."}, {"doctor", {{"id", 31}}}};
} // namespace

// The dialog is awaited in a coroutine that ends when it is saved or dismissed, so open() starts
// run() detached and returns while the dialog is up. The test then works the widgets and waits for
// `done`, after which `result` holds the name, or nothing if the dialog was dismissed. run()
// writes into this fixture, so a test has to bring its dialog to an end before it returns.
class DoctorFormDialogTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
    showWidget(new QWidget, QSize(1366, 768));
  }
  // Opens the dialog; `result` is filled when it completes.
  void open(std::optional<ReferralDoctorModel> doctor) {
    // Both are cleared before the start, since a test may open several dialogs: a `done` left from
    // the last one would end the next wait at once.
    done = false;
    result.reset();
    Async::startDetached(run(std::move(doctor)));
    settle();
    ASSERT_NE(dialog(), nullptr);
  }
  QCoro::Task<> run(std::optional<ReferralDoctorModel> doctor) {
    QCoro::Task<std::optional<QString>> shown = showDoctorFormDialog(&hostWindow(), *store, std::move(doctor));
    // `result` is set before `done`, because the tests read it as soon as `done` is true.
    result = co_await std::move(shown);
    done = true;
  }
  DoctorFormDialog *dialog() const { return find<DoctorFormDialog>(QStringLiteral("doctorFormDialog")); }
  void type(const char *field, const QString &text) {
    auto *edit = find<QLineEdit>(QString::fromUtf8(field) + QStringLiteral("Edit"));
    ASSERT_NE(edit, nullptr) << field;
    // The keys replace the selection. An empty text sends no key and would leave the old value in
    // place.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Reads are left out, so that a check for no saves is not upset by the store loading its lists.
  std::vector<TestServer::Request> saves() const {
    std::vector<TestServer::Request> out;
    for (const auto &r : server.requests())
      if (r.method != "GET") out.push_back(r);
    return out;
  }

  bool done = false;
  // Empty both before the dialog completes and after it is dismissed; `done` tells the two apart.
  std::optional<QString> result;
};

TEST_F(DoctorFormDialogTest, AddingWithOnlyANamePostsTheDefaultsAndGivesTheTrimmedName) {
  server.on("POST", "/api/v1/doctors", TestServer::json(201, kSavedAnswer));
  open(std::nullopt);
  EXPECT_EQ(dialog()->title(), "Add New Referral Doctor");
  EXPECT_EQ(find<QPushButton>("doctorSave")->text(), "Save Doctor");
  type("doctorName", QStringLiteral("  Dr. Asha Rao  "));
  click("doctorSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
  EXPECT_EQ(result, QStringLiteral("Dr. Asha Rao"));
  const auto posts = server.requests("POST", "/api/v1/doctors");
  ASSERT_EQ(posts.size(), 1u);
  // Compared with the raw body as text, so the order of the keys and the form of the numbers count
  // too: 15 instead of 15.0 would fail.
  const Json expected{{"name", "Dr. Asha Rao"},
                      {"specialization", ""},
                      {"clinic_hospital_name", ""},
                      {"commission_type", "percentage"},
                      {"commission_percentage", 15.0},
                      {"fixed_rate_per_test", 0.0},
                      {"phone", ""},
                      {"email", ""},
                      {"bank_upi_details", ""},
                      {"is_active", true}};
  EXPECT_EQ(posts[0].body, expected.dump());
}

TEST_F(DoctorFormDialogTest, EditingAFixedRateDoctorPutsEveryTypedValue) {
  server.on("PUT", "/api/v1/doctors/9", TestServer::json(200, kSavedAnswer));
  // No commission type is given, and the form opens on the percentage. The stored fixed rate of 0
  // shows as 50 in its hidden field.
  open(ReferralDoctorModel::fromJson({{"id", 9},
                                      {"name", "Dr. Mehta"},
                                      {"commission_percentage", 12.5},
                                      {"fixed_rate_per_test", 0},
                                      {"is_active", true}}));
  EXPECT_EQ(dialog()->title(), "Edit Referral Doctor");
  EXPECT_EQ(find<QPushButton>("doctorSave")->text(), "Update Doctor");
  EXPECT_EQ(find<QLineEdit>("doctorPctEdit")->text(), "12.5");
  EXPECT_EQ(find<QLineEdit>("doctorFixedRateEdit")->text(), "50");
  EXPECT_TRUE(find<QWidget>("doctorPct")->isVisible());
  EXPECT_FALSE(find<QWidget>("doctorFixedRate")->isVisible());

  // The switch comes before typing, as the fixed rate field is hidden until then.
  click("doctorTypeFixed");
  EXPECT_FALSE(find<QWidget>("doctorPct")->isVisible());
  ASSERT_TRUE(find<QWidget>("doctorFixedRate")->isVisible());
  type("doctorFixedRate", QStringLiteral("75.5"));
  type("doctorSpecialization", QStringLiteral(" Cardiologist "));
  type("doctorClinic", QStringLiteral("Apollo"));
  type("doctorPhone", QStringLiteral("98765 43210"));
  type("doctorEmail", QStringLiteral("mehta@clinic.in"));
  auto *upi = find<QPlainTextEdit>("doctorUpiEdit");
  upi->setFocus();
  QTest::keyClicks(upi, QStringLiteral("mehta@okaxis"));
  find<QCheckBox>("doctorActive")->click();
  click("doctorSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
  EXPECT_EQ(result, QStringLiteral("Dr. Mehta"));
  const auto puts = server.requests("PUT", "/api/v1/doctors/9");
  ASSERT_EQ(puts.size(), 1u);
  // The percentage goes out as 0.0 although its field was filled with 12.5: the rate of the type
  // not chosen is zeroed.
  const Json expected{{"name", "Dr. Mehta"},
                      {"specialization", "Cardiologist"},
                      {"clinic_hospital_name", "Apollo"},
                      {"commission_type", "fixed_per_test"},
                      {"commission_percentage", 0.0},
                      {"fixed_rate_per_test", 75.5},
                      {"phone", "98765 43210"},
                      {"email", "mehta@clinic.in"},
                      {"bank_upi_details", "mehta@okaxis"},
                      {"is_active", false}};
  EXPECT_EQ(puts[0].body, expected.dump());
}

TEST_F(DoctorFormDialogTest, UnreadableRatesGoOutAsZeroAndTheTypedPercentageSurvivesASwitch) {
  server.on("POST", "/api/v1/doctors", TestServer::json(201, kSavedAnswer));
  open(std::nullopt);
  type("doctorName", QStringLiteral("Rao"));
  type("doctorPct", QStringLiteral("abc"));
  click("doctorTypeFixed");
  click("doctorTypePercentage");
  EXPECT_EQ(find<QLineEdit>("doctorPctEdit")->text(), "abc");
  click("doctorSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
  const Json body = server.requests("POST", "/api/v1/doctors")[0].json();
  // Compared as text, because a JSON 0 equals 0.0 as a number.
  EXPECT_EQ(body["commission_percentage"].dump(), "0.0");
  EXPECT_EQ(body["fixed_rate_per_test"].dump(), "0.0");
}

TEST_F(DoctorFormDialogTest, ARefusedSaveKeepsTheDialogOpenWithWhatWasTyped) {
  // The refusal answers the first POST and the standing answer the next one, so one test sees both
  // outcomes. The delay holds the first save open long enough to check the saving state.
  server.once("POST", "/api/v1/doctors", TestServer::json(422, {{"message", "Name taken"}}).delayed(150ms));
  server.on("POST", "/api/v1/doctors", TestServer::json(201, kSavedAnswer));
  open(std::nullopt);
  type("doctorName", QStringLiteral("Dr. Rao"));
  type("doctorEmail", QStringLiteral("rao@x.in"));
  click("doctorSave");
  // Saving: both buttons off, the ring turning in the save button.
  EXPECT_FALSE(find<QPushButton>("doctorSave")->isEnabled());
  EXPECT_FALSE(find<QPushButton>("doctorCancel")->isEnabled());
  EXPECT_TRUE(dialog()->state().saving);
  find<QPushButton>("doctorSave")->click(); // a second press while saving sends nothing
  // A refusal leaves `done` false, so the end of the saving state is what to wait for.
  ASSERT_TRUE(testenv::waitUntil([&] { return !dialog()->state().saving; }));
  EXPECT_EQ(server.requests("POST", "/api/v1/doctors").size(), 1u);
  EXPECT_FALSE(done);
  ASSERT_NE(dialog(), nullptr);
  EXPECT_TRUE(dialog()->isVisible());
  EXPECT_EQ(find<QLineEdit>("doctorNameEdit")->text(), "Dr. Rao");
  EXPECT_EQ(find<QLineEdit>("doctorEmailEdit")->text(), "rao@x.in");
  EXPECT_TRUE(find<QPushButton>("doctorSave")->isEnabled());
  EXPECT_EQ(store->lastAlert()->title, "Save Failed");

  click("doctorSave"); // pressing save again sends again
  ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
  EXPECT_EQ(server.requests("POST", "/api/v1/doctors").size(), 2u);
  EXPECT_EQ(result, QStringLiteral("Dr. Rao"));
}

TEST_F(DoctorFormDialogTest, CancelEscapeOutsideAndABlankNameGiveNothingAndSendNothing) {
  struct Case {
    const char *what;
    std::function<void()> act;
  };
  // The actions look the dialog up when they run, since each round opens a new one. The last
  // clicks near the corner of the dialog widget, outside its form.
  const Case cases[] = {
      {"cancel", [&] { click("doctorCancel"); }},
      {"escape", [&] { QTest::keyClick(dialog(), Qt::Key_Escape); }},
      {"outside", [&] { QTest::mouseClick(dialog(), Qt::LeftButton, {}, QPoint(4, 4)); }},
  };
  for (const Case &c : cases) {
    open(std::nullopt);
    // A name is typed first, so an empty result shows that the input was dropped and not that
    // there was none.
    type("doctorName", QStringLiteral("Dr. Rao"));
    c.act();
    ASSERT_TRUE(testenv::waitUntil([&] { return done; })) << c.what;
    EXPECT_EQ(result, std::nullopt) << c.what;
  }
  open(std::nullopt);
  type("doctorName", QStringLiteral("   "));
  click("doctorSave");
  settle();
  EXPECT_FALSE(done) << "a blank name keeps the dialog as it is";
  EXPECT_TRUE(dialog()->isVisible());
  // The blank name left the dialog open; cancelling ends run() while the fixture still exists.
  click("doctorCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
  // The log was not cleared between rounds, so this covers the three dismissals and the blank
  // name.
  EXPECT_TRUE(saves().empty());
}

TEST_F(DoctorFormDialogTest, DismissedWhileSavingTheSaveEndsInTheStoreAndTheCallerGetsNothing) {
  server.on("POST", "/api/v1/doctors", TestServer::json(201, kSavedAnswer).delayed(200ms));
  open(std::nullopt);
  type("doctorName", QStringLiteral("Dr. Rao"));
  click("doctorSave");
  // Escape works during the save although Cancel is disabled then. The caller gets its empty
  // result without waiting for the delayed answer.
  QTest::keyClick(dialog(), Qt::Key_Escape);
  ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
  EXPECT_EQ(result, std::nullopt);
  // The store's alert shows that the save went on without the dialog.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->lastAlert() && store->lastAlert()->title == "Doctor Added"; }));
}

TEST_F(DoctorFormDialogTest, Screenshot) {
  open(ReferralDoctorModel::fromJson({{"id", 9},
                                      {"name", "Dr. Ananya Sharma"},
                                      {"specialization", "Cardiologist"},
                                      {"clinic_hospital_name", "Sunrise Hospital"},
                                      {"commission_percentage", 12.5},
                                      {"phone", "98765 43210"},
                                      {"email", "ananya@sunrise.in"},
                                      {"bank_upi_details", "ananya@okaxis"}}));
  screenshot(QStringLiteral("doctor_form_dialog"));
  // Ends run() before the fixture is taken down.
  click("doctorCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
}
