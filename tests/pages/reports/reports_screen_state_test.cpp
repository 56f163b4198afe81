// The reports page's logic without a display: counts, the local filter, the
// dates, paging, the filter controls and the queries they send.
#include "models/clock.h"
#include "pages/reports/reports_list_index.h"
#include "pages/reports/reports_screen_state.h"
#include "services/async_util.h"
#include "support/pool_hold.h"
#include "support/report_builders.h"
#include "support/store_fixture.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimeZone>
#include <atomic>
#include <thread>
#include <ctime>
#include <gtest/gtest.h>

using reportbuild::report;

namespace {

// Runs a test in another local time zone (TZ), restoring the old one after.
class ScopedTimeZone {
public:
  // The old value is read in the initialisers, before the body overwrites it. Whether TZ was set
  // is kept apart, because qgetenv returns an empty array both for an unset variable and for an
  // empty one. The change holds for the whole process, not just this thread.
  explicit ScopedTimeZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
    qputenv("TZ", zone);
    // Changing the variable alone is not enough: the C library keeps the zone it read earlier
    // until tzset makes it look again. The destructor needs the same call after restoring.
    tzset();
  }
  ~ScopedTimeZone() {
    if (m_had)
      qputenv("TZ", m_old);
    else
      qunsetenv("TZ");
    tzset();
  }

private:
  bool m_had;
  QByteArray m_old;
};

// The time is local in the zone in force at the call, so a test that changes the zone creates its
// ScopedTimeZone first and its times afterwards.
QDateTime local(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
  return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Qt writes a local time in this format without a zone suffix, so the text is read back as local
// time too.
QString iso(const QDateTime &t) { return t.toString(Qt::ISODate); }

// `count` reports whose patients are named "<name> 1", "<name> 2"...
QList<DiagnosticReportModel> namedList(const char *name, int count) {
  QList<DiagnosticReportModel> out;
  for (int i = 0; i < count; ++i)
    out.append(
        report(i + 1, [&](auto &r) { r.patient->name = QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(i + 1); }));
  return out;
}

// It walks the whole filtered list, not only the rows of the page shown, and dereferences each
// patient, so it suits lists in which every report has one.
QStringList patientNames(const ReportsDirectory &d) {
  QStringList out;
  for (const DiagnosticReportModel &r : d.filteredReports()) out.append(r.patient->name);
  return out;
}

} // namespace

class ReportsStateTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    signIn();
    // The clock is fixed before the state is made. Wednesday 16 December leaves room on both sides
    // for the day, week and month filters.
    fixNow(local(2026, 12, 16, 10, 0)); // a Wednesday
    ReportsScreenLimits limits;
    // A short pause keeps the tests quick while still leaving a moment in which the debounce can
    // be seen pending.
    limits.searchDebounce = std::chrono::milliseconds(30);
    state = std::make_unique<ReportsScreenState>(*store, derived, limits);
  }
  void TearDown() override {
    // The state was built on a reference to the store, so it has to go before the base class takes
    // its fixture down.
    state.reset();
    StoreFixture::TearDown();
  }
  void fixNow(const QDateTime &t) { testenv::fixClock(t); }
  void setReports(QList<DiagnosticReportModel> reports) { ErpStoreTestAccess::setReports(*store, std::move(reports)); }
  // Passing no value removes the server's counters, and the directory then has to count the cached
  // reports itself.
  void setStats(std::optional<ReportsDirectoryStats> stats) {
    ErpStoreTestAccess::setReportsStats(*store, std::move(stats));
  }
  // The report numbers of the reports that pass the local filter.
  QStringList passing() const {
    QStringList out;
    for (const DiagnosticReportModel &r : state->directory().filteredReports()) out.append(r.reportNumber);
    return out;
  }
  // Every GET /reports the server saw, as its raw query.
  std::vector<std::string> reportQueries() const {
    // The raw query is kept as sent, so the tests also fix the order of the parameters, their
    // encoding and which ones are left out.
    std::vector<std::string> out;
    for (const TestServer::Request &r : server.requests("GET", "/api/v1/reports")) out.push_back(r.rawQuery);
    return out;
  }
  // These are the four requests a reload can make. Since the report list in the answer is empty, a
  // finished reload also empties the store's cached reports, and a test that goes on afterwards
  // must fill them again.
  void answerEmptyLists() {
    server.on("GET", "/api/v1/reports", TestServer::json(200, {{"reports", Json::array()}}));
    server.on("GET", "/api/v1/settings", TestServer::json(200, Json::object()));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
  }

  std::unique_ptr<ReportsScreenState> state;
};

TEST_F(ReportsStateTest, StartsWithEveryFieldAtItsInitialValue) {
  EXPECT_EQ(state->searchText, QString());
  EXPECT_EQ(state->statusTab, "all");
  EXPECT_EQ(state->dateFilter, "all");
  EXPECT_EQ(state->paymentFilter, "all");
  EXPECT_EQ(state->doctorFilter, "all");
  EXPECT_EQ(state->page, 1);
  EXPECT_EQ(state->openReport, std::nullopt);
  EXPECT_FALSE(state->loading);
  EXPECT_FALSE(state->searchDebouncePending());
}

TEST_F(ReportsStateTest, DatesParseAndFormatInEnglishWithAmPm) {
  struct Row {
    std::optional<QString> text;
    const char *full;
    const char *shortYear;
  };
  // A space may stand for the "T", outer spaces are ignored, fractions of a second are dropped,
  // and a bare date counts as midnight. What cannot be read is returned untouched, even three
  // spaces; only an absent value becomes "-".
  const Row rows[] = {
      {QStringLiteral("2026-12-15T09:05:00"), "15 Dec 2026, 09:05 AM", "15 Dec, 09:05 AM"},
      {QStringLiteral(" 2026-03-01 21:30:00 "), "01 Mar 2026, 09:30 PM", "01 Mar, 09:30 PM"},
      {QStringLiteral("2026-07-04T12:00:00.123456"), "04 Jul 2026, 12:00 PM", "04 Jul, 12:00 PM"},
      {QStringLiteral("2026-01-09"), "09 Jan 2026, 12:00 AM", "09 Jan, 12:00 AM"},
      {QStringLiteral("yesterday noon"), "yesterday noon", "yesterday noon"},
      {QStringLiteral("   "), "   ", "   "},
      {std::nullopt, "-", "-"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text.value_or("<absent>").toStdString());
    EXPECT_EQ(ReportsScreenState::formatDateTime(row.text), QString::fromUtf8(row.full));
    EXPECT_EQ(ReportsScreenState::formatDateTime(row.text, true), QString::fromUtf8(row.shortYear));
  }
  // Text in the right shape but with month 13 and day 40 has to be refused, not carried over into
  // the next year.
  EXPECT_EQ(ReportsScreenState::parseIso(QStringLiteral("2026-13-40T00:00:00")), std::nullopt);
  EXPECT_EQ(ReportsScreenState::parseIso(QStringLiteral("")), std::nullopt);
}

TEST_F(ReportsStateTest, ZonedTimesAreShownInLocalTime) {
  // The zone is 5 hours 30 minutes ahead of UTC: 03:30 becomes 09:00 on the same day, and 23:00
  // becomes 04:30 on the next, so the date must move along with the time.
  ScopedTimeZone zone("Asia/Kolkata");
  EXPECT_EQ(ReportsScreenState::formatDateTime(QStringLiteral("2026-12-15T03:30:00Z")), "15 Dec 2026, 09:00 AM");
  EXPECT_EQ(ReportsScreenState::formatDateTime(QStringLiteral("2026-12-15T23:00:00+00:00"), true), "16 Dec, 04:30 AM");
}

namespace {
// The instant Qt reads, or, for a local time the clocks show twice (the hour
// repeated when they go back, which Qt resolves either way), an instant that
// shows that same local time.
bool readsAs(std::optional<qint64> got, const QDateTime &qt) {
  if (!got) return false;
  if (*got == qt.toMSecsSinceEpoch()) return true;
  const QDateTime shown = QDateTime::fromMSecsSinceEpoch(*got);
  // The looser match is allowed only for texts without an offset. One with "Z" or "+05:30" names a
  // single instant and has to agree to the millisecond.
  return qt.timeSpec() == Qt::LocalTime && shown.date() == qt.date() && shown.time() == qt.time();
}
} // namespace

