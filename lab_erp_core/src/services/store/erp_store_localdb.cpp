// Local database: the snapshot written to bootstrap_cache.json, applying a
// snapshot or the server's bootstrap answer, staff counters, the dashboard
// corrected from local data, and the bootstrap and dashboard fetches.
#include "services/store/erp_store.h"

#include "models/clock.h"
#include "models/record_error.h"

#include <QSet>
#include <QUnhandledException>
#include <QCoro/QCoroFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrent>
#include <map>

// The lists of one save, captured on the UI thread. Copying the lists only
// bumps their reference counts; the records are serialised later, on the
// storage writer thread, while the UI goes on with its own (detached) copies.
struct ErpStore::LocalDatabaseSnapshot {
  std::optional<LabInfo> lab;
  QList<BranchModel> branches;
  QList<TestCatalogItem> tests;
  QList<ReferralDoctorModel> doctors;
  QList<DoctorCommissionModel> commissions;
  QList<DoctorTransactionModel> doctorTransactions;
  QList<PatientModel> patients;
  QList<DiagnosticReportModel> reports;
  std::optional<ReportsDirectoryStats> reportsStats;
  QList<SampleTrackingModel> samples;
  QList<InventoryItemModel> inventoryItems;
  QList<InventoryStockLogModel> stockLogs;
  QList<ExpenseModel> expenses;
  QList<IncomeModel> incomes;
  FinanceSummary financeSummary;
  QList<TestMasterCategoryModel> testMasterCategories;
  QList<StaffMemberModel> staff;
  StaffStatsModel staffStats;
  DashboardData dashboard;

  Json toJson() const;
  // The compact JSON text of toJson(), produced without building the whole
  // tree: large lists are serialised in parallel chunks and joined.
  QByteArray serialise() const;
};

