// Referral doctors and payouts: the two directory requests and their
// queries, local doctors kept first, the offline payout spread and the
// offline payout history.
#include "support/store_fixture.h"

#include "models/clock.h"
#include "pages/doctors/disburse_dialog_state.h"
#include "pages/doctors/doctors_ledger_state.h"

#include <QFile>

using A = ErpStoreTestAccess;

namespace {

DoctorCommissionModel commission(qint64 id, qint64 doctorId, double amount, double paid) {
  return DoctorCommissionModel::fromJson({{"id", id},
                                          {"referral_doctor_id", doctorId},
                                          {"doctor_name", "Dr Rao"},
                                          {"patient_name", "Asha"},
                                          {"commission_amount", amount},
                                          {"paid_amount", paid},
                                          {"status", "pending"}});
}

ReferralDoctorModel doctor(qint64 id, const char *name, double pending = 0) {
  return ReferralDoctorModel::fromJson({{"id", id}, {"name", name}, {"pending_payout", pending}});
}

} // namespace

class StoreDoctors : public StoreOpsFixture {
protected:
};

TEST_F(StoreDoctors, FetchSendsBothQueriesInOrder) {
  signIn();
  server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
  server.on("GET", "/api/v1/doctors/commissions",
            TestServer::json(200, {{"commissions", Json::array()}, {"period", {{"label", "March 2026"}}}}));
  struct Case {
    const char *name;
    ErpStore::DoctorsQuery q;
    const char *doctorsQuery, *commissionsQuery;
  };
  ErpStore::DoctorsQuery all;
  all.dateFilter = QStringLiteral("all");
  all.commissionStatus = QStringLiteral("all");
  all.search = QStringLiteral("  ");
  all.date = QStringLiteral(" ");
  ErpStore::DoctorsQuery full;
  full.search = QStringLiteral(" rao ");
  full.dateFilter = QStringLiteral("month");
  full.month = QStringLiteral(" 2026-03 ");
  full.doctorId = 4;
  full.commissionStatus = QStringLiteral("paid");
  full.commissionSearch = QStringLiteral(" asha ");
  const std::vector<Case> cases = {
      {"nothing to filter", all, "", ""},
      {"every filter", full, "search=rao&date_filter=month&month=2026-03",
       "date_filter=month&month=2026-03&doctor_id=4&status=paid&search=asha"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    testenv::run(store->fetchDoctors(c.q));
    const auto reqs = server.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/api/v1/doctors");
    EXPECT_EQ(reqs[0].rawQuery, c.doctorsQuery);
    EXPECT_EQ(reqs[1].path, "/api/v1/doctors/commissions");
    EXPECT_EQ(reqs[1].rawQuery, c.commissionsQuery);
  }
  EXPECT_EQ(store->periodLabel(), QStringLiteral("March 2026"));
}

TEST_F(StoreDoctors, LocalDoctorsStayFirstAndARejectedLedgerKeepsTheCache) {
  signIn();
  goOffline();
  EXPECT_TRUE(testenv::run(store->saveDoctor({{"name", "A"}})));
  testenv::fixClock(Clock::now().addMSecs(5));
  EXPECT_TRUE(testenv::run(store->saveDoctor({{"name", "B"}})));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Doctor Added (Offline)"));
  server.setFallback({});
  server.clearAnswers();
  server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array({{{"id", 9}, {"name", "S"}}})}}));
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(403, {{"message", "Ledger locked"}}));
  A::setOffline(*store, false);
  testenv::run(store->fetchDoctors());
  QStringList names;
  for (const ReferralDoctorModel &d : store->doctors()) names << d.name;
  // Each offline add goes to the front (cache B, A); the fetch then puts each
  // local doctor at the front in cached order, which restores A, B.
  EXPECT_EQ(names, (QStringList{"A", "B", "S"}));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Ledger locked"));
  EXPECT_FALSE(store->isOffline());
  EXPECT_EQ(store->periodLabel(), QStringLiteral("All Dates"));
}

