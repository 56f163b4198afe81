// Patients and test entry: fetch and quick search, saving and deleting
// patients online and offline, and the test entry with its offline report.
#include "support/store_fixture.h"

#include "models/clock.h"

#include <QDir>

using A = ErpStoreTestAccess;

namespace {

// Empty arguments are left out of the JSON, so the model sees an absent field and not an empty
// text. The UHID goes in under patient_id, which is a different thing from the numeric id.
PatientModel patient(qint64 id, const QString &name, const QString &phone = {}, const QString &uhid = {}) {
  Json j = {{"id", id}, {"name", name.toStdString()}};
  if (!phone.isEmpty()) j["phone"] = phone.toStdString();
  if (!uhid.isEmpty()) j["patient_id"] = uhid.toStdString();
  return PatientModel::fromJson(j);
}

// A catalogue entry with its descriptive fields filled, so that the offline report's lines can be
// checked for what they copy. The code follows from the id: 12 gives C12.
TestCatalogItem test(qint64 id, const char *name, double price) {
  return TestCatalogItem::fromJson({{"id", id},
                                    {"code", std::string("C") + std::to_string(id)},
                                    {"name", name},
                                    {"category", "Haematology"},
                                    {"price", price},
                                    {"sample_type", "Blood EDTA"},
                                    {"method", "Analyser"},
                                    {"units", "g/dL"},
                                    {"normal_range", "13-17"},
                                    {"description", "About " + std::string(name)},
                                    {"low_description", "Low"},
                                    {"high_description", "High"}});
}

// Keeps order and duplicates, since the tests check where a record stands and how many copies
// there are. It is a template because the store's own list and a plain QList are both passed in.
template <typename List> QList<qint64> idsOf(const List &list) {
  QList<qint64> ids;
  for (const PatientModel &p : list) ids << p.id;
  return ids;
}

// 2026-03-07 10:15:30.123 local time; its milliseconds end in ...30123 or so:
// the test reads them back through the same clock.
const QDateTime kPatientsNow(QDate(2026, 3, 7), QTime(10, 15, 30, 123));

} // namespace

class StorePatients : public StoreOpsFixture {
protected:
  // Local ids are this value negated. It matches the store's clock only in tests that fix the
  // clock to kPatientsNow first.
  static qint64 nowMs() { return kPatientsNow.toMSecsSinceEpoch(); }
  // The last five digits of the millisecond time, padded with zeros: a remainder of 42 would give
  // 00042. Local report numbers and UHIDs end in them.
  static QString fiveDigits() { return QStringLiteral("%1").arg(nowMs() % 100000, 5, 10, QLatin1Char('0')); }
};

// ---- fetchPatients and searchPatientsQuick ---------------------------------

TEST_F(StorePatients, FetchSendsThePageSizeAndOnlyAUsefulSearch) {
  signIn();
  server.on("GET", "/api/v1/patients", TestServer::json(200, {{"patients", Json::array()}}));
  // The presence of the parameter is checked separately from its value, because an absent
  // parameter and an empty one both read as an empty text.
  struct Case {
    QString search;
    bool sendsSearch;
    const char *expected;
  };
  for (const Case &c : {Case{QString(), false, ""}, Case{QStringLiteral("   "), false, ""},
                        Case{QStringLiteral("  Asha K "), true, "Asha K"}}) {
    SCOPED_TRACE(c.search.toStdString());
    // Clears the requests of the previous round, so that the first recorded request belongs to
    // this search.
    server.clearRequests();
    testenv::run(store->fetchPatients(c.search));
    ASSERT_EQ(server.requestCount(), 1u);
    const auto r = server.requests()[0];
    EXPECT_EQ(r.param("per_page"), "60");
    EXPECT_EQ(r.hasParam("search"), c.sendsSearch);
    EXPECT_EQ(r.param("search"), c.expected);
  }
}

// A fetch takes the server's list as the whole truth: the cached patients go, including the local
// one with id -5, and nothing is merged.
TEST_F(StorePatients, FetchReplacesTheCacheIncludingLocalPatients) {
  signIn();
  A::setPatients(*store, {patient(-5, "Local"), patient(3, "Old")});
  // The number 17 between the two records is not an object. It still takes its place as a default
  // patient with id 0, which is why the count below is 3 and not 2.
  server.on("GET", "/api/v1/patients",
            TestServer::json(200, {{"patients", {{{"id", 8}, {"name", "Asha"}}, 17, {{"id", 9}, {"name", "Ravi"}}}}}));
  testenv::run(store->fetchPatients(QString()));
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{8, 0, 9})) << "a non-object element is a default record";
  EXPECT_EQ(store->dashboard().patientCount, 3);
  EXPECT_EQ(notifications, 1);
  EXPECT_FALSE(store->isOffline());
  // The cache file may be written after the fetch has returned, so the test waits for it instead
  // of reading it at once.
  EXPECT_TRUE(testenv::waitUntil([] { return localJson("bootstrap_cache.json")["patients"].size() == 3; }));

  // An empty list empties the cache; an answer without a list is no answer
  // and keeps it.
  server.on("GET", "/api/v1/patients", TestServer::json(200, {{"patients", "none"}}));
  // The list is a text in this answer. Taking that for an empty list would wipe the cache because
  // of a malformed reply.
  testenv::run(store->fetchPatients(QString()));
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{8, 0, 9}));
  server.on("GET", "/api/v1/patients", TestServer::json(200, {{"patients", Json::array()}}));
  testenv::run(store->fetchPatients(QString()));
  EXPECT_TRUE(store->patients().isEmpty());
}