namespace {

template <typename T> Json arrayOf(const QList<T> &list) {
  Json a = Json::array();
  for (const T &r : list) a.push_back(r.toJson());
  return a;
}

// Serialises `list` as a compact JSON array into `out`. Records are
// independent values, so big lists are split across the thread pool.
template <typename T> void appendArray(QByteArray &out, const QList<T> &list) {
  constexpr qsizetype kChunk = 256;
  out += '[';
  if (list.size() <= kChunk) {
    for (qsizetype i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      out += dumpJson(list.at(i).toJson());
    }
  } else {
    QList<std::pair<qsizetype, qsizetype>> ranges;
    for (qsizetype start = 0; start < list.size(); start += kChunk)
      ranges.append({start, std::min(list.size(), start + kChunk)});
    const QList<QByteArray> parts = QtConcurrent::blockingMapped(ranges, [&list](const std::pair<qsizetype, qsizetype> &r) {
      QByteArray text;
      for (qsizetype i = r.first; i < r.second; ++i) {
        if (i != r.first) text += ',';
        text += dumpJson(list.at(i).toJson());
      }
      return text;
    });
    for (qsizetype i = 0; i < parts.size(); ++i) {
      if (i) out += ',';
      out += parts.at(i);
    }
  }
  out += ']';
}

void appendKey(QByteArray &out, const char *key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

// Reads every element of a JSON array into records, in order. Elements that
// are not objects read as records of all defaults. Big arrays are read in
// parallel; the result order is the array order.
template <typename T> QList<T> readArray(const Json &array) {
  QList<T> out;
  const qsizetype n = qsizetype(array.size());
  constexpr qsizetype kChunk = 256;
  if (n <= kChunk) {
    out.reserve(n);
    for (const Json &e : array) out.append(T::fromJson(e.is_object() ? e : Json::object()));
    return out;
  }
  QList<std::pair<qsizetype, qsizetype>> ranges;
  for (qsizetype start = 0; start < n; start += kChunk) ranges.append({start, std::min(n, start + kChunk)});
  const QList<QList<T>> parts = QtConcurrent::blockingMapped(ranges, [&array](const std::pair<qsizetype, qsizetype> &r) {
    QList<T> part;
    part.reserve(r.second - r.first);
    for (qsizetype i = r.first; i < r.second; ++i) {
      const Json &e = array[size_t(i)];
      part.append(T::fromJson(e.is_object() ? e : Json::object()));
    }
    return part;
  });
  out.reserve(n);
  for (const QList<T> &p : parts) out.append(p);
  return out;
}

// `first` followed by the records of `second` whose id none of `first` has,
// keeping the first of each id; at most `limit` records.
template <typename T> QList<T> firstUniqueById(const QList<T> &first, const QList<T> &second, qsizetype limit) {
  QList<T> out;
  QSet<qint64> seen;
  for (const QList<T> *list : {&first, &second}) {
    for (const T &r : *list) {
      if (out.size() >= limit) return out;
      if (seen.contains(r.id)) continue;
      seen.insert(r.id);
      out.append(r);
    }
  }
  return out;
}

} // namespace

Json ErpStore::LocalDatabaseSnapshot::toJson() const {
  Json j = Json::object();
  j["lab"] = lab ? lab->toJson() : Json(nullptr);
  j["branches"] = arrayOf(branches);
  j["tests"] = arrayOf(tests);
  j["doctors"] = arrayOf(doctors);
  j["commissions"] = arrayOf(commissions);
  j["doctor_transactions"] = arrayOf(doctorTransactions);
  j["patients"] = arrayOf(patients);
  j["reports"] = arrayOf(reports);
  j["reports_stats"] = reportsStats ? reportsStats->toJson() : Json(nullptr);
  j["samples"] = arrayOf(samples);
  j["inventory_items"] = arrayOf(inventoryItems);
  j["stock_logs"] = arrayOf(stockLogs);
  j["expenses"] = arrayOf(expenses);
  j["incomes"] = arrayOf(incomes);
  j["finance_summary"] = financeSummary.toJson();
  j["test_master_categories"] = arrayOf(testMasterCategories);
  j["staff_members"] = arrayOf(staff);
  j["staff_stats"] = staffStats.toJson();
  j["dashboard"] = dashboard.toJson();
  return j;
}

QByteArray ErpStore::LocalDatabaseSnapshot::serialise() const {
  QByteArray out;
  out.reserve(qsizetype(reports.size()) * 4096 + qsizetype(patients.size()) * 512 + 65536);
  out += '{';
  appendKey(out, "lab", true);
  out += lab ? dumpJson(lab->toJson()) : QByteArray("null");
  appendKey(out, "branches");
  appendArray(out, branches);
  appendKey(out, "tests");
  appendArray(out, tests);
  appendKey(out, "doctors");
  appendArray(out, doctors);
  appendKey(out, "commissions");
  appendArray(out, commissions);
  appendKey(out, "doctor_transactions");
  appendArray(out, doctorTransactions);
  appendKey(out, "patients");
  appendArray(out, patients);
  appendKey(out, "reports");
  appendArray(out, reports);
  appendKey(out, "reports_stats");
  out += reportsStats ? dumpJson(reportsStats->toJson()) : QByteArray("null");
  appendKey(out, "samples");
  appendArray(out, samples);
  appendKey(out, "inventory_items");
  appendArray(out, inventoryItems);
  appendKey(out, "stock_logs");
  appendArray(out, stockLogs);
  appendKey(out, "expenses");
  appendArray(out, expenses);
  appendKey(out, "incomes");
  appendArray(out, incomes);
  appendKey(out, "finance_summary");
  out += dumpJson(financeSummary.toJson());
  appendKey(out, "test_master_categories");
  appendArray(out, testMasterCategories);
  appendKey(out, "staff_members");
  appendArray(out, staff);
  appendKey(out, "staff_stats");
  out += dumpJson(staffStats.toJson());
  appendKey(out, "dashboard");
  out += dumpJson(dashboard.toJson());
  out += '}';
  return out;
}

ErpStore::LocalDatabaseSnapshot ErpStore::captureLocalDatabase() const {
  LocalDatabaseSnapshot s;
  if (m_session) s.lab = m_session->lab;
  s.branches = m_branches;
  s.tests = m_tests;
  s.doctors = m_doctors;
  s.commissions = m_commissions;
  s.doctorTransactions = m_doctorTransactions;
  s.patients = m_patients;
  s.reports = m_reports;
  s.reportsStats = m_reportsStats;
  s.samples = m_samples;
  s.inventoryItems = m_inventoryItems;
  s.stockLogs = m_stockLogs;
  s.expenses = m_expenses;
  s.incomes = m_incomes;
  s.financeSummary = m_financeSummary;
  s.testMasterCategories = m_testMasterCategories;
  s.staff = m_staff;
  s.staffStats = m_staffStats;
  s.dashboard = m_dashboard;
  return s;
}

Json ErpStore::buildLocalDatabaseSnapshot() const { return captureLocalDatabase().toJson(); }

QByteArray ErpStore::localDatabaseText() const { return captureLocalDatabase().serialise(); }

QCoro::Task<> ErpStore::persistLocalDatabase() {
  // Capture now, on the UI thread; serialise and write on the writer thread.
  auto snapshot = std::make_shared<const LocalDatabaseSnapshot>(captureLocalDatabase());
  const std::optional<LabSession> session = m_session;
  std::function<QByteArray()> produce = [snapshot] { return snapshot->serialise(); };
  QCoro::Task<> write = m_storage->saveBootstrapCacheText(std::move(produce));
  try {
    co_await std::move(write);
  } catch (...) {
  }
  if (session) {
    QCoro::Task<> saveSession = saveSessionFile(*session);
    try {
      co_await std::move(saveSession);
    } catch (...) {
    }
  }
}

// A snapshot or bootstrap answer read into records, ready to be applied.
// Unset members are keys that were absent or of the wrong kind: the store
// keeps what it has for them.
struct ErpStore::BootstrapParts {
  std::optional<LabInfo> lab;
  std::optional<QList<BranchModel>> branches;
  std::optional<QList<TestCatalogItem>> tests;
  std::optional<QList<ReferralDoctorModel>> doctors;
  std::optional<QList<DoctorCommissionModel>> commissions;
  std::optional<QList<DoctorTransactionModel>> doctorTransactions;
  std::optional<QList<PatientModel>> patients;
  std::optional<QList<DiagnosticReportModel>> reports;
  std::optional<ReportsDirectoryStats> reportsStats;
  std::optional<QList<SampleTrackingModel>> samples;
  std::optional<QList<InventoryItemModel>> inventoryItems;
  std::optional<QList<InventoryStockLogModel>> stockLogs;
  std::optional<QList<ExpenseModel>> expenses;
  std::optional<QList<IncomeModel>> incomes;
  std::optional<FinanceSummary> financeSummary;
  std::optional<QList<TestMasterCategoryModel>> testMasterCategories;
  std::optional<QList<StaffMemberModel>> staff;
  std::optional<StaffStatsModel> staffStats;
  std::optional<DashboardData> dashboard;

