// A list fetch the server read before a change landed here and that is
// answered after it: the change stays shown (a deleted record stays deleted,
// a created one stays, an edit keeps its copy), and a fetch asked after the
// change shows the server's version. The fetch's answer is held on the
// server until the change has been answered; nothing is timed.
#include "support/store_fixture.h"

#include "services/api_client.h"
#include "support/fake_secret_protector.h"

#include <QSemaphore>
#include <functional>

namespace {

// Holds the answers of the requests given to it until `open()`, and at the
// latest until it goes (a test that fails early does not leave the server's
// thread waiting).
struct AnswerGate {
  // Shared with the handlers, which keep their own copy: the server's thread may still be inside
  // one of them after the gate itself is gone.
  std::shared_ptr<QSemaphore> lights = std::make_shared<QSemaphore>();
  ~AnswerGate() { open(); }
  // Lets through far more answers than a case holds back, those already waiting and those still to
  // come, so opening again in the destructor does no harm.
  void open() { lights->release(1000); }
  // The body is fixed when the handler is made, so what goes out late is the list as it was before
  // the change. The handler blocks the server's side until open(), while the test goes on.
  TestServer::Handler holding(Json body) const {
    return [lights = lights, body = std::move(body)](const TestServer::Request &) {
      lights->acquire();
      return TestServer::json(200, body);
    };
  }
};

// "id field; id field; ..." of a list, in its order.
template <typename L, typename Field> QString listed(const L &list, Field field) {
  QStringList out;
  for (const auto &r : list) out << QStringLiteral("%1 %2").arg(r.id).arg(field(r));
  return out.join(QStringLiteral("; "));
}

using Store = ErpStore;

// One change and the list it touches. Both tests walk through it the same way: fetch readBefore
// and expect beforeChange, make the change and expect afterChange, let readBefore arrive again and
// still expect afterChange, then fetch readAfter and expect serversVersion.
struct Case {
  const char *name;
  std::string path; // the fetch's GET path
  Json readBefore;  // the server's list before the change, and the held answer
  Json readAfter;   // the server's list once the change is in, in its own words
  std::function<QCoro::Task<>(Store &)> fetch;
  // Registers the server's answers to the change. It is separate from the change itself because
  // the offline test makes the change first and registers these only before the queue is sent.
  std::function<void(TestServer &)> answerChange;
  std::function<QCoro::Task<bool>(Store &)> change;
  std::function<QString(const Store &)> shown;
  // Texts as shown() builds them. Where the store keeps its own copy after a change,
  // serversVersion differs from afterChange, so a last fetch that was ignored would be noticed.
  // They are the same where the change itself fetches the list again.
  QString beforeChange, afterChange, serversVersion;
};

// recordReportPayment gives a report or nothing, while Case::change must give a bool; having a
// report counts as success. The task is taken by value so that it lives as long as this coroutine.
QCoro::Task<bool> hasValue(QCoro::Task<std::optional<DiagnosticReportModel>> task) {
  const std::optional<DiagnosticReportModel> r = co_await std::move(task);
  co_return r.has_value();
}

TestServer::Response ok(Json body = Json::object()) { return TestServer::json(200, body); }

QString statusOf(const StaffMemberModel &m) { return m.status; }
QString nameOfDoctor(const ReferralDoctorModel &d) { return d.name; }
// The sign after the name shows whether the test is active, so one switched off, "11 Hb-", differs
// from one left alone, "11 Hb+".
QString testState(const TestCatalogItem &t) { return t.name + (t.isActive ? "+" : "-"); }
QString categoryName(const TestMasterCategoryModel &c) { return c.name; }
QString sampleStatus(const SampleTrackingModel &s) { return s.status; }
QString stock(const InventoryItemModel &i) { return QString::number(i.currentStock); }
QString expenseTitle(const ExpenseModel &e) { return e.title; }
QString patientName(const PatientModel &p) { return p.name; }
QString reportPayment(const DiagnosticReportModel &r) { return r.paymentStatus; }
QString branchName(const BranchModel &b) { return b.name; }

// The same lab goes into each settings answer, so that only the branches differ between them.
const Json kLab{{"id", 7}, {"code", "QOR"}, {"name", "Lab"}};

// The names are also keys: the offline test picks its cases by them, so renaming one here means
// renaming it there.
QList<Case> cases() {
  using J = Json;
  QList<Case> out;

  auto staffList = [](J members) { return J{{"staff", std::move(members)}, {"stats", J::object()}}; };
  auto fetchStaff = [](Store &s) { return s.fetchStaff(); };
  // The store gives the staff in two lists, and both are shown, so a change or a late answer that
  // reaches only one of them fails the comparison.
  auto shownStaff = [](const Store &s) { return listed(s.staff(), statusOf) + " | " + listed(s.allStaff(), statusOf); };
  // The held list still has member 2, so taking it as it is would bring the deleted member back.
  // Member 1 is suspended only in the later list; seeing that proves the last fetch was taken.
  out << Case{"staff: a member deleted",
              "/api/v1/staff",
              staffList({{{"id", 1}, {"status", "active"}}, {{"id", 2}, {"status", "active"}}}),
              staffList({{{"id", 1}, {"status", "suspended"}}}),
              fetchStaff,
              [](TestServer &t) { t.on("DELETE", "/api/v1/staff/2", ok()); },
              [](Store &s) { return s.deleteStaff(2); },
              shownStaff,
              "1 active; 2 active | 1 active; 2 active",
              "1 active | 1 active",
              "1 suspended | 1 suspended"};
  // The toggle fetches the staff again, as the server now has them.
  out << Case{"staff: a member suspended",
              "/api/v1/staff",
              staffList({{{"id", 1}, {"status", "active"}}}),
              staffList({{{"id", 1}, {"status", "suspended"}}}),
              fetchStaff,
              [](TestServer &t) { t.on("PUT", "/api/v1/staff/1/toggle-status", ok()); },
              [](Store &s) { return s.toggleStaffStatus(1); },
              shownStaff,
              "1 active | 1 active",
              "1 suspended | 1 suspended",
              "1 suspended | 1 suspended"};

  auto doctorList = [](J doctors) { return J{{"doctors", std::move(doctors)}}; };
  out << Case{"doctors: a doctor deleted",
              "/api/v1/doctors",
              doctorList({{{"id", 1}, {"name", "Dr Rao"}}, {{"id", 2}, {"name", "Dr Sen"}}}),
              doctorList({{{"id", 1}, {"name", "Dr K. Rao"}}}),
              [](Store &s) { return s.fetchDoctors(); },
              [](TestServer &t) {
                t.on("DELETE", "/api/v1/doctors/2", ok());
                t.on("GET", "/api/v1/doctors/commissions", ok({{"commissions", J::array()}}));
              },
              [](Store &s) { return s.deleteDoctor(2); },
              [](const Store &s) { return listed(s.doctors(), nameOfDoctor); },
              "1 Dr Rao; 2 Dr Sen",
              "1 Dr Rao",
              "1 Dr K. Rao"};

  auto testList = [](J tests) { return J{{"tests", std::move(tests)}}; };
  const J hb{{"id", 11}, {"name", "Hb"}, {"is_active", true}};
  const J tsh{{"id", 12}, {"name", "TSH"}, {"is_active", true}};
  auto fetchTests = [](Store &s) { return s.fetchTests(); };
  auto shownTests = [](const Store &s) { return listed(s.tests(), testState); };
  out << Case{"tests: a test switched off",
              "/api/v1/tests",
              testList({hb, tsh}),
              testList({{{"id", 11}, {"name", "Haemoglobin"}, {"is_active", false}}, tsh}),
              fetchTests,
              [](TestServer &t) {
                // The answer carries the changed test, and online the store shows that copy, "11
                // Hb-". The list fetched later says "Haemoglobin", which tells the two sources
                // apart.
                t.on("PUT", "/api/v1/tests/11", ok({{"test", {{"id", 11}, {"name", "Hb"}, {"is_active", false}}}}));
              },
              [](Store &s) { return s.toggleTestActive(11); },
              shownTests,
              "11 Hb+; 12 TSH+",
              "11 Hb-; 12 TSH+",
              "11 Haemoglobin-; 12 TSH+"};
  out << Case{"tests: a test deleted",
              "/api/v1/tests",
              testList({hb, tsh}),
              testList({{{"id", 11}, {"name", "Haemoglobin"}, {"is_active", true}}}),
              fetchTests,
              [](TestServer &t) { t.on("DELETE", "/api/v1/tests/12", ok()); },
              [](Store &s) { return s.deleteTest(12); },
              shownTests,
              "11 Hb+; 12 TSH+",
              "11 Hb+",
              "11 Haemoglobin+"};
  // The reverse of a deletion: the held list lacks the new test, and 13 must not be dropped for
  // being absent from it. The created record is shown first, before "11 Hb+".
  out << Case{"tests: a test added",
              "/api/v1/tests",
              testList({hb}),
              testList({{{"id", 13}, {"name", "Urea (serum)"}, {"is_active", true}}, hb}),
              fetchTests,
              [](TestServer &t) {
                t.on("POST", "/api/v1/tests", ok({{"test", {{"id", 13}, {"name", "Urea"}, {"is_active", true}}}}));
              },
              [](Store &s) {
                return s.saveTest(J{{"name", "Urea"}});
              },
              shownTests,
              "11 Hb+",
              "13 Urea+; 11 Hb+",
              "13 Urea (serum)+; 11 Hb+"};

  auto categoryList = [](J categories) { return J{{"categories", std::move(categories)}}; };
  // The spelling of the category that stays, "Haematology" or "Hematology", tells which of the two
  // lists is shown.
  out << Case{"test master: a category deleted",
              "/api/v1/test-master",
              categoryList({{{"id", 31}, {"name", "Haematology"}}, {{"id", 32}, {"name", "Serology"}}}),
              categoryList({{{"id", 31}, {"name", "Hematology"}}}),
              [](Store &s) { return s.fetchTestMaster(); },
              [](TestServer &t) { t.on("DELETE", "/api/v1/test-master/32", ok()); },
              [](Store &s) { return s.deleteTestMaster(32); },
              [](const Store &s) { return listed(s.testMasterCategories(), categoryName); },
              "31 Haematology; 32 Serology",
              "31 Haematology",
              "31 Hematology"};

  auto sampleList = [](J samples) { return J{{"samples", std::move(samples)}}; };
  auto fetchSamples = [](Store &s) { return s.fetchSamples(); };
  auto shownSamples = [](const Store &s) { return listed(s.samples(), sampleStatus); };
  // The held list says "collected", the change "processing" and the later list "in_lab": with
  // three values, the status shown gives away its source.
  out << Case{"samples: a sample moved on",
              "/api/v1/samples",
              sampleList({{{"id", 51}, {"status", "collected"}}, {{"id", 52}, {"status", "collected"}}}),
              sampleList({{{"id", 51}, {"status", "in_lab"}}, {{"id", 52}, {"status", "collected"}}}),
              fetchSamples,
              [](TestServer &t) {
                t.on("PUT", "/api/v1/samples/51/status", ok({{"sample", {{"id", 51}, {"status", "processing"}}}}));
              },
              [](Store &s) { return s.updateSampleStatus(51, QStringLiteral("processing")); },
              shownSamples,
              "51 collected; 52 collected",
              "51 processing; 52 collected",
              "51 in_lab; 52 collected"};
  out << Case{"samples: a sample logged",
              "/api/v1/samples",
              sampleList({{{"id", 51}, {"status", "collected"}}}),
              sampleList({{{"id", 53}, {"status", "in_lab"}}, {{"id", 51}, {"status", "collected"}}}),
              fetchSamples,
              [](TestServer &t) {
                t.on("POST", "/api/v1/samples", ok({{"sample", {{"id", 53}, {"status", "collected"}}}}));
              },
              [](Store &s) {
                return s.createSample(J{{"patient_id", 5}});
              },
              shownSamples,
              "51 collected",
              "53 collected; 51 collected",
              "53 in_lab; 51 collected"};

  // A movement fetches the stock again.
  auto stockList = [](double quantity) {
    return J{{"items", {{{"id", 61}, {"name", "EDTA tubes"}, {"current_stock", quantity}}}},
             {"stock_logs", J::array()}};
  };
  // The POST is answered with an empty object, so the 15 cannot come from it, only from the fetch
  // that follows the movement. The held 10 then lands after that newer list and must not replace
  // it.
  out << Case{"inventory: stock taken in",
              "/api/v1/inventory",
              stockList(10),
              stockList(15),
              [](Store &s) { return s.fetchInventory(); },
              [](TestServer &t) { t.on("POST", "/api/v1/inventory/stock-in", ok()); },
              [](Store &s) {
                // The last argument picks the direction: with true the movement goes to the
                // stock-in path registered above.
                return s.recordStockMovement(J{{"inventory_item_id", 61}, {"quantity", 5}}, true);
              },
              [](const Store &s) { return listed(s.inventoryItems(), stock); },
              "61 10",
              "61 15",
              "61 15"};

  // A deletion fetches the expenses again.
  auto expenseList = [](J expenses) {
    return J{{"expenses", std::move(expenses)}, {"incomes", J::array()}, {"summary", J::object()}};
  };
  // The change ends with a fetch of its own, which already gives "71 Rent"; the older answer,
  // still with expense 72, lands after it.
  out << Case{"expenses: an expense deleted",
              "/api/v1/expenses",
              expenseList({{{"id", 71}, {"title", "Rent"}}, {{"id", 72}, {"title", "Power"}}}),
              expenseList({{{"id", 71}, {"title", "Rent"}}}),
              [](Store &s) { return s.fetchExpenses(); },
              [](TestServer &t) { t.on("DELETE", "/api/v1/expenses/72", ok()); },
              [](Store &s) { return s.deleteExpense(72); },
              [](const Store &s) { return listed(s.expenses(), expenseTitle); },
              "71 Rent; 72 Power",
              "71 Rent",
              "71 Rent"};

  auto patientList = [](J patients) { return J{{"patients", std::move(patients)}}; };
  const J asha{{"id", 5}, {"name", "Asha"}};
  const J bala{{"id", 6}, {"name", "Bala"}};
  auto fetchPatients = [](Store &s) { return s.fetchPatients(); };
  auto shownPatients = [](const Store &s) { return listed(s.patients(), patientName); };
  // The name has three spellings: "Asha" in the held list, "Asha Rao" in the answer to the edit
  // and "ASHA RAO" in the later list.
  out << Case{"patients: a patient renamed",
              "/api/v1/patients",
              patientList({asha, bala}),
              patientList({{{"id", 5}, {"name", "ASHA RAO"}}, bala}),
              fetchPatients,
              [](TestServer &t) {
                t.on("PUT", "/api/v1/patients/5", ok({{"patient", {{"id", 5}, {"name", "Asha Rao"}}}}));
              },
              [](Store &s) {
                // With the id 5 this edits the patient by PUT; without an id, as in the
                // registration below, the same method creates one by POST.
                return s.savePatient(J{{"name", "Asha Rao"}}, 5);
              },
              shownPatients,
              "5 Asha; 6 Bala",
              "5 Asha Rao; 6 Bala",
              "5 ASHA RAO; 6 Bala"};
  out << Case{"patients: a patient deleted",
              "/api/v1/patients",
              patientList({asha, bala}),
              patientList({{{"id", 5}, {"name", "Asha R"}}}),
              fetchPatients,
              [](TestServer &t) { t.on("DELETE", "/api/v1/patients/6", ok()); },
              [](Store &s) { return s.deletePatient(6); },
              shownPatients,
              "5 Asha; 6 Bala",
              "5 Asha",
              "5 Asha R"};
  out << Case{"patients: a patient registered",
              "/api/v1/patients",
              patientList({asha}),
              patientList({{{"id", 8}, {"name", "CHITRA"}}, asha}),
              fetchPatients,
              [](TestServer &t) {
                t.on("POST", "/api/v1/patients", ok({{"patient", {{"id", 8}, {"name", "Chitra"}}}}));
              },
              [](Store &s) {
                return s.savePatient(J{{"name", "Chitra"}});
              },
              shownPatients,
              "5 Asha",
              "8 Chitra; 5 Asha",
              "8 CHITRA; 5 Asha"};

  auto reportList = [](J reports) { return J{{"reports", std::move(reports)}}; };
  const J due{{"id", 43}, {"payment_status", "due"}};
  auto fetchReports = [](Store &s) { return s.fetchReports(ErpReportsQuery{}); };
  auto shownReports = [](const Store &s) { return listed(s.reports(), reportPayment); };
  out << Case{"reports: a report deleted",
              "/api/v1/reports",
              reportList({{{"id", 42}, {"payment_status", "paid"}}, due}),
              reportList({{{"id", 43}, {"payment_status", "partial"}}}),
              fetchReports,
              [](TestServer &t) { t.on("DELETE", "/api/v1/reports/42", ok()); },
              [](Store &s) { return s.deleteReport(42); },
              shownReports,
              "42 paid; 43 due",
              "43 due",
              "43 partial"};
  out << Case{"reports: a payment recorded",
              "/api/v1/reports",
              reportList({due}),
              reportList({{{"id", 43}, {"payment_status", "PAID"}}}),
              fetchReports,
              [](TestServer &t) {
                // The lower-case "paid" is in this answer and the capitals only in the later list,
                // so the case of the word shows which was taken.
                t.on("PUT", "/api/v1/reports/43/payment", ok({{"report", {{"id", 43}, {"payment_status", "paid"}}}}));
              },
              [](Store &s) { return hasValue(s.recordReportPayment(43, 100, QStringLiteral("Cash"))); },
              shownReports,
              "43 due",
              "43 paid",
              "43 PAID"};

  // A new branch fetches the settings again; the older settings answer,
  // without the branch, lands last.
  auto branchList = [](J branches) { return J{{"lab", kLab}, {"branches", std::move(branches)}}; };
  const J main{{"id", 81}, {"name", "Main"}};
  out << Case{"branches: a branch added",
              "/api/v1/settings",
              branchList({main}),
              branchList({main, {{"id", 82}, {"name", "North"}}}),
              [](Store &s) { return s.fetchSettings(true); },
              [](TestServer &t) {
                // The answer gives only the new id and no name, so "82 North" has to come from the
                // settings fetched after the change.
                t.on("POST", "/api/v1/branches", ok({{"branch", {{"id", 82}}}}));
              },
              [](Store &s) {
                return s.createBranch(J{{"name", "North"}});
              },
              [](const Store &s) { return listed(s.branches(), branchName); },
              "81 Main",
              "81 Main; 82 North",
              "81 Main; 82 North"};
  return out;
}

} // namespace