// Two kinds of failure. With a 500 the server was reached, so the store stays online; a dropped
// connection marks it offline. The cached patients survive both.
TEST_F(StorePatients, FetchFailuresKeepTheCacheAndNeverThrow) {
  signIn();
  A::setPatients(*store, {patient(3, "Old")});
  server.on("GET", "/api/v1/patients", TestServer::json(500, {{"message", "boom"}}));
  testenv::run(store->fetchPatients(QString()));
  EXPECT_EQ(idsOf(store->patients()), QList<qint64>{3});
  EXPECT_FALSE(store->errorMessage()) << "a rejected patient fetch sets no message";
  EXPECT_FALSE(store->isOffline());
  // Listeners are told even after a failed fetch, once for each call, so the count rises to 2
  // after the next one.
  EXPECT_EQ(notifications, 1);

  server.on("GET", "/api/v1/patients", TestServer::dropped());
  testenv::run(store->fetchPatients(QString()));
  EXPECT_TRUE(store->isOffline());
  EXPECT_EQ(idsOf(store->patients()), QList<qint64>{3});
  EXPECT_EQ(notifications, 2);
}

// Unlike fetchPatients, which trims its search, this one sends the spaces along. The result goes
// only to the caller: the cached list stays as it is and nobody is notified.
TEST_F(StorePatients, QuickSearchAsksWithTheTextAsTypedAndLeavesTheCache) {
  signIn();
  A::setPatients(*store, {patient(1, "Cached")});
  server.on("GET", "/api/v1/patients/search", TestServer::json(200, {{"patients", {{{"id", 4}, {"name", "Asha"}}}}}));
  const QList<PatientModel> found = testenv::run(store->searchPatientsQuick(QStringLiteral(" as ")));
  EXPECT_EQ(idsOf(found), QList<qint64>{4});
  EXPECT_EQ(server.lastRequest()->param("q"), " as ");
  EXPECT_EQ(idsOf(store->patients()), QList<qint64>{1});
  EXPECT_EQ(notifications, 0);
}

// Whether the connection drops or the server answers 500 or 404, the cached patients are searched
// instead and the caller gets an ordinary list.
TEST_F(StorePatients, QuickSearchFallsBackToTheCacheOnAnyFailure) {
  signIn();
  QList<PatientModel> cached;
  for (int i = 1; i <= 25; ++i) cached << patient(i, QStringLiteral("Person %1").arg(i));
  // One match for each searchable field: 31 by name, 32 by phone and 33 by UHID, each with a
  // different use of upper and lower case.
  cached << patient(31, QStringLiteral("asha verma")) << patient(32, QStringLiteral("X"), QStringLiteral("98ASHA"))
         << patient(33, QStringLiteral("Y"), {}, QStringLiteral("QOR-ASHA-1"));
  A::setPatients(*store, cached);

  struct Case {
    TestServer::Response answer;
    QString text;
    QList<qint64> expected;
  };
  // With 28 patients cached, a blank search returns the first 20 in cache order, which shows the
  // limit.
  QList<qint64> first20;
  for (int i = 1; i <= 20; ++i) first20 << i;
  // The fallback trims the text and ignores case, so " ASHA " finds all three variants. It matches
  // anywhere in the field: "person 2" finds Person 2 and also Person 20 to Person 25.
  const QList<Case> cases = {
      {TestServer::dropped(), QStringLiteral("  "), first20},
      {TestServer::json(500, {{"message", "x"}}), QStringLiteral(" ASHA "), {31, 32, 33}},
      {TestServer::json(404, {{"message", "gone"}}), QStringLiteral("person 2"), {2, 20, 21, 22, 23, 24, 25}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    server.on("GET", "/api/v1/patients/search", c.answer);
    const QList<PatientModel> found = testenv::run(store->searchPatientsQuick(c.text));
    EXPECT_EQ(idsOf(found), c.expected);
  }
  EXPECT_FALSE(store->isOffline()) << "the quick search touches no flag";
  EXPECT_EQ(notifications, 0);
}

// ---- savePatient ---------------------------------------------------------------

TEST_F(StorePatients, SaveOnlineRegistersFirstOrReplacesInPlace) {
  signIn();
  // Id 5 is there twice on purpose, so that an edit which stopped at the first match would be
  // noticed.
  A::setPatients(*store, {patient(3, "Three"), patient(5, "Five"), patient(5, "Five again")});
  const Json form = {{"name", "Asha"}, {"phone", "98"}, {"age", 30}};
  server.on("POST", "/api/v1/patients", TestServer::json(201, {{"patient", {{"id", 9}, {"name", "Asha"}}}}));
  EXPECT_TRUE(testenv::run(store->savePatient(form)));
  // Comparing the dumps is stricter than comparing the values: 30 and 30.0 are equal as JSON
  // numbers but differ as text.
  EXPECT_EQ(server.lastRequest()->json().dump(), form.dump()) << "the form goes as given";
  // The new patient goes to the front, and the two copies of 5 are left alone.
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{9, 3, 5, 5}));
  // The server's answer had no message, so the store's own text is shown. The edit below sends
  // one, and it takes precedence.
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Patient Registered", "Patient saved.", false, false}));
  EXPECT_FALSE(store->isBusy());
  EXPECT_EQ(notifications, 2);

  server.on("PUT", "/api/v1/patients/5",
            TestServer::json(200, {{"patient", {{"id", 5}, {"name", "Five B"}}}, {"message", "Updated!"}}));
  EXPECT_TRUE(testenv::run(store->savePatient(form, 5)));
  // Positions 2 and 3, because the patient registered above has pushed the others down by one.
  EXPECT_EQ(store->patients()[2].name, QStringLiteral("Five B"));
  EXPECT_EQ(store->patients()[3].name, QStringLiteral("Five B")) << "every cached copy is replaced";
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Patient Updated"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Updated!"));
}

