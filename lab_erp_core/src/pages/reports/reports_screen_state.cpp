#include "pages/reports/reports_screen_state.h"
#include "services/store/erp_store.h"

#include "models/clock.h"
#include "services/async_util.h"
#include "services/aside_run.h"

#include <QLocale>
#include <QPointer>
#include <algorithm>
#include <utility>
#include <exception>
#include <limits>

namespace {

const QString kAll = QStringLiteral("all");
constexpr qint64 kUndated = ReportsListIndex::kUndated;

bool sameText(const QString &a, QLatin1StringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isInProgress(const QString &status) {
  return sameText(status, QLatin1StringView("in_progress")) || sameText(status, QLatin1StringView("processing"));
}
bool isVerified(const QString &status) {
  return sameText(status, QLatin1StringView("verified")) || sameText(status, QLatin1StringView("approved"));
}

bool containsLower(const std::optional<QString> &haystack, const QString &lowerNeedle) {
  return haystack && haystack->toLower().contains(lowerNeedle);
}

// Awaits every task, so none is left running unobserved, then passes on the
// first failure.
QCoro::Task<> awaitEvery(std::vector<QCoro::Task<>> tasks) {
  std::exception_ptr first;
  for (QCoro::Task<> &task : tasks) {
    try {
      co_await std::move(task);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

} // namespace

// Local midnights the date filters and the "today" count compare with, as
// milliseconds since the epoch. Days are calendar days, so a day on which the
// clocks change is still one day.
struct ReportsScreenState::DateBounds {
  qint64 today = 0;
  qint64 yesterday = 0;
  qint64 weekStart = 0;
  qint64 monthStart = 0;
};

ReportsScreenState::ReportsScreenState(ErpStore &store, DerivedLists &derived, ReportsScreenLimits limits,
                                       QObject *parent)
    : QObject(parent), m_store(store), m_limits(limits), m_index(derived) {
  m_searchDebounce.setSingleShot(true);
  m_searchDebounce.setInterval(m_limits.searchDebounce);
  connect(&m_searchDebounce, &QTimer::timeout, this, [this] { startReload(1); });
  // A build ended: once the store's list is indexed (its search texts too),
  // the page is drawn again from it; until then the next step is watched.
  connect(&m_indexBuild, &QFutureWatcherBase::finished, this, [this] {
    if (m_disposed) return;
    const RecordList<DiagnosticReportModel> &reports = m_store.reports();
    if (m_index.readyFor(reports, m_limits.indexAtOnceUpTo) && m_index.syncOrKeep(reports, m_limits.indexAtOnceUpTo))
      emit changed();
    else
      m_indexBuild.setFuture(m_index.building());
  });
}

ReportsScreenState::~ReportsScreenState() = default;

bool ReportsScreenState::isShown() const {
  if (m_disposed) return false;
  return !m_isShown || m_isShown();
}

void ReportsScreenState::dispose() {
  m_disposed = true;
  m_searchDebounce.stop();
  m_indexBuild.disconnect(this);
}

// ---- Reload ------------------------------------------------------------------

ErpStore::ReportsQuery ReportsScreenState::query(int pageToFetch) const {
  ErpStore::ReportsQuery q;
  q.page = pageToFetch;
  q.status = statusTab;
  q.paymentStatus = paymentFilter;
  q.dateFilter = dateFilter;
  q.doctor = doctorFilter;
  q.search = searchText; // the store trims it
  return q;
}

QCoro::Task<> ReportsScreenState::reloadFromServer(bool includeLookups, std::optional<int> pageToFetch) {
  const int target = pageToFetch.value_or(page);
  QPointer<ReportsScreenState> self(this);
  if (isShown()) {
    loading = true;
    emit changed();
  }
  std::vector<QCoro::Task<>> fetches;
  fetches.push_back(m_store.fetchReports(query(target)));
  if (includeLookups || m_store.doctors().isEmpty()) {
    fetches.push_back(m_store.fetchSettings(true));
    fetches.push_back(m_store.fetchDoctors());
  }
  std::exception_ptr failure;
  try {
    QCoro::Task<> all = awaitEvery(std::move(fetches));
    co_await std::move(all);
  } catch (...) {
    failure = std::current_exception();
  }
  if (self && self->isShown()) {
    self->loading = false;
    emit self->changed();
  }
  if (failure) std::rethrow_exception(failure);
}

void ReportsScreenState::startReload(std::optional<int> pageToFetch) {
  QCoro::Task<> reload = reloadFromServer(false, pageToFetch);
  Async::startDetached(std::move(reload));
}

// ---- Filter controls -----------------------------------------------------------

void ReportsScreenState::restartFromFirstPage() {
  page = 1;
  emit changed();
  startReload(1);
}

void ReportsScreenState::selectStatusTab(const QString &key) {
  statusTab = key;
  restartFromFirstPage();
}

void ReportsScreenState::selectDateFilter(const QString &value) {
  if (value.isEmpty()) return;
  dateFilter = value;
  restartFromFirstPage();
}

void ReportsScreenState::selectPaymentFilter(const QString &value) {
  if (value.isEmpty()) return;
  paymentFilter = value;
  restartFromFirstPage();
}

void ReportsScreenState::selectDoctorFilter(const QString &value) {
  if (value.isEmpty()) return;
  doctorFilter = value;
  restartFromFirstPage();
}

void ReportsScreenState::editSearch(const QString &text) {
  searchText = text;
  page = 1;
  m_searchDebounce.start();
  emit changed();
}

void ReportsScreenState::submitSearch() {
  m_searchDebounce.stop();
  restartFromFirstPage();
}

void ReportsScreenState::applyFilters() {
  // The reload below sends the text as it stands, so a pending search reload
  // would only ask for the same page again.
  m_searchDebounce.stop();
  restartFromFirstPage();
}

void ReportsScreenState::clearFilters() {
  m_searchDebounce.stop();
  searchText.clear();
  dateFilter = kAll;
  paymentFilter = kAll;
  doctorFilter = kAll;
  restartFromFirstPage();
}

void ReportsScreenState::goToPage(int target) {
  page = target;
  emit changed();
  startReload(target);
}

void ReportsScreenState::previousPage() {
  const ReportsDirectory view = directory();
  if (view.canGoPrevious()) goToPage(view.currentPage - 1);
}

void ReportsScreenState::nextPage() {
  const ReportsDirectory view = directory();
  if (view.canGoNext()) goToPage(view.currentPage + 1);
}

// ---- Dates -----------------------------------------------------------------------

std::optional<QDateTime> ReportsScreenState::parseIso(const std::optional<QString> &text) {
  if (!text) return std::nullopt;
  QString t = text->trimmed();
  if (t.isEmpty()) return std::nullopt;
  // A blank between date and time is as common from servers as "T".
  if (t.size() > 10 && t.at(10) == QLatin1Char(' ')) t[10] = QLatin1Char('T');
  QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

QString ReportsScreenState::formatDateTime(const std::optional<QString> &text, bool shortYear) {
  const std::optional<QDateTime> parsed = parseIso(text);
  if (!parsed) return text ? *text : QStringLiteral("-");
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  return english.toString(parsed->toLocalTime(),
                          shortYear ? QStringLiteral("dd MMM, hh:mm AP") : QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

ReportsScreenState::DateBounds ReportsScreenState::dateBounds() const {
  const QDate today = Clock::now().toLocalTime().date();
  DateBounds b;
  b.today = today.startOfDay().toMSecsSinceEpoch();
  b.yesterday = today.addDays(-1).startOfDay().toMSecsSinceEpoch();
  b.weekStart = today.addDays(-(today.dayOfWeek() - 1)).startOfDay().toMSecsSinceEpoch();
  b.monthStart = QDate(today.year(), today.month(), 1).startOfDay().toMSecsSinceEpoch();
  return b;
}

namespace {
bool inDateRange(const QString &key, qint64 t, qint64 today, qint64 yesterday, qint64 weekStart, qint64 monthStart) {
  if (key == kAll || t == kUndated) return true;
  if (key == QLatin1StringView("today")) return t >= today;
  if (key == QLatin1StringView("yesterday")) return t >= yesterday && t < today;
  if (key == QLatin1StringView("this_week")) return t >= weekStart;
  if (key == QLatin1StringView("this_month")) return t >= monthStart;
  return true;
}
} // namespace

// ---- Local filter ------------------------------------------------------------------

bool ReportsScreenState::matchesDateFilter(const DiagnosticReportModel &report) const {
  if (dateFilter == kAll) return true;
  const std::optional<qint64> t =
      ReportsListIndex::isoToMs(report.createdAt ? report.createdAt : report.sampleCollectedAt);
  const DateBounds b = dateBounds();
  return inDateRange(dateFilter, t.value_or(kUndated), b.today, b.yesterday, b.weekStart, b.monthStart);
}

bool ReportsScreenState::matchesDoctorFilter(const DiagnosticReportModel &report) const {
  if (doctorFilter == kAll) return true;
  const QString ref = report.referredBy ? report.referredBy->trimmed() : QString();
  if (doctorFilter == QLatin1StringView("Self")) {
    return ref.isEmpty() || sameText(ref, QLatin1StringView("self")) ||
           ref.startsWith(QLatin1StringView("self "), Qt::CaseInsensitive);
  }
  return ref.compare(doctorFilter, Qt::CaseInsensitive) == 0;
}

namespace {
// The status, payment and search tests of the local filter; the date and
// doctor tests are the state's own.
struct QuickTests {
  const QString &statusTab;
  const QString &paymentFilter;
  QString needle;

  bool status(const DiagnosticReportModel &r) const {
    if (statusTab == kAll) return true;
    if (statusTab == QLatin1StringView("in_progress")) return isInProgress(r.status);
    if (statusTab == QLatin1StringView("verified")) return isVerified(r.status);
    return r.status.compare(statusTab, Qt::CaseInsensitive) == 0;
  }
  bool payment(const DiagnosticReportModel &r) const {
    return paymentFilter == kAll || r.paymentStatus.compare(paymentFilter, Qt::CaseInsensitive) == 0;
  }
  // `needle` is the trimmed, lower-cased search text.
  bool search(const DiagnosticReportModel &r) const {
    if (needle.isEmpty()) return true;
    if (containsLower(r.reportNumber, needle)) return true;
    if (r.patient && (containsLower(r.patient->name, needle) || containsLower(r.patient->phone, needle) ||
                      containsLower(r.patient->patientId, needle)))
      return true;
    return containsLower(r.referredBy, needle);
  }
};
} // namespace

bool ReportsScreenState::matchesFilters(const DiagnosticReportModel &report) const {
  const QuickTests quick{statusTab, paymentFilter, searchText.trimmed().toLower()};
  return quick.status(report) && quick.payment(report) && matchesDateFilter(report) && matchesDoctorFilter(report) &&
         quick.search(report);
}

QString ReportsScreenState::currencySymbol() const {
  return m_store.session() ? m_store.session()->lab.currencySymbol() : QStringLiteral("₹");
}

// ---- The directory -----------------------------------------------------------------

ReportsDirectory ReportsScreenState::directory() const {
  ReportsDirectory v;
  v.currency = currencySymbol();
  // Until the first index of a large list is made (a first visit just after
  // the list arrived), the directory is read from the records themselves,
  // with the same results, rather than waiting for it; once it is made,
  // changed() fires and the directory is read from it.
  const bool fromRecords = !m_index.readyFor(m_store.reports(), m_limits.indexAtOnceUpTo);
  const bool waits = fromRecords || !m_index.syncOrKeep(m_store.reports(), m_limits.indexAtOnceUpTo);
  if (waits && !m_indexBuild.isRunning()) m_indexBuild.setFuture(m_index.building());
  // Read from the records, the page keeps the list it first read until an
  // index is made, as it keeps the list of the index it has.
  if (fromRecords && m_recordCounts.reports.isEmpty()) m_recordCounts = {m_store.reports(), kUndated, {}, 0};
  v.source = fromRecords ? m_recordCounts.reports : m_index.list();
  std::optional<ReportsListIndex::RecordReader> reader;
  if (fromRecords) reader.emplace();
  const RecordList<DiagnosticReportModel> &reports = v.source;
  // The matches of another list are let go of where freeing them costs the
  // page nothing (they may hold the last copy of a list replaced whole).
  if (!m_searched.reports.isSharedWith(reports)) Async::letGoOnWorker(std::exchange(m_searched, {}));
  const DateBounds b = dateBounds();
  const QString needle = searchText.trimmed().toLower();

  // Which status and payment codes pass: one test per distinct text of the
  // list, not one per report.
  const QuickTests quick{statusTab, paymentFilter, QString()};
  std::vector<char> statusPasses, paymentPasses;
  if (!reader) {
    statusPasses.resize(size_t(m_index.statusTexts().size()), 0);
    for (qsizetype c = 0; c < m_index.statusTexts().size(); ++c) {
      DiagnosticReportModel probe;
      probe.status = m_index.statusTexts().at(c);
      statusPasses[size_t(c)] = quick.status(probe);
    }
    paymentPasses.resize(size_t(m_index.paymentTexts().size()), 0);
    for (qsizetype c = 0; c < m_index.paymentTexts().size(); ++c) {
      DiagnosticReportModel probe;
      probe.paymentStatus = m_index.paymentTexts().at(c);
      paymentPasses[size_t(c)] = quick.payment(probe);
    }
  }
  const bool anyStatus = statusTab == kAll, anyPayment = paymentFilter == kAll, anyDoctor = doctorFilter == kAll;
  // The date filter's key read once, not compared as text for every report.
  const bool anyDate = !(dateFilter == QLatin1StringView("today") || dateFilter == QLatin1StringView("yesterday") ||
                         dateFilter == QLatin1StringView("this_week") || dateFilter == QLatin1StringView("this_month"));
  const auto passesOthers = [&](int i) {
    if (reader) {
      const DiagnosticReportModel &r = reports.at(i);
      return (anyStatus || quick.status(r)) && (anyPayment || quick.payment(r)) &&
             (anyDate || inDateRange(dateFilter, reader->time(r), b.today, b.yesterday, b.weekStart, b.monthStart)) &&
             (anyDoctor || matchesDoctorFilter(r));
    }
    const quint16 st = m_index.statusCode(i), pay = m_index.paymentCode(i);
    return (anyStatus || (st < statusPasses.size() && statusPasses[st])) &&
           (anyPayment || (pay < paymentPasses.size() && paymentPasses[pay])) &&
           (anyDate || inDateRange(dateFilter, m_index.time(i), b.today, b.yesterday, b.weekStart, b.monthStart)) &&
           (anyDoctor || matchesDoctorFilter(reports.at(i)));
  };
  const auto holds = [&](int i) { return ReportsListIndex::RecordReader::contains(reports.at(i), needle); };

  // The search: a text that holds the last one searched (the next keystroke
  // of a word) looks only among the last one's matches.
  const int n = int(reports.size());
  if (!needle.isEmpty()) {
    const bool narrows =
        m_searched.reports.isSharedWith(reports) && !m_searched.needle.isEmpty() && needle.contains(m_searched.needle);
    std::vector<int> matches;
    if (!reader) {
      // One pass over the index's packed texts.
      if (narrows)
        m_index.findAmong(m_searched.matches, needle, matches);
      else
        m_index.findAll(needle, matches);
    } else if (narrows) {
      for (const int i : m_searched.matches)
        if (holds(i)) matches.push_back(i);
    } else {
      for (int i = 0; i < n; ++i)
        if (holds(i)) matches.push_back(i);
    }
    m_searched = {reports, needle, std::move(matches)};
    v.filtered.reserve(qsizetype(m_searched.matches.size()));
    for (const int i : m_searched.matches)
      if (passesOthers(i)) v.filtered.append(i);
  } else {
    v.filtered.reserve(n);
    for (int i = 0; i < n; ++i)
      if (passesOthers(i)) v.filtered.append(i);
  }

  // The counts do not depend on the filters: read from the index, but for
  // today's, which moves with the clock (a pass over the dates alone).
  qint64 today = 0;
  if (reader) {
    RecordCounts &c = m_recordCounts;
    if (c.dayStart != b.today) {
      c.counts = reader->count(reports, Clock::now().toLocalTime().date(), b.today, c.fromDay);
      c.dayStart = b.today;
    }
    today = c.fromDay;
  } else {
    if (!m_recordCounts.reports.isEmpty()) Async::letGoOnWorker(std::exchange(m_recordCounts, {}));
    for (int i = 0; i < n; ++i) {
      const qint64 t = m_index.time(i);
      if (t != kUndated && t >= b.today) ++today;
    }
  }
  const ReportsListIndex::Counts &k = reader ? m_recordCounts.counts : m_index.counts();
  const qint64 pending = k.pending, verified = k.verified, sampleCollected = k.sampleCollected,
               inProgress = k.inProgress, completed = k.completed;
  const double due = k.due;

  const std::optional<ReportsDirectoryStats> &stats = m_store.reportsStats();
  const qint64 cached = reports.size();
  v.todayCount = stats ? stats->todayCount : today;
  v.allCount = stats && stats->allCount >= 1 ? stats->allCount : cached;
  v.pendingCount = stats ? stats->pendingCount : pending;
  v.verifiedCount = stats && stats->verifiedCount >= 1 ? stats->verifiedCount : verified;
  v.totalDue = stats ? stats->totalDue : due;
  v.sampleCollectedCount = stats ? stats->sampleCollectedCount : sampleCollected;
  v.inProgressCount = stats ? stats->inProgressCount : inProgress;
  v.completedCount = stats ? stats->completedCount : completed;
  v.verifiedTabCount = stats && stats->verifiedTabCount >= 1 ? stats->verifiedTabCount : verified;

  // Doctor options: the distinct trimmed names of active doctors, by
  // character code.
  QStringList names;
  for (const ReferralDoctorModel &d : m_store.doctors()) {
    if (!d.isActive) continue;
    const QString name = d.name.trimmed();
    if (!name.isEmpty()) names.append(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  v.doctorOptions = {{kAll, QStringLiteral("All Doctors")}, {QStringLiteral("Self"), QStringLiteral("Self (Direct)")}};
  for (const QString &name : std::as_const(names)) v.doctorOptions.append({name, name});
  v.doctorSelectorValue =
      doctorFilter == kAll || doctorFilter == QLatin1StringView("Self") || names.contains(doctorFilter) ? doctorFilter
                                                                                                        : kAll;
  v.clearVisible =
      !searchText.trimmed().isEmpty() || dateFilter != kAll || paymentFilter != kAll || doctorFilter != kAll;

  // Paging.
  const qint64 passed = v.filtered.size();
  v.serverPaging = stats && stats->totalFiltered > cached;
  if (v.serverPaging) {
    v.total = stats->totalFiltered;
    v.lastPage = int(std::max<qint64>(1, stats->lastPage));
  } else {
    v.total = passed;
    v.lastPage = passed == 0 ? 1 : int((passed + kPageSize - 1) / kPageSize);
  }
  v.currentPage = std::clamp(page, 1, v.lastPage);
  const qint64 offset = qint64(v.currentPage - 1) * kPageSize;
  qint64 from = 0, to = 0;
  if (v.serverPaging) {
    to = passed;
    v.firstShown = passed == 0 ? 0 : offset + 1;
    v.lastShown = passed == 0 ? 0 : offset + passed;
  } else {
    from = std::min(offset, passed);
    to = std::min(passed, offset + kPageSize);
    v.firstShown = passed == 0 ? 0 : offset + 1;
    v.lastShown = passed == 0 ? 0 : to;
  }
  v.rows.reserve(to - from);
  for (qint64 k = from; k < to; ++k) v.rows.append(reports.at(v.filtered.at(k)));
  return v;
}

std::optional<QString> ReportsScreenState::resolveReportBarcode(const DiagnosticReportModel &report) const {
  const QString own = report.barcode ? report.barcode->trimmed() : QString();
  if (!own.isEmpty()) return own;
  for (const SampleTrackingModel &s : m_store.samples()) {
    if (s.diagnosticReportId != report.id) continue;
    const QString code = s.barcode.trimmed();
    if (!code.isEmpty()) return code;
  }
  return std::nullopt;
}

// ---- Findings editor hand-over ---------------------------------------------------

void ReportsScreenState::openFindingsEditor(const DiagnosticReportModel &report, bool notify) {
  openReport = report;
  if (notify) emit changed();
}

void ReportsScreenState::closeFindingsEditor() {
  openReport.reset();
  emit changed();
}
