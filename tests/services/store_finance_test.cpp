// Expenses and other income: the requests, the fetch's merge and summary,
// the offline entries with their recomputed totals, rejections, and the
// replay of an entry made and deleted offline.
#include "support/refused_writes.h"
#include "support/store_fixture.h"

#include "models/clock.h"

#include <QFileInfo>
#include <functional>

using A = ErpStoreTestAccess;

namespace {

// The milliseconds matter: an entry made offline gets the negated epoch milliseconds of the clock
// as its id, so a test that fixes the clock here can compute that id exactly. The date part is
// what the default entry dates are checked against.
const QDateTime kNow(QDate(2026, 3, 7), QTime(10, 15, 30, 123));

Json expenseJson(qint64 id, const char *title, double amount) {
  return {{"id", id}, {"category", "Utilities"}, {"title", title}, {"amount", amount}, {"expense_date", "2026-03-01"}};
}
Json incomeJson(qint64 id, const char *title, double amount) {
  return {{"id", id}, {"category", "Rent"}, {"title", title}, {"amount", amount}, {"income_date", "2026-03-02"}};
}
// The arguments run in the order of the FinanceSummary initialisers further down: patient revenue,
// other income, gross, expenses, net. Nothing is derived or checked here, so a caller may pass
// totals that do not add up, such as 1, 2, 3, 4, 5, where the net would be -1.
Json summaryJson(double patients, double other, double gross, double spent, double net) {
  return {{"total_patient_revenue", patients},
          {"total_other_income", other},
          {"gross_revenue", gross},
          {"total_expenses", spent},
          {"net_profit", net}};
}

// Works for expenses and incomes alike, since both have a title. The list's order is kept, so a
// comparison of the result also checks the order and finds doubled or missing entries.
template <typename T> QStringList titlesOf(const QList<T> &list) {
  QStringList out;
  for (const T &r : list) out << r.title;
  return out;
}

} // namespace

class StoreFinance : public StoreOpsFixture {
protected:
  // One cached expense of 300 and one cached income of 200, with the totals
  // the server last gave.
  void seedCache(const Json &summary = summaryJson(1000, 200, 1200, 300, 900)) {
    // The default totals agree with the cached rows: 1000 + 200 = 1200 gross, less 300 leaves 900.
    // The tests that recompute from the cache rely on this, and the delete tests on the ids 3 and
    // 4. A call replaces the lists, so a loop can use it to start over.
    A::applyBootstrapMap(*store, {{"expenses", Json::array({expenseJson(3, "Rent", 300)})},
                                  {"incomes", Json::array({incomeJson(4, "Sublet", 200)})},
                                  {"finance_summary", summary}});
  }
};

// ---- Requests of the answered changes --------------------------------------------