TEST_F(StoreDoctors, OfflinePayoutSpreadsOverTheDoctorsCommissionsInOrder) {
  signIn();
  goOffline();
  ErpStoreTestAccess::applyBootstrapMap(
      *store, {{"doctors", Json::array({doctor(4, "Dr Rao", 1200).toJson()})},
               {"commissions", Json::array({commission(1, 4, 300, 0).toJson(), commission(2, 4, 100, 100).toJson(),
                                            commission(9, 5, 700, 0).toJson(), commission(3, 4, 500, 0).toJson(),
                                            commission(4, 4, 400, 0).toJson()})}});
  ASSERT_EQ(store->commissions().size(), 5);
  EXPECT_TRUE(testenv::run(store->disburseDoctorCommission(4, 1000, "UPI", "TX1", "")));
  struct Expect {
    qint64 id;
    double paid;
    const char *status;
    int history;
  };
  for (const Expect &e : {Expect{1, 300, "paid", 1}, Expect{2, 100, "pending", 0}, Expect{9, 0, "pending", 0},
                          Expect{3, 500, "paid", 1}, Expect{4, 200, "partial", 1}}) {
    SCOPED_TRACE(e.id);
    const auto &list = store->commissions();
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const DoctorCommissionModel &c) { return c.id == e.id; });
    ASSERT_NE(it, list.end());
    EXPECT_DOUBLE_EQ(it->paidAmount, e.paid);
    EXPECT_EQ(it->status, QString::fromUtf8(e.status));
    ASSERT_EQ(it->paymentHistory.size(), e.history);
    if (e.history) {
      EXPECT_EQ(jsonAt(it->paymentHistory[0], "notes"), "");
      EXPECT_DOUBLE_EQ(asDouble(jsonAt(it->paymentHistory[0], "amount")), e.paid);
    }
  }
  EXPECT_DOUBLE_EQ(store->doctors()[0].paidPayout, 1000);
  EXPECT_DOUBLE_EQ(store->doctors()[0].pendingPayout, 200);
  ASSERT_EQ(store->pendingQueue().size(), 1);
  EXPECT_EQ(
      dumpJson(store->pendingQueue()[0].payload),
      dumpJson(Json{{"doctor_id", 4}, {"paid_amount", 1000.0}, {"payment_mode", "UPI"}, {"payment_reference", "TX1"}}));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Commission Payout Saved (Offline)"));

  // The history counts the queued payout once.
  const DoctorTransactionData h = testenv::run(store->fetchDoctorTransactions(std::nullopt, 4));
  EXPECT_EQ(h.scopeName, QStringLiteral("Dr Rao (Offline History)"));
  ASSERT_EQ(h.transactions.size(), 1);
  EXPECT_DOUBLE_EQ(h.totalPaid, 1000);
  EXPECT_DOUBLE_EQ(h.totalCommission, 1300);
  EXPECT_DOUBLE_EQ(h.totalUnpaid, 300);
}

