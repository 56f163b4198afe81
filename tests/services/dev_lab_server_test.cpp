// The development lab server answers the main road of the API in forms the
// records read: sign in, bootstrap, a test entry, findings, a payment, doctors
// and a payout, and sign-out; with a state file it keeps its lab over a stop.
#include "services/api_client.h"

#include "models/clock.h"
#include "models/record_io.h"
#include "models/records.h"
#include "models/session.h"
#include "support/dev_lab_server.h"
#include "support/test_env.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Fixture for the tests that talk to a running server through a client. Googletest builds a new
// fixture object for each test, so each one has its own server and client members. That lets a
// test count on exact results, such as one hit for a patient search or one verified report,
// without regard to what the other tests add.
class DevLabServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, and googletest then leaves out the test body, so no test
    // meets a null client. A server that can't start here counts as a skip with its reason, not as
    // a failure.
    if (!server.start()) GTEST_SKIP() << server.error().toStdString();
    // The address is read after start() has succeeded. The client gets no lab and no token here,
    // so until signIn() runs its requests count as signed out.
    client = std::make_unique<ErpApiClient>(QStringLiteral("Qor-Lab-Win11"), server.baseUrl());
  }

  // Posts the demo credentials, then hands the lab id and token from the answer to the client,
  // which uses them for later requests. Tests of pages behind the sign-in call this first. A
  // rejected login throws out of run() and fails the test at once.
  void signIn() {
    const Json answer =
        testenv::run(client->post(QStringLiteral("/desktop/login"), Json{{"email", DevLabServerProcess::kEmail},
                                                                         {"password", DevLabServerProcess::kPassword},
                                                                         {"workstation_name", "QOR-TEST"}}));
    const LabInfo lab = LabInfo::fromJson(asMap(jsonAt(answer, "lab")));
    client->configure(server.baseUrl(), lab.id, asStr(jsonAt(answer, "token")));
  }

  // Runs the task to its end and returns the ApiException it threw, so a test can look at the
  // status, message and field errors. A task that succeeds records a failure and gives back status
  // 0, which matches none of the expected codes. Other exception types pass through. The task is
  // taken by value and moved on, since a QCoro task can't be copied.
  ApiException failure(QCoro::Task<Json> task) {
    try {
      testenv::run(std::move(task));
    } catch (const ApiException &e) {
      return e;
    }
    ADD_FAILURE() << "expected a rejection";
    return ApiException(0, QString());
  }

  // Declared before the client so that it is destroyed after it: members go in reverse order, and
  // the client is gone before its server is.
  DevLabServerProcess server;
  std::unique_ptr<ErpApiClient> client;
};