TEST_F(StoreFinance, AnsweredChangesSendTheirRequestThenFetch) {
  signIn();
  // This route stays for the whole test and answers each case's follow-up fetch. The title
  // "Server" appears in no form, so a list showing it cannot be a local copy of what was sent.
  server.on("GET", "/api/v1/expenses",
            TestServer::json(200, {{"expenses", Json::array({expenseJson(9, "Server", 10)})},
                                   {"incomes", Json::array()},
                                   {"summary", summaryJson(1, 2, 3, 4, 5)}}));
  const Json expenseForm = {{"title", "Power"},      {"category", "Utilities"}, {"amount", 1800.5},
                            {"payment_mode", "UPI"}, {"payee_name", "Grid"},    {"expense_date", "2026-03-05"}};
  const Json incomeForm = {{"title", "Camp"},
                           {"category", "Camp"},
                           {"amount", 900},
                           {"payment_mode", "Cash"},
                           {"income_date", "2026-03-06"}};
  // The path leaves out the /api/v1 prefix because requestLines() reports it that way; the prefix
  // is added only where the answer is registered.
  struct Case {
    const char *name;
    std::function<QCoro::Task<bool>(ErpStore &)> run;
    const char *method, *path;
    Json body; // null: no body
    Json answer;
    const char *title, *message;
  };
  // Some cases answer with a message and some without: the server's text is shown when there is
  // one, otherwise the store's own text for that action.
  const std::vector<Case> cases = {
      {"create expense",
       [&](ErpStore &s) { return s.createExpense(expenseForm); },
       "POST",
       "/expenses",
       expenseForm,
       {{"message", "Expense booked."}},
       "Expense Recorded",
       "Expense booked."},
      {"create expense, no message", [&](ErpStore &s) { return s.createExpense(expenseForm); }, "POST", "/expenses",
       expenseForm, Json::object(), "Expense Recorded", "Expense saved."},
      {"delete expense", [](ErpStore &s) { return s.deleteExpense(12); }, "DELETE", "/expenses/12", nullptr,
       Json::object(), "Expense Deleted", "Expense deleted."},
      {"create income", [&](ErpStore &s) { return s.createIncome(incomeForm); }, "POST", "/incomes", incomeForm,
       Json::object(), "Income Recorded", "Income saved."},
      {"delete income",
       [](ErpStore &s) { return s.deleteIncome(5); },
       "DELETE",
       "/incomes/5",
       nullptr,
       {{"message", "Gone."}},
       "Income Deleted",
       "Gone."},
      {"delete income, no message", [](ErpStore &s) { return s.deleteIncome(5); }, "DELETE", "/incomes/5", nullptr,
       Json::object(), "Income Deleted", "Income entry deleted."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    server.once(c.method, std::string("/api/v1") + c.path, TestServer::json(200, c.answer));
    // The flag and the message get stale values first; otherwise the checks that an answered
    // change clears them would pass without the store doing anything. The case also shows that a
    // set offline flag does not keep the request from being sent.
    A::setOffline(*store, true);
    A::setErrorMessage(*store, QStringLiteral("old"));
    const int before = notifications;
    EXPECT_TRUE(testenv::run(c.run(*store)));
    EXPECT_EQ(requestLines(), (QStringList{QString::fromLatin1(c.method) + QLatin1Char(' ') + QLatin1String(c.path),
                                           QStringLiteral("GET /expenses")}));
    const auto reqs = server.requests();
    // Stops here when the count is wrong, because the lines below index reqs[0], the change, and
    // reqs[1], the fetch.
    ASSERT_EQ(reqs.size(), 2u);
    if (c.body.is_null())
      EXPECT_EQ(reqs[0].body, "");
    else
      EXPECT_EQ(reqs[0].body, dumpJson(c.body).toStdString()); // the form as given, in its key order
    EXPECT_EQ(reqs[1].rawQuery, "");
    EXPECT_EQ(store->lastAlert()->title, QString::fromLatin1(c.title));
    EXPECT_EQ(store->lastAlert()->message, QString::fromLatin1(c.message));
    EXPECT_FALSE(store->lastAlert()->isWarning);
    EXPECT_FALSE(store->isOffline());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_EQ(notifications - before, 1) << "only the fetch notifies";
    EXPECT_EQ(titlesOf(store->expenses()), QStringList{"Server"}) << "the list comes from the fetch";
    EXPECT_TRUE(store->pendingQueue().isEmpty());
  }
}

// ---- fetchExpenses ---------------------------------------------------------------

TEST_F(StoreFinance, FetchKeepsLocalEntriesFirstInCachedOrderAndTakesTheSummary) {
  signIn();
  goOffline();
  seedCache();
  // The clock is moved on by 7 ms between the two expenses, so that their ids, taken from the
  // time, differ. The later one goes in front of the earlier, and both in front of the cached row.
  testenv::fixClock(kNow);
  ASSERT_TRUE(testenv::run(store->createExpense({{"title", "Local A"}, {"amount", 5}})));
  testenv::fixClock(kNow.addMSecs(7));
  ASSERT_TRUE(testenv::run(store->createExpense({{"title", "Local B"}, {"amount", 6}})));
  ASSERT_TRUE(testenv::run(store->createIncome({{"title", "Local I"}, {"amount", 7}})));
  ASSERT_EQ(titlesOf(store->expenses()), (QStringList{"Local B", "Local A", "Rent"}));

  server.setFallback({});
  // The answer shows each side of the merge: id 3 comes back as "Rent v2" and replaces the cached
  // "Rent", id 8 is new, and the empty incomes list drops the cached "Sublet". The summary is
  // taken as sent: 340 is 40 + 300, without the local 5 and 6.
  server.on(
      "GET", "/api/v1/expenses",
      TestServer::json(200, {{"expenses", Json::array({expenseJson(8, "Fresh", 40), expenseJson(3, "Rent v2", 300)})},
                             {"incomes", Json::array()},
                             {"summary", summaryJson(5000, 0, 5000, 340, 4660)}}));
  A::setErrorMessage(*store, QStringLiteral("kept"));
  const int before = notifications;
  testenv::run(store->fetchExpenses());
  EXPECT_EQ(server.lastRequest()->rawQuery, "");
  EXPECT_EQ(notifications - before, 1);
  EXPECT_FALSE(store->isOffline());
  EXPECT_EQ(store->errorMessage(), QStringLiteral("kept")) << "an answered fetch leaves the banner alone";
  // Each fetch keeps the local entries where they were cached; the server's follow.
  for (int round = 0; round < 2; ++round) {
    // Round 0 checks the first fetch and then fetches again; round 1 checks that merging into an
    // already merged list neither doubles nor reorders the local entries.
    SCOPED_TRACE(round);
    EXPECT_EQ(titlesOf(store->expenses()), (QStringList{"Local B", "Local A", "Fresh", "Rent v2"}));
    EXPECT_EQ(titlesOf(store->incomes()), QStringList{"Local I"}) << "an empty list keeps the local entries";
    EXPECT_EQ(store->financeSummary(), FinanceSummary::fromJson(summaryJson(5000, 0, 5000, 340, 4660)));
    testenv::run(store->fetchExpenses());
  }
  // Four is two local plus two server expenses. The file is polled for up to 3 seconds, so it need
  // not be written yet when the fetch returns.
  EXPECT_TRUE(
      testenv::waitUntil([] { return jsonAt(localJson("bootstrap_cache.json"), "expenses").size() == 4; }, 3000))
      << "the merged lists reach the local database";
}

// A fetch without an answer sets the offline flag and leaves the message; an answered refusal does
// the reverse. Either way the cached list and totals stay and no alert is raised.
TEST_F(StoreFinance, FetchFailuresSetEitherTheOfflineFlagOrTheMessage) {
  signIn();
  seedCache();
  struct Case {
    const char *name;
    TestServer::Response answer;
    bool offline;
    // The message expected after the fetch; "before" stands for the one set beforehand, left
    // untouched.
    std::optional<QString> message;
  };
  const std::vector<Case> cases = {
      // The short limit ends the wait; that counts as a lost network.
      {"no answer within the limit", TestServer::hanging(), true, QStringLiteral("before")},
      {"dropped connection", TestServer::dropped(), true, QStringLiteral("before")},
      {"rejected", TestServer::json(403, {{"message", "Not your lab"}}), false, QStringLiteral("Not your lab")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.on("GET", "/api/v1/expenses", c.answer);
    // Both are reset in each pass because the cases share one store: the first two leave it
    // offline, and the check of the rejected case would otherwise depend on them.
    A::setOffline(*store, false);
    A::setErrorMessage(*store, QStringLiteral("before"));
    const int before = notifications;
    testenv::run(store->fetchExpenses());
    EXPECT_EQ(store->isOffline(), c.offline);
    EXPECT_EQ(store->errorMessage(), c.message);
    EXPECT_EQ(notifications - before, 1);
    EXPECT_FALSE(store->lastAlert());
    EXPECT_EQ(titlesOf(store->expenses()), QStringList{"Rent"});
    EXPECT_DOUBLE_EQ(store->financeSummary().netProfit, 900);
  }
}

// ---- Offline changes -----------------------------------------------------------------

TEST_F(StoreFinance, OfflineChangesRecomputeTheTotalsFromTheCache) {
  struct Case {
    const char *name;
    std::function<QCoro::Task<bool>(ErpStore &)> run;
    const char *type;
    Json payload;
    const char *title, *message;
    FinanceSummary totals; // patient revenue, other income, gross, expenses, net
  };
  const std::vector<Case> cases = {
      {"expense of 50",
       [](ErpStore &s) {
         // Spending becomes 300 + 50 = 350 and the net 1200 - 350 = 850; the income side stays as
         // it was.
         return s.createExpense({{"title", "Tea"}, {"amount", 50}});
       },
       "save_expense",
       {{"title", "Tea"}, {"amount", 50}},
       "Expense Recorded (Offline)",
       "Saved locally on computer. Queued for sync.",
       {1000, 200, 1200, 350, 850}},
      {"income of 100",
       [](ErpStore &s) {
         // The amount is text but counts as 100: other income is 200 + 100 = 300, gross 1300 and
         // net 1300 - 300 = 1000. The queued payload keeps the text.
         return s.createIncome({{"amount", "100"}, {"title", "Camp"}});
       },
       "save_income",
       {{"amount", "100"}, {"title", "Camp"}},
       "Income Recorded (Offline)",
       "Saved locally on computer. Queued for sync.",
       {1000, 300, 1300, 300, 1000}},
      {"delete cached expense",
       [](ErpStore &s) { return s.deleteExpense(3); },
       "delete_expense",
       {{"expense_id", 3}},
       "Expense Deleted (Offline)",
       "Deleted locally. Queued for sync.",
       {1000, 200, 1200, 0, 1200}},
      {"delete cached income",
       [](ErpStore &s) { return s.deleteIncome(4); },
       "delete_income",
       {{"income_id", 4}},
       "Income Deleted (Offline)",
       "Deleted locally. Queued for sync.",
       {1000, 0, 1000, 300, 700}},
  };
  signIn();
  goOffline();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The cache and the queue are put back for each case, so the totals start from 1000, 200 and
    // 300 again, and the one queued entry is this case's.
    seedCache();
    A::setQueue(*store, {});
    A::setErrorMessage(*store, QStringLiteral("old"));
    server.clearRequests();
    const int before = notifications;
    EXPECT_TRUE(testenv::run(c.run(*store)));
    EXPECT_EQ(store->financeSummary(), c.totals);
    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_EQ(store->pendingQueue()[0].type, QString::fromLatin1(c.type));
    // Compared as text, so the key order and the quotes around "100" count too.
    EXPECT_EQ(dumpJson(store->pendingQueue()[0].payload), dumpJson(c.payload));
    EXPECT_EQ(queueOnDisk().size(), 1);
    EXPECT_EQ(store->lastAlert()->title, QString::fromLatin1(c.title));
    EXPECT_EQ(store->lastAlert()->message, QString::fromLatin1(c.message));
    EXPECT_TRUE(store->lastAlert()->isWarning);
    EXPECT_TRUE(store->isOffline());
    EXPECT_FALSE(store->errorMessage());
    EXPECT_EQ(notifications - before, 1);
    EXPECT_EQ(requestLines().size(), 1) << "one try at the server, no fetch";
  }
}

TEST_F(StoreFinance, OfflineDeleteOfAnUncachedEntryStillQueuesAndRecomputes) {
  signIn();
  goOffline();
  // The server's totals covered another period: 999 spent, not the cached 300.
  seedCache(summaryJson(1000, 50, 1050, 999, 51));
  // Id 77 is not cached, so no row goes away, yet the totals are recomputed: spending becomes the
  // sum of the cached expenses, 300 in place of 999, and the net 1050 - 300 = 750. Other income
  // stays 50, since an expense change does not recount the incomes.
  EXPECT_TRUE(testenv::run(store->deleteExpense(77)));
  EXPECT_EQ(store->financeSummary(), (FinanceSummary{1000, 50, 1050, 300, 750}));
  // Only now is the income side recounted: the cached 200 replaces 50, gross is 1200 and the net
  // 1200 - 300 = 900.
  EXPECT_TRUE(testenv::run(store->deleteIncome(78)));
  EXPECT_EQ(store->financeSummary(), (FinanceSummary{1000, 200, 1200, 300, 900}));
  EXPECT_EQ(titlesOf(store->expenses()), QStringList{"Rent"});
  ASSERT_EQ(store->pendingQueue().size(), 2);
  EXPECT_EQ(store->pendingQueue()[0].payload, (Json{{"expense_id", 77}}));
  EXPECT_EQ(store->pendingQueue()[1].payload, (Json{{"income_id", 78}}));
}

TEST_F(StoreFinance, OfflineEntriesTakeTheirDefaultsAndALocalId) {
  signIn();
  goOffline();
  testenv::fixClock(kNow);
  // The values are not of the types the model holds: the number given as title becomes "12", the
  // text given as amount is read as 40.25, and the null note counts as none.
  const Json expenseForm = {{"title", 12}, {"amount", "40.25"}, {"payee_name", "Ravi"}, {"notes", nullptr}};
  EXPECT_TRUE(testenv::run(store->createExpense(expenseForm)));
  ASSERT_EQ(store->expenses().size(), 1);
  const ExpenseModel e = store->expenses()[0];
  // The negated clock time. The server's rows in these tests have positive ids, so a local entry
  // cannot be taken for one of them.
  EXPECT_EQ(e.id, -kNow.toMSecsSinceEpoch());
  EXPECT_EQ(e.category, QStringLiteral("Operational"));
  EXPECT_EQ(e.title, QStringLiteral("12"));
  EXPECT_DOUBLE_EQ(e.amount, 40.25);
  EXPECT_EQ(e.expenseDate, QStringLiteral("2026-03-07"));
  EXPECT_EQ(e.paymentMode, QStringLiteral("Cash"));
  EXPECT_EQ(e.payeeName, QStringLiteral("Ravi"));
  EXPECT_EQ(e.voucherNumber, std::nullopt);
  EXPECT_EQ(e.notes, std::nullopt);
  EXPECT_EQ(e.branchName, std::nullopt);
  EXPECT_EQ(store->pendingQueue()[0].localId, e.id) << "the replay maps later actions on it";
  // The queue holds the form as given: the title is still the number 12, and defaults such as
  // "Operational" and "Cash" are not added.
  EXPECT_EQ(store->pendingQueue()[0].payload, expenseForm);

  testenv::fixClock(kNow.addMSecs(3));
  EXPECT_TRUE(testenv::run(store->createIncome({{"amount", 10}})));
  const IncomeModel i = store->incomes()[0];
  EXPECT_EQ(i.id, -kNow.toMSecsSinceEpoch() - 3);
  EXPECT_EQ(i.category, QStringLiteral("Other Income"));
  EXPECT_EQ(i.title, QString());
  EXPECT_EQ(i.incomeDate, QStringLiteral("2026-03-07"));
  EXPECT_EQ(i.paymentMode, QStringLiteral("Bank Transfer"));
  EXPECT_EQ(store->pendingQueue()[1].localId, i.id);

  // Given values win over the defaults.
  EXPECT_TRUE(testenv::run(store->createExpense(
      {{"category", "Salary"}, {"payment_mode", "UPI"}, {"expense_date", "2026-01-31"}, {"voucher_number", "V-9"}})));
  EXPECT_EQ(store->expenses()[0].category, QStringLiteral("Salary"));
  EXPECT_EQ(store->expenses()[0].paymentMode, QStringLiteral("UPI"));
  EXPECT_EQ(store->expenses()[0].expenseDate, QStringLiteral("2026-01-31"));
  EXPECT_EQ(store->expenses()[0].voucherNumber, QStringLiteral("V-9"));

  // The local database holds the entries and the recomputed totals.
  const Json db = localJson("bootstrap_cache.json");
  // Read once without waiting, unlike after a fetch: an offline entry has to be in the file when
  // the call returns. This test seeds no cache, so the 10 below is the single income made above.
  EXPECT_EQ(jsonAt(db, "expenses").size(), 2u);
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(jsonAt(db, "finance_summary"), "total_other_income")), 10);
}