// The server answered and said no, which is not the same as being unreachable: nothing is queued,
// since a replay would only repeat a form that was refused. The server's message reaches both the
// alert and errorMessage.
TEST_F(StorePatients, SaveRejectedChangesNothing) {
  signIn();
  A::setPatients(*store, {patient(3, "Three")});
  server.on("POST", "/api/v1/patients", TestServer::json(422, {{"message", "Phone taken"}}));
  EXPECT_FALSE(testenv::run(store->savePatient({{"name", "A"}})));
  EXPECT_EQ(idsOf(store->patients()), QList<qint64>{3});
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Save Failed", "Phone taken", true, false}));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Phone taken"));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_FALSE(store->isBusy());
  EXPECT_EQ(notifications, 2);
}

// Follows one registration to all the places it must reach: the list in memory, the queue on disk,
// the alert and the cache file.
TEST_F(StorePatients, SaveOfflineRegistersALocalPatientAndQueuesTheForm) {
  // Fixed before the save, since the local id, the UHID and the creation stamp are all taken from
  // the clock.
  testenv::fixClock(kPatientsNow);
  signIn();
  goOffline();
  A::setPatients(*store, {patient(3, "Three")});
  // The empty name and e-mail and the missing age and gender let the test see both the defaults
  // and what is queued in their place.
  const Json form = {{"name", ""}, {"phone", "98"}, {"email", ""}, {"branch_id", 2}, {"referred_by", "Dr K"}};
  EXPECT_TRUE(testenv::run(store->savePatient(form)));

  ASSERT_EQ(store->patients().size(), 2);
  const PatientModel &p = store->patients()[0];
  // A negative id marks a patient that the server does not know yet, and it cannot collide with
  // the positive ids of cached server records.
  EXPECT_EQ(p.id, -nowMs());
  EXPECT_EQ(p.patientId, QStringLiteral("QOR-P") + fiveDigits());
  EXPECT_EQ(p.name, QStringLiteral("New Patient")) << "an empty name counts as none";
  // The form has no age, unit or gender, so this value and the next two are defaults.
  EXPECT_EQ(p.age, 30);
  EXPECT_EQ(p.ageUnit, QStringLiteral("Years"));
  EXPECT_EQ(p.gender, QStringLiteral("Male"));
  EXPECT_EQ(p.phone, QStringLiteral("98"));
  // An empty e-mail is stored as no value, not as an empty text.
  EXPECT_FALSE(p.email);
  EXPECT_EQ(p.referredBy, QStringLiteral("Dr K"));
  EXPECT_EQ(p.branchId, 2);
  EXPECT_EQ(p.reportsCount, 0);
  EXPECT_EQ(p.createdAt, Clock::isoStamp(kPatientsNow));

  // Read from the file and not from the store, since only what is on disk survives a restart.
  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].type, QStringLiteral("save_patient"));
  // The queue holds the form and not the patient built from it. Defaults such as New Patient or
  // the age of 30 are for local display and are not sent to the server as if they had been
  // entered.
  EXPECT_EQ(disk[0].payload.dump(), form.dump());
  EXPECT_EQ(disk[0].localId, -nowMs()) << "the replay can map the new patient to the server's id";
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Patient Registered (Offline)",
                                                "Saved locally on computer. Queued for cloud sync.", false, true}));
  EXPECT_TRUE(store->isOffline());
  EXPECT_FALSE(store->isBusy());
  EXPECT_EQ(notifications, 3) << "start, the offline warning, busy cleared";
  EXPECT_EQ(store->dashboard().patientCount, 2);
  // Read without waiting, unlike after a fetch: the offline save must have written the cache
  // before it reports success.
  EXPECT_EQ(localJson("bootstrap_cache.json")["patients"][0]["id"], -nowMs()) << "saved before it returns";
}