TEST_F(DevLabServerTest, APortInUseIsRefusedNotShared) {
  // A second server on the port of the first must fail (the run script then
  // moves to a free port) instead of sharing it and answering half of the
  // program's requests from another lab.
  QProcess second;
  second.start(DevLabServerProcess::programPath(), {"--port", QString::number(server.port()), "--quiet"});
  ASSERT_TRUE(second.waitForStarted(10000));
  // The outcome is kept instead of checked at once, so that a second server that did stay up is
  // killed before any check reports it.
  const bool ended = second.waitForFinished(10000);
  if (!ended) {
    second.kill();
    second.waitForFinished(3000);
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(second.exitCode(), 1);
  // The text must name this very port. Exit code 1 alone would also fit a start that failed for
  // another reason.
  EXPECT_TRUE(
      second.readAllStandardError().contains("cannot listen on 127.0.0.1:" + QByteArray::number(server.port())));
  EXPECT_FALSE(second.readAllStandardOutput().contains("Listening"));
}

TEST_F(DevLabServerTest, SignInChecksTheDemoCredentials) {
  // Right address, wrong password: the answer is a 401. The tests up to the dashboard request run
  // without signIn(), so no token is involved.
  const ApiException wrong =
      failure(client->post(QStringLiteral("/desktop/login"), Json{{"email", "admin@demo.lab"}, {"password", "nope"}}));
  EXPECT_EQ(wrong.statusCode, 401);
  EXPECT_EQ(wrong.message, QStringLiteral("Invalid email or password."));
  // A refusal is an answer from the server, so it must not look like a lost connection to code
  // that tells the two apart.
  EXPECT_FALSE(wrong.networkError);

  // An empty email and no password at all is a faulty form, not a wrong sign-in: it gets 422 with
  // field errors instead of 401.
  const ApiException missing = failure(client->post(QStringLiteral("/desktop/login"), Json{{"email", ""}}));
  EXPECT_EQ(missing.statusCode, 422);
  EXPECT_TRUE(missing.errors.has_value());

  // Neither rejected login has left the client with a token, so a page behind the sign-in still
  // answers 401.
  EXPECT_EQ(failure(client->get(QStringLiteral("/dashboard"))).statusCode, 401);

  // Blanks around the address and capital letters don't matter for the sign-in; the user record
  // still comes back with the plain lower-case address.
  const Json answer = testenv::run(client->post(
      QStringLiteral("/desktop/login"),
      Json{{"email", " Admin@Demo.Lab "}, {"password", DevLabServerProcess::kPassword}, {"workstation_name", "W"}}));
  EXPECT_FALSE(asStr(jsonAt(answer, "token")).isEmpty());
  const UserInfo user = UserInfo::fromJson(asMap(jsonAt(answer, "user")));
  EXPECT_EQ(user.email, QStringLiteral("admin@demo.lab"));
  EXPECT_EQ(LabInfo::fromJson(asMap(jsonAt(answer, "lab"))).code, QStringLiteral("DEMO"));
}

// One long run in which each step feeds the next: the entry yields the report, the report's id
// carries the findings and the payment, and its commission is what gets paid out. Moving a step
// means checking the expectations after it, since they rest on the state left so far.
TEST_F(DevLabServerTest, MainRoadFromBootstrapToPayoutAndSignOut) {
  signIn();
  testenv::run(client->post(QStringLiteral("/desktop/heartbeat"), Json{{"workstation_name", "QOR-TEST"}}));

  const Json boot = testenv::run(client->get(QStringLiteral("/sync/bootstrap")));
  for (const char *key : {"lab", "branches", "tests", "doctors", "commissions", "patients", "reports",
                          "test_master_categories", "staff_members", "dashboard"})
    EXPECT_TRUE(jsonHas(boot, key)) << key;
  const auto tests = recordio::lenientList<TestCatalogItem>(jsonAt(boot, "tests"));
  // The entry below orders tests[0] and tests[1], so a shorter list has to stop the test here,
  // before it is indexed.
  ASSERT_GE(tests.size(), 2);
  const auto doctors = recordio::lenientList<ReferralDoctorModel>(jsonAt(boot, "doctors"));
  // Guards the later calls of doctors.front(), which need at least one element.
  ASSERT_FALSE(doctors.isEmpty());
  const auto seededReports = recordio::lenientList<DiagnosticReportModel>(jsonAt(boot, "reports"));
  EXPECT_FALSE(seededReports.isEmpty());
  EXPECT_GT(DashboardData::fromJson(testenv::run(client->get(QStringLiteral("/dashboard")))).reportCount, 0);

  // A test entry for a new patient, referred by a seeded doctor.
  const Json entry = {{"patient_name", "Test Patient"},
                      {"age", 29},
                      {"gender", "Female"},
                      {"phone", "9000000000"},
                      {"referred_by", doctors.front().name.toStdString()},
                      {"test_ids", {tests[0].id, tests[1].id}},
                      {"discount_amount", 50},
                      {"paid_amount", 100},
                      {"payment_mode", "Cash"}};
  const Json saved = testenv::run(client->post(QStringLiteral("/test-entry"), entry));
  // The answer holds the new report and the new patient side by side; comparing the ids shows that
  // the report belongs to the patient just made.
  const DiagnosticReportModel report = DiagnosticReportModel::fromJson(asMap(jsonAt(saved, "report")));
  const PatientModel patient = PatientModel::fromJson(asMap(jsonAt(saved, "patient")));
  EXPECT_EQ(report.patientId, patient.id);
  // The complete blood count comes as its parameters, each a result line of
  // its own under the one catalogue test; the bill counts its price once.
  ASSERT_EQ(tests[0].code, QStringLiteral("CBC"));
  // A set, because many result lines share one catalogue id: they must collapse to the two ordered
  // ids. A line without a catalogue id enters as 0 and makes the comparison fail.
  QSet<qint64> ordered;
  QStringList cbcLines;
  for (const auto &item : report.items) {
    ordered.insert(item.testCatalogId.value_or(0));
    if (item.testCatalogId == tests[0].id) cbcLines << item.testName;
  }
  double linePrices = 0;
  // Prices are summed from the raw answer over every line. If a price of, say, 300 were repeated
  // on 12 parameter lines, the sum would be 3600 and no longer match the report's total.
  for (const Json &line : jsonAt(jsonAt(saved, "report"), "items")) linePrices += asDouble(jsonAt(line, "price"));
  EXPECT_EQ(ordered, (QSet<qint64>{tests[0].id, tests[1].id}));
  EXPECT_GE(cbcLines.size(), 12);
  for (const char *name : {"Hemoglobin (Hb)", "Total RBC Count", "Packed Cell Volume (PCV)", "Total WBC Count (TLC)",
                           "Neutrophils", "Basophils", "Absolute Neutrophils (ANC)"})
    EXPECT_TRUE(cbcLines.contains(QString::fromLatin1(name))) << name;
  // The total is the sum of both catalogue prices before the discount: the 50 taken off doesn't
  // show in it.
  EXPECT_DOUBLE_EQ(report.totalAmount, tests[0].price + tests[1].price);
  EXPECT_DOUBLE_EQ(linePrices, report.totalAmount);
  // With 100 paid on entry part of the bill is still open, hence partial. No findings are in yet,
  // so the report stands at the sample stage.
  EXPECT_EQ(report.paymentStatus, QStringLiteral("partial"));
  EXPECT_EQ(report.status, QStringLiteral("sample_collected"));

  // The search ignores case and accepts part of a name: "test pat" finds "Test Patient". Exactly
  // one hit also means that no seeded patient matches.
  const auto found = testenv::run(
      client->get(QStringLiteral("/patients/search"), {{QStringLiteral("q"), QStringLiteral("test pat")}}));
  ASSERT_EQ(jsonAt(found, "patients").size(), 1u);

  // Findings, then the rest of the bill.
  Json results = Json::array();
  // Every line gets the same value and flag, so the check of the first line below holds whatever
  // order the lines come back in. The line's id is sent both as id and as item_id.
  for (const auto &item : report.items)
    results.push_back(
        {{"id", item.id}, {"item_id", item.id}, {"result_value", "12.5"}, {"is_abnormal", true}, {"remarks", ""}});
  const Json afterResults = testenv::run(client->put(
      QStringLiteral("/reports/%1/results").arg(report.id),
      Json{{"status", "verified"}, {"clinical_notes", "ok"}, {"verified_by_name", "Dr. K"}, {"results", results}}));
  const DiagnosticReportModel verified = DiagnosticReportModel::fromJson(asMap(jsonAt(afterResults, "report")));
  EXPECT_EQ(verified.status, QStringLiteral("verified"));
  EXPECT_EQ(verified.items.front().resultValue, QStringLiteral("12.5"));
  EXPECT_TRUE(verified.items.front().isAbnormal);

  // More than the open balance is refused with 422. The exact payment that follows then settles
  // the bill, so the refused amount has left no trace in it.
  const ApiException tooMuch = failure(client->put(QStringLiteral("/reports/%1/payment").arg(report.id),
                                                   Json{{"amount", 100000}, {"payment_mode", "Cash"}}));
  EXPECT_EQ(tooMuch.statusCode, 422);
  // The balance comes from the report as the entry returned it. That still holds here, since
  // neither the findings nor the refused payment changed the bill.
  const Json paid = testenv::run(client->put(QStringLiteral("/reports/%1/payment").arg(report.id),
                                             Json{{"amount", report.balanceDue()}, {"payment_mode", "UPI"}}));
  const DiagnosticReportModel settled = DiagnosticReportModel::fromJson(asMap(jsonAt(paid, "report")));
  EXPECT_EQ(settled.paymentStatus, QStringLiteral("paid"));
  EXPECT_DOUBLE_EQ(settled.balanceDue(), 0.0);

  const Json page =
      testenv::run(client->get(QStringLiteral("/reports"), {{QStringLiteral("page"), QStringLiteral("1")},
                                                            {QStringLiteral("per_page"), QStringLiteral("15")},
                                                            {QStringLiteral("status"), QStringLiteral("verified")}}));
  const auto listed = recordio::lenientList<DiagnosticReportModel>(jsonAt(page, "reports"));
  // Only the report verified above may match. A verified report added to the seed would break this
  // count and the tab count below.
  ASSERT_EQ(listed.size(), 1);
  EXPECT_EQ(listed.front().id, report.id);
  EXPECT_EQ(ReportsDirectoryStats::fromResponse(page).verifiedTabCount, 1);

  // The referral earned a commission; pay it out in full.
  const Json ledger = testenv::run(client->get(QStringLiteral("/doctors/commissions"),
                                               {{QStringLiteral("doctor_id"), QString::number(doctors.front().id)}}));
  const auto commissions = recordio::lenientList<DoctorCommissionModel>(jsonAt(ledger, "commissions"));
  ASSERT_FALSE(commissions.isEmpty());
  // The list comes newest first, so the front is the commission of the report just entered; the
  // next line makes sure of it. Its id and amount drive the payout further down.
  const DoctorCommissionModel newest = commissions.front();
  EXPECT_EQ(newest.diagnosticReportId, report.id);
  // The period breakdown and the referred cases in the form the ledger reads;
  // a period without the day's commissions has none of them.
  const Json today = testenv::run(
      client->get(QStringLiteral("/doctors/commissions"), {{QStringLiteral("date_filter"), QStringLiteral("today")}}));
  EXPECT_EQ(asStr(jsonAt(jsonAt(today, "period"), "label")), QStringLiteral("Today"));
  // Gives the first element, or an empty object when the value is no list or is empty. The checks
  // on its fields then fail in the normal way, where front() on an empty array would be undefined.
  const auto first = [](const Json &list) { return list.is_array() && !list.empty() ? list.front() : Json::object(); };
  const Json day = first(jsonAt(today, "daily_summary"));
  const auto todays = recordio::lenientList<DoctorCommissionModel>(jsonAt(today, "commissions"));
  // The day is written as an ISO date, year-month-day, and compared with the current date of the
  // test's own clock.
  EXPECT_EQ(asStr(jsonAt(day, "date")), Clock::now().date().toString(Qt::ISODate));
  EXPECT_EQ(asInt(jsonAt(day, "cases_count")), todays.size());
  double todaysCommission = 0;
  for (const auto &c : todays) todaysCommission += c.commissionAmount;
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(day, "commission_total")), todaysCommission);
  // With the filter on today, the month's line counts just the day's cases as well, not the whole
  // month.
  EXPECT_EQ(asInt(jsonAt(first(jsonAt(today, "monthly_summary")), "cases_count")), todays.size());
  const Json referred = first(jsonAt(today, "referred_cases"));
  EXPECT_EQ(asStr(jsonAt(referred, "report_number")), report.reportNumber);
  EXPECT_EQ(asStr(jsonAt(referred, "patient_name")), patient.name);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(referred, "net_bill")), newest.totalBillAmount);
  const Json yesterday = testenv::run(client->get(QStringLiteral("/doctors/commissions"),
                                                  {{QStringLiteral("date_filter"), QStringLiteral("yesterday")}}));
  EXPECT_TRUE(jsonAt(yesterday, "commissions").empty());
  EXPECT_TRUE(jsonAt(yesterday, "daily_summary").empty());
  // Paid in full: the amount is the commission itself. The history is then asked for this one
  // commission, so exactly one transaction of that amount must be in it.
  testenv::run(client->post(
      QStringLiteral("/doctors/commissions/%1/disburse").arg(newest.id),
      Json{{"paid_amount", newest.commissionAmount}, {"payment_mode", "Cash"}, {"payment_reference", ""}}));
  const DoctorTransactionData history = DoctorTransactionData::fromJson(testenv::run(client->get(
      QStringLiteral("/doctors/transactions"), {{QStringLiteral("commission_id"), QString::number(newest.id)}})));
  ASSERT_EQ(history.transactions.size(), 1);
  EXPECT_DOUBLE_EQ(history.transactions.front().amount, newest.commissionAmount);

  // Signing out ends the token.
  testenv::run(client->post(QStringLiteral("/desktop/logout")));
  // The client isn't configured again after the sign-out, so this request checks that the old
  // sign-in is now refused.
  EXPECT_EQ(failure(client->post(QStringLiteral("/desktop/heartbeat"))).statusCode, 401);
}