// Mend: the ledger row and the queued action of one offline payout stand
// for one payment even when the clock passes a minute between them.
TEST_F(StoreDoctors, AnOfflinePayoutIsListedOnceAcrossAMinuteBoundary) {
  signIn();
  goOffline();
  ErpStoreTestAccess::applyBootstrapMap(*store, {{"doctors", Json::array({doctor(4, "Dr Rao", 500).toJson()})},
                                                 {"commissions", Json::array({commission(1, 4, 500, 0).toJson()})}});
  struct Case {
    const char *payout;
    std::function<bool(ErpStore &)> pay;
  };
  const QList<Case> cases = {
      {"whole balance", [](ErpStore &s) { return testenv::run(s.disburseDoctorCommission(4, 200, "Cash", "", "")); }},
      {"one commission", [](ErpStore &s) { return testenv::run(s.disburseSingleCommission(1, 200, "Cash", "", "")); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.payout);
    seedQueue({});
    // Every reading of the clock is a minute later than the one before.
    qint64 minutes = 0;
    const QDateTime start(QDate(2026, 12, 15), QTime(9, 30, 59, 999));
    Clock::setForTesting([&minutes, start] { return start.addSecs(60 * minutes++); });
    EXPECT_TRUE(c.pay(*store));
    Clock::reset();
    const DoctorTransactionData h = testenv::run(store->fetchDoctorTransactions(std::nullopt, 4));
    const int before = int(store->doctorTransactions().size());
    ASSERT_GE(before, 1);
    EXPECT_EQ(h.transactions.size(), before) << "the queued payout replaces its ledger row";
  }
}

// A doctor saved inactive while offline is inactive here at once, and so
// leaves the referral choices: the local copy takes the flag that is queued,
// for a new doctor and for an edit; a form without it keeps what was there.
TEST_F(StoreDoctors, AnOfflineSaveTakesTheActiveFlagThatIsQueued) {
  signIn();
  goOffline();
  A::setDoctors(*store, {ReferralDoctorModel::fromJson({{"id", 4}, {"name", "Dr Rao"}, {"is_active", true}})});
  struct Case {
    const char *name;
    Json form;
    std::optional<qint64> doctorId;
    bool active;
  };
  const QList<Case> cases = {
      {"new, saved inactive", {{"name", "Dr Sen"}, {"is_active", false}}, std::nullopt, false},
      {"new, no flag", {{"name", "Dr Iyer"}}, std::nullopt, true},
      {"edit, saved inactive", {{"name", "Dr Rao"}, {"is_active", false}}, 4, false},
      {"edit, no flag keeps", {{"name", "Dr Rao K"}}, 4, false},
      {"edit, saved active", {{"name", "Dr Rao K"}, {"is_active", true}}, 4, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testenv::run(store->saveDoctor(c.form, c.doctorId)));
    const qint64 id = c.doctorId.value_or(store->doctors()[0].id);
    const auto &list = store->doctors();
    const auto it = std::find_if(list.begin(), list.end(), [id](const ReferralDoctorModel &d) { return d.id == id; });
    ASSERT_NE(it, list.end());
    EXPECT_EQ(it->isActive, c.active);
    EXPECT_EQ(jsonAt(store->pendingQueue().last().payload, "is_active"), jsonAt(c.form, "is_active"));
  }
}

TEST_F(StoreDoctors, OfflineHistoryScopeNames) {
  signIn();
  ErpStoreTestAccess::applyBootstrapMap(*store, {{"doctors", Json::array({doctor(4, "Dr Rao").toJson()})}});
  A::setOffline(*store, true);
  struct Case {
    std::optional<qint64> commissionId, doctorId;
    const char *scope;
  };
  for (const Case &c : {Case{std::nullopt, 4, "Dr Rao (Offline History)"}, Case{std::nullopt, 8, "Doctor #8"},
                        Case{12, std::nullopt, "Commission #12 (Offline History)"},
                        Case{std::nullopt, std::nullopt, "All Referral Doctors (Offline Local Storage)"}}) {
    SCOPED_TRACE(c.scope);
    EXPECT_EQ(testenv::run(store->fetchDoctorTransactions(c.commissionId, c.doctorId)).scopeName,
              QString::fromUtf8(c.scope));
  }
  EXPECT_EQ(server.requestCount(), 0u); // offline: no request at all
}

TEST_F(StoreDoctors, ChangesRejectedOrAnswered) {
  signIn();
  server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, Json::object()));
  server.on("POST", "/api/v1/doctors/4/disburse", TestServer::json(422, {{"message", "Too much"}}));
  server.on("POST", "/api/v1/doctors/commissions/3/disburse", TestServer::json(200, Json::object()));
  EXPECT_FALSE(testenv::run(store->disburseDoctorCommission(4, 10, "Cash", "", "n")));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Too much"));
  server.clearRequests();
  EXPECT_TRUE(testenv::run(store->disburseSingleCommission(3, 10, "Cash", "R", "n")));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Commission Payment Recorded"));
  EXPECT_EQ(requestLines(),
            (QStringList{"POST /doctors/commissions/3/disburse", "GET /doctors", "GET /doctors/commissions"}));
  EXPECT_EQ(
      dumpJson(server.requests()[0].json()),
      dumpJson(Json{{"paid_amount", 10.0}, {"payment_mode", "Cash"}, {"payment_reference", "R"}, {"notes", "n"}}));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