  // Reads every key from `source`, which answers two questions: the value of
  // a key (null when absent), and the records of a key whose value is an
  // array.
  template <typename Source> static BootstrapParts read(const Source &source);
};

namespace {

// Report lines repeat the same catalogue texts (names, categories, units,
// ranges) thousands of times; one shared copy of each text per chunk keeps a
// large database's memory in check.
class TextPool {
public:
  void intern(QString &s) {
    if (s.isEmpty()) return;
    const auto it = m_pool.constFind(s);
    if (it != m_pool.cend())
      s = *it;
    else
      m_pool.insert(s);
  }
  void intern(std::optional<QString> &s) {
    if (s) intern(*s);
  }
  void internLines(DiagnosticReportModel &r) {
    if (r.items.isEmpty()) return;
    QList<DiagnosticReportItemModel> items = r.items;
    for (DiagnosticReportItemModel &it : items) {
      intern(it.testName);
      intern(it.testCode);
      intern(it.category);
      intern(it.catalogName);
      intern(it.catalogCode);
      intern(it.catalogCategory);
      intern(it.catalogDescription);
      intern(it.catalogLowDescription);
      intern(it.catalogHighDescription);
      intern(it.sampleType);
      intern(it.method);
      intern(it.units);
      intern(it.referenceRange);
      intern(it.resultValue);
      intern(it.remarks);
    }
    r.items = items;
  }

private:
  QSet<QString> m_pool;
};

// Keys and lists of an already parsed object.
struct JsonSource {
  const Json &map;
  Json value(const char *key) const { return jsonAt(map, key); }
  template <typename T> std::optional<QList<T>> list(const char *key) const {
    const Json &v = jsonAt(map, key);
    if (!v.is_array()) return std::nullopt;
    return readArray<T>(v);
  }
};

// The compact text of a large local database, read without building its
// whole tree: the top level is split into keys, arrays into element texts,
// and each element is parsed (by nlohmann) and read into its record on the
// thread pool. Any irregularity makes `valid` false and the caller falls back
// to parsing the whole text.
class TextSource {
public:
  explicit TextSource(const QByteArray &text) : m_text(text) { m_valid = split(); }
  bool valid() const { return m_valid; }