TEST_F(DevLabServerTest, OtherPagesAnswerWithTheirLists) {
  signIn();
  // Each row pairs a page with the key its list comes under. The two can differ: /test-master
  // answers with categories and /inventory with items. A further page needs only a row here.
  struct Case {
    const char *path, *listKey;
  } cases[] = {{"/tests", "tests"},     {"/test-master", "categories"}, {"/samples", "samples"},
               {"/inventory", "items"}, {"/expenses", "expenses"},      {"/staff", "staff"},
               {"/doctors", "doctors"}, {"/patients", "patients"}};
  for (const auto &c : cases) {
    const Json answer = testenv::run(client->get(QString::fromUtf8(c.path)));
    // The lists must hold something too, so the seed needs at least one record for each page in
    // the table.
    EXPECT_TRUE(jsonAt(answer, c.listKey).is_array() && !jsonAt(answer, c.listKey).empty()) << c.path;
  }
  // The 2 is the number of seeded staff members; it has to follow when the seed changes.
  EXPECT_EQ(StaffStatsModel::fromJson(jsonAt(testenv::run(client->get(QStringLiteral("/staff"))), "stats")).total, 2);

  // A new catalogue test shows up in the next list; an unknown path names itself.
  testenv::run(
      client->post(QStringLiteral("/tests"), Json{{"name", "ESR"}, {"price", 90}, {"category", "Haematology"}}));
  const auto tests =
      recordio::lenientList<TestCatalogItem>(jsonAt(testenv::run(client->get(QStringLiteral("/tests"))), "tests"));
  // New tests go to the head of the catalogue, so the one just added is read from the front.
  EXPECT_EQ(tests.front().name, QStringLiteral("ESR"));
  const ApiException unknown = failure(client->get(QStringLiteral("/nowhere")));
  EXPECT_EQ(unknown.statusCode, 404);
  EXPECT_TRUE(unknown.message.contains(QStringLiteral("/nowhere")));
}