// An offline edit is laid over the cached record. Building a new record from the form would lose
// everything the form does not mention.
TEST_F(StorePatients, SaveOfflineEditPatchesOnlyWhatTheFormCarries) {
  signIn();
  goOffline();
  // Holds several fields that the form does not carry, among them the UHID, the age parts and the
  // report count. Each would be lost if the record were rebuilt.
  const PatientModel cached = PatientModel::fromJson({{"id", 5},
                                                      {"patient_id", "QOR-P00042"},
                                                      {"title", "Mrs"},
                                                      {"name", "Asha"},
                                                      {"age", 41},
                                                      {"age_unit", "Years"},
                                                      {"age_years", 41},
                                                      {"age_months", 2},
                                                      {"gender", "Female"},
                                                      {"phone", "111"},
                                                      {"email", "a@x.in"},
                                                      {"area", "North"},
                                                      {"reports_count", 6},
                                                      {"created_at", "2025-01-01T09:00:00.000"}});
  A::setPatients(*store, {patient(1, "One"), cached});
  const Json form = {{"name", "Asha K"}, {"phone", "222"}, {"email", ""}, {"address", nullptr}};
  EXPECT_TRUE(testenv::run(store->savePatient(form, 5)));

  // Starts from a copy of the cached record and changes only two fields. Comparing whole records
  // then catches a change in any other field that the comparison covers.
  PatientModel expected = cached;
  expected.name = QStringLiteral("Asha K");
  expected.phone = QStringLiteral("222");
  EXPECT_EQ(store->patients()[1], expected) << "UHID, counts, title, age parts and e-mail stay";
  EXPECT_EQ(store->patients()[0].id, 1);

  ASSERT_EQ(store->pendingQueueCount(), 1);
  // The queued form keeps the empty e-mail and the null address, although the local copy ignored
  // them: what they mean is left to the server. The id is added because the replay needs it for
  // the path.
  EXPECT_EQ(store->pendingQueue()[0].payload.dump(),
            Json({{"id", 5}, {"name", "Asha K"}, {"phone", "222"}, {"email", ""}, {"address", nullptr}}).dump());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Patient Updated (Offline)"));

  // A patient this workstation does not hold: queued, nothing changes.
  const RecordList<PatientModel> before = store->patients();
  // Id 77 is not cached, so there is no record to patch. The edit still has to reach the server,
  // and it therefore counts as a success once it is queued.
  EXPECT_TRUE(testenv::run(store->savePatient({{"name", "Z"}}, 77)));
  EXPECT_EQ(store->patients(), before);
  EXPECT_EQ(store->pendingQueueCount(), 2);
  EXPECT_EQ(store->pendingQueue()[1].payload, (Json{{"id", 77}, {"name", "Z"}}));
}

// The queue comes first. If the change cannot be written there, the patient must not appear in the
// list, because it would look saved and never reach the server.
TEST_F(StorePatients, SaveOfflineWithAnUnwritableQueueFailsAndClearsBusy) {
  signIn();
  goOffline();
  // A folder where the queue file should be: the write cannot succeed.
  ASSERT_TRUE(QDir().mkpath(localFile(QStringLiteral("offline_queue.json")) + QStringLiteral("/blocked")));
  EXPECT_FALSE(testenv::run(store->savePatient({{"name", "A"}})));
  EXPECT_FALSE(store->isBusy());
  // ASSERT, because the checks that follow read the alert through the pointer.
  ASSERT_TRUE(store->lastAlert());
  EXPECT_TRUE(store->lastAlert()->isError) << "no success is reported";
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  EXPECT_TRUE(store->patients().isEmpty()) << "nothing shows that is not queued";
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_EQ(notifications, 3); // the start, the failure, the end
}

// ---- deletePatient ---------------------------------------------------------------