TEST_F(ReportsStateTest, ReportDatesReadAsQtReadsIsoText) {
  // The directory reads 20,000 dates on its own; it must agree with QDateTime.
  ScopedTimeZone zone("Europe/London");
  // In London on 25 October 2026 the hour from 01:00 is shown twice: 01:30 falls inside it and
  // 00:59:59 just before it. On 29 March the clocks jump from 01:00 to 02:00, so 02:30 lies just
  // after the gap. The others cover missing seconds, fractions, offsets either side of UTC and
  // outer spaces.
  for (const char *text :
       {"2026-12-15T09:05:00", "2026-12-15 09:05:00", "2026-12-15T09:05", "2026-12-15", "2026-07-04T12:00:00.123456",
        "2026-07-04T12:00:00.5Z", "2026-07-04T12:00:00+05:30", "2026-07-04T23:30:00-08:00", "2026-10-25T01:30:00",
        "2026-10-25T00:59:59", "2026-03-29T02:30:00", " 2026-01-01T00:00:00Z "}) {
    QString iso = QString::fromLatin1(text).trimmed();
    // The index gets the raw text, while Qt is given it trimmed and with a "T", so the index's own
    // tolerance of spaces is part of what is compared.
    if (iso.size() > 10 && iso[10] == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
    const QDateTime qt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    ASSERT_TRUE(qt.isValid()) << text;
    EXPECT_TRUE(readsAs(ReportsListIndex::isoToMs(QString::fromLatin1(text)), qt)) << text;
  }
  // Each of these must give no time at all: a day the month lacks, another order of day and month,
  // nothing, an hour past the end of the day, and a word in place of the time.
  for (const char *text : {"2026-02-30", "15/12/2026", "", "2026-12-15T25:00:00", "2026-12-15Tnoon"})
    EXPECT_EQ(ReportsListIndex::isoToMs(QString::fromLatin1(text)), std::nullopt) << text;
  EXPECT_EQ(ReportsListIndex::isoToMs(std::nullopt), std::nullopt);
}

TEST_F(ReportsStateTest, OneIndexReadsEveryHourOfAClockChangeDayAsQtDoes) {
  // The index keeps one offset per day; on the days the clocks change it
  // must fall back to the hour, and to an exact conversion in the hour of
  // the change.
  ScopedTimeZone zone("Europe/London");
  QList<DiagnosticReportModel> reports;
  QList<QString> texts;
  // Both change days and an ordinary summer day, every 20 minutes, give 3 x 72 = 216 reports in
  // one list. The index meets days with different offsets in a single pass, so an offset carried
  // from one day or hour into another would show.
  for (const char *day : {"2026-03-29", "2026-10-25", "2026-07-04"})
    for (int minutes = 0; minutes < 24 * 60; minutes += 20) {
      const QString text = QStringLiteral("%1T%2:%3:07")
                               .arg(QString::fromLatin1(day))
                               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
      // The texts are kept in step with the reports, so index i below refers to the same record in
      // both lists.
      texts.append(text);
      reports.append(report(qint64(reports.size()) + 1, [&](auto &r) { r.createdAt = text; }));
    }
  ReportsListIndex index(derived);
  index.sync(reports);
  for (int i = 0; i < texts.size(); ++i) {
    const QDateTime qt = QDateTime::fromString(texts[i], Qt::ISODateWithMs);
    if (!qt.isValid()) continue; // the hour the spring change skips
    EXPECT_TRUE(readsAs(index.time(i), qt)) << texts[i].toStdString();
  }
}

TEST(ReportsListIndex, AListReadInSharesIsCodedAndSummedAsOnePassReadsIt) {
  // Over three shares of reads: a status first met in a later share, the
  // same status in other cases, and dues whose sum depends on its order.
  const char *statuses[] = {"completed", "Verified", "VERIFIED", "in_progress", "Sample_Collected", "completed"};
  const char *payments[] = {"paid", "Due", "partial"};
  QList<DiagnosticReportModel> reports;
  // Three full shares of 4096 and a last one of 7 make 12,295 records, so the uneven end is read
  // as well.
  const int n = 3 * 4096 + 7;
  for (int i = 0; i < n; ++i)
    reports.append(report(i + 1, [&](auto &r) {
      const int share = i / 4096;
      // The first share holds only "completed" and two spellings of "verified". From the second on
      // the choice is shifted: share 1 takes entries 2, 3 and 4, so "in_progress" and
      // "Sample_Collected" are first met there. Their codes must still be numbered as if the list
      // had been read from the start in one go.
      r.status = QString::fromLatin1(statuses[share == 0 ? i % 3 : (1 + share + i % 3) % 6]);
      r.paymentStatus = QString::fromLatin1(payments[(i / 1000) % 3]);
      // Amounts such as 1000.1 and 0.3 have no exact binary form, so adding the same dues in
      // another order could change the last bits of the sum.
      r.totalAmount = 1000.1 + i % 7;
      r.paidAmount = (i % 5) * 0.3;
      r.createdAt = QStringLiteral("2026-12-%1T10:00:00Z").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
    }));
  DerivedLists derived;
  ReportsListIndex index(derived);
  index.sync(reports);
  ASSERT_EQ(index.size(), n);

  // The expected values come from one plain pass: distinct texts in lower case in the order they
  // first appear, and the dues added in list order.
  QList<QString> seenStatuses, seenPayments;
  double due = 0;
  for (int i = 0; i < n; ++i) {
    const DiagnosticReportModel &r = reports.at(i);
    for (auto [text, seen] : {std::pair{r.status.toLower(), &seenStatuses}, {r.paymentStatus.toLower(), &seenPayments}})
      if (!seen->contains(text)) seen->append(text);
    due += r.balanceDue();
  }
  EXPECT_EQ(index.statusTexts(), seenStatuses);
  EXPECT_EQ(index.paymentTexts(), seenPayments);
  for (int i = 0; i < n; ++i) {
    // A code is an index into the list of texts, so looking it up has to give the record's own
    // status back, whatever capitals it was stored with.
    ASSERT_EQ(index.statusTexts().at(index.statusCode(i)), reports.at(i).status.toLower()) << i;
    ASSERT_EQ(index.paymentTexts().at(index.paymentCode(i)), reports.at(i).paymentStatus.toLower()) << i;
    ASSERT_EQ(index.time(i), *ReportsListIndex::isoToMs(reports.at(i).createdAt)) << i;
  }
  // The comparison is exact. Sums made per share and then added together could differ from this
  // one, so the total has to follow the list's order even when the reading is split.
  EXPECT_EQ(index.counts().due, due); // to the last bit
  EXPECT_EQ(index.counts().verified, std::count_if(reports.begin(), reports.end(), [](const auto &r) {
              return r.status.toLower() == QLatin1String("verified");
            }));
}

TEST(ReportsListIndex, AListChangedAsTheStoreChangesItReadsAsTheSameRecordsReadWhole) {
  // The runs of records a change leaves alone are taken from the last index;
  // what it gives must be what the same records give read from scratch,
  // whether the page reads the changed list itself or the shell prepared it
  // on a worker thread while the page was elsewhere.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "prepared on a worker" : "read by the page");
    QList<DiagnosticReportModel> reports;
    for (int i = 0; i < 3000; ++i)
      reports.append(report(i + 1, [&](auto &r) {
        r.status = QString::fromLatin1(i % 3 ? "completed" : "Verified");
        r.paymentStatus = QString::fromLatin1(i % 2 ? "paid" : "due");
        r.totalAmount = 500.3 + i % 11;
        r.paidAmount = (i % 4) * 0.7;
        r.createdAt = QStringLiteral("2026-11-%1T09:30:00").arg(1 + i % 30, 2, 10, QLatin1Char('0'));
      }));
    // The copy changed below starts out sharing its records with this list, which is what allows
    // the unchanged runs to be recognised.
    const RecordList<DiagnosticReportModel> before(reports);
    DerivedLists derived;
    ReportsListIndex first(derived);
    first.sync(before);

    RecordList<DiagnosticReportModel> changed = before;
    // The steps move each other's positions. The record put at 2000 slides to 1998 after two
    // removals and to 1999 after the prepend, which is where the last check looks for it. The list
    // ends with 3000 - 2 + 1 = 2999 records.
    changed.replace(2000, report(5001, [](auto &r) {
                      r.status = QStringLiteral("Dispatched"); // a status the last index never met
                      r.paymentStatus = QStringLiteral("Partial");
                      r.totalAmount = 900.1;
                      r.createdAt = QStringLiteral("2026-12-01T08:00:00");
                    }));
    changed.removeAt(10);
    changed.removeAt(10); // the runs after the first now start one record earlier
    changed.prepend(report(5002, [](auto &r) {
      r.status = QStringLiteral("sample_collected");
      r.patient->name = QStringLiteral("ÇELİK Ayşe"); // lower-cases to a longer text
    }));
    if (prepared) {
      // Waiting for the pool means the prepared index is finished before the page asks for it, so
      // this round covers the build made by the worker.
      ReportsListIndex::prepare(derived, changed);
      Async::asidePool()->waitForDone();
    }
    // This index shares its DerivedLists with the first one and can take over what that one read.
    // The fresh index below gets a DerivedLists of its own, so nothing can be carried across and
    // it serves as the reference.
    ReportsListIndex after(derived);
    after.sync(changed);
    const RecordList<DiagnosticReportModel> whole(changed.toList()); // every record copied: nothing shared
    DerivedLists apart;
    ReportsListIndex fresh(apart);
    fresh.sync(whole);

    ASSERT_EQ(after.size(), fresh.size());
    for (int i = 0; i < after.size(); ++i) {
      // The texts are compared instead of the codes, because two indexes may number the same
      // statuses differently when they met them in another order.
      ASSERT_EQ(after.statusTexts().at(after.statusCode(i)), fresh.statusTexts().at(fresh.statusCode(i))) << i;
      ASSERT_EQ(after.paymentTexts().at(after.paymentCode(i)), fresh.paymentTexts().at(fresh.paymentCode(i))) << i;
      ASSERT_EQ(after.time(i), fresh.time(i)) << i;
    }
    // The needles reach different parts of the list: many records at once, the replaced record,
    // and the prepended one, whose lower-case name is longer than the original. If a run's text
    // bounds were moved wrongly, a neighbour would match in its place.
    for (const QString &needle : {QStringLiteral("rep-0"), QStringLiteral("patient 19"), QStringLiteral("rep-05001"),
                                  QStringLiteral("çeli̇k"), QStringLiteral("qor-p")})
      for (int i = 0; i < after.size(); ++i)
        ASSERT_EQ(after.contains(i, needle), fresh.contains(i, needle)) << needle.toStdString() << " at " << i;
    EXPECT_EQ(after.counts().due, fresh.counts().due);
    EXPECT_EQ(after.counts().verified, fresh.counts().verified);
    EXPECT_EQ(after.counts().completed, fresh.counts().completed);
    EXPECT_EQ(after.counts().sampleCollected, fresh.counts().sampleCollected);
    EXPECT_EQ(after.statusTexts().at(after.statusCode(1999)),
              QStringLiteral("dispatched")); // two gone, one added before it
  }
}