// A change sent again under its Idempotency-Key (a replay after a lost
// answer) gets the first answer and applies nothing; a refusal is not kept.
TEST_F(DevLabServerTest, AChangeSentAgainUnderItsKeyIsAnsweredOnce) {
  signIn();
  // Counts by fetching the list, with a page size of 500 so that a smaller page doesn't cap the
  // number. Each call asks the server anew, so it shows what the changes before it did.
  auto patientCount = [&] {
    return jsonAt(testenv::run(
                      client->get(QStringLiteral("/patients"), {{QStringLiteral("per_page"), QStringLiteral("500")}})),
                  "patients")
        .size();
  };
  const auto before = patientCount();
  const Json form = {{"name", "Asha Rao"}, {"age", 30}, {"gender", "Female"}, {"phone", "9000000001"}};
  const Json first =
      testenv::run(client->post(QStringLiteral("/patients"), form, std::nullopt, QStringLiteral("key-1")));
  // Same form, same key: the whole answer must be equal, including the new patient's id, and the
  // count may rise by one only.
  const Json again =
      testenv::run(client->post(QStringLiteral("/patients"), form, std::nullopt, QStringLiteral("key-1")));
  EXPECT_EQ(again, first);
  EXPECT_EQ(patientCount(), before + 1);
  // The form is unchanged and only the key is new, yet a second patient is made. The key decides
  // what counts as a repeat, not the content.
  testenv::run(client->post(QStringLiteral("/patients"), form, std::nullopt, QStringLiteral("key-2")));
  EXPECT_EQ(patientCount(), before + 2) << "another key is another change";

  const ApiException refused =
      failure(client->put(QStringLiteral("/patients/999999"), form, std::nullopt, QStringLiteral("key-3")));
  EXPECT_EQ(refused.statusCode, 404);
  // The exception carries the key the request was sent under, so a caller can tell which change
  // was refused.
  EXPECT_EQ(refused.requestKey, QStringLiteral("key-3"));
}