TEST_F(StorePatients, DeleteOnlineOfflineAndRejected) {
  signIn();
  // Two copies of patient 1, with another patient between them, so that the last delete shows
  // whether all matches are removed.
  A::setPatients(*store, {patient(1, "One"), patient(2, "Two"), patient(1, "One again")});
  // Registered for a single request, so that the same delete can be refused here and accepted
  // further down.
  server.once("DELETE", "/api/v1/patients/2", TestServer::json(422, {{"message", "Has reports"}}));
  EXPECT_FALSE(testenv::run(store->deletePatient(2)));
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Delete Failed", "Has reports", true, false}));
  // A refusal leaves the list whole: the patient is taken out only after the server agrees or the
  // delete is queued.
  EXPECT_EQ(store->patients().size(), 3);

  server.once("DELETE", "/api/v1/patients/2", TestServer::json(200, Json::object()));
  EXPECT_TRUE(testenv::run(store->deletePatient(2)));
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{1, 1}));
  // The alert number is 2, since the refusal above used 1. The numbers run on from one operation
  // to the next.
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{2, "Patient Deleted", "Patient deleted.", false, false}));
  EXPECT_FALSE(store->errorMessage());

  goOffline();
  EXPECT_TRUE(testenv::run(store->deletePatient(1)));
  EXPECT_TRUE(store->patients().isEmpty()) << "every copy goes";
  EXPECT_EQ(*store->lastAlert(),
            (ErpAlertEvent{3, "Patient Deleted (Offline)", "Deleted locally. Queued for sync.", false, true}));
  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].type, QStringLiteral("delete_patient"));
  // The id is queued as patient_id and not as id, because that is the key from which
  // delete_patient builds its path.
  EXPECT_EQ(disk[0].payload, (Json{{"patient_id", 1}}));
  // One notification for each of the three deletes. A save sends two when it is online, one as it
  // starts and one as it ends.
  EXPECT_EQ(notifications, 3);
}

// ---- createTestEntry -----------------------------------------------------------

TEST_F(StorePatients, TestEntryOnlinePutsTheReportAndPatientFirst) {
  signIn();
  // Patient 4 and report 21 are both cached in second place, so the answer has to move them to the
  // front and not add them a second time.
  A::setPatients(*store, {patient(1, "One"), patient(4, "Old four")});
  A::setReports(*store, {DiagnosticReportModel::fromJson({{"id", 20}}), DiagnosticReportModel::fromJson({{"id", 21}})});
  const Json entry = {{"patient_name", "Four"}, {"test_ids", {11}}, {"paid_amount", 0}};
  server.on("POST", "/api/v1/test-entry",
            TestServer::json(201, {{"report", {{"id", 21}, {"report_number", "QOR-0021"}}},
                                   {"patient", {{"id", 4}, {"name", "Four"}}}}));
  const auto report = testenv::run(store->createTestEntry(entry));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->reportNumber, QStringLiteral("QOR-0021"));
  // Looked up by method and path instead of taking the last request, because the dashboard refresh
  // may already have arrived.
  EXPECT_EQ(server.requests("POST", "/api/v1/test-entry")[0].json().dump(), entry.dump());
  // Still two reports: the cached 21 was replaced by the server's version, which now leads the
  // list.
  ASSERT_EQ(store->reports().size(), 2);
  EXPECT_EQ(store->reports()[0].id, 21);
  EXPECT_EQ(store->reports()[1].id, 20);
  // The patient is treated like the report, moved to the top with the new name and without leaving
  // a second copy.
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{4, 1}));
  EXPECT_EQ(store->patients()[0].name, QStringLiteral("Four"));
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Test Entry Saved", "Test entry created.", false, false}));
  EXPECT_FALSE(store->isBusy());
  // The refresh runs after the entry has returned its report, so the test waits for its request
  // and, below, for the third notification that it causes.
  EXPECT_TRUE(server.waitForRequests(2)) << "a dashboard refresh follows";
  EXPECT_EQ(server.requests()[1].path, "/api/v1/dashboard");
  EXPECT_TRUE(testenv::waitUntil([this] { return notifications == 3; }));
}

// A refused entry gives no report. The local report is built only when the server cannot be
// reached, and so the report list stays empty here.
TEST_F(StorePatients, TestEntryRejectedGivesNone) {
  signIn();
  server.on("POST", "/api/v1/test-entry", TestServer::json(422, {{"message", "Select tests"}}));
  EXPECT_FALSE(testenv::run(store->createTestEntry({{"test_ids", {1}}})));
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Save Failed", "Select tests", true, false}));
  EXPECT_TRUE(store->reports().isEmpty());
  EXPECT_FALSE(store->isBusy());
}