  Json value(const char *key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end()) return nullptr;
    return parse(it->second);
  }
  template <typename T> std::optional<QList<T>> list(const char *key) const {
    const auto it = m_values.find(key);
    if (it == m_values.end() || it->second.first >= it->second.second || m_text[it->second.first] != '[')
      return std::nullopt;
    const std::vector<std::pair<qsizetype, qsizetype>> elements = splitArray(it->second);
    QList<std::pair<qsizetype, qsizetype>> ranges;
    constexpr size_t kChunk = 256;
    for (size_t start = 0; start < elements.size(); start += kChunk)
      ranges.append({qsizetype(start), qsizetype(std::min(elements.size(), start + kChunk))});
    const QList<QList<T>> parts =
        QtConcurrent::blockingMapped(ranges, [this, &elements](const std::pair<qsizetype, qsizetype> &r) {
          QList<T> part;
          part.reserve(r.second - r.first);
          TextPool pool;
          for (qsizetype i = r.first; i < r.second; ++i) {
            const Json e = parse(elements[size_t(i)]);
            T record = T::fromJson(e.is_object() ? e : Json::object());
            if constexpr (std::is_same_v<T, DiagnosticReportModel>) pool.internLines(record);
            part.append(std::move(record));
          }
          return part;
        });
    QList<T> out;
    out.reserve(qsizetype(elements.size()));
    for (const QList<T> &p : parts) out.append(p);
    return out;
  }

private:
  using Range = std::pair<qsizetype, qsizetype>;