TEST_F(DevLabServerTest, SamplesAndStockMovementsAnswerInTheFormsTheStoreReads) {
  signIn();
  const Json logged = testenv::run(client->post(QStringLiteral("/samples"), Json{{"barcode", "BC-9"}, {"notes", "n"}}));
  const SampleTrackingModel sample = SampleTrackingModel::fromJson(asMap(jsonAt(logged, "sample")));
  EXPECT_EQ(sample.barcode, QStringLiteral("BC-9"));
  // The request names no collector; the server fills in the signed-in user. The stock log below
  // gets its user name the same way.
  EXPECT_EQ(sample.collectedBy, QStringLiteral("Demo Administrator"));
  const Json moved =
      testenv::run(client->put(QStringLiteral("/samples/%1/status").arg(sample.id), Json{{"status", "received"}}));
  EXPECT_EQ(SampleTrackingModel::fromJson(asMap(jsonAt(moved, "sample"))).status, QStringLiteral("received"));

  const auto items = recordio::lenientList<InventoryItemModel>(
      jsonAt(testenv::run(client->get(QStringLiteral("/inventory"))), "items"));
  ASSERT_FALSE(items.isEmpty());
  testenv::run(
      client->post(QStringLiteral("/inventory/stock-out"),
                   Json{{"inventory_item_id", items.front().id}, {"quantity", 2}, {"reason_or_notes", "used"}}));
  // Fetched again after the movement. The items read before it keep the old stock, which is what
  // the last check compares with.
  const Json inventory = testenv::run(client->get(QStringLiteral("/inventory")));
  const auto logs = recordio::lenientList<InventoryStockLogModel>(jsonAt(inventory, "stock_logs"));
  ASSERT_FALSE(logs.isEmpty());
  // The log comes newest first, so the front is the movement just posted.
  EXPECT_EQ(logs.front().type, QStringLiteral("stock_out"));
  EXPECT_EQ(logs.front().itemName, items.front().name);
  EXPECT_EQ(logs.front().userName, QStringLiteral("Demo Administrator"));
  // Taking out 2 lowers the stock by exactly 2: an item at 10 would now stand at 8. The comparison
  // relies on the same item leading the list both times.
  EXPECT_DOUBLE_EQ(recordio::lenientList<InventoryItemModel>(jsonAt(inventory, "items")).front().currentStock,
                   items.front().currentStock - 2);
}

} // namespace