// A folder that refuses the queue file's writes: the expense is not
// reported saved, the failure alert says why, and nothing shows that is not
// queued. Once the folder takes writes again the same entry is kept.
TEST_F(StoreFinance, AnOfflineExpenseTheQueueFileRefusesIsNotKept) {
  signIn();
  goOffline();
  seedCache();
  const int before = notifications;
  bool saved = true;
  {
    // The refusal lasts only as long as this object, so the braces matter: the second attempt
    // below needs the folder to take writes again.
    RefusedQueueWrites refused(QFileInfo(localFile(QStringLiteral("offline_queue.json"))).absolutePath());
    saved = testenv::run(store->createExpense({{"title", "Tea"}, {"amount", 50}}));
  }
  EXPECT_FALSE(saved);
  ASSERT_TRUE(store->lastAlert());
  const ErpAlertEvent alert = *store->lastAlert();
  EXPECT_TRUE(alert.isError);
  EXPECT_FALSE(alert.isWarning) << "no \"(Offline)\" success";
  EXPECT_EQ(alert.title, QStringLiteral("Save Failed"));
  EXPECT_TRUE(alert.message.startsWith(
      QStringLiteral("This computer could not keep the change. Could not save the offline queue on this computer: ")))
      << alert.message.toStdString();
  EXPECT_FALSE(alert.message.contains(QLatin1Char('/'))) << "the cause in a lab's words, without the path";
  EXPECT_TRUE(alert.message.endsWith(QStringLiteral("Nothing was saved or queued for sync.")));
  EXPECT_EQ(store->errorMessage(), alert.message);
  EXPECT_GT(notifications, before);
  // Had the expense been added before its queue entry was safely written, "Tea" would show here
  // and the spending would be 350.
  EXPECT_EQ(titlesOf(store->expenses()), (QStringList{"Rent"}));
  EXPECT_DOUBLE_EQ(store->financeSummary().totalExpenses, 300);
  EXPECT_EQ(store->pendingQueueCount(), 0);
  EXPECT_TRUE(queueOnDisk().isEmpty());

  // The same form now goes through, and once: a trace of the first attempt would show as a second
  // "Tea" or a second queue entry.
  EXPECT_TRUE(testenv::run(store->createExpense({{"title", "Tea"}, {"amount", 50}})));
  EXPECT_EQ(titlesOf(store->expenses()), (QStringList{"Tea", "Rent"}));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Expense Recorded (Offline)"));
  EXPECT_EQ(queueOnDisk().size(), 1);
}