  Json parse(const Range &r) const {
    // Throws on malformed text; the whole read then falls back.
    return Json::parse(m_text.constBegin() + r.first, m_text.constBegin() + r.second);
  }
  qsizetype skipSpace(qsizetype i) const {
    while (i < m_text.size() && (m_text[i] == ' ' || m_text[i] == '\n' || m_text[i] == '\r' || m_text[i] == '\t')) ++i;
    return i;
  }
  // One past the closing quote of the string starting at i, or -1.
  qsizetype skipString(qsizetype i) const {
    for (++i; i < m_text.size(); ++i) {
      if (m_text[i] == '\\')
        ++i;
      else if (m_text[i] == '"')
        return i + 1;
    }
    return -1;
  }
  // One past the value starting at i, or -1 when it does not end.
  qsizetype skipValue(qsizetype i) const {
    if (i >= m_text.size()) return -1;
    const char c = m_text[i];
    if (c == '"') return skipString(i);
    if (c == '{' || c == '[') {
      int depth = 0;
      while (i < m_text.size()) {
        const char ch = m_text[i];
        if (ch == '"') {
          i = skipString(i);
          if (i < 0) return -1;
          continue;
        }
        if (ch == '{' || ch == '[') ++depth;
        else if ((ch == '}' || ch == ']') && --depth == 0) return i + 1;
        ++i;
      }
      return -1;
    }
    while (i < m_text.size() && !QByteArrayView(",}] \t\r\n").contains(m_text[i])) ++i;
    return i;
  }
  bool split() {
    qsizetype i = skipSpace(0);
    if (i >= m_text.size() || m_text[i] != '{') return false;
    i = skipSpace(i + 1);
    if (i < m_text.size() && m_text[i] == '}') return skipSpace(i + 1) == m_text.size();
    while (i < m_text.size()) {
      if (m_text[i] != '"') return false;
      const qsizetype keyEnd = skipString(i);
      if (keyEnd < 0) return false;
      std::string key;
      try {
        key = parse({i, keyEnd}).get<std::string>();
      } catch (...) {
        return false;
      }
      i = skipSpace(keyEnd);
      if (i >= m_text.size() || m_text[i] != ':') return false;
      const qsizetype valueStart = skipSpace(i + 1);
      const qsizetype valueEnd = skipValue(valueStart);
      if (valueEnd < 0 || valueEnd == valueStart) return false;
      m_values[key] = {valueStart, valueEnd}; // a repeated key: the last value counts
      i = skipSpace(valueEnd);
      if (i >= m_text.size()) return false;
      if (m_text[i] == '}') return skipSpace(i + 1) == m_text.size();
      if (m_text[i] != ',') return false;
      i = skipSpace(i + 1);
    }
    return false;
  }
  std::vector<Range> splitArray(const Range &r) const {
    std::vector<Range> out;
    qsizetype i = skipSpace(r.first + 1);
    if (i < r.second && m_text[i] == ']') return out;
    while (i < r.second) {
      const qsizetype end = skipValue(i);
      if (end < 0 || end > r.second) throw std::runtime_error("malformed array");
      out.push_back({i, end});
      i = skipSpace(end);
      if (i < r.second && m_text[i] == ']') return out;
      if (i >= r.second || m_text[i] != ',') throw std::runtime_error("malformed array");
      i = skipSpace(i + 1);
    }
    throw std::runtime_error("malformed array");
  }

  const QByteArray &m_text;
  std::map<std::string, Range> m_values;
  bool m_valid = false;
};

template <typename T> std::optional<T> objectOf(const Json &value) {
  if (!value.is_object()) return std::nullopt;
  return T::fromJson(value);
}

// The records of a list key, or none when one of them holds a list that is
// not a list (a commission's payment history written as {}): the store then
// keeps what it has for that key rather than failing the whole database.
// Large lists are read on the thread pool, which hands such a failure back
// wrapped; any other failure still ends the read as before.
template <typename T, typename Source> std::optional<QList<T>> listUnlessMalformed(const Source &src, const char *key) {
  try {
    return src.template list<T>(key);
  } catch (const RecordFormatError &) {
    return std::nullopt;
  } catch (const QUnhandledException &wrapped) {
    if (!wrapped.exception()) throw;
    try {
      std::rethrow_exception(wrapped.exception());
    } catch (const RecordFormatError &) {
    }
  }
  return std::nullopt;
}

} // namespace

template <typename Source> ErpStore::BootstrapParts ErpStore::BootstrapParts::read(const Source &src) {
  BootstrapParts p;
  p.lab = objectOf<LabInfo>(src.value("lab"));
  p.branches = src.template list<BranchModel>("branches");
  p.tests = src.template list<TestCatalogItem>("tests");
  p.doctors = src.template list<ReferralDoctorModel>("doctors");
  p.commissions = listUnlessMalformed<DoctorCommissionModel>(src, "commissions");
  p.doctorTransactions = src.template list<DoctorTransactionModel>("doctor_transactions");
  p.patients = src.template list<PatientModel>("patients");
  p.reports = src.template list<DiagnosticReportModel>("reports");
  p.reportsStats = objectOf<ReportsDirectoryStats>(src.value("reports_stats"));
  p.samples = src.template list<SampleTrackingModel>("samples");
  p.inventoryItems = src.template list<InventoryItemModel>("inventory_items");
  p.stockLogs = src.template list<InventoryStockLogModel>("stock_logs");
  p.expenses = src.template list<ExpenseModel>("expenses");
  p.incomes = src.template list<IncomeModel>("incomes");
  p.financeSummary = objectOf<FinanceSummary>(src.value("finance_summary"));
  p.testMasterCategories = src.template list<TestMasterCategoryModel>("test_master_categories");
  p.staff = src.template list<StaffMemberModel>("staff_members");
  p.staffStats = objectOf<StaffStatsModel>(src.value("staff_stats"));
  p.dashboard = objectOf<DashboardData>(src.value("dashboard"));
  return p;
}