// With no server, the store has to put together the report, its lines and the patient from the
// entry and the cached catalogue. The test checks each part and then what was written to disk.
TEST_F(StorePatients, TestEntryOfflineBuildsTheLocalReportAndPatient) {
  testenv::fixClock(kPatientsNow);
  signIn();
  goOffline();
  // Cached in the order 12, 99, 11, while the entry asks for 11, 12, 404. The lines of the report
  // show which order is used, and 99 shows that only tests that were asked for are taken.
  A::setTests(*store, {test(12, "Lipid Profile", 500), test(99, "Unused", 1), test(11, "CBC", 300)});
  A::setPatients(*store, {patient(1, "One")});
  A::setReports(*store, {DiagnosticReportModel::fromJson({{"id", 20}})});
  // Contains several cases at once: an empty source beside a visit type, a round-off written as
  // text, a test id that is not in the catalogue, and a branch that must not end up in the local
  // records.
  const Json entry = {{"title", "Mr"},
                      {"patient_name", "Ravi"},
                      {"phone", "98"},
                      {"age", 40},
                      {"age_unit", "Years"},
                      {"age_years", 40},
                      {"gender", "Male"},
                      {"address", "Street 1"},
                      {"referred_by", "Dr K"},
                      {"day_sr_no", 7},
                      {"payment_mode", "UPI"},
                      {"visit_type", "OPD"},
                      {"source", ""},
                      {"hospital_name", "City"},
                      {"clinical_notes", "Fasting"},
                      {"is_emergency", true},
                      {"test_ids", {11, 12, 404}},
                      {"discount_amount", 50},
                      {"surcharge_amount", 20},
                      {"round_off_amount", "0.5"},
                      {"paid_amount", 100},
                      {"branch_id", 2},
                      {"sample_type", "Serum"}};
  const auto report = testenv::run(store->createTestEntry(entry));
  ASSERT_TRUE(report);

  // The report, its lines' back reference, the new patient and the queued action all carry this
  // one id, which keeps them linked until the server assigns its own.
  const qint64 local = -nowMs();
  EXPECT_EQ(report->id, local);
  EXPECT_EQ(report->reportNumber, QStringLiteral("QOR-OFF-") + fiveDigits());
  EXPECT_EQ(report->patientId, local);
  EXPECT_EQ(report->daySrNo, 7);
  EXPECT_EQ(report->status, QStringLiteral("sample_collected"));
  EXPECT_EQ(report->totalAmount, 800.0) << "the sum of the cached prices; an unknown id adds nothing";
  EXPECT_EQ(report->paidAmount, 100.0);
  EXPECT_EQ(report->discountAmount, 50.0);
  EXPECT_EQ(report->surchargeAmount, 20.0);
  EXPECT_EQ(report->roundOffAmount, 0.5);
  // The net is 800 - 50 + 20 + 0.5 = 770.5. The 100 paid is more than nothing and less than the
  // net, hence partial.
  EXPECT_EQ(report->paymentStatus, QStringLiteral("partial"));
  EXPECT_EQ(report->paymentMode, QStringLiteral("UPI"));
  EXPECT_EQ(report->source, QStringLiteral("OPD")) << "an empty source gives way to the visit type";
  EXPECT_EQ(report->hospitalName, QStringLiteral("City"));
  EXPECT_EQ(report->clinicalNotes, QStringLiteral("Fasting"));
  EXPECT_TRUE(report->isEmergency);
  EXPECT_TRUE(report->isLocalPending);
  // The entry names branch 2, but the local report leaves the branch empty. The queued entry still
  // carries it to the server.
  EXPECT_FALSE(report->branchId);
  EXPECT_EQ(report->createdAt, Clock::isoStamp(kPatientsNow));

  // Three ids were asked for and two were found. The unknown 404 gives no line and does not make
  // the entry fail.
  ASSERT_EQ(report->items.size(), 2);
  const DiagnosticReportItemModel &lipid = report->items[0];
  EXPECT_EQ(lipid.id, 12) << "catalogue order; a line keeps its catalogue id";
  EXPECT_EQ(lipid.diagnosticReportId, local);
  EXPECT_EQ(lipid.testCatalogId, 12);
  EXPECT_EQ(lipid.testName, QStringLiteral("Lipid Profile"));
  EXPECT_EQ(lipid.testCode, QStringLiteral("C12"));
  EXPECT_EQ(lipid.price, 500.0);
  EXPECT_EQ(lipid.referenceRange, QStringLiteral("13-17"));
  EXPECT_EQ(lipid.catalogDescription, QStringLiteral("About Lipid Profile"));
  EXPECT_EQ(lipid.catalogHighDescription, QStringLiteral("High"));
  // A line starts without a result; the copied reference range and descriptions are there for when
  // one is entered.
  EXPECT_FALSE(lipid.resultValue);
  EXPECT_EQ(report->items[1].id, 11);

  ASSERT_TRUE(report->patient);
  const PatientModel &p = *report->patient;
  EXPECT_EQ(p.id, local) << "a new patient shares the report's local id";
  EXPECT_EQ(p.patientId, QStringLiteral("QOR-P") + fiveDigits());
  EXPECT_EQ(p.title, QStringLiteral("Mr"));
  EXPECT_EQ(p.name, QStringLiteral("Ravi"));
  EXPECT_EQ(p.ageYears, 40);
  // Only age_years was given. The months stay empty and are not set to 0.
  EXPECT_FALSE(p.ageMonths);
  EXPECT_EQ(p.referredBy, QStringLiteral("Dr K"));
  // Unlike savePatient, whose local patient does take the branch from the form.
  EXPECT_FALSE(p.branchId);

  // The caller receives the same record that the list shows, compared here as a whole.
  EXPECT_EQ(store->reports()[0], *report);
  EXPECT_EQ(store->reports()[1].id, 20);
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{local, 1}));

  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].type, QStringLiteral("test_entry"));
  EXPECT_EQ(disk[0].payload.dump(), entry.dump()) << "the entry is queued as given";
  // Lets the sync replace the local id with the one the server assigns.
  EXPECT_EQ(disk[0].localId, local);
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Saved Offline (Queued)",
                                                "Offline: saved locally & queued for cloud sync.", false, true}));
  EXPECT_TRUE(store->isOffline());
  EXPECT_FALSE(store->isBusy());
  EXPECT_EQ(notifications, 2);
  // Read at once, so the cache file must be written by the time the entry returns.
  EXPECT_EQ(localJson("bootstrap_cache.json")["reports"][0]["report_number"],
            ("QOR-OFF-" + fiveDigits()).toStdString());
}