class StoreLateLists : public StoreOpsFixture {
protected:
  void SetUp() override {
    StoreOpsFixture::SetUp();
    // A held answer waits for the change, which takes milliseconds; the
    // limits only keep a broken case from hanging.
    ErpStoreLimits limits = fastLimits();
    // Both limits are raised, whichever one the list fetches use: a short one could end the held
    // fetch as a lost network before the gate opens.
    limits.request = limits.shortRequest = std::chrono::seconds(20);
    // The limits are given when a store is made, so the base fixture's store is replaced, and the
    // new one has to be pointed at the test server again.
    store = std::make_unique<ErpStore>(limits, std::make_shared<FakeSecretProtector>());
    store->api().configure(server.baseUrl());
  }
  // Signs in afresh and fetches the list as the page has it before the change.
  void showListBeforeTheChange(const Case &c) {
    signIn();
    // Takes away the answers of the case before, so that none of its routes can serve this one.
    server.clearAnswers();
    server.on("GET", "/api/v1/dashboard", ok());
    // Given for one request only: what later fetches get is up to the test.
    server.once("GET", c.path, ok(c.readBefore));
    testenv::run(c.fetch(*store));
    // A failed ASSERT leaves only this helper, not the test, which is why the callers check
    // HasFatalFailure() right after the call.
    ASSERT_EQ(c.shown(*store), c.beforeChange);
  }
};