void ErpStore::applyBootstrapMap(const Json &map) { applyBootstrapParts(BootstrapParts::read(JsonSource{map})); }

void ErpStore::applyBootstrapParts(const BootstrapParts &p) {
  if (p.lab && m_session) m_session = m_session->copyWith(*p.lab, Clock::nowIso());
  if (p.branches) m_branches = *p.branches;
  if (p.tests) m_tests = *p.tests;
  if (p.doctors) m_doctors = *p.doctors;
  if (p.commissions) m_commissions = *p.commissions;
  if (p.doctorTransactions) m_doctorTransactions = *p.doctorTransactions;
  if (p.patients) m_patients = *p.patients;
  if (p.reports) m_reports = *p.reports;
  if (p.reportsStats) m_reportsStats = *p.reportsStats;
  if (p.samples) m_samples = *p.samples;
  if (p.inventoryItems) m_inventoryItems = *p.inventoryItems;
  if (p.stockLogs) m_stockLogs = *p.stockLogs;
  if (p.expenses) m_expenses = *p.expenses;
  if (p.incomes) m_incomes = *p.incomes;
  if (p.financeSummary) m_financeSummary = *p.financeSummary;
  if (p.testMasterCategories) m_testMasterCategories = *p.testMasterCategories;
  if (p.staff) {
    m_staff = *p.staff;
    m_allStaff = *p.staff; // a list of its own; sharing is copy-on-write
  }
  if (p.staffStats) m_staffStats = *p.staffStats;
  recalculateStaffStats(); // the counts follow the list, whatever was stored
  if (p.dashboard) m_dashboard = *p.dashboard;
  syncDashboardFromLocalState();
}

QCoro::Task<> ErpStore::loadCachedBootstrap(std::optional<qint64> onlyForLab) {
  QCoro::Task<std::optional<QByteArray>> load = m_storage->loadBootstrapCacheText();
  const std::optional<QByteArray> text = co_await std::move(load);
  if (!text) co_return;
  // Parsing and reading the records runs off the UI thread (and in parallel
  // for the large lists); applying them is a handful of list assignments.
  QFuture<std::optional<BootstrapParts>> reading =
      QtConcurrent::run([text = *text]() -> std::optional<BootstrapParts> {
        try {
          TextSource source(text);
          if (source.valid()) return BootstrapParts::read(source);
        } catch (...) {
        }
        // Not in the shape our own saves write: read it the plain way.
        const Json map = parseJson(text);
        if (!map.is_object()) return std::nullopt;
        return BootstrapParts::read(JsonSource{map});
      });
  const std::optional<BootstrapParts> parts = co_await std::move(reading);
  if (!parts) co_return;
  if (onlyForLab && (!parts->lab || parts->lab->id != *onlyForLab)) co_return;
  applyBootstrapParts(*parts);
}

