// Local database: the snapshot written to bootstrap_cache.json, applying a
// snapshot or the server's bootstrap answer, staff counters, the dashboard
// corrected from local data, and the bootstrap and dashboard fetches.
#include "services/store/erp_store.h"
#include "services/store/store_merge.h"
#include "services/store/changes/store_changes.h"
#include "services/store/store_operations.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "models/clock.h"
#include "models/record_error.h"
#include "models/fast_json.h"
#include "models/json_view.h"
#include "models/text_util.h"
#include "services/async_util.h"
#include "services/aside_run.h"

#include <QPromise>
#include <QSet>
#include <QUnhandledException>
#include <QCoro/QCoroFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>
#include <deque>
#include <map>
#include <mutex>
#include <numeric>

// The lists of one save, captured on the UI thread. Copying the lists only
// bumps their reference counts; the records are serialised later, on the
// storage writer thread, while the UI goes on with its own (detached) copies.
struct ErpStore::LocalDatabaseSnapshot {
  std::optional<LabInfo> lab;
  // Only the lists the file keeps are written (not the ledger's period
  // summaries, nor the full staff list beside the one shown).
  StoreLists lists;

  Json toJson() const;
  // The compact JSON text of toJson(), produced without building the whole
  // tree and handed to `sink` in pieces, in order: large lists are serialised
  // in parallel chunks.
  void stream(const std::function<void(const QByteArray &)> &sink) const;
  QByteArray serialise() const;
};

namespace {

template <typename L> Json arrayOf(const L &list) {
  Json a = Json::array();
  for (const auto &r : list) a.push_back(r.toJson());
  return a;
}

// The text of a save on its way to the file: pieces are handed to the sink
// once about a megabyte has gathered, so the whole text never sits in memory.
class TextOut {
public:
  using Sink = std::function<void(const QByteArray &)>;
  explicit TextOut(const Sink &sink) : m_sink(sink) { m_buffer.reserve(kPiece + 65536); }
  ~TextOut() = default;
  TextOut &operator+=(char c) {
    m_buffer += c;
    return *this;
  }
  TextOut &operator+=(const char *text) {
    m_buffer += text;
    return *this;
  }
  TextOut &operator+=(const QByteArray &text) {
    if (m_buffer.size() + text.size() > kPiece) flush();
    if (text.size() >= kPiece)
      m_sink(text);
    else
      m_buffer += text;
    return *this;
  }
  void flush() {
    if (m_buffer.isEmpty()) return;
    m_sink(m_buffer);
    m_buffer.resize(0);
  }

private:
  static constexpr qsizetype kPiece = 1 << 20;
  const Sink &m_sink;
  QByteArray m_buffer;
};

// Serialises `list` as a compact JSON array into `out`. Records are
// independent values, so big lists are serialised in chunks on the thread
// pool, a bounded number ahead of the one being written, and the chunks are
// written in order as they are done.
template <typename L> void appendArray(TextOut &out, const L &list) {
  constexpr qsizetype kChunk = 256;
  constexpr size_t kAhead = 32;
  out += '[';
  const qsizetype n = list.size();
  auto chunkText = [&list](qsizetype begin, qsizetype end) {
    QByteArray text;
    for (qsizetype i = begin; i < end; ++i) {
      if (i != begin) text += ',';
      text += dumpJson(list.at(i).toJson());
    }
    return text;
  };
  if (n <= kChunk) {
    out += chunkText(0, n);
  } else {
    std::deque<QFuture<QByteArray>> ahead;
    qsizetype next = 0;
    auto launch = [&] {
      const qsizetype begin = next;
      next = std::min(n, next + kChunk);
      const qsizetype end = next;
      // Below normal priority: a save is never what the window waits for.
      ahead.push_back(Async::runInBackground([&chunkText, begin, end] { return chunkText(begin, end); }));
    };
    while (next < n && ahead.size() < kAhead) launch();
    bool first = true;
    while (!ahead.empty()) {
      const QByteArray part = ahead.front().result();
      ahead.pop_front();
      if (next < n) launch();
      if (!first) out += ',';
      first = false;
      out += part;
    }
  }
  out += ']';
}

void appendKey(TextOut &out, const char *key, bool first = false) {
  if (!first) out += ',';
  out += '"';
  out += key;
  out += "\":";
}

// `first` followed by the records of `second` whose id none of `first` has,
// keeping the first of each id; at most `limit` records.
template <typename T, typename L> QList<T> firstUniqueById(const L &first, const QList<T> &second, qsizetype limit) {
  QList<T> out;
  QSet<qint64> seen;
  auto take = [&](const auto &list) {
    for (const T &r : list) {
      if (out.size() >= limit) return;
      if (seen.contains(r.id)) continue;
      seen.insert(r.id);
      out.append(r);
    }
  };
  take(first);
  take(second);
  return out;
}

} // namespace

Json ErpStore::LocalDatabaseSnapshot::toJson() const {
  Json j = Json::object();
  j["lab"] = lab ? lab->toJson() : Json(nullptr);
  j["branches"] = arrayOf(lists.branches);
  j["tests"] = arrayOf(lists.tests);
  j["doctors"] = arrayOf(lists.doctors);
  j["commissions"] = arrayOf(lists.commissions);
  j["doctor_transactions"] = arrayOf(lists.doctorTransactions);
  j["patients"] = arrayOf(lists.patients);
  j["reports"] = arrayOf(lists.reports);
  j["reports_stats"] = lists.reportsStats ? lists.reportsStats->toJson() : Json(nullptr);
  j["samples"] = arrayOf(lists.samples);
  j["inventory_items"] = arrayOf(lists.inventoryItems);
  j["stock_logs"] = arrayOf(lists.stockLogs);
  j["expenses"] = arrayOf(lists.expenses);
  j["incomes"] = arrayOf(lists.incomes);
  j["finance_summary"] = lists.financeSummary.toJson();
  j["test_master_categories"] = arrayOf(lists.testMasterCategories);
  j["staff_members"] = arrayOf(lists.staff);
  j["staff_stats"] = lists.staffStats.toJson();
  j["dashboard"] = lists.dashboard.toJson();
  return j;
}