// ---- Rejections ------------------------------------------------------------------------

TEST_F(StoreFinance, RejectedChangesChangeNothing) {
  signIn();
  seedCache();
  // Each request gets a 422. That is an answer from the server, so the change is refused rather
  // than queued and the store does not count as offline.
  server.setFallback([](const TestServer::Request &) { return TestServer::json(422, {{"message", "Closed period"}}); });
  struct Case {
    const char *name;
    std::function<QCoro::Task<bool>(ErpStore &)> run;
    const char *title;
  };
  const std::vector<Case> cases = {
      {"create expense",
       [](ErpStore &s) {
         return s.createExpense({{"amount", 5}});
       },
       "Save Failed"},
      {"delete expense", [](ErpStore &s) { return s.deleteExpense(3); }, "Delete Failed"},
      {"create income",
       [](ErpStore &s) {
         return s.createIncome({{"amount", 5}});
       },
       "Save Failed"},
      {"delete income", [](ErpStore &s) { return s.deleteIncome(4); }, "Delete Failed"},
  };
  // The cache is seeded once and not between the cases: as none of them may change anything,
  // whatever one leaves behind would show up in the next one's checks.
  const FinanceSummary totals = store->financeSummary();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    const int before = notifications;
    EXPECT_FALSE(testenv::run(c.run(*store)));
    EXPECT_EQ(store->lastAlert()->title, QString::fromLatin1(c.title));
    EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Closed period"));
    EXPECT_TRUE(store->lastAlert()->isError);
    EXPECT_EQ(store->errorMessage(), QStringLiteral("Closed period"));
    EXPECT_EQ(notifications - before, 1);
    EXPECT_EQ(server.requestCount(), 1u) << "no fetch after a rejection";
    EXPECT_EQ(titlesOf(store->expenses()), QStringList{"Rent"});
    EXPECT_EQ(titlesOf(store->incomes()), QStringList{"Sublet"});
    EXPECT_EQ(store->financeSummary(), totals);
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    EXPECT_FALSE(store->isOffline());
  }
}