// The net is the total minus the discount plus the surcharge and the round-off, and never below 0.
// The status compares the paid amount with that net and not with the total.
TEST_F(StorePatients, TestEntryOfflineAmountsAndPaymentStatus) {
  signIn();
  goOffline();
  A::setTests(*store, {test(1, "A", 300), test(2, "B", 200)});
  // The total is the sum of the cached prices before discount, surcharge and round-off. The paid
  // amount is what the local report holds after defaults are filled in.
  struct Case {
    const char *name;
    Json entry;
    double total, paid;
    const char *status;
  };
  // Without a paid amount the net counts as paid: 500 - 100 gives 400. With no known test, 0 - 40
  // + 10 is -30, raised to 0, so paying nothing is still paid. In the next row 0 + 30 - 5 leaves
  // 25 to pay, although the total stays 0. Overpaying is not cut down: 900 on a bill of 300 is
  // kept as 900.
  const QList<Case> cases = {
      {"no paid amount counts as fully paid", {{"test_ids", {1, 2}}, {"discount_amount", 100}}, 500, 400, "paid"},
      {"nothing paid on a positive net is due", {{"test_ids", {1}}, {"paid_amount", 0}}, 300, 0, "due"},
      {"part paid", {{"test_ids", {2}}, {"paid_amount", "50"}}, 200, 50, "partial"},
      {"a null paid amount counts as absent", {{"test_ids", {2}}, {"paid_amount", nullptr}}, 200, 200, "paid"},
      {"no cached test: net floored at 0 is paid",
       {{"test_ids", {77}}, {"discount_amount", 40}, {"surcharge_amount", 10}, {"paid_amount", 0}},
       0,
       0,
       "paid"},
      {"no cached test, surcharge and round-off make the net",
       {{"test_ids", {77}}, {"surcharge_amount", 30}, {"round_off_amount", -5}},
       0,
       25,
       "paid"},
      {"test ids that are no list select nothing", {{"test_ids", "1,2"}, {"paid_amount", 0}}, 0, 0, "paid"},
      {"overpaid is paid", {{"test_ids", {1}}, {"paid_amount", 900}}, 300, 900, "paid"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto report = testenv::run(store->createTestEntry(c.entry));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->totalAmount, c.total);
    EXPECT_EQ(report->paidAmount, c.paid);
    EXPECT_EQ(report->paymentStatus, QString::fromLatin1(c.status));
  }
}