TEST(ReportsListIndex, APageDoesNotWaitForAPreparedIndexStillQueuedBehindOtherWork) {
  // Every worker busy: the build the shell asked for waits in the queue, and
  // the page opened now reads the list itself instead of waiting for it.
  QThreadPool &pool = *QThreadPool::globalInstance();
  QSemaphore hold, busy;
  // One task per pool thread reports itself busy and then blocks. Acquiring that many permits
  // returns only when every thread is taken, so whatever is queued on this pool afterwards cannot
  // start.
  for (int t = 0; t < pool.maxThreadCount(); ++t)
    pool.start([&] {
      busy.release();
      hold.acquire();
    });
  busy.acquire(pool.maxThreadCount());
  QSemaphore synced;
  std::atomic<bool> released{false};
  // This thread keeps a failure from becoming a hang. If the page has not finished within three
  // seconds, it notes that in the flag and frees the workers anyway, so a sync that waits on the
  // queue can end and the test can fail.
  std::thread freeWorkers([&] {
    if (!synced.tryAcquire(1, 3000)) released = true; // the page waited on the queue
    hold.release(pool.maxThreadCount());
  });

  QList<DiagnosticReportModel> reports;
  for (int i = 0; i < 500; ++i) reports.append(report(i + 1, [](auto &r) { r.status = QStringLiteral("completed"); }));
  const RecordList<DiagnosticReportModel> list(reports);
  DerivedLists derived;
  // The build is asked for while no thread is free, and the page then syncs on the same
  // DerivedLists, where it could find that unfinished build and be tempted to wait for it.
  ReportsListIndex::prepare(derived, list);
  ReportsListIndex page(derived);
  page.sync(list);
  // The signal goes out as soon as the sync returns, before the join, or the other thread would
  // run into its timeout.
  synced.release();
  freeWorkers.join();
  // The blocked tasks use the semaphores of this function by reference, so they have to end before
  // it returns.
  pool.waitForDone();
  EXPECT_FALSE(released);
  ASSERT_EQ(page.size(), 500);
  EXPECT_EQ(page.counts().completed, 500);
}