TEST_F(StoreLateLists, AListReadBeforeAChangeAndAnsweredAfterItKeepsTheChange) {
  for (const Case &c : cases()) {
    SCOPED_TRACE(c.name);
    showListBeforeTheChange(c);
    if (HasFatalFailure()) return;

    // A fetch the server reads now, before the change, and answers after it.
    AnswerGate gate;
    // The first fetch uses up the gated answer; later ones get readAfter, including the fetch that
    // some changes make themselves.
    server.once("GET", c.path, gate.holding(c.readBefore));
    server.on("GET", c.path, ok(c.readAfter));
    c.answerChange(server);
    // Counted before the fetch starts, so that the wait below is for this fetch's request and not
    // for an earlier one.
    const std::size_t asked = server.requestCount();
    const std::shared_ptr<bool> fetched = testenv::start(c.fetch(*store));
    // The fetch must have reached the server before the change starts. Otherwise a change that
    // fetches the list itself could take the gated answer and wait for a gate that is opened only
    // after the change returns.
    ASSERT_TRUE(server.waitForRequests(asked + 1));
    ASSERT_TRUE(testenv::run(c.change(*store)));
    // Checked while the older answer is still held, so a difference found after the gate opens can
    // be put down to that answer.
    ASSERT_EQ(c.shown(*store), c.afterChange);
    gate.open();
    // The flag turns true once the started fetch has finished; comparing sooner could look at the
    // list before the late answer was taken in.
    ASSERT_TRUE(testenv::waitUntil([&] { return *fetched; }));
    EXPECT_EQ(c.shown(*store), c.afterChange) << "the late list undid the change";

    // A fetch asked after the change has the server's version.
    testenv::run(c.fetch(*store));
    // Keeping the change must not last: a store that went on holding its own copy would still show
    // afterChange here.
    EXPECT_EQ(c.shown(*store), c.serversVersion);
  }
}