void ErpStore::LocalDatabaseSnapshot::stream(const std::function<void(const QByteArray &)> &sink) const {
  TextOut out(sink);
  out += '{';
  appendKey(out, "lab", true);
  out += lab ? dumpJson(lab->toJson()) : QByteArray("null");
  appendKey(out, "branches");
  appendArray(out, lists.branches);
  appendKey(out, "tests");
  appendArray(out, lists.tests);
  appendKey(out, "doctors");
  appendArray(out, lists.doctors);
  appendKey(out, "commissions");
  appendArray(out, lists.commissions);
  appendKey(out, "doctor_transactions");
  appendArray(out, lists.doctorTransactions);
  appendKey(out, "patients");
  appendArray(out, lists.patients);
  appendKey(out, "reports");
  appendArray(out, lists.reports);
  appendKey(out, "reports_stats");
  out += lists.reportsStats ? dumpJson(lists.reportsStats->toJson()) : QByteArray("null");
  appendKey(out, "samples");
  appendArray(out, lists.samples);
  appendKey(out, "inventory_items");
  appendArray(out, lists.inventoryItems);
  appendKey(out, "stock_logs");
  appendArray(out, lists.stockLogs);
  appendKey(out, "expenses");
  appendArray(out, lists.expenses);
  appendKey(out, "incomes");
  appendArray(out, lists.incomes);
  appendKey(out, "finance_summary");
  out += dumpJson(lists.financeSummary.toJson());
  appendKey(out, "test_master_categories");
  appendArray(out, lists.testMasterCategories);
  appendKey(out, "staff_members");
  appendArray(out, lists.staff);
  appendKey(out, "staff_stats");
  out += dumpJson(lists.staffStats.toJson());
  appendKey(out, "dashboard");
  out += dumpJson(lists.dashboard.toJson());
  out += '}';
  out.flush();
}

QByteArray ErpStore::LocalDatabaseSnapshot::serialise() const {
  QByteArray text;
  stream([&text](const QByteArray &piece) { text += piece; });
  return text;
}

ErpStore::LocalDatabaseSnapshot ErpStore::captureLocalDatabase() const {
  LocalDatabaseSnapshot s;
  if (m_session) s.lab = m_session->lab;
  s.lists = m_lists;
  return s;
}

Json ErpStore::buildLocalDatabaseSnapshot() const { return captureLocalDatabase().toJson(); }

QByteArray ErpStore::localDatabaseText() const { return captureLocalDatabase().serialise(); }