TEST_F(ReportsStateTest, CountsPreferTheServersCountersByTheirRules) {
  // Five cached reports: one of each stage (plus processing and approved
  // aliases), two dated today, dues of 100 and 250.50.
  setReports({
      report(1,
             [](auto &r) {
               r.status = "sample_collected";
               r.createdAt = iso(local(2026, 12, 16, 8));
             }),
      report(2,
             [](auto &r) {
               r.status = "Processing";
               r.paymentStatus = "due";
               r.paidAmount = 900;
             }),
      report(3,
             [](auto &r) {
               r.status = "completed";
               r.sampleCollectedAt = iso(local(2026, 12, 17, 1));
             }),
      report(4,
             [](auto &r) {
               r.status = "approved";
               r.paidAmount = 749.5;
               r.createdAt = iso(local(2026, 12, 15, 23, 59));
             }),
      report(5, [](auto &r) { r.status = "verified"; }),
  });
  struct Expect {
    qint64 today, all, pending, verified;
    const char *due;
    qint64 collected, inProgress, completed, verifiedTab;
  };
  struct Row {
    const char *name;
    std::optional<ReportsDirectoryStats> stats;
    Expect expect;
  };
  ReportsDirectoryStats zeros;
  ReportsDirectoryStats full;
  full.todayCount = 9;
  full.pendingCount = 8;
  full.verifiedCount = 7;
  full.totalDue = 1234.5;
  full.allCount = 60;
  full.sampleCollectedCount = 11;
  full.inProgressCount = 12;
  full.completedCount = 13;
  full.verifiedTabCount = 14;
  // The server's number is used even when it is 0, except for the total and the two verified
  // counts: there a 0 gives way to the local count. That is why the middle row keeps 5 and 2 while
  // its due reads 0.00.
  const Row rows[] = {
      {"no stats: local counts", std::nullopt, {2, 5, 2, 2, "₹350.50", 1, 1, 1, 2}},
      {"zero stats: the at-least-1 counts fall back", zeros, {0, 5, 0, 2, "₹0.00", 0, 0, 0, 2}},
      {"stats", full, {9, 60, 8, 7, "₹1234.50", 11, 12, 13, 14}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    setStats(row.stats);
    const ReportsDirectory v = state->directory();
    EXPECT_EQ(v.todayCount, row.expect.today);
    EXPECT_EQ(v.allCount, row.expect.all);
    EXPECT_EQ(v.allCaption(), QStringLiteral("(%1 Total)").arg(row.expect.all));
    EXPECT_EQ(v.pendingCount, row.expect.pending);
    EXPECT_EQ(v.verifiedCount, row.expect.verified);
    EXPECT_EQ(v.dueText(), QString::fromUtf8(row.expect.due));
    EXPECT_EQ(v.pillCount("all"), row.expect.all);
    EXPECT_EQ(v.pillCount("sample_collected"), row.expect.collected);
    EXPECT_EQ(v.pillCount("in_progress"), row.expect.inProgress);
    EXPECT_EQ(v.pillCount("completed"), row.expect.completed);
    // The pill has a counter of its own, separate from the verified figure above: with full stats
    // the pill shows 14 and the figure 7.
    EXPECT_EQ(v.pillCount("verified"), row.expect.verifiedTab);
  }
}

TEST_F(ReportsStateTest, LocalFilterAppliesItsFiveTests) {
  // Each report differs from the others in the few fields one filter looks at. Report 5 has no
  // patient, so the search must cope with that, and the payment status is "paid" wherever it is
  // not set.
  setReports({
      report(1,
             [](auto &r) {
               r.status = "sample_collected";
               r.referredBy = "Dr. Asha Rao";
             }),
      report(2,
             [](auto &r) {
               r.status = "processing";
               r.paymentStatus = "Partial";
               r.patient->phone = "98450 12345";
             }),
      report(3,
             [](auto &r) {
               r.status = "In_Progress";
               r.paymentStatus = "due";
               r.patient->patientId = "QOR-P7788";
             }),
      report(4,
             [](auto &r) {
               r.status = "approved";
               r.patient->name = "Meera Iyer";
             }),
      report(5,
             [](auto &r) {
               r.status = "verified";
               r.patient.reset();
             }),
      report(6,
             [](auto &r) {
               r.status = "completed";
               r.reportNumber = "LAB-XY-0042";
             }),
  });
  struct Row {
    const char *field;
    QString value;
    QStringList expected;
  };
  // The "in_progress" pill also takes "processing", and "verified" takes "approved", whatever
  // their case. The search is trimmed and ignores case, and it looks in the report number, the
  // patient's name, phone and id, and the referrer: "450 12" is found in the middle of a phone
  // number.
  const Row rows[] = {
      {"status", "all", {"REP-00001", "REP-00002", "REP-00003", "REP-00004", "REP-00005", "LAB-XY-0042"}},
      {"status", "in_progress", {"REP-00002", "REP-00003"}},
      {"status", "verified", {"REP-00004", "REP-00005"}},
      {"status", "completed", {"LAB-XY-0042"}},
      {"status", "sample_collected", {"REP-00001"}},
      {"payment", "partial", {"REP-00002"}},
      {"payment", "due", {"REP-00003"}},
      {"payment", "paid", {"REP-00001", "REP-00004", "REP-00005", "LAB-XY-0042"}},
      {"search", "  xy-00 ", {"LAB-XY-0042"}},
      {"search", "MEERA", {"REP-00004"}},
      {"search", "450 12", {"REP-00002"}},
      {"search", "p7788", {"REP-00003"}},
      {"search", "asha", {"REP-00001"}},
      {"search", "nobody", {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.field) + "=" + row.value.toStdString());
    // A new state for each row keeps the last row's filter from staying on. The fields are written
    // directly, so no debounce starts and nothing is sent.
    state = std::make_unique<ReportsScreenState>(*store, derived);
    if (QLatin1StringView(row.field) == "status") state->statusTab = row.value;
    if (QLatin1StringView(row.field) == "payment") state->paymentFilter = row.value;
    if (QLatin1StringView(row.field) == "search") state->searchText = row.value;
    EXPECT_EQ(passing(), row.expected);
  }
}

// The searched texts of all reports are lower-cased together; a capital
// whose lower case is longer ("İ" becomes two code units) must not shift
// any later report's bounds.
TEST_F(ReportsStateTest, SearchKeepsEachReportsBoundsWhenLowerCaseGrowsAText) {
  for (const bool growing : {false, true}) {
    SCOPED_TRACE(growing ? "with a growing capital" : "plain");
    // Eight of these capitals make the lower-case text eight code units longer. Bounds taken from
    // the original text would then miss the later reports by that much. The plain name shows that
    // the same rows hold without the growth.
    const QString name = growing ? QStringLiteral("\u0130\u0130\u0130\u0130\u0130\u0130\u0130\u0130 Demir")
                                 : QStringLiteral("IIIIIIII Demir");
    setReports({
        report(1, [&](auto &r) { r.patient->name = name; }),
        report(2, [](auto &r) { r.patient->name = "Ravi Kumar"; }),
        report(3, [](auto &r) { r.referredBy = "Dr. Sen"; }),
    });
    // The needles are taken from the start and the end of the searched fields of all three
    // reports, where a shift would show first. The last one is longer than any report's text and
    // must simply find nothing, without reading on into the next.
    const std::pair<QString, QStringList> rows[] = {
        {"demir", {"REP-00001"}},
        {"ravi", {"REP-00002"}},
        {"rep-00002", {"REP-00002"}},
        {"dr. sen", {"REP-00003"}},
        {"rep-00003", {"REP-00003"}},
        {"kumar", {"REP-00002"}}, // a field's last characters
        {"ravi kumar and a text longer than any report's", {}},
    };
    for (const auto &[needle, expected] : rows) {
      state = std::make_unique<ReportsScreenState>(*store, derived);
      state->searchText = needle;
      EXPECT_EQ(passing(), expected) << needle.toStdString();
    }
  }
}

TEST_F(ReportsStateTest, DateFilterAroundMidnightsWeekAndMonthStarts) {
  struct Row {
    QDateTime now;
    const char *key;
    std::optional<QDateTime> created;
    std::optional<QDateTime> collected;
    bool passes;
  };
  // The same boundary is tried from several days. The week starts on Monday, so Monday five
  // minutes after midnight and Sunday at 23:00 belong to the same week, which began on the 14th.
  const QDateTime wed = local(2026, 12, 16, 10);
  const QDateTime monday = local(2026, 12, 14, 0, 5);
  const QDateTime sunday = local(2026, 12, 20, 23);
  const QDateTime firstOfMonth = local(2026, 12, 1, 9);
  // Each range is tried on its first moment and one second or so before it. "Yesterday" also has
  // an upper end, midnight today, while the other ranges are open towards the future. The creation
  // time is read first here and the collection time only in its absence. A key the filter does not
  // know lets everything through.
  const Row rows[] = {
      {wed, "today", local(2026, 12, 16, 0, 0), {}, true},
      {wed, "today", local(2026, 12, 15, 23, 59, 59), {}, false},
      {wed, "today", local(2026, 12, 17, 9), {}, true},                      // tomorrow counts as today
      {wed, "today", {}, local(2026, 12, 16, 7), true},                      // collected when not created
      {wed, "today", local(2026, 12, 15, 7), local(2026, 12, 16, 7), false}, // created wins
      {wed, "today", {}, {}, true},                                          // undated passes every range
      {wed, "yesterday", local(2026, 12, 15, 0, 0), {}, true},
      {wed, "yesterday", local(2026, 12, 15, 23, 59, 59), {}, true},
      {wed, "yesterday", local(2026, 12, 16, 0, 0), {}, false},
      {wed, "yesterday", local(2026, 12, 14, 23, 59, 59), {}, false},
      {wed, "this_week", local(2026, 12, 14, 0, 0), {}, true},
      {wed, "this_week", local(2026, 12, 13, 23, 59, 59), {}, false},
      {monday, "this_week", local(2026, 12, 14, 0, 0), {}, true},
      {monday, "this_week", local(2026, 12, 13, 23, 0), {}, false},
      {sunday, "this_week", local(2026, 12, 14, 0, 0), {}, true},
      {sunday, "this_week", local(2026, 12, 13, 23, 0), {}, false},
      {wed, "this_month", local(2026, 12, 1, 0, 0), {}, true},
      {wed, "this_month", local(2026, 11, 30, 23, 59, 59), {}, false},
      {firstOfMonth, "this_month", local(2026, 11, 30, 23, 0), {}, false},
      {firstOfMonth, "this_week", local(2026, 11, 30, 8), {}, true}, // the week began in November
      {wed, "some_other_key", local(2020, 1, 1), {}, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.key) + " now " + iso(row.now).toStdString() + " created " +
                 (row.created ? iso(*row.created).toStdString() : "-") + " collected " +
                 (row.collected ? iso(*row.collected).toStdString() : "-"));
    fixNow(row.now);
    const DiagnosticReportModel r = report(1, [&](auto &m) {
      if (row.created) m.createdAt = iso(*row.created);
      if (row.collected) m.sampleCollectedAt = iso(*row.collected);
    });
    state->dateFilter = QString::fromUtf8(row.key);
    // The rule is applied twice: to one record directly, and through the directory, which works on
    // the whole list. Both ways have to agree on each row.
    EXPECT_EQ(state->matchesDateFilter(r), row.passes);
    setReports({r});
    EXPECT_EQ(state->directory().filtered.size(), row.passes ? 1 : 0);
  }
}