// ---- Replay of an entry made and deleted offline ----------------------------------------

TEST_F(StoreFinance, EntryMadeAndDeletedOfflineNeverReachesTheServer) {
  signIn();
  goOffline();
  seedCache();
  testenv::fixClock(kNow);
  ASSERT_TRUE(testenv::run(store->createExpense({{"title", "Tea"}, {"amount", 50}})));
  // The newest entry comes first, so this is the one just made, and the delete needs the id the
  // store gave it.
  const qint64 localId = store->expenses()[0].id;
  ASSERT_LT(localId, 0);
  ASSERT_TRUE(testenv::run(store->deleteExpense(localId)));
  EXPECT_EQ(titlesOf(store->expenses()), QStringList{"Rent"});
  EXPECT_DOUBLE_EQ(store->financeSummary().totalExpenses, 300);
  // The create was still waiting: the delete takes it out of the queue
  // rather than going out later with the local id.
  EXPECT_EQ(store->pendingQueueCount(), 0);
  EXPECT_TRUE(queueOnDisk().isEmpty());

  // The server now answers whatever it is asked, and the tries made offline are cleared from its
  // record, so a request sent by the sync would be seen below.
  server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  server.clearRequests();
  testenv::run(store->syncPendingQueue());
  EXPECT_TRUE(requestLines().isEmpty());
}