void ErpStore::recalculateStaffStats() {
  const QList<StaffMemberModel> &base = m_allStaff.isEmpty() ? m_staff : m_allStaff;
  StaffStatsModel s;
  s.total = base.size();
  for (const StaffMemberModel &m : base) {
    if (m.status.toLower() == QLatin1String("active"))
      ++s.active;
    else
      ++s.suspended;
    const QString role = m.role.toLower();
    if (role.contains(QLatin1String("pathologist")))
      ++s.pathologists;
    else if (role.contains(QLatin1String("technician")))
      ++s.technicians;
    else if (role.contains(QLatin1String("phlebotomist")))
      ++s.phlebotomists;
    else if (role.contains(QLatin1String("receptionist")) || role.contains(QLatin1String("front desk")))
      ++s.receptionists;
  }
  m_staffStats = s;
}

void ErpStore::syncDashboardFromLocalState() {
  const QString today = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
  qint64 todayReports = 0, ready = 0, pending = 0, testsPerformed = 0;
  double todayRevenue = 0.0, totalRevenue = 0.0, totalDue = 0.0;
  for (const DiagnosticReportModel &r : m_reports) {
    if (r.createdAt.value_or(QString()).startsWith(today)) {
      ++todayReports;
      todayRevenue += r.paidAmount;
    }
    totalRevenue += r.paidAmount;
    totalDue += r.balanceDue();
    if (r.status == QLatin1String("completed") || r.status == QLatin1String("verified") ||
        r.status == QLatin1String("delivered"))
      ++ready;
    else
      ++pending;
    testsPerformed += r.items.isEmpty() ? 1 : r.items.size();
  }
  const DashboardData &d = m_dashboard;
  DashboardChanges c;
  c.patientCount = std::max<qint64>(d.patientCount, m_patients.size());
  c.todayPatientCount = std::max(d.todayPatientCount, todayReports);
  c.reportCount = std::max<qint64>(d.reportCount, m_reports.size());
  c.testsPerformedCount = std::max(d.testsPerformedCount, testsPerformed);
  c.reportsReadyCount = ready >= 1 ? ready : d.reportsReadyCount;
  c.pendingReportsCount = pending >= 1 ? pending : d.pendingReportsCount;
  c.todayRevenue = todayRevenue > 0 ? todayRevenue : d.todayRevenue;
  c.totalRevenue = totalRevenue > 0 ? totalRevenue : d.totalRevenue;
  c.totalDue = totalDue > 0 ? totalDue : d.totalDue;
  c.recentPatients = firstUniqueById(m_patients, d.recentPatients, 10);
  c.recentReports = firstUniqueById(m_reports, d.recentReports, 10);
  m_dashboard = d.copyWith(c);
}

QCoro::Task<> ErpStore::syncBootstrap() {
  const SessionTicket asked = sessionTicket();
  if (!m_session) co_return;
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/sync/bootstrap"), {}, m_limits.request);
  const ServerOutcome r = co_await attempt(std::move(request));
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  if (r.answered()) {
    setOnline();
    applyBootstrapMap(r.answer);
    // The server's answer is kept exactly as received until the next persist.
    QCoro::Task<> saveAnswer = m_storage->saveBootstrapCache(r.answer);
    co_await std::move(saveAnswer);
    if (m_session) {
      QCoro::Task<> saveSession = saveSessionFile(*m_session);
      co_await std::move(saveSession);
    }
    notify();
  } else if (r.unreachable()) {
    setOffline();
    notify();
  } else if (r.rejected()) {
    m_errorMessage = r.message;
    notify();
  } else {
    r.rethrow();
  }
}

QCoro::Task<> ErpStore::refreshDashboard() {
  const SessionTicket asked = sessionTicket();
  if (!m_session) co_return;
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/dashboard"), {}, m_limits.shortRequest);
  const ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  if (r.answered()) {
    setOnline();
    m_dashboard = DashboardData::fromJson(r.answer);
    syncDashboardFromLocalState();
    QCoro::Task<> persist = persistLocalDatabase();
    co_await std::move(persist);
    notify();
  } else if (r.unreachable()) {
    setOffline();
    syncDashboardFromLocalState();
    notify();
  } else if (r.rejected()) {
    m_errorMessage = r.message;
    notify();
  } else {
    m_errorMessage = QStringLiteral("Dashboard refresh error: ") + r.message;
    notify();
  }
}