TEST_F(ReportsStateTest, YesterdayIsThePreviousCalendarDayWhenTheClocksChange) {
  ScopedTimeZone zone("Europe/London");
  struct Row {
    QDateTime now;
    QDateTime created;
    bool passes;
  };
  // 29 March 2026 lasted 23 hours, 25 October 2026 lasted 25.
  const Row rows[] = {
      {local(2026, 3, 30, 10), local(2026, 3, 28, 23, 30), false},
      {local(2026, 3, 30, 10), local(2026, 3, 29, 0, 0), true},
      {local(2026, 10, 26, 10), local(2026, 10, 25, 0, 30), true},
      {local(2026, 10, 26, 10), local(2026, 10, 24, 23, 59), false},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(iso(row.created).toStdString());
    fixNow(row.now);
    state->dateFilter = QStringLiteral("yesterday");
    EXPECT_EQ(state->matchesDateFilter(report(1, [&](auto &r) { r.createdAt = iso(row.created); })), row.passes);
  }
}

TEST_F(ReportsStateTest, DoctorFilterSelfFormsAndNames) {
  struct Row {
    const char *filter;
    std::optional<QString> referredBy;
    bool passes;
  };
  // "Self" covers a missing or blank referrer, the word alone, and the word followed by a space
  // and more text. "Self-referred" and "Selfridge" have no space after it and are taken as names.
  // A doctor's name has to match as a whole, apart from case and outer spaces, so a trailing title
  // makes it another name.
  const Row rows[] = {
      {"Self", std::nullopt, true},
      {"Self", QStringLiteral("   "), true},
      {"Self", QStringLiteral("self"), true},
      {"Self", QStringLiteral(" SELF "), true},
      {"Self", QStringLiteral("Self (Direct)"), true},
      {"Self", QStringLiteral("self walk-in"), true},
      {"Self", QStringLiteral("Self-referred"), false},
      {"Self", QStringLiteral("Selfridge"), false},
      {"Self", QStringLiteral("Dr. Asha Rao"), false},
      {"Dr. Asha Rao", QStringLiteral("  dr. asha RAO "), true},
      {"Dr. Asha Rao", QStringLiteral("Dr. Asha Rao MD"), false},
      {"Dr. Asha Rao", std::nullopt, false},
      {"all", QStringLiteral("anyone"), true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::string(row.filter) + " / " + row.referredBy.value_or("<absent>").toStdString());
    state->doctorFilter = QString::fromUtf8(row.filter);
    EXPECT_EQ(state->matchesDoctorFilter(report(1, [&](auto &r) { r.referredBy = row.referredBy; })), row.passes);
  }
}

TEST_F(ReportsStateTest, DoctorOptionsAndTheSelectorOfAnUnlistedDoctor) {
  auto doctor = [](const QString &name, bool active = true) {
    ReferralDoctorModel d;
    d.name = name;
    d.isActive = active;
    return d;
  };
  // The names are given out of order, with outer spaces, a repeat that shows only after trimming,
  // a blank one and an inactive doctor. The options keep three of the six, sorted, after the two
  // fixed entries.
  ErpStoreTestAccess::setDoctors(*store, {doctor(" dr. zed "), doctor("Dr. Asha Rao"), doctor("Dr. Asha Rao "),
                                          doctor("   "), doctor("Dr. Left", false), doctor("Dr. Bose")});
  const ReportsDirectory v = state->directory();
  const QList<ReportsFilterOption> expected{{"all", "All Doctors"},
                                            {"Self", "Self (Direct)"},
                                            {"Dr. Asha Rao", "Dr. Asha Rao"},
                                            {"Dr. Bose", "Dr. Bose"},
                                            {"dr. zed", "dr. zed"}};
  EXPECT_EQ(v.doctorOptions, expected);

  struct Row {
    const char *filter;
    const char *shown;
  };
  // The selector can only show a value that is among its options, so an unlisted doctor is
  // displayed as "all", while the filter field itself keeps its value.
  for (const Row row : {Row{"all", "all"}, Row{"Self", "Self"}, Row{"Dr. Bose", "Dr. Bose"}, Row{"Dr. Left", "all"}}) {
    state->doctorFilter = QString::fromUtf8(row.filter);
    EXPECT_EQ(state->directory().doctorSelectorValue, QString::fromUtf8(row.shown)) << row.filter;
  }
  // A deactivated doctor's filter stays in force, with the clear button.
  setReports({report(1, [](auto &r) { r.referredBy = "Dr. Left"; }), report(2)});
  state->doctorFilter = QStringLiteral("Dr. Left");
  EXPECT_EQ(passing(), QStringList{"REP-00001"});
  EXPECT_TRUE(state->directory().clearVisible);
}

TEST_F(ReportsStateTest, LocalAndServerPaging) {
  struct Row {
    int cached;
    int page;
    std::optional<qint64> totalFiltered, lastPage;
    int rows;
    int current, last;
    const char *footer;
    bool footerShown, pagerShown, previous, next;
  };
  // Pages hold 15 reports. When the server reports more matches than are cached, the cached list
  // is itself the page: page 3 of 100 shows (3 - 1) x 15 + 1 = 31 to 45. Otherwise the cached list
  // is cut locally, with 31 reports making 3 pages, and a page outside 1 to 3 is brought back into
  // range. An empty list hides the footer, and a single page hides the pager.
  const Row rows[] = {
      {0, 1, {}, {}, 0, 1, 1, "Showing 0 to 0 of 0 reports", false, false, false, false},
      {15, 1, {}, {}, 15, 1, 1, "Showing 1 to 15 of 15 reports", true, false, false, false},
      {16, 2, {}, {}, 1, 2, 2, "Showing 16 to 16 of 16 reports", true, true, true, false},
      {31, 3, {}, {}, 1, 3, 3, "Showing 31 to 31 of 31 reports", true, true, true, false},
      {31, 2, {}, {}, 15, 2, 3, "Showing 16 to 30 of 31 reports", true, true, true, true},
      {31, 9, {}, {}, 1, 3, 3, "Showing 31 to 31 of 31 reports", true, true, true, false},  // beyond the last
      {31, 0, {}, {}, 15, 1, 3, "Showing 1 to 15 of 31 reports", true, true, false, true},  // below 1
      {15, 3, 100, 7, 15, 3, 7, "Showing 31 to 45 of 100 reports", true, true, true, true}, // server paging
      {15, 1, 15, 1, 15, 1, 1, "Showing 1 to 15 of 15 reports", true, false, false, false}, // not more than cached
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(::testing::Message() << row.cached << " cached, page " << row.page);
    setReports(reportbuild::reports(row.cached));
    // The total and the last page are set together in the rows, so checking the first is enough
    // before reading both.
    if (row.totalFiltered) {
      ReportsDirectoryStats s;
      s.totalFiltered = *row.totalFiltered;
      s.lastPage = *row.lastPage;
      setStats(s);
    } else {
      setStats(std::nullopt);
    }
    // The page is set directly and not through the buttons, which is how the values outside the
    // range reach the directory.
    state->page = row.page;
    const ReportsDirectory v = state->directory();
    EXPECT_EQ(v.rows.size(), row.rows);
    EXPECT_EQ(v.currentPage, row.current);
    EXPECT_EQ(v.lastPage, row.last);
    EXPECT_EQ(v.footerText(), row.footer);
    EXPECT_EQ(v.pageBadgeText(), QStringLiteral("Page %1 / %2").arg(row.current).arg(row.last));
    EXPECT_EQ(v.showFooter(), row.footerShown);
    EXPECT_EQ(v.showPager(), row.pagerShown);
    EXPECT_EQ(v.canGoPrevious(), row.previous);
    EXPECT_EQ(v.canGoNext(), row.next);
  }
  // The page shown holds the right reports.
  setStats(std::nullopt);
  setReports(reportbuild::reports(31));
  state->page = 3;
  EXPECT_EQ(state->directory().rows.first().reportNumber, "REP-00031");
}

TEST_F(ReportsStateTest, ExportListIsEveryPageOfTheFilteredList) {
  // The index counts from 0 and the report numbers from 1, so the odd indexes marked "due" are
  // REP-00002, REP-00004 and so on up to REP-00040.
  setReports(reportbuild::reports(40, [](DiagnosticReportModel &r, int i) {
    r.paymentStatus = i % 2 ? QStringLiteral("due") : QStringLiteral("paid");
  }));
  state->paymentFilter = QStringLiteral("due");
  state->page = 2;
  const ReportsDirectory v = state->directory();
  // The 20 due reports fill one page of 15 and leave 5 for the second. The export must be
  // independent of the page shown and give all 20.
  EXPECT_EQ(v.rows.size(), 5);
  const QList<DiagnosticReportModel> all = v.filteredReports();
  ASSERT_EQ(all.size(), 20);
  EXPECT_EQ(all.first().reportNumber, "REP-00002");
  EXPECT_EQ(all.last().reportNumber, "REP-00040");
}