// A server that writes an empty history as {} instead of []: the read never
// escapes as an error, and a change the server took still ends as a success
// with the local database saved.
// A ledger or history the program cannot read is a failed fetch that says
// so: the cached commissions stay, and the store does not count itself
// offline (it used to, and queued the next change though the server answered).
TEST_F(StoreDoctors, AHistoryThatIsNotAListIsAFailedFetchNotALostNetwork) {
  signIn();
  A::applyBootstrapMap(*store, {{"commissions", {commission(1, 4, 100, 0).toJson()}}});
  server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", {doctor(4, "Dr Rao").toJson()}}}));
  server.on("GET", "/api/v1/doctors/commissions",
            TestServer::json(
                200, {{"commissions", {{{"id", 9}, {"referral_doctor_id", 4}, {"payment_history", Json::object()}}}}}));
  server.on("GET", "/api/v1/doctors/transactions", TestServer::json(200, {{"transactions", Json::object()}}));
  server.on("POST", "/api/v1/doctors", TestServer::json(201, {{"doctor", {{"id", 5}, {"name", "Dr Sen"}}}}));
  auto commissionIds = [&] {
    QList<qint64> ids;
    for (const DoctorCommissionModel &c : store->commissions()) ids << c.id;
    return ids;
  };

  const int before = notifications;
  EXPECT_NO_THROW(testenv::run(store->fetchDoctors()));
  EXPECT_EQ(commissionIds(), QList<qint64>{1});
  EXPECT_FALSE(store->isOffline());
  EXPECT_TRUE(store->errorMessage());
  EXPECT_GT(notifications, before) << "the screens hear of it";

  DoctorTransactionData history;
  EXPECT_NO_THROW(history = testenv::run(store->fetchDoctorTransactions(std::nullopt, 4)));
  EXPECT_EQ(history.scopeName, QStringLiteral("Error loading transactions"));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Load Transactions Failed"));
  EXPECT_FALSE(store->isOffline());

  A::setOffline(*store, false);
  QFile::remove(localFile("bootstrap_cache.json"));
  bool saved = false;
  EXPECT_NO_THROW(saved = testenv::run(store->saveDoctor({{"name", "Dr Sen"}})));
  EXPECT_TRUE(saved);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Doctor Added"));
  EXPECT_TRUE(QFile::exists(localFile("bootstrap_cache.json"))) << "the local database is saved after the refetch";
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

// Mend: a commission paid in parts offline (0.10, then 0.70 of 0.80) is
// "paid": the exact compare left 1.1e-16 unpaid, and the commission read
// "partial", with a balance to pay in the ledger and the payment dialog, until
// the sync. Every place that works out what is unpaid uses the one rule.
TEST_F(StoreDoctors, ACommissionPaidInPartsIsPaidWhateverTheBinaryNoise) {
  signIn();
  goOffline();
  A::applyBootstrapMap(*store, {{"commissions", {commission(3, 4, 0.80, 0).toJson()}}});
  EXPECT_TRUE(testenv::run(store->disburseSingleCommission(3, 0.10, "Cash", "", "")));
  EXPECT_EQ(store->commissions()[0].status, QStringLiteral("partial"));
  EXPECT_TRUE(testenv::run(store->disburseSingleCommission(3, 0.70, "Cash", "", "")));
  const DoctorCommissionModel paid = store->commissions()[0];
  ASSERT_NE(paid.commissionAmount - paid.paidAmount, 0.0) << "the noise this is about";
  EXPECT_EQ(paid.status, QStringLiteral("paid"));
  EXPECT_EQ(DoctorsLedger::unpaid(paid), 0.0);
  EXPECT_EQ(DoctorsLedger::badge(paid), SettlementBadge::paid);
  EXPECT_EQ(DisburseDialogState::forCommission(paid, QStringLiteral("Rs")).unpaid, 0.0);

  // A whole-balance payout spreads nothing onto a commission the noise
  // leaves "unpaid".
  A::applyBootstrapMap(*store, {{"commissions", {paid.toJson(), commission(5, 4, 1.00, 0).toJson()}}});
  EXPECT_TRUE(testenv::run(store->disburseDoctorCommission(4, 1.00, "Cash", "", "")));
  EXPECT_EQ(store->commissions()[0].paymentHistory.size(), paid.paymentHistory.size());
  EXPECT_EQ(store->commissions()[1].status, QStringLiteral("paid"));
}