QCoro::Task<> ErpStore::persistLocalDatabase() {
  // Capture now, on the UI thread; serialise and write on the writer thread.
  auto snapshot = std::make_shared<const LocalDatabaseSnapshot>(captureLocalDatabase());
  const std::optional<LabSession> session = m_session;
  std::function<void(const std::function<void(const QByteArray &)> &)> produce =
      [snapshot](const std::function<void(const QByteArray &)> &sink) { snapshot->stream(sink); };
  QCoro::Task<> write = saveTelling(m_storage->saveBootstrapCacheStreamed(std::move(produce)));
  co_await std::move(write);
  if (session) {
    QCoro::Task<> saveSession = saveTelling(saveSessionFile(*session));
    co_await std::move(saveSession);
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
  std::optional<RecordList<PatientModel>> patients;
  std::optional<RecordList<DiagnosticReportModel>> reports;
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
  // After an apply: the full staff list it replaced.
  QList<StaffMemberModel> allStaff;
  // A bootstrap answer's text as the file keeps it.
  QByteArray fileText;

  // Reads every key of a snapshot or answer given as any value type of
  // models/json_view.h.
  // `split`: the text's lists of kSplitKeys split from it, read in place of
  // those keys of `map`.
  // `releaseSplit`: the split lists' text is given back to the system as
  // their records are read (the text is then not whole any more).
  // `patientsRead`: the split patients list already read (or its reader's
  // failure, thrown where the list would have been read).
  struct PatientsRead {
    std::vector<std::string_view> elements;
    std::optional<RecordList<PatientModel>> patients;
    std::exception_ptr failure;
  };
  template <typename V>
  static BootstrapParts read(const V &map, const SplitJsonObject *split = nullptr, bool releaseSplit = false,
                             PatientsRead *patientsRead = nullptr);
  // Reads JSON text with simdjson (the program's own parser where simdjson
  // refuses it); nothing when the text is no object. A record reader's
  // failure is thrown. With `reread` (the text again, from where it came),
  // the big lists' text is given back as it is read, so a large database
  // never holds its whole text and all its records at once; should the text
  // then have to be read as a whole, it is read again.
  static std::optional<BootstrapParts> fromText(QByteArray text,
                                                const std::function<std::optional<QByteArray>()> &reread = {});
};

// What reading a text off the UI thread found: the parts, or the failure to
// rethrow on the UI thread.
struct ErpStore::ReadOutcome {
  std::optional<BootstrapParts> parts;
  std::exception_ptr failure;
  template <typename F> static ReadOutcome of(F read) {
    ReadOutcome o;
    try {
      o.parts = read();
    } catch (...) {
      o.failure = std::current_exception();
    }
    return o;
  }
};

namespace {

// A value read with texts pooled: report lines repeat the same catalogue
// texts (names, categories, units, ranges) thousands of times, and one shared
// copy of each keeps a large database's memory in check. The pool looks texts
// up by their bytes, before any QString is made.
inline JsonRef pooled(const JsonRef &v, TextPool *) { return v; }
inline SimdValue pooled(const SimdValue &v, TextPool *pool) { return SimdValue(v.element(), pool); }

// Reads every element of a JSON array into records, in order, through
// asMap (an element that is not an object reads as a record of defaults).
// Big arrays are read in parallel, each chunk with a text pool of its own,
// straight into their places in the result. A reader's failure (a
// commission's payment history that is no list) reaches the caller.
// `placesFor(n)` gives where the n records go: a plain list's places, or shared
// pointers for a list shared record by record. `settle` sees each record
// before it is placed (on the reading thread).
struct NoSettling {
  template <typename T> void operator()(T &) const {}
};

// An element of a split list that simdjson refuses: the whole text is then
// read as before, by whichever parser takes it.
struct ElementRefused {};

// Records per chunk handed to a reading thread: a list of a few thousand
// goes in chunks of the most, and a shorter one in one chunk per processor,
// down to the least. A thousand reports read on one thread took about as long
// again as the rest of the load together.
constexpr qsizetype kReadChunk = 512;
constexpr qsizetype kLeastReadChunk = 128;

qsizetype readChunkFor(qsizetype n) {
  const qsizetype threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
  return std::clamp((n + threads - 1) / threads, kLeastReadChunk, kReadChunk);
}

// Reads n records in order into placesFor(n), big counts in parallel chunks
// with a text pool each. `sourceFor()` makes, once per chunk, what gives
// element i's value with that pool. A reader's failure reaches the caller;
// an element refused beats any other failure, since the whole text is then
// read another way.
// `done(begin, end)`, when given, hears of every range of records read
// (on the thread that read it).
struct NoRangeHook {
  void operator()(qsizetype, qsizetype) const {}
};

template <typename T, typename Places, typename Settle, typename SourceFor, typename Done = NoRangeHook>
void readRecords(qsizetype n, Places placesFor, Settle settle, SourceFor sourceFor, Done done = {}) {
  auto *place = placesFor(n);
  using Slot = std::remove_pointer_t<decltype(place)>;
  // A chunk takes a pool a finished chunk gave back: texts repeated across
  // chunks stay one copy, and no chunk fills a table of its own.
  std::mutex shelfLock;
  std::vector<std::unique_ptr<TextPool>> shelf;
  auto readRange = [place, &settle, &sourceFor, &shelfLock, &shelf, &done](qsizetype begin, qsizetype end) {
    std::unique_ptr<TextPool> pool;
    {
      const std::lock_guard lock(shelfLock);
      if (!shelf.empty()) {
        pool = std::move(shelf.back());
        shelf.pop_back();
      }
    }
    if (!pool) pool = std::make_unique<TextPool>();
    auto element = sourceFor();
    for (qsizetype i = begin; i < end; ++i) {
      T record = T::read(asMap(element(i, pool.get())));
      settle(record);
      if constexpr (std::is_same_v<Slot, T>)
        place[i] = std::move(record);
      else
        place[i] = std::make_shared<const T>(std::move(record));
    }
    done(begin, end);
    const std::lock_guard lock(shelfLock);
    shelf.push_back(std::move(pool));
  };
  // A list of one chunk is read on this thread: it starts and waits for no
  // other.
  const qsizetype chunk = readChunkFor(n);
  if (n <= chunk) {
    readRange(0, n);
    return;
  }
  QList<std::pair<qsizetype, qsizetype>> ranges;
  for (qsizetype start = 0; start < n; start += chunk) ranges.append({start, std::min(n, start + chunk)});
  std::vector<std::exception_ptr> failures(size_t(ranges.size()));
  QList<qsizetype> indexes(ranges.size());
  std::iota(indexes.begin(), indexes.end(), 0);
  QtConcurrent::blockingMap(indexes, [&](qsizetype k) {
    try {
      readRange(ranges.at(k).first, ranges.at(k).second);
    } catch (...) {
      failures[size_t(k)] = std::current_exception();
    }
  });
  std::exception_ptr firstFailure;
  for (const std::exception_ptr &failure : failures) {
    if (!failure) continue;
    try {
      std::rethrow_exception(failure);
    } catch (const ElementRefused &) {
      throw;
    } catch (...) {
      if (!firstFailure) firstFailure = failure;
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

template <typename T, typename V, typename Places, typename Settle = NoSettling>
void readInto(const V &array, Places placesFor, Settle settle = {}) {
  std::vector<V> elements;
  elements.reserve(size_t(array.size()));
  for (const auto e : array) elements.push_back(e);
  readRecords<T>(qsizetype(elements.size()), placesFor, settle, [&elements] {
    return [&elements](qsizetype i, TextPool *pool) { return pooled(elements[size_t(i)], pool); };
  });
}

// With `release`, a split list's text goes back to the system as its records are
// read: whenever the elements read from the start on, with none missing,
// reach far enough past what went back before, that stretch goes in one call.
// Few large calls: each one makes every reading thread's processor forget its
// address translations. Not too few either: the text held back is on top of
// the records already read (2 MB steps: a peak of 117 MB at 20,000 reports,
// 8 MB steps: 128 MB).
class ReadTextRelease {
public:
  ReadTextRelease(const std::vector<std::string_view> &elements, bool release)
      : m_elements(elements), m_release(release && !elements.empty()) {}
  void done(qsizetype begin, qsizetype end) {
    if (!m_release || begin >= end) return;
    const std::lock_guard lock(m_mutex);
    m_finished.emplace(begin, end);
    while (!m_finished.empty() && m_finished.begin()->first == m_readUpTo) {
      m_readUpTo = m_finished.begin()->second;
      m_finished.erase(m_finished.begin());
    }
    if (m_readUpTo == 0) return;
    const char *from = m_elements.front().data() + m_releasedBytes;
    const std::string_view last = m_elements[size_t(m_readUpTo - 1)];
    const char *to = last.data() + last.size();
    if (to - from < kStep) return;
    releasePages(from, to);
    m_releasedBytes = to - m_elements.front().data();
  }

private:
  static constexpr std::ptrdiff_t kStep = std::ptrdiff_t(2) << 20;
  const std::vector<std::string_view> &m_elements;
  const bool m_release;
  std::mutex m_mutex;
  std::map<qsizetype, qsizetype> m_finished; // ranges read beyond the unbroken start
  qsizetype m_readUpTo = 0;
  std::ptrdiff_t m_releasedBytes = 0;
};

// The same for a list split from its text: each element's text is parsed on
// its own, into a document each chunk reuses.
template <typename T, typename Places, typename Settle>
void readSplitInto(const std::vector<std::string_view> &elements, Places placesFor, Settle settle, bool release) {
  ReadTextRelease text(elements, release);
  readRecords<T>(
      qsizetype(elements.size()), placesFor, settle,
      [&elements] {
        return [&elements, parser = FastJsonValueParser()](qsizetype i, TextPool *pool) mutable {
          std::optional<SimdValue> value = parser.parse(elements[size_t(i)], pool);
          if (!value) throw ElementRefused{};
          return *value;
        };
      },
      [&text](qsizetype begin, qsizetype end) { text.done(begin, end); });
}

template <typename T, typename V> QList<T> readArray(const V &array) {
  QList<T> out;
  readInto<T>(array, [&out](qsizetype n) {
    out.resize(n);
    return out.data();
  });
  return out;
}

template <typename T, typename V> std::optional<QList<T>> listOf(const V &value) {
  if (value.kind() != JsonKind::list) return std::nullopt;
  return readArray<T>(value);
}

// `split`: the list's elements split from the text, read in place of `value`.
template <typename T, typename V, typename Settle = NoSettling>
std::optional<RecordList<T>> sharedListOf(const V &value, Settle settle = {},
                                          const std::vector<std::string_view> *split = nullptr,
                                          bool releaseSplit = false) {
  if (!split && value.kind() != JsonKind::list) return std::nullopt;
  std::vector<std::shared_ptr<const T>> out;
  auto places = [&out](qsizetype n) {
    out.resize(size_t(n));
    return out.data();
  };
  if (split)
    readSplitInto<T>(*split, places, settle, releaseSplit);
  else
    readInto<T>(value, places, settle);
  return RecordList<T>::fromShared(std::move(out));
}

// A report's own copy of its patient is nearly always the patient the
// patients list holds: when the two are equal, the report holds the list's
// record and its own copy goes at once, which keeps one patient in memory
// instead of two.
class SamePatients {
public:
  explicit SamePatients(const std::optional<RecordList<PatientModel>> &patients) {
    if (!patients) return;
    m_patients = *patients;
    m_byId.reserve(size_t(m_patients.size()));
    for (qsizetype i = 0; i < m_patients.size(); ++i) m_byId.emplace_back(m_patients.at(i).id, i);
    // By id, the first of a repeated id first.
    std::stable_sort(m_byId.begin(), m_byId.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  }
  // Only reads the list, so the reading threads share it.
  void operator()(DiagnosticReportModel &report) const {
    if (!report.patient) return;
    const PatientModel &own = *std::as_const(report.patient);
    const qint64 id = own.id;
    auto at = std::lower_bound(m_byId.begin(), m_byId.end(), id, [](const auto &e, qint64 v) { return e.first < v; });
    for (; at != m_byId.end() && at->first == id; ++at) {
      const PatientModel &listed = m_patients.at(at->second);
      if (listed == own) {
        report.patient = SharedRecord<PatientModel>::share(m_patients.sharedAt(at->second));
        return;
      }
    }
  }

private:
  RecordList<PatientModel> m_patients;
  std::vector<std::pair<qint64, qsizetype>> m_byId; // (id, place in the list), by id
};

template <typename T, typename V> std::optional<T> objectOf(const V &value) {
  if (value.kind() != JsonKind::object) return std::nullopt;
  return T::read(value);
}

// The records of a list key, or none when one of them holds a list that is
// not a list (a commission's payment history written as {}): the store then
// keeps what it has for that key rather than failing the whole database.
// Large lists are read on the thread pool, which hands such a failure back
// wrapped; any other failure still ends the read as before.
template <typename T, typename V> std::optional<QList<T>> listUnlessMalformed(const V &value) {
  try {
    return listOf<T>(value);
  } catch (const RecordFormatError &) {
    return std::nullopt;
  }
}

} // namespace

template <typename V>
ErpStore::BootstrapParts ErpStore::BootstrapParts::read(const V &map, const SplitJsonObject *split, bool releaseSplit,
                                                        PatientsRead *patientsRead) {
  const auto src = fieldsOf(map);
  auto splitList = [split](std::size_t k) { return split && split->split[k] ? &split->elements[k] : nullptr; };
  BootstrapParts p;
  p.lab = objectOf<LabInfo>(jsonAt(src, "lab"));
  p.branches = listOf<BranchModel>(jsonAt(src, "branches"));
  p.tests = listOf<TestCatalogItem>(jsonAt(src, "tests"));
  p.doctors = listOf<ReferralDoctorModel>(jsonAt(src, "doctors"));
  p.commissions = listUnlessMalformed<DoctorCommissionModel>(jsonAt(src, "commissions"));
  p.doctorTransactions = listOf<DoctorTransactionModel>(jsonAt(src, "doctor_transactions"));
  // The two lists that make nearly all of a large database.
  if (patientsRead) {
    if (patientsRead->failure) std::rethrow_exception(patientsRead->failure);
    p.patients = std::move(patientsRead->patients);
    const std::vector<std::string_view> &read = patientsRead->elements;
    if (releaseSplit && !read.empty()) releasePages(read.front().data(), read.back().data() + read.back().size());
  } else {
    p.patients = sharedListOf<PatientModel>(jsonAt(src, "patients"), NoSettling{}, splitList(0), releaseSplit);
  }
  {
    const SamePatients samePatients(p.patients);
    p.reports = sharedListOf<DiagnosticReportModel>(jsonAt(src, "reports"), std::cref(samePatients), splitList(1),
                                                    releaseSplit);
  }
  p.reportsStats = objectOf<ReportsDirectoryStats>(jsonAt(src, "reports_stats"));
  p.samples = listOf<SampleTrackingModel>(jsonAt(src, "samples"));
  p.inventoryItems = listOf<InventoryItemModel>(jsonAt(src, "inventory_items"));
  p.stockLogs = listOf<InventoryStockLogModel>(jsonAt(src, "stock_logs"));
  p.expenses = listOf<ExpenseModel>(jsonAt(src, "expenses"));
  p.incomes = listOf<IncomeModel>(jsonAt(src, "incomes"));
  p.financeSummary = objectOf<FinanceSummary>(jsonAt(src, "finance_summary"));
  p.testMasterCategories = listOf<TestMasterCategoryModel>(jsonAt(src, "test_master_categories"));
  p.staff = listOf<StaffMemberModel>(jsonAt(src, "staff_members"));
  p.staffStats = objectOf<StaffStatsModel>(jsonAt(src, "staff_stats"));
  p.dashboard = objectOf<DashboardData>(jsonAt(src, "dashboard"));
  return p;
}

namespace {
// The two lists that make nearly all of a large database, in the order
// BootstrapParts::read asks for them.
const std::vector<std::string_view> kSplitKeys = {"patients", "reports"};

// From this many patients, the list is read on the pool while the text after
// it (the reports) is still being split: the split is one pass on one
// thread, and the other processor would otherwise wait for it. A smaller
// list is read in about the time a pool task takes to start.
constexpr std::size_t kReadPatientsAheadFrom = 2048;
} // namespace

std::optional<ErpStore::BootstrapParts>
ErpStore::BootstrapParts::fromText(QByteArray text, const std::function<std::optional<QByteArray>()> &reread) {
  // The big lists element by element: a few kilobytes of parser memory each,
  // where a parse of the whole text fills buffers twice its size.
  // Pages are given back only when no one else holds the text.
  const bool release = reread && text.isDetached();
  // Whether every page of the text still holds what the file holds.
  bool whole = true;
  // The first large patients list met is read as soon as it is split, its
  // text given back as it is read.
  std::optional<PatientsRead> ahead;
  QFuture<void> aheadRead;
  auto listDone = [&](std::size_t key, const std::vector<std::string_view> &elements) {
    if (key != 0 || ahead || elements.size() < kReadPatientsAheadFrom) return;
    ahead.emplace();
    ahead->elements = elements;
    whole = !release;
    PatientsRead *read = &*ahead;
    aheadRead = QtConcurrent::run([read, release] {
      try {
        read->patients = sharedListOf<PatientModel>(SimdValue(), NoSettling{}, &read->elements, release);
      } catch (...) {
        read->failure = std::current_exception();
      }
    });
  };
  std::optional<SplitJsonObject> split = splitJsonObject(text, kSplitKeys, listDone);
  // It reads the text: done before anything else is done with the text.
  if (ahead) aheadRead.waitForFinished();
  // Taken only when it is the list the text's last patients key gives.
  auto sameList = [](const std::vector<std::string_view> &a, const std::vector<std::string_view> &b) {
    return a.size() == b.size() &&
           (a.empty() || (a.front().data() == b.front().data() &&
                          a.back().data() + a.back().size() == b.back().data() + b.back().size()));
  };
  PatientsRead *patientsRead =
      split && ahead && split->split[0] && sameList(ahead->elements, split->elements[0]) ? &*ahead : nullptr;
  if (!whole && !patientsRead) {
    // A list read for nothing (a patients key given again later, a text the
    // split refuses) gave back pages that are needed now: the text again,
    // read without giving anything back.
    ahead.reset();
    split.reset();
    text = QByteArray();
    std::optional<QByteArray> again = reread();
    if (!again) return std::nullopt;
    return fromText(std::move(*again));
  }
  if (split) {
    const FastJsonDocument rest(split->rest);
    if (rest.isFast() && rest.root().kind() == JsonKind::object) {
      try {
        return read(rest.root(), &*split, release, patientsRead);
      } catch (const ElementRefused &) {
        whole = !release;
      }
    }
  }
  if (!whole) {
    std::optional<QByteArray> again = reread();
    if (!again) return std::nullopt;
    text = std::move(*again);
  }
  // Whatever the split could not take (a malformed text, integers beyond 64
  // bits, a byte-order mark) is read as a whole, as the file's reader always
  // did.
  const FastJsonDocument doc(text);
  // The document holds its own copy of every text: the file's bytes can go
  // before the records are read.
  text = QByteArray();
  if (doc.isFast()) {
    const SimdValue root = doc.root();
    if (root.kind() != JsonKind::object) return std::nullopt;
    return read(root);
  }
  // simdjson refused the text: the program's own parser had its say.
  if (!doc.tree().is_object()) return std::nullopt;
  return read(JsonRef(doc.tree()));
}

void ErpStore::applyBootstrapMap(const Json &map) {
  BootstrapParts parts = BootstrapParts::read(JsonRef(map));
  applyBootstrapParts(parts);
}

namespace {
// Takes the new list and leaves the old one in `part`, so that the caller
// can free the old records away from the UI thread.
template <typename T> void swapIn(T &field, std::optional<T> &part) {
  if (part) std::swap(field, *part);
}
} // namespace

void ErpStore::applyBootstrapParts(BootstrapParts &p) {
  if (p.lab && m_session) m_session = m_session->copyWith(*p.lab, Clock::nowIso());
  swapIn(m_lists.branches, p.branches);
  swapIn(m_lists.tests, p.tests);
  swapIn(m_lists.doctors, p.doctors);
  swapIn(m_lists.commissions, p.commissions);
  swapIn(m_lists.doctorTransactions, p.doctorTransactions);
  swapIn(m_lists.patients, p.patients);
  swapIn(m_lists.reports, p.reports);
  if (p.reportsStats) m_lists.reportsStats = *p.reportsStats;
  swapIn(m_lists.samples, p.samples);
  swapIn(m_lists.inventoryItems, p.inventoryItems);
  swapIn(m_lists.stockLogs, p.stockLogs);
  swapIn(m_lists.expenses, p.expenses);
  swapIn(m_lists.incomes, p.incomes);
  swapIn(m_lists.financeSummary, p.financeSummary);
  swapIn(m_lists.testMasterCategories, p.testMasterCategories);
  if (p.staff) {
    std::swap(m_lists.staff, *p.staff);
    // The old full list goes with the parts; the new one shares the shown
    // list until either changes (copy-on-write).
    p.allStaff = std::move(m_lists.allStaff);
    m_lists.allStaff = m_lists.staff;
  }
  swapIn(m_lists.staffStats, p.staffStats);
  recalculateStaffStats(); // the counts follow the list, whatever was stored
  swapIn(m_lists.dashboard, p.dashboard);
  syncDashboardFromLocalState();
}

namespace {
// Frees a large text a few megabytes at a time. Unmapping tens of megabytes
// in one call holds the process's memory map for 15-20 ms, and any thread
// that needs the map meanwhile (the UI thread growing its heap) waits with it.
void dropInSteps(QByteArray text) {
  constexpr qsizetype kStep = qsizetype(4) << 20;
  // Pages are given back only when no one else holds the text.
  if (text.isDetached())
    for (qsizetype at = 0; at + kStep < text.size(); at += kStep)
      releasePages(text.constData() + at, text.constData() + at + kStep);
  text = QByteArray();
}
} // namespace

void ErpStore::releaseOffThread(BootstrapParts &&parts) {
  // What a first load replaces is nothing (a fresh store's empty lists): it
  // goes here rather than start a pool thread for it.
  auto none = [](const auto &list) { return !list || list->isEmpty(); };
  if (none(parts.patients) && none(parts.reports) && none(parts.samples) && none(parts.commissions) &&
      none(parts.doctorTransactions) && none(parts.stockLogs) && none(parts.expenses) && none(parts.incomes) &&
      parts.allStaff.isEmpty() && parts.fileText.isEmpty())
    return;
  // Dropping a large list of records is not work for the UI thread; the pool
  // thread drops the last reference when the task ends.
  auto held = std::make_shared<BootstrapParts>(std::move(parts));
  Async::letGoOnWorker(std::move(held));
}

QCoro::Task<> ErpStore::loadCachedBootstrap(std::optional<qint64> onlyForLab) {
  // The text is parsed and read into records on the writer thread, in the
  // turn that read it (the large lists in parallel on the pool): one trip off
  // the UI thread and back. Applying them is a handful of list swaps.
  auto outcome = std::make_shared<std::optional<ReadOutcome>>();
  {
    const Async::ActivityCount::Scope reading = m_offThreadReads.scope();
    QCoro::Task<> load = m_storage->useBootstrapCacheText(
        [outcome](std::optional<QByteArray> text, const LocalStorageService::Reread &reread) {
          if (!text) return;
          *outcome = ReadOutcome::of(
              [&text, &reread] { return BootstrapParts::fromText(std::exchange(*text, QByteArray()), reread); });
        });
    co_await std::move(load);
  }
  if (!*outcome) co_return; // no file
  if ((*outcome)->failure) std::rethrow_exception((*outcome)->failure);
  std::optional<BootstrapParts> &parts = (*outcome)->parts;
  if (!parts) co_return;
  if (onlyForLab && (!parts->lab || parts->lab->id != *onlyForLab)) co_return;
  applyBootstrapParts(*parts);
  releaseOffThread(std::move(*parts));
  // A large list's sums are counted on a worker; the load ends with them in.
  QCoro::Task<> counted = dashboardCounted();
  co_await std::move(counted);
}

void ErpStore::recalculateStaffStats() { StoreChanges::recountStaffStats(m_lists); }

namespace {
// Hints for reading a report soon: the fields the dashboard counts, then the
// texts they point to.
void prefetchFields(const DiagnosticReportModel &r) {
#if defined(__GNUC__)
  __builtin_prefetch(&r.status);
  __builtin_prefetch(&r.paidAmount);
  __builtin_prefetch(&r.createdAt);
  __builtin_prefetch(&r.items);
#else
  (void)r;
#endif
}
void prefetchTexts(const DiagnosticReportModel &r) {
#if defined(__GNUC__)
  if (r.createdAt) __builtin_prefetch(r.createdAt->constData());
  __builtin_prefetch(r.status.constData());
#else
  (void)r;
#endif
}
} // namespace

namespace {
// The dashboard's sums over one run of reports.
template <typename Tally, typename Run> Tally tallyRun(const Run &run, const QString &today) {
  Tally t;
  // The reports lie one by one across the heap, so each is a miss of the
  // cache and of the address table. Asking for reports a few steps ahead
  // lets those misses overlap: their fields eight ahead, their texts four
  // ahead.
  const size_t n = run.size();
  for (size_t i = 0; i < n; ++i) {
    if (i + 8 < n) prefetchFields(*run[i + 8]);
    if (i + 4 < n) prefetchTexts(*run[i + 4]);
    const DiagnosticReportModel &r = *run[i];
    if (r.createdAt && r.createdAt->startsWith(today)) {
      ++t.todayReports;
      t.todayRevenue += r.paidAmount;
    }
    t.totalRevenue += r.paidAmount;
    t.totalDue += r.balanceDue();
    if (r.status == QLatin1String("completed") || r.status == QLatin1String("verified") ||
        r.status == QLatin1String("delivered"))
      ++t.ready;
    else
      ++t.pending;
    t.testsPerformed += r.items.isEmpty() ? 1 : r.items.size();
  }
  return t;
}

// From this many reports not counted yet (a list that arrived whole: a
// fetch's answer, a bootstrap, the local database), the runs are counted on
// a worker instead of the UI thread: at 100,000 reports the pass is a few
// hundred milliseconds of cache misses. Fewer (an edit touches one run) are
// counted in place.
constexpr size_t kCountAsideFrom = 4096;
} // namespace

void ErpStore::syncDashboardFromLocalState() {
  const QString today = Clock::now().date().toString(QStringLiteral("yyyy-MM-dd"));
  // A new day changes what "today" sums; otherwise a run counted before and
  // unchanged since keeps its sums.
  QHash<const void *, const ReportTally *> kept;
  if (m_reportTallies.day == today)
    for (const auto &[key, tally] : m_reportTallies.runs) kept.insert(key.get(), &tally);
  using Run = std::vector<std::shared_ptr<const DiagnosticReportModel>>;
  std::vector<std::pair<std::shared_ptr<const void>, const Run *>> uncounted;
  size_t uncountedReports = 0;
  m_lists.reports.forEachRun([&](std::shared_ptr<const void> key, const Run &run) {
    if (!kept.contains(key.get())) {
      uncountedReports += run.size();
      uncounted.emplace_back(std::move(key), &run);
    }
  });
  const DashboardData &d = m_lists.dashboard;
  DashboardChanges c;
  c.patientCount = std::max<qint64>(d.patientCount, m_lists.patients.size());
  c.reportCount = std::max<qint64>(d.reportCount, m_lists.reports.size());
  c.recentPatients = firstUniqueById(m_lists.patients, d.recentPatients, 10);
  c.recentReports = firstUniqueById(m_lists.reports, d.recentReports, 10);
  const bool counting = !m_talliesCounted.isFinished(); // a default future is finished
  if (uncountedReports >= kCountAsideFrom || counting) {
    // The sums shown stay those of the list before until the worker's are
    // in; the run keys it holds keep each run's records alive and unchanged
    // (a change to a shared run copies it), so it reads them safely.
    if (!counting) {
      QPointer<ErpStore> self(this);
      // The sums are handed back through a promise whose continuation is
      // attached before the worker starts: one attached to a future that has
      // already ended runs at once, inside this call, and the sums would then
      // land (and notify) in the middle of the change that asked for them.
      auto promise = std::make_shared<QPromise<ReportTallies>>();
      promise->start();
      QFuture<ReportTallies> counted = promise->future();
      m_talliesCounted = counted.then(this, [self](ReportTallies sums) {
        if (!self) return;
        if (self->m_reportTallies.day != sums.day) self->m_reportTallies = ReportTallies{sums.day, {}};
        for (auto &run : sums.runs) self->m_reportTallies.runs.push_back(std::move(run));
        // Counted once more only if the list changed again meanwhile.
        self->m_talliesCounted = {};
        self->syncDashboardFromLocalState();
        self->notify();
      });
      (void)Async::runAside([promise, uncounted = std::move(uncounted), today] {
        ReportTallies out;
        out.day = today;
        out.runs.reserve(uncounted.size());
        for (const auto &[key, run] : uncounted) out.runs.emplace_back(key, tallyRun<ReportTally>(*run, today));
        promise->addResult(std::move(out));
        promise->finish();
      });
    }
    m_lists.dashboard = d.copyWith(c);
    return;
  }
  ReportTallies now;
  now.day = today;
  now.runs.reserve(m_reportTallies.runs.size() + 1);
  m_lists.reports.forEachRun([&](std::shared_ptr<const void> key, const Run &run) {
    if (const ReportTally *seen = kept.value(key.get())) {
      now.runs.emplace_back(std::move(key), *seen);
      return;
    }
    now.runs.emplace_back(std::move(key), tallyRun<ReportTally>(run, today));
  });
  qint64 todayReports = 0, ready = 0, pending = 0, testsPerformed = 0;
  double todayRevenue = 0.0, totalRevenue = 0.0, totalDue = 0.0;
  for (const auto &[key, t] : now.runs) {
    todayReports += t.todayReports;
    ready += t.ready;
    pending += t.pending;
    testsPerformed += t.testsPerformed;
    todayRevenue += t.todayRevenue;
    totalRevenue += t.totalRevenue;
    totalDue += t.totalDue;
  }
  // The sums of runs gone may hold the last copy of a list replaced whole.
  Async::letGoOnWorker(std::exchange(m_reportTallies, std::move(now)));
  c.todayPatientCount = std::max(d.todayPatientCount, todayReports);
  c.testsPerformedCount = std::max(d.testsPerformedCount, testsPerformed);
  c.reportsReadyCount = ready >= 1 ? ready : d.reportsReadyCount;
  c.pendingReportsCount = pending >= 1 ? pending : d.pendingReportsCount;
  c.todayRevenue = todayRevenue > 0 ? todayRevenue : d.todayRevenue;
  c.totalRevenue = totalRevenue > 0 ? totalRevenue : d.totalRevenue;
  c.totalDue = totalDue > 0 ? totalDue : d.totalDue;
  m_lists.dashboard = d.copyWith(c);
}

QCoro::Task<> ErpStore::dashboardCounted() {
  QPointer<ErpStore> self(this);
  while (self && !m_talliesCounted.isFinished()) {
    QFuture<void> counted = m_talliesCounted;
    co_await counted;
  }
}

namespace {
// Requests the bootstrap and hands its body back through `body`; the task's
// own answer is an empty map, so the outcome is sorted like any request's.
QCoro::Task<Json> fetchBootstrapBody(ErpApiClient *api, std::chrono::milliseconds limit,
                                     std::shared_ptr<QByteArray> body) {
  QCoro::Task<QByteArray> call = api->getBody(QStringLiteral("/sync/bootstrap"), {}, limit);
  *body = co_await std::move(call);
  co_return Json::object();
}
} // namespace

namespace {
// Whether the text is empty or only white space, as unicodeTrim sees it,
// without turning a large answer into UTF-16 to find out: an answer almost
// always starts with a plain character, which settles it at once.
bool isBlankText(const QByteArray &text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 0x09 && u <= 0x0D) || u == 0x20) continue;
    if (u < 0x80) return false;
    // A character beyond ASCII, maybe a space of its own: the full rule decides.
    return unicodeTrim(QString::fromUtf8(text)).isEmpty();
  }
  return true;
}
} // namespace

ErpStore::ReadOutcome ErpStore::readBootstrapAnswer(QByteArray body) {
  return ReadOutcome::of([&body]() -> std::optional<BootstrapParts> {
    // The answer as the client's answer map reads it: malformed UTF-8
    // replaced, blank or not an object an empty map.
    body = ErpApiClient::withValidUtf8(std::move(body));
    std::optional<BootstrapParts> parts;
    QByteArray fileText;
    if (!isBlankText(body)) {
      const FastJsonDocument doc(body);
      const qsizetype answerSize = body.size();
      body = QByteArray();
      if (doc.isFast() && doc.root().kind() == JsonKind::object) {
        parts = BootstrapParts::read(doc.root());
        // About the answer's size: grown piece by piece, the text would be
        // moved again and again.
        fileText.reserve(answerSize + 4096);
        // The file keeps the answer as the program writes that value.
        writeCompactJson(doc.root(), [&fileText](const QByteArray &piece) { fileText += piece; });
      } else if (!doc.isFast() && doc.tree().is_object()) {
        parts = BootstrapParts::read(JsonRef(doc.tree()));
        fileText = dumpJson(doc.tree());
      }
    }
    if (!parts) {
      parts = BootstrapParts::read(JsonRef(Json::object()));
      fileText = QByteArrayLiteral("{}");
    }
    parts->fileText = std::move(fileText);
    return parts;
  });
}

StoreMerge::Waiting ErpStore::waitingFor(const char *kind) const {
  StoreMerge::Waiting out;
  QSet<qint64> &ids = out.records;
  const QLatin1String wanted(kind);
  auto add = [&ids](const Json &v) {
    if (const auto id = StoreOps::integerOf(v)) ids.insert(*id);
  };
  for (const OfflineQueueAction &a : m_pendingQueue) {
    const StoreOps::Operation *op = StoreOps::operationOf(a.type);
    if (!op) continue;
    if (op->creates && wanted == QLatin1String(op->creates) && a.localId) ids.insert(*a.localId);
    if (op->target && wanted == QLatin1String(op->target.kind)) {
      add(jsonAt(a.payload, op->target.key));
      if (op->deletes())
        if (const auto id = StoreOps::integerOf(jsonAt(a.payload, op->target.key))) out.deleted.insert(*id);
    }
    // The report changes name their report in the path only.
    if (wanted == QLatin1String(StoreOps::Kind::report) && jsonHas(a.payload, "report_id"))
      add(jsonAt(a.payload, "report_id"));
    // A test entry for a new patient makes the patient here too.
    if (wanted == QLatin1String(StoreOps::Kind::patient) && a.type == QLatin1String(StoreOps::Type::testEntry)) {
      if (jsonHas(a.payload, "existing_patient_id"))
        add(jsonAt(a.payload, "existing_patient_id"));
      else if (a.localId)
        ids.insert(*a.localId);
    }
  }
  return out;
}

bool ErpStore::keepLocalChangesIn(BootstrapParts &p, const LocalDatabaseSnapshot &asked) const {
  namespace K = StoreOps::Kind;
  const auto keep = [](auto &fresh, const auto &base, const auto &now, const QSet<qint64> &queued) {
    return fresh && StoreMerge::keepChangesSince(*fresh, base, now, queued);
  };
  bool kept = false;
  kept |= keep(p.reports, asked.lists.reports, m_lists.reports, waitingFor(K::report).records);
  kept |= keep(p.patients, asked.lists.patients, m_lists.patients, waitingFor(K::patient).records);
  kept |= keep(p.tests, asked.lists.tests, m_lists.tests, waitingFor(K::test).records);
  kept |= keep(p.testMasterCategories, asked.lists.testMasterCategories, m_lists.testMasterCategories,
               waitingFor(K::testMaster).records);
  kept |= keep(p.doctors, asked.lists.doctors, m_lists.doctors, waitingFor(K::doctor).records);
  kept |= keep(p.samples, asked.lists.samples, m_lists.samples, waitingFor(K::sample).records);
  kept |=
      keep(p.inventoryItems, asked.lists.inventoryItems, m_lists.inventoryItems, waitingFor(K::inventoryItem).records);
  kept |= keep(p.expenses, asked.lists.expenses, m_lists.expenses, waitingFor(K::expense).records);
  kept |= keep(p.incomes, asked.lists.incomes, m_lists.incomes, waitingFor(K::income).records);
  kept |= keep(p.branches, asked.lists.branches, m_lists.branches, waitingFor(K::branch).records);
  kept |= keep(p.commissions, asked.lists.commissions, m_lists.commissions, QSet<qint64>{});
  return kept;
}

QCoro::Task<> ErpStore::syncBootstrap() {
  QCoro::Task<> sync = syncBootstrapSaving(false);
  co_await std::move(sync);
}

QCoro::Task<> ErpStore::syncBootstrapSaving(bool throwSaveFailures) {
  const SessionTicket asked = sessionTicket();
  auto saved = [this, throwSaveFailures](QCoro::Task<> save) -> QCoro::Task<> {
    if (throwSaveFailures) return save;
    return saveTelling(std::move(save));
  };
  if (!m_session) co_return;
  // The lists as they are now: what is done here while the snapshot is on
  // its way is kept over it (implicitly shared copies, nothing is copied).
  const LocalDatabaseSnapshot lists = captureLocalDatabase();
  auto body = std::make_shared<QByteArray>();
  QCoro::Task<Json> request = fetchBootstrapBody(m_api.get(), m_limits.request, body);
  const ServerOutcome r = co_await attempt(std::move(request));
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  if (r.answered()) {
    setOnline();
    // A large answer is parsed and read into records on the thread pool; the
    // UI thread only swaps the finished lists in.
    ReadOutcome outcome;
    {
      const Async::ActivityCount::Scope reading = m_offThreadReads.scope();
      QFuture<ReadOutcome> parse = QtConcurrent::run(
          [body = std::exchange(*body, QByteArray())]() mutable { return readBootstrapAnswer(std::move(body)); });
      outcome = co_await std::move(parse);
    }
    // Signed out, or someone else signed in, while the answer was read: it is
    // no longer this session's to apply.
    if (!isCurrent(asked)) co_return;
    if (outcome.failure) std::rethrow_exception(outcome.failure);
    // A lab record that is not the signed-in lab's (another lab's, or an id
    // that reads as no number) makes the whole answer no answer for this
    // session: nothing of it is applied or saved.
    if (outcome.parts->lab && !isOwnLab(*outcome.parts->lab)) {
      m_errorMessage = foreignLabMessage();
      releaseOffThread(std::move(*outcome.parts));
      notify();
      co_return;
    }
    QByteArray fileText = std::exchange(outcome.parts->fileText, QByteArray());
    const bool keptLocal = keepLocalChangesIn(*outcome.parts, lists);
    applyBootstrapParts(*outcome.parts);
    releaseOffThread(std::move(*outcome.parts));
    // The server's answer is kept as received until the next persist; with
    // local changes kept over it, the lists as they now are.
    if (keptLocal) {
      auto snapshot = std::make_shared<const LocalDatabaseSnapshot>(captureLocalDatabase());
      QCoro::Task<> saveLists = saved(m_storage->saveBootstrapCacheStreamed(
          [snapshot](const std::function<void(const QByteArray &)> &sink) { snapshot->stream(sink); }));
      co_await std::move(saveLists);
    } else {
      QCoro::Task<> saveAnswer = saved(m_storage->saveBootstrapCacheText([fileText] { return fileText; }));
      co_await std::move(saveAnswer);
    }
    // Handing tens of megabytes back to the system takes a frame or more;
    // a pool thread drops the text instead, a few megabytes at a time.
    (void)QtConcurrent::run([text = std::move(fileText)]() mutable { dropInSteps(std::move(text)); });
    if (m_session) {
      QCoro::Task<> saveSession = saved(saveSessionFile(*m_session));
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
  QCoro::Task<Json> request = m_api->get(QString::fromLatin1(StoreOps::Reads::dashboard), {}, m_limits.shortRequest);
  const ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  if (r.answered()) {
    setOnline();
    m_lists.dashboard = DashboardData::fromJson(r.answer);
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