TEST_F(ReportsStateTest, ClearButtonShowsForFiltersAndKeepsThePill) {
  struct Row {
    const char *name;
    std::function<void(ReportsScreenState &)> set;
    bool visible;
  };
  // The button stands for the search and the three selectors. The pill is visible as a choice by
  // itself, so it does not count, and neither does a search made of blanks.
  const Row rows[] = {
      {"nothing", [](auto &) {}, false},
      {"a status pill only", [](auto &s) { s.statusTab = "completed"; }, false},
      {"blank search", [](auto &s) { s.searchText = "   "; }, false},
      {"search", [](auto &s) { s.searchText = " rao"; }, true},
      {"date", [](auto &s) { s.dateFilter = "today"; }, true},
      {"payment", [](auto &s) { s.paymentFilter = "due"; }, true},
      {"doctor", [](auto &s) { s.doctorFilter = "Self"; }, true},
  };
  for (const Row &row : rows) {
    state = std::make_unique<ReportsScreenState>(*store, derived);
    row.set(*state);
    EXPECT_EQ(state->directory().clearVisible, row.visible) << row.name;
  }

  answerEmptyLists();
  state->statusTab = QStringLiteral("verified");
  state->dateFilter = QStringLiteral("today");
  state->paymentFilter = QStringLiteral("due");
  state->doctorFilter = QStringLiteral("Self");
  // The search goes in through editSearch and not the field, so that a debounce is running when
  // the filters are cleared. Had it survived, it would cause a second reload.
  state->editSearch(QStringLiteral("rao"));
  state->page = 4;
  state->clearFilters();
  EXPECT_EQ(state->searchText, QString());
  EXPECT_EQ(state->dateFilter, "all");
  EXPECT_EQ(state->paymentFilter, "all");
  EXPECT_EQ(state->doctorFilter, "all");
  EXPECT_EQ(state->statusTab, "verified");
  EXPECT_EQ(state->page, 1);
  EXPECT_FALSE(state->searchDebouncePending());
  ASSERT_TRUE(testenv::waitUntil([&] { return !reportQueries().empty(); }));
  // Exactly one request, with the pill's status as the only filter left in it.
  EXPECT_EQ(reportQueries(), std::vector<std::string>{"page=1&per_page=15&status=verified"});
}