namespace {

// With a state file the server comes back after a stop with the same lab: a
// program's saved sign-in still works, its changes are still there, and a
// change it sends again under the same key is still answered once.
TEST(DevLabServerState, AStopAndStartKeepTheLabTheTokensAndTheAnsweredKeys) {
  // Declared before the server, so the directory is removed only after the server object is gone.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  DevLabServerProcess server;
  // Set before start(), so that the first run already writes its lab to the file the second run
  // reads.
  server.setStateFile(dir.filePath(QStringLiteral("lab.json")));
  ASSERT_TRUE(server.start()) << server.error().toStdString();

  ErpApiClient client(QStringLiteral("Qor-Lab-Win11"), server.baseUrl());
  const Json login =
      testenv::run(client.post(QStringLiteral("/desktop/login"), Json{{"email", DevLabServerProcess::kEmail},
                                                                      {"password", DevLabServerProcess::kPassword}}));
  // The same step as the fixture's signIn(), done by hand because this test has its own server and
  // client. It happens once: the client must get through the restart with this token.
  client.configure(server.baseUrl(), asInt(jsonAt(jsonAt(login, "lab"), "id")), asStr(jsonAt(login, "token")));
  const Json form = {{"name", "Kept Patient"}, {"age", 40}, {"gender", "Male"}, {"phone", "9000000077"}};
  const Json first =
      testenv::run(client.post(QStringLiteral("/patients"), form, std::nullopt, QStringLiteral("keep-1")));
  const qint64 id = asInt(jsonAt(jsonAt(first, "patient"), "id"));

  // Read while the server runs, because the restart has to use the same port: the client keeps its
  // address and is not configured again.
  const int port = server.port();
  server.stop();
  // Shows that the server is really down. Without this, the answers below could come from a first
  // run that never stopped.
  EXPECT_THROW(testenv::run(client.post(QStringLiteral("/desktop/heartbeat"))), ApiException);
  ASSERT_TRUE(server.start(10000, port)) << server.error().toStdString();

  // The old token, the old record and the old answer.
  testenv::run(client.post(QStringLiteral("/desktop/heartbeat")));
  // Sent again to the restarted server. An equal answer means that it came from the file, not from
  // the memory of the run that first applied the change.
  const Json again =
      testenv::run(client.post(QStringLiteral("/patients"), form, std::nullopt, QStringLiteral("keep-1")));
  EXPECT_EQ(again, first);
  const Json found =
      testenv::run(client.get(QStringLiteral("/patients/search"), {{QStringLiteral("q"), QStringLiteral("Kept")}}));
  // One hit, with the first id: the repeat after the restart has not made a second patient.
  ASSERT_EQ(jsonAt(found, "patients").size(), 1u);
  EXPECT_EQ(asInt(jsonAt(jsonAt(found, "patients").at(0), "id")), id);
  // New records go on from the saved counters, not from the seed's.
  const Json next = testenv::run(client.post(QStringLiteral("/patients"), Json{{"name", "Next Patient"}}));
  EXPECT_GT(asInt(jsonAt(jsonAt(next, "patient"), "id")), id);

  // The file says what was applied and how often each key came.
  const Json saved = server.savedState();
  const Json &patients = jsonAt(jsonAt(saved, "lists"), "patients");
  EXPECT_EQ(std::count_if(patients.begin(), patients.end(),
                          [](const Json &p) { return asStr(jsonAt(p, "name")) == "Kept Patient"; }),
            1);
  const Json &keys = jsonAt(saved, "answered_keys");
  // In the file the key stands with "1/" in front of the text the client sent.
  const auto kept =
      std::find_if(keys.begin(), keys.end(), [](const Json &k) { return asStr(jsonAt(k, "key")) == "1/keep-1"; });
  // Must stop the test when the key isn't there, since the lines below read through the iterator.
  ASSERT_NE(kept, keys.end());
  // One arrival before the stop and one after it make 2, so the count itself is carried over the
  // restart.
  EXPECT_EQ(asInt(jsonAt(*kept, "hits")), 2);
  EXPECT_EQ(asStr(jsonAt(*kept, "request")), QStringLiteral("POST /patients"));
  EXPECT_EQ(jsonAt(*kept, "body"), first);
}

TEST(DevLabServerState, AStateFileThatIsNoSavedLabIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("lab.json"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Well-formed JSON without the parts of a lab: the refusal has to come from the content, not
  // from a parse error.
  file.write("{\"not\": \"a lab\"}");
  // Closing writes the buffered bytes out, so the server finds the whole text when it opens the
  // file.
  file.close();
  // A server that quietly started a fresh lab over it would lose the records.
  QProcess server;
  // Port 0 lets the system pick a free port, so a port in use can't be the cause of the exit code
  // checked below.
  server.start(DevLabServerProcess::programPath(), {"--port", "0", "--quiet", "--state", path});
  // A server that accepted the file would go on running and fail here after ten seconds.
  ASSERT_TRUE(server.waitForFinished(10000));
  EXPECT_EQ(server.exitCode(), 1);
  EXPECT_TRUE(server.readAllStandardError().contains("holds no saved lab"));
  // The same file is opened again to show that the refusal left its content as it was, byte for
  // byte.
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("{\"not\": \"a lab\"}"));
}

} // namespace