// The offline copy bills by the billing page's rule: prices whose sum
// carries binary noise (0.1 + 0.2) are paid in full by the cent the page
// shows, and what stays due is a whole cent.
TEST_F(StorePatients, TestEntryOfflineBillAgreesWithTheBillingPage) {
  signIn();
  goOffline();
  // Chosen because these decimals have no exact binary form. Added as doubles, 0.1 + 0.2 gives
  // 0.30000000000000004, which would leave a tiny balance after paying 0.3.
  A::setTests(*store, {test(1, "A", 0.1), test(2, "B", 0.2), test(3, "C", 100.1), test(4, "D", 200.2)});
  struct Case {
    const char *name;
    Json entry;
    double total, due;
    const char *status;
  };
  // In the second row 300.3 - 0.3 must leave exactly 300. In the third the round-off of -0.3
  // brings the net to 300, so paying 300 settles the bill while the total still reads 300.3.
  const QList<Case> cases = {
      {"noise in the sum is no balance", {{"test_ids", {1, 2}}, {"paid_amount", 0.3}}, 0.3, 0, "paid"},
      {"the due amount is a whole cent", {{"test_ids", {3, 4}}, {"paid_amount", 0.3}}, 300.3, 300, "partial"},
      {"a round-off to the whole amount",
       {{"test_ids", {3, 4}}, {"round_off_amount", -0.3}, {"paid_amount", 300}},
       300.3,
       0,
       "paid"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto report = testenv::run(store->createTestEntry(c.entry));
    ASSERT_TRUE(report);
    // EXPECT_EQ allows no tolerance for doubles, so the sum must have been rounded and not merely
    // be close.
    EXPECT_EQ(report->totalAmount, c.total);
    EXPECT_EQ(report->balanceDue(), c.due);
    EXPECT_EQ(report->paymentStatus, QString::fromLatin1(c.status));
  }
}

// An entry for a known patient updates the cached record with what the form carries and leaves the
// rest. An unknown id is the second case, where there is nothing to update.
TEST_F(StorePatients, TestEntryOfflineForAnExistingPatientKeepsItsIdentity) {
  testenv::fixClock(kPatientsNow);
  signIn();
  goOffline();
  const PatientModel cached = PatientModel::fromJson({{"id", 5},
                                                      {"patient_id", "QOR-P00042"},
                                                      {"name", "Asha"},
                                                      {"phone", "111"},
                                                      {"email", "a@x.in"},
                                                      {"age", 41},
                                                      {"gender", "Female"},
                                                      {"area", "North"},
                                                      {"branch_id", 3},
                                                      {"reports_count", 6}});
  A::setPatients(*store, {patient(1, "One"), cached});
  // The given UHID must lose against the cached one. The empty phone tests that a blank field does
  // not erase a stored value, and the empty test list that a report can be made without lines.
  const auto report = testenv::run(store->createTestEntry({{"existing_patient_id", 5},
                                                           {"uhid", "IGNORED-FOR-EXISTING"},
                                                           {"patient_name", "Asha K"},
                                                           {"phone", ""},
                                                           {"age", 42},
                                                           {"test_ids", Json::array()}}));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->patientId, 5);
  // Only the report is new and gets a local id; it points to the patient by the real id, 5.
  EXPECT_EQ(report->id, -nowMs());
  // Built from the cached record with the two changed fields, so that the comparison below covers
  // the untouched ones as well.
  PatientModel expected = cached;
  expected.name = QStringLiteral("Asha K");
  expected.age = 42;
  EXPECT_EQ(report->patient, expected) << "id, UHID, e-mail, branch and count stay; an empty phone keeps the old";
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{5, 1})) << "the patient moves to the top";

  // An id no cached patient has: a new record under that id.
  const auto other = testenv::run(store->createTestEntry({{"existing_patient_id", 88}, {"patient_name", "Zed"}}));
  ASSERT_TRUE(other && other->patient);
  // The given id is kept and no local one is made up, since the entry says that the patient exists
  // on the server. Only the UHID has to be generated.
  EXPECT_EQ(other->patient->id, 88);
  EXPECT_EQ(other->patient->name, QStringLiteral("Zed"));
  EXPECT_EQ(other->patient->patientId, QStringLiteral("QOR-P") + fiveDigits());
  EXPECT_EQ(idsOf(store->patients()), (QList<qint64>{88, 5, 1}));
}

// Without a sign-in the local numbers start with LAB, where the signed-in tests get QOR. The
// digits come from the clock in both cases.
TEST_F(StorePatients, TestEntryOfflineNumbersWithoutASignInAndAGivenUhid) {
  testenv::fixClock(kPatientsNow);
  goOffline();
  const auto report = testenv::run(store->createTestEntry({{"patient_name", "A"}}));
  ASSERT_TRUE(report && report->patient);
  EXPECT_EQ(report->reportNumber, QStringLiteral("LAB-OFF-") + fiveDigits());
  EXPECT_EQ(report->patient->patientId, QStringLiteral("LAB-P") + fiveDigits());
  // Age 30 and Male are the same defaults that savePatient uses offline.
  EXPECT_EQ(report->patient->age, 30);
  EXPECT_EQ(report->patient->gender, QStringLiteral("Male"));

  // Here the UHID is used, because there is no existing patient whose own number would come first.
  const auto withUhid = testenv::run(store->createTestEntry({{"uhid", "QOR-P12345"}}));
  ASSERT_TRUE(withUhid && withUhid->patient);
  EXPECT_EQ(withUhid->patient->patientId, QStringLiteral("QOR-P12345"));
  // The default name differs from that of savePatient, which uses New Patient.
  EXPECT_EQ(withUhid->patient->name, QStringLiteral("Patient"));
}

// The counterpart of the failed patient save: one entry would add a report and a patient, and
// neither may appear when the queue cannot be written.
TEST_F(StorePatients, TestEntryOfflineQueueFailureChangesNoList) {
  signIn();
  goOffline();
  A::setTests(*store, {test(1, "A", 300)});
  // A folder takes the place of the queue file, so the write fails although the rest of the
  // storage works.
  ASSERT_TRUE(QDir().mkpath(localFile(QStringLiteral("offline_queue.json")) + QStringLiteral("/blocked")));
  // The caller gets no report and so cannot go on to show or print one that is not queued.
  EXPECT_EQ(testenv::run(store->createTestEntry({{"test_ids", {1}}})), std::nullopt);
  EXPECT_TRUE(store->reports().isEmpty()) << "the entry must be on disk before it shows";
  EXPECT_TRUE(store->patients().isEmpty());
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_FALSE(store->isBusy());
  ASSERT_TRUE(store->lastAlert());
  EXPECT_TRUE(store->lastAlert()->isError);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  // One more than the two of an entry that was queued successfully.
  EXPECT_EQ(notifications, 3);
}