TEST_F(ReportsStateTest, EachFilterControlAsksForPageOneWithTheFilters) {
  answerEmptyLists();
  ErpStoreTestAccess::setDoctors(*store, {ReferralDoctorModel{}}); // no lookups
  setReports(reportbuild::reports(40));
  struct Row {
    const char *name;
    std::function<void(ReportsScreenState &)> act;
    const char *query;
    int page;
  };
  // Each control changes its own value and asks for page 1; only the pager buttons ask for another
  // page. A filter left at "all" does not appear in the query, and a space in a doctor's name is
  // sent as "+".
  const Row rows[] = {
      {"pill", [](auto &s) { s.selectStatusTab("in_progress"); }, "page=1&per_page=15&status=in_progress", 1},
      {"date", [](auto &s) { s.selectDateFilter("this_week"); }, "page=1&per_page=15&date_filter=this_week", 1},
      {"payment", [](auto &s) { s.selectPaymentFilter("partial"); }, "page=1&per_page=15&payment_status=partial", 1},
      {"doctor", [](auto &s) { s.selectDoctorFilter("Dr. Asha Rao"); }, "page=1&per_page=15&doctor=Dr.+Asha+Rao", 1},
      {"Filter on page 2",
       [](auto &s) {
         s.page = 2;
         s.applyFilters();
       },
       "page=1&per_page=15", 1},
      {"next from page 1", [](auto &s) { s.nextPage(); }, "page=2&per_page=15", 2},
      {"previous from page 3",
       [](auto &s) {
         s.page = 3;
         s.previousPage();
       },
       "page=2&per_page=15", 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The request log is cleared before each action, since the check below expects exactly one
    // query.
    server.clearRequests();
    setReports(reportbuild::reports(40)); // the previous reload emptied the cache
    state = std::make_unique<ReportsScreenState>(*store, derived);
    row.act(*state);
    EXPECT_EQ(state->page, row.page);
    // Waiting for the query alone would not do. The reply empties the cached reports, so the
    // reload has to be over before the next row fills them again.
    ASSERT_TRUE(testenv::waitUntil([&] { return !reportQueries().empty() && !state->loading; }));
    EXPECT_EQ(reportQueries(), std::vector<std::string>{row.query});
  }
  // A selection without a value changes nothing and sends nothing.
  server.clearRequests();
  // A null text stands for a selector without a choice. It must return before the page or the
  // filter is touched.
  state->selectDateFilter(QString());
  state->selectPaymentFilter(QString());
  state->selectDoctorFilter(QString());
  EXPECT_EQ(state->dateFilter, "all");
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(ReportsStateTest, SearchTypingReloadsOnceAfterThePauseAndEnterAtOnce) {
  answerEmptyLists();
  ErpStoreTestAccess::setDoctors(*store, {ReferralDoctorModel{}});
  // Starting on page 3 shows that typing goes back to page 1 at once, before anything is sent.
  state->page = 3;
  // Each edit starts the pause again, so three keystrokes give one reload, with the last text,
  // trimmed for the query.
  state->editSearch(QStringLiteral("r"));
  state->editSearch(QStringLiteral("ra"));
  state->editSearch(QStringLiteral(" rao "));
  EXPECT_EQ(state->page, 1);
  EXPECT_TRUE(reportQueries().empty()); // nothing before the pause
  ASSERT_TRUE(testenv::waitUntil([&] { return !state->searchDebouncePending() && !state->loading; }));
  ASSERT_TRUE(testenv::waitUntil([&] { return !reportQueries().empty(); }));
  EXPECT_EQ(reportQueries(), std::vector<std::string>{"page=1&per_page=15&search=rao"});

  server.clearRequests();
  state->editSearch(QStringLiteral("mee"));
  state->editSearch(QStringLiteral("meera"));
  // Enter ends the running pause and reloads straight away. Without that, the same search would go
  // out again when the pause ran out.
  state->submitSearch();
  EXPECT_FALSE(state->searchDebouncePending()); // no second reload can follow
  ASSERT_TRUE(testenv::waitUntil([&] { return !reportQueries().empty() && !state->loading; }));
  EXPECT_EQ(reportQueries(), std::vector<std::string>{"page=1&per_page=15&search=meera"});
}

TEST_F(ReportsStateTest, ReloadStartsLookupsWhenAskedOrWithoutDoctors) {
  answerEmptyLists();
  struct Row {
    const char *name;
    bool includeLookups;
    bool doctorsCached;
    std::optional<int> page;
    QStringList lines;
  };
  // Settings, doctors and commissions are fetched when asked for, or when no doctors are cached,
  // even if the caller did not ask. Only the last row, with neither reason, sends the report
  // request alone.
  const Row rows[] = {
      {"start-up",
       true,
       true,
       std::nullopt,
       {"GET /reports", "GET /settings", "GET /doctors", "GET /doctors/commissions"}},
      {"no doctors cached",
       false,
       false,
       2,
       {"GET /reports", "GET /settings", "GET /doctors", "GET /doctors/commissions"}},
      {"plain reload", false, true, std::nullopt, {"GET /reports"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    server.clearRequests();
    ErpStoreTestAccess::setDoctors(*store,
                                   row.doctorsCached ? QList{ReferralDoctorModel{}} : QList<ReferralDoctorModel>{});
    int changes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(state.get(), &ReportsScreenState::changed, state.get(), [&] { ++changes; });
    // The task runs up to its first wait as soon as it is called, so the loading flag must be set
    // already on return, before the event loop gets a turn.
    QCoro::Task<> reload = state->reloadFromServer(row.includeLookups, row.page);
    EXPECT_TRUE(state->loading);
    testenv::run(std::move(reload));
    EXPECT_FALSE(state->loading);
    EXPECT_EQ(state->page, 1); // the page asked for is not the page of the state
    // One signal when loading begins and one when it ends, however many requests ran in between.
    EXPECT_EQ(changes, 2);
    QStringList lines = requestLines();
    // Both lists are sorted, so the check does not depend on the order in which the requests reach
    // the server.
    lines.sort();
    QStringList expected = row.lines;
    expected.sort();
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(reportQueries(),
              std::vector<std::string>{QStringLiteral("page=%1&per_page=15").arg(row.page.value_or(1)).toStdString()});
    // The counter is a local of this round, captured by reference, while the state lives on into
    // the next row. The connection has to end before the counter does.
    QObject::disconnect(counting);
  }
}

TEST_F(ReportsStateTest, ReloadOfAGonePageEndsQuietly) {
  // The delayed answer keeps the reload waiting long enough for the state to be taken away in the
  // meantime.
  server.on("GET", "/api/v1/reports",
            TestServer::json(200, {{"reports", Json::array()}}).delayed(std::chrono::milliseconds(50)));
  ErpStoreTestAccess::setDoctors(*store, {ReferralDoctorModel{}});
  QCoro::Task<> reload = state->reloadFromServer();
  // The state is told to stop before it is destroyed. The coroutine is still owned here and
  // resumes afterwards, when it must no longer touch the object it was started from.
  state->dispose();
  state.reset(); // the page went away while its reload waited
  testenv::run(std::move(reload));
  // There is no value left to compare: getting this far without a crash or a hang is the result.
  SUCCEED();
}

TEST_F(ReportsStateTest, BillBarcodeFallsBackToTheFirstSampleWithOne) {
  auto sample = [](qint64 reportId, const QString &barcode) {
    SampleTrackingModel s;
    s.diagnosticReportId = reportId;
    s.barcode = barcode;
    return s;
  };
  // The list holds a sample of another report, a blank one, and two with barcodes, in that order.
  // For report 1 the first usable one wins, trimmed to "SMP-11".
  ErpStoreTestAccess::setSamples(*store,
                                 {sample(9, "OTHER-1"), sample(1, "  "), sample(1, " SMP-11 "), sample(1, "SMP-12")});
  // The report's own barcode comes before any sample's. A blank one counts as missing, and with no
  // matching sample either there is no barcode at all.
  EXPECT_EQ(state->resolveReportBarcode(report(1, [](auto &r) { r.barcode = " BC-1 "; })), "BC-1");
  EXPECT_EQ(state->resolveReportBarcode(report(1, [](auto &r) { r.barcode = "  "; })), "SMP-11");
  EXPECT_EQ(state->resolveReportBarcode(report(2)), std::nullopt);
}

// Each keystroke of a word searches among the last text's matches; a text
// that does not hold the last one, or a list the store replaced meanwhile,
// is searched afresh.
TEST_F(ReportsStateTest, LongerSearchTextsNarrowTheLastMatchesOfTheSameList) {
  const auto named = [](qint64 id, const char *name) {
    return report(id, [name](auto &r) { r.patient->name = QString::fromUtf8(name); });
  };
  setReports({named(1, "Ravi Kumar"), named(2, "Ravina Shah"), named(3, "Meera Iyer"), named(4, "Ravi Kapoor")});
  // The texts grow, shrink and then change altogether, all on one state, so matches kept from the
  // text before are in play each time. "ravi k" after "ravi ka" is the telling step: searching
  // only the single last match would lose report 1.
  const std::pair<const char *, QStringList> typed[] = {
      {"r", {"REP-00001", "REP-00002", "REP-00003", "REP-00004"}},
      {"ra", {"REP-00001", "REP-00002", "REP-00003", "REP-00004"}}, // "Meera" too
      {"rav", {"REP-00001", "REP-00002", "REP-00004"}},
      {"ravi k", {"REP-00001", "REP-00004"}},
      {"ravi ka", {"REP-00004"}},
      {"ravi k", {"REP-00001", "REP-00004"}}, // a shorter text widens again
      {"meera", {"REP-00003"}},
  };
  for (const auto &[text, expected] : typed) {
    state->searchText = QString::fromUtf8(text);
    EXPECT_EQ(passing(), expected) << text;
  }
  state->searchText = QStringLiteral("ravi k");
  EXPECT_EQ(passing(), (QStringList{"REP-00001", "REP-00004"}));
  // The store's list changes between two keystrokes: the new report is found.
  setReports({named(1, "Ravi Kumar"), named(2, "Ravina Shah"), named(3, "Ravi Kohli"), named(4, "Ravi Kapoor")});
  state->searchText = QStringLiteral("ravi ko");
  EXPECT_EQ(passing(), QStringList{"REP-00003"});
  // The other filters still apply among the matches.
  state->searchText = QStringLiteral("ravi");
  state->statusTab = QStringLiteral("completed");
  setReports({report(1,
                     [](auto &r) {
                       r.patient->name = "Ravi Kumar";
                       r.status = "Completed";
                     }),
              report(2, [](auto &r) {
                r.patient->name = "Ravi Shah";
                r.status = "verified";
              })});
  EXPECT_EQ(passing(), QStringList{"REP-00001"});
  // The counts cover the whole cached list and not the filtered one: the verified report is
  // counted although the pill hides it.
  EXPECT_EQ(state->directory().completedCount, 1);
  EXPECT_EQ(state->directory().verifiedCount, 1);
}

// A list that arrives whole while the page is shown is indexed on a worker:
// until that index is made the page answers from the one it has (a key
// typed meanwhile included, never waiting), then says it changed, and its
// next directory is the new list's, the search typed meanwhile run over it.
TEST_F(ReportsStateTest, AWholeListArrivingIsShownOnceItsIndexIsMade) {
  ReportsScreenLimits limits;
  limits.searchDebounce = std::chrono::milliseconds(30);
  limits.indexAtOnceUpTo = 0; // every new list is indexed aside
  ReportsScreenState page(*store, derived, limits);
  int changes = 0;
  QObject::connect(&page, &ReportsScreenState::changed, [&] { ++changes; });
  // At this point the page holds no index, so it has no older list to show and must answer from
  // this one at once.
  setReports(namedList("Asha", 40));
  // "a 3" fits the names ending in 3 and in 30 to 39, which makes 11 in each list. The number
  // stays the same throughout, so it is the name that tells which list was searched.
  page.searchText = QStringLiteral("a 3");
  EXPECT_EQ(patientNames(page.directory()),
            (QStringList{"Asha 3", "Asha 30", "Asha 31", "Asha 32", "Asha 33", "Asha 34", "Asha 35", "Asha 36",
                         "Asha 37", "Asha 38", "Asha 39"}));

  // Holding the pool keeps the second list's index from being made until the release, which gives
  // the test a stretch of time in which only the old index exists.
  auto hold = std::make_unique<PoolHold>(*Async::asidePool());
  setReports(namedList("Bala", 40));
  ReportsListIndex::prepare(derived, store->reports()); // as the shell does on the store's change
  EXPECT_EQ(patientNames(page.directory()).first(), "Asha 3");
  page.searchText = QStringLiteral("a 3"); // a key while the index is made: the list it has
  const ReportsDirectory during = page.directory();
  EXPECT_EQ(patientNames(during).size(), 11);
  EXPECT_EQ(patientNames(during).first(), "Asha 3");
  // Nothing new can be shown yet, so the page must not have asked for a redraw.
  EXPECT_EQ(changes, 0);

  hold->release();
  // The finished index reaches the page through the event loop, so the loop has to be turned until
  // the signal comes.
  ASSERT_TRUE(turnUntil([&] { return changes > 0; }));
  EXPECT_EQ(changes, 1); // once, when the new index is in
  const ReportsDirectory after = page.directory();
  EXPECT_EQ(patientNames(after).size(), 11);
  EXPECT_EQ(patientNames(after).first(), "Bala 3");
  // The directory has to refer to the very list the store now holds, not to an equal copy or to
  // the one before.
  EXPECT_TRUE(after.source.isSharedWith(store->reports()));
  // A change of a few records is indexed at once, as before.
  hold.reset();
  // With a limit above the list's size the second page indexes on the spot, so the edited record
  // shows in the next directory without turning the event loop.
  limits.indexAtOnceUpTo = 4096;
  ReportsScreenState small(*store, derived, limits);
  EXPECT_EQ(patientNames(small.directory()).size(), 40);
  RecordList<DiagnosticReportModel> edited = store->reports();
  edited.replace(0, report(1, [](auto &r) { r.patient->name = QStringLiteral("Chitra 1"); }));
  ErpStoreTestAccess::setReports(*store, edited.toList());
  EXPECT_EQ(small.directory().rows.first().patient->name, "Chitra 1");
}

// The index of a list the store has already replaced is never shown: not a
// build superseded while queued, nor one that ended after its list went.
TEST_F(ReportsStateTest, AnIndexOfAListAlreadyReplacedIsNeverShown) {
  ReportsScreenLimits limits;
  limits.indexAtOnceUpTo = 0;
  ReportsScreenState page(*store, derived, limits);
  // Each call builds a new directory, so it gives what the page would draw at that moment.
  const auto firstName = [&] { return page.directory().rows.first().patient->name; };
  setReports(namedList("Asha", 30));
  EXPECT_EQ(firstName(), "Asha 1");

  {
    // While the pool is held, the second list's build can only wait in the queue, and the third
    // list replaces it there. Leaving the block lets the pool run again, and only then can any of
    // this be built.
    PoolHold hold(*Async::asidePool());
    setReports(namedList("Bala", 30));
    ReportsListIndex::prepare(derived, store->reports());
    EXPECT_EQ(firstName(), "Asha 1");
    setReports(namedList("Chitra", 30)); // before Bala's index was begun
    ReportsListIndex::prepare(derived, store->reports());
    EXPECT_EQ(firstName(), "Asha 1");
  }
  QStringList shown;
  // Every turn of the loop records the name shown, so that the superseded list would be caught
  // even if it appeared for a single turn before the right one.
  ASSERT_TRUE(turnUntil([&] {
    shown.append(firstName());
    return shown.last() == "Chitra 1";
  }));
  EXPECT_FALSE(shown.contains("Bala 1"));

  // Devi's index is made and waits, unread, while the store moves on to Esha.
  setReports(namedList("Devi", 30));
  ReportsListIndex::prepare(derived, store->reports());
  // The worker has finished, but the event loop has not turned since, so the page has not yet
  // taken the result. The store's list is replaced in exactly that gap.
  Async::asidePool()->waitForDone();
  setReports(namedList("Esha", 30));
  shown.clear();
  ASSERT_TRUE(turnUntil([&] {
    shown.append(firstName());
    return shown.last() == "Esha 1";
  }));
  EXPECT_FALSE(shown.contains("Devi 1"));
}

// A page opened while its list's first index is still being made is drawn
// from the records themselves: each directory it shows meanwhile (counts,
// matches, their order and the page of rows) is the one the index gives once
// made, whatever the filters, the dates' zones and the statuses' case.
TEST_F(ReportsStateTest, APageDrawnBeforeItsFirstIndexShowsWhatTheIndexShows) {
  // A mix of local times, UTC, a far eastern offset, a text that is no date, an offset beyond any
  // real one, a padded text with a space for the "T", and the same day a year earlier. The drawing
  // from the records and the index must read each of them alike, whatever the outcome.
  const QStringList stamps{iso(local(2026, 12, 16, 8, 0)),  iso(local(2026, 12, 15, 23, 30)),
                           "2026-12-16T03:00:00Z",          iso(local(2026, 12, 6, 9, 0)),
                           "2026-12-16T01:00:00+14:00",     "soon",
                           "2026-12-12T23:00:00-80:00",     " 2026-12-16 09:15:00 ",
                           iso(local(2025, 12, 16, 10, 0)), iso(local(2026, 12, 14, 12, 0))};
  const QStringList statuses{"sample_collected", "In_Progress", "processing", "VERIFIED", "approved", "completed"};
  const QStringList payments{"paid", "Partial", "due"};
  QList<DiagnosticReportModel> list;
  // The fields repeat at different intervals, so the filters meet many combinations. The stamps
  // are taken seven apart in a list of ten, which reaches all of them, and the dues run through 0,
  // 37.5, 75, 112.5 and 150. Every seventh name starts with an accented capital, so lower-casing
  // beyond ASCII matters.
  for (int i = 0; i < 120; ++i)
    list.append(report(i + 1, [&](auto &r) {
      r.patient->name = (i % 7 ? QStringLiteral("Asha %1") : QStringLiteral("ÉLAN %1")).arg(i + 1);
      r.status = statuses[i % statuses.size()];
      r.paymentStatus = payments[i % payments.size()];
      r.paidAmount = 1000 - 37.5 * (i % 5);
      r.referredBy = i % 4 ? QStringLiteral("Dr. Rao") : QStringLiteral("Self");
      if (i % 11 == 3)
        r.sampleCollectedAt = iso(local(2026, 12, 16, 9, 0)); // no creation time: the collection's is read
      else
        r.createdAt = stamps[(i * 7) % stamps.size()];
    }));
  struct Filters {
    const char *search, *status, *date, *payment, *doctor;
    int page;
  };
  // The cases go from no filter, on the first and third page, through text searches to several
  // filters at once, among them a second page of a filtered list.
  const std::vector<Filters> cases{
      {"", "all", "all", "all", "all", 1},           {"", "all", "all", "all", "all", 3},
      {"asha 1", "all", "all", "all", "all", 1},     {"élan", "all", "all", "all", "all", 1},
      {"", "in_progress", "today", "all", "all", 1}, {"", "verified", "all", "partial", "Self", 1},
      {"", "all", "yesterday", "due", "Dr. Rao", 1}, {"rep-0", "completed", "this_week", "all", "all", 2},
      {"", "all", "this_month", "all", "all", 1}};
  ReportsScreenLimits limits;
  limits.indexAtOnceUpTo = 0; // every list indexed aside
  ReportsScreenState page(*store, derived, limits);
  int changes = 0;
  QObject::connect(&page, &ReportsScreenState::changed, [&] { ++changes; });
  // All six fields are set on every call, so a case shows the same whatever was shown before it.
  // That makes the two passes comparable.
  const auto show = [&](const Filters &f) {
    page.searchText = QString::fromUtf8(f.search);
    page.statusTab = QString::fromLatin1(f.status);
    page.dateFilter = QString::fromLatin1(f.date);
    page.paymentFilter = QString::fromLatin1(f.payment);
    page.doctorFilter = QString::fromLatin1(f.doctor);
    page.page = f.page;
    return page.directory();
  };
  std::vector<ReportsDirectory> before;
  {
    // While the pool is held no index can be finished, so the directories collected in this block
    // are drawn from the records. They are kept for the comparison after the block has ended.
    PoolHold hold(*Async::asidePool());
    setReports(list);
    ReportsListIndex::prepare(derived, store->reports()); // as the shell does
    for (const Filters &f : cases) before.push_back(show(f));
    // Showing nine directories from the records must not itself count as a change.
    EXPECT_EQ(changes, 0);
  }
  ASSERT_TRUE(turnUntil([&] { return changes > 0; }));
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "case " << c << " search '" << cases[c].search << "' " << cases[c].status << " "
                                    << cases[c].date << " " << cases[c].payment << " " << cases[c].doctor);
    const ReportsDirectory &b = before[c];
    // The same case again, now that the change has been announced and the index is in use.
    const ReportsDirectory a = show(cases[c]);
    EXPECT_TRUE(b.source.isSharedWith(store->reports()));
    EXPECT_TRUE(a.source.isSharedWith(store->reports()));
    // Order counts here as well as content: the matches and the rows must come in the same
    // sequence both ways, and the due has to be the same double, not merely close to it.
    EXPECT_EQ(b.filtered, a.filtered);
    EXPECT_EQ(b.rows, a.rows);
    EXPECT_EQ(b.todayCount, a.todayCount);
    EXPECT_EQ(b.allCount, a.allCount);
    EXPECT_EQ(b.pendingCount, a.pendingCount);
    EXPECT_EQ(b.verifiedCount, a.verifiedCount);
    EXPECT_EQ(b.totalDue, a.totalDue);
    EXPECT_EQ(b.sampleCollectedCount, a.sampleCollectedCount);
    EXPECT_EQ(b.inProgressCount, a.inProgressCount);
    EXPECT_EQ(b.completedCount, a.completedCount);
    EXPECT_EQ(b.total, a.total);
    EXPECT_EQ(b.currentPage, a.currentPage);
  }
  // The figures themselves, so both sides agreeing on nothing would show.
  const ReportsDirectory all = show(cases[0]);
  EXPECT_EQ(all.filtered.size(), 120);
  EXPECT_GT(all.todayCount, 0);
  EXPECT_LT(all.todayCount, 120);
  // 18 of the 120 names carry the accented capital, so a search in lower case has to find some.
  EXPECT_GT(show(cases[3]).filtered.size(), 0);
}