// A change made offline waits in the queue; a fetch answered before the
// queue is sent comes from a server that has not seen it. The change stays
// shown (an edit made on the server's older copy would otherwise overwrite
// it when the queue is sent), and once the queue is sent a fetch shows the
// server's version.
TEST_F(StoreLateLists, AFetchAnsweredWhileAChangeWaitsInTheQueueKeepsTheChange) {
  // The names are spelled exactly as in cases(); one that matches no case is passed over without a
  // failure. Cases not named here, such as the additions and the stock movement, run only in the
  // test above.
  const QStringList waiting{"staff: a member deleted",     "doctors: a doctor deleted",
                            "tests: a test switched off",  "tests: a test deleted",
                            "samples: a sample moved on",  "expenses: an expense deleted",
                            "patients: a patient renamed", "patients: a patient deleted",
                            "reports: a report deleted",   "reports: a payment recorded"};
  for (const Case &c : cases()) {
    if (!waiting.contains(QLatin1String(c.name))) continue;
    SCOPED_TRACE(c.name);
    showListBeforeTheChange(c);
    if (HasFatalFailure()) return;

    goOffline();
    // The result is not looked at; the queue length of 1 checked next shows that the change was
    // kept.
    testenv::run(c.change(*store));
    ASSERT_EQ(store->pendingQueueCount(), 1);
    // Offline there is no answer to copy from, so the store has to reach the same text by itself,
    // such as "43 due" becoming "43 paid".
    ASSERT_EQ(c.shown(*store), c.afterChange);

    // The server answers again, still without the change.
    server.setFallback(nullptr);
    server.on("GET", c.path, ok(c.readBefore));
    testenv::run(c.fetch(*store));
    EXPECT_EQ(c.shown(*store), c.afterChange) << "a fetch undid a change still waiting in the queue";

    c.answerChange(server);
    // Both answers are in place before the sync: it sends the queued change, and a list fetched
    // from then on has to be the newer one.
    server.on("GET", c.path, ok(c.readAfter));
    testenv::run(store->syncPendingQueue());
    // The last check needs an empty queue: while the change still waits there, the store is
    // expected to go on showing its own copy.
    ASSERT_EQ(store->pendingQueueCount(), 0);
    testenv::run(c.fetch(*store));
    EXPECT_EQ(c.shown(*store), c.serversVersion);
  }
}
