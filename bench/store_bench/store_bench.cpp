// Local database benchmark (a program, not a test). For a lab of N reports
// with 8 lines each and N patients it measures, each figure next to its
// anchor in the same run:
//   - load of bootstrap_cache.json into a fresh store (read, parse, read the
//     records, apply) against RapidJSON's DOM parse of the same file on a
//     warm heap (its memory touched beforehand and reused), the
//     process's peak memory and the longest the UI thread went without a
//     turn (the longest gap between ticks of a 1 ms timer during the load);
//     then the same load again in the same process, into another fresh store
//     (best of 2): a fresh process pays a fault for the first touch of every
//     page it fills, which on a virtual machine costs several microseconds a
//     page, and the second load shows what the load itself costs;
//   - a save: the whole write against RapidJSON's dump of the same document
//     plus the same disk write; how long the UI thread is held; how long an
//     edit of a report, and of a patient, takes while the save runs;
//   - a bootstrap answer of N reports from a loopback server, applied, with
//     the longest UI-thread gap;
//   - load time and memory at 1,000, 5,000, 20,000, 50,000 and 100,000 reports.
// Each load and bootstrap runs in a child process of its own
// (store_bench --load <folder> / --bootstrap <folder>), so its memory is that
// of a program that has just done that one thing.
// Usage: store_bench [reports]      (default 20000; "table" for the size table)
#include "bench_network.h"
#include "models/clock.h"
#include "services/store/erp_store.h"
#include "services/api_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <httplib.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <thread>
#include <vector>
#include <unistd.h>

// The bench reaches the store's private state the same way the tests do.
struct ErpStoreBenchAccess {
  static void seed(ErpStore &s, LabSession session, QList<PatientModel> patients,
                   QList<DiagnosticReportModel> reports) {
    s.m_session = std::move(session);
    s.m_lists.patients = std::move(patients);
    s.m_lists.reports = std::move(reports);
    s.syncDashboardFromLocalState();
  }
  static void setSession(ErpStore &s, LabSession session) { s.m_session = std::move(session); }
  static QCoro::Task<> load(ErpStore &s) { return s.loadCachedBootstrap(); }
  static QByteArray serialise(const ErpStore &s) { return s.localDatabaseText(); }
  // An edit as the store's operations make one: a report replaced in place.
  static void editReport(ErpStore &s, qsizetype index) {
    ReportChanges c;
    c.status = QStringLiteral("verified");
    s.m_lists.reports.replace(index, s.m_lists.reports.at(index).copyWith(c));
  }
  // A patient's details changed, as the patient operations replace one.
  static void editPatient(ErpStore &s, qsizetype index) {
    PatientModel p = s.m_lists.patients.at(index);
    p.name += QStringLiteral(" (edited)");
    s.m_lists.patients.replace(index, std::move(p));
  }
};

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

long statusKb(const char *field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(int(strlen(field))).trimmed().split(' ').value(0).toLong();
  return -1;
}

// The longest time between two ticks of a 1 ms timer while it runs: how long
// the UI thread went without a turn.
class GapMeter {
public:
  GapMeter() {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_longest = std::max(m_longest, ms(m_since));
      m_since.restart();
    });
  }
  void start() {
    m_longest = 0;
    m_since.start();
    m_timer.start();
  }
  double stop() {
    m_longest = std::max(m_longest, ms(m_since));
    m_timer.stop();
    return m_longest;
  }

private:
  QTimer m_timer;
  QElapsedTimer m_since;
  double m_longest = 0;
};

// The longest gap of the same timer over a second in which the program does
// nothing: what the machine alone costs the UI thread, the floor under every
// gap figure.
double idleGap() {
  GapMeter gaps;
  gaps.start();
  QEventLoop idle;
  QTimer::singleShot(1000, &idle, &QEventLoop::quit);
  idle.exec();
  return gaps.stop();
}

PatientModel makePatient(qint64 id) {
  PatientModel p;
  p.id = id;
  p.patientId = QStringLiteral("LAB-P%1").arg(id, 6, 10, QLatin1Char('0'));
  p.title = QStringLiteral("Mr.");
  p.name = QStringLiteral("Patient Name %1").arg(id);
  p.age = 20 + id % 60;
  p.gender = id % 2 ? QStringLiteral("Male") : QStringLiteral("Female");
  p.phone = QStringLiteral("98%1").arg(10000000 + id);
  p.email = QStringLiteral("patient%1@example.com").arg(id);
  p.address = QStringLiteral("%1 Main Road, Sector %2, City").arg(id).arg(id % 40);
  p.referredBy = QStringLiteral("Dr. Referrer %1").arg(id % 50);
  p.reportsCount = 1;
  p.createdAt = QStringLiteral("2026-12-01T10:15:30.000");
  return p;
}

DiagnosticReportModel makeReport(qint64 id, const PatientModel &patient, int lines) {
  DiagnosticReportModel r;
  r.id = id;
  r.reportNumber = QStringLiteral("LAB-%1").arg(id, 7, 10, QLatin1Char('0'));
  r.daySrNo = id % 200;
  r.patientId = patient.id;
  r.patient = patient;
  r.status = id % 3 ? QStringLiteral("completed") : QStringLiteral("sample_collected");
  r.paymentStatus = QStringLiteral("partial");
  r.totalAmount = 1450.5;
  r.paidAmount = 1000.0;
  r.discountAmount = 50.0;
  r.referredBy = patient.referredBy;
  r.clinicalNotes = QStringLiteral("Fasting sample. Patient on medication.");
  r.qrCodeToken = QStringLiteral("tok-%1-abcdef0123456789").arg(id);
  r.verifiedByName = QStringLiteral("Dr. Pathologist");
  r.sampleCollectedAt = QStringLiteral("2026-12-01T10:20:00.000");
  r.reportedAt = QStringLiteral("2026-12-01T16:45:00.000");
  r.createdAt = QStringLiteral("2026-12-01T10:15:30.000");
  for (int i = 0; i < lines; ++i) {
    DiagnosticReportItemModel it;
    it.id = id * 10 + i;
    it.diagnosticReportId = id;
    it.testCatalogId = 100 + i;
    it.testName = QStringLiteral("Haemoglobin Test %1").arg(i);
    it.testCode = QStringLiteral("HB%1").arg(i);
    it.category = QStringLiteral("Haematology");
    it.sampleType = QStringLiteral("Blood EDTA");
    it.method = QStringLiteral("Automated analyser");
    it.price = 180.0 + i;
    it.resultValue = QStringLiteral("13.%1").arg(i);
    it.units = QStringLiteral("g/dL");
    it.referenceRange = QStringLiteral("12.0 - 16.0");
    it.remarks = QStringLiteral("Within normal limits");
    r.items.append(it);
  }
  return r;
}

LabSession benchSession(const QString &baseUrl = QStringLiteral("http://127.0.0.1:9")) {
  LabSession session;
  session.baseUrl = baseUrl;
  session.token = QStringLiteral("bench-token");
  session.lab.id = 1;
  session.user.id = 1;
  return session;
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

void writeAndSync(const QString &path, const char *data, qsizetype size) {
  QSaveFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(data, size);
  f.commit();
}

// Runs this program as a child with `args` and returns what it printed.
QByteArray child(const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(QCoreApplication::applicationFilePath(), args);
  p.waitForFinished(-1);
  return p.readAllStandardOutput();
}

} // namespace

// Child: load the saved database into a fresh store.
int loadOnly(const QString &folder) {
  qputenv("APPDATA", folder.toUtf8());
  double loadTime = 0, gap = 0, idle = 0;
  long peakKb = 0, rssKb = 0;
  long long reportCount = 0;
  {
    ErpStore store;
    ErpStoreBenchAccess::setSession(store, benchSession());
    GapMeter gaps;
    QElapsedTimer t;
    t.start();
    gaps.start();
    QCoro::waitFor(ErpStoreBenchAccess::load(store));
    loadTime = ms(t);
    gap = gaps.stop();
    peakKb = statusKb("VmHWM:");
    rssKb = statusKb("VmRSS:");
    reportCount = (long long)store.reports().size();
    // For a profiler: the fresh process's first load and nothing after it.
    if (qEnvironmentVariableIsSet("STORE_BENCH_FIRST_LOAD_ONLY")) {
      std::printf("%lld %.1f %.1f %.1f\n", reportCount, loadTime, peakKb / 1024.0, rssKb / 1024.0);
      return reportCount == 0 ? 1 : 0;
    }
    idle = idleGap();
  }

  // The same load again in this process, each time into a fresh store.
  double again = 1e9;
  for (int i = 0; i < 2; ++i) {
    QThreadPool::globalInstance()->waitForDone(); // the last store's records are gone
    ErpStore store;
    ErpStoreBenchAccess::setSession(store, benchSession());
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(ErpStoreBenchAccess::load(store));
    again = std::min(again, ms(t));
    if (store.reports().size() != reportCount) return 3;
  }

  // The anchor: RapidJSON's DOM parse of the same file on a warm heap (left
  // out when profiling the load alone). The document's memory comes from one
  // buffer touched beforehand and reused by every parse, after one parse that
  // is not timed, so the anchor pays no page faults and no growth of the
  // heap: the best a parse of this file can do here, best of 5.
  double rapid = 0;
  if (!qEnvironmentVariableIsSet("STORE_BENCH_LOAD_ONLY")) {
    const QByteArray text = readAll(folder + QStringLiteral("/Qor_Lab_ERP/windows11/bootstrap_cache.json"));
    std::vector<char> arena(size_t(text.size()) * 4 + (1 << 20), 1);
    rapidjson::MemoryPoolAllocator<> pool(arena.data(), arena.size());
    rapid = 1e9;
    for (int i = 0; i < 6; ++i) {
      QElapsedTimer r;
      r.start();
      {
        rapidjson::Document d(&pool);
        d.Parse(text.constData(), size_t(text.size()));
        if (i > 0) rapid = std::min(rapid, ms(r));
        if (d.HasParseError()) return 2;
      }
      pool.Clear();
    }
  }
  std::printf("%lld %.1f %.1f %.1f %.1f %.1f %.2f %.2f\n", reportCount, loadTime, again, rapid, peakKb / 1024.0,
              rssKb / 1024.0, gap, idle);
  return reportCount == 0 ? 1 : 0;
}

// Child: apply a bootstrap answer served by a loopback server.
int bootstrapOnly(const QString &folder) {
  qputenv("APPDATA", folder.toUtf8());
  const std::string body = readAll(folder + QStringLiteral("/answer.json")).toStdString();
  httplib::Server server;
  server.Get("/api/v1/sync/bootstrap", [&body](const httplib::Request &, httplib::Response &res) {
    // Not a JSON content type, so the server sends it as it is
    // instead of compressing 80 MB on every request. Sent from the
    // one copy in pieces: the real server is another process, and
    // a copy of 80 MB made and freed here would stall this
    // process's memory map under the program being measured.
    res.set_content_provider(body.size(), "application/octet-stream",
                             [&body](size_t offset, size_t length, httplib::DataSink &sink) {
                               sink.write(body.data() + offset, std::min<size_t>(length, 1 << 20));
                               return true;
                             });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&server] { server.listen_after_bind(); });

  const QString url = QStringLiteral("http://127.0.0.1:%1").arg(port);
  ErpStore store;
  ErpStoreBenchAccess::setSession(store, benchSession(url));
  store.api().configure(url, 1, QStringLiteral("bench-token"));
  GapMeter gaps;
  QElapsedTimer t;
  t.start();
  gaps.start();
  QCoro::waitFor(store.syncBootstrap());
  const double total = ms(t);
  const double gap = gaps.stop();
  server.stop();
  serving.join();
  const double peakMb = statusKb("VmHWM:") / 1024.0;
  std::printf("%lld %.1f %.2f %.1f %.2f\n", (long long)store.reports().size(), total, gap, peakMb, idleGap());
  return store.reports().isEmpty() ? 1 : 0;
}

struct Lab {
  QList<PatientModel> patients;
  QList<DiagnosticReportModel> reports;
};

Lab makeLab(int reports, int lines = 8) {
  Lab lab;
  lab.patients.reserve(reports);
  for (int i = 1; i <= reports; ++i) lab.patients.append(makePatient(i));
  lab.reports.reserve(reports);
  for (int i = 1; i <= reports; ++i) lab.reports.append(makeReport(i, lab.patients.at(i - 1), lines));
  return lab;
}

// Saves a lab of `reports` into `folder` and loads it in a child; prints
// one row.
void loadRow(int reports, const QString &folder) {
  {
    qputenv("APPDATA", folder.toUtf8());
    Lab lab = makeLab(reports);
    ErpStore store;
    ErpStoreBenchAccess::seed(store, benchSession(), std::move(lab.patients), std::move(lab.reports));
    QCoro::waitFor(store.persistLocalDatabase());
  }
  const qint64 bytes = QFileInfo(folder + QStringLiteral("/Qor_Lab_ERP/windows11/bootstrap_cache.json")).size();
  // A fresh process's first touches of memory cost what the machine makes
  // them cost at that moment (on a virtual machine, memory another process
  // just gave back is dear): five fresh processes, each figure their median
  // and the load's range beside it.
  constexpr int kRuns = 5;
  std::vector<std::vector<double>> runs(8);
  for (int run = 0; run < kRuns; ++run) {
    const QList<QByteArray> f = child({QStringLiteral("--load"), folder}).trimmed().split(' ');
    if (f.size() < 8) {
      std::printf("%8d  load failed\n", reports);
      return;
    }
    for (int k = 0; k < 8; ++k) runs[size_t(k)].push_back(f[k].toDouble());
  }
  auto median = [&runs](int k) {
    std::vector<double> v = runs[size_t(k)];
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto [lowest, highest] = std::minmax_element(runs[1].begin(), runs[1].end());
  std::printf("%8d  %7.1f MB  %8.1f ms (%.0f-%.0f)  %8.1f ms  %8.1f ms  %5.2fx  %5.2fx  %7.1f MB  %7.1f MB  %6.2f ms  "
              "%6.2f ms\n",
              reports, bytes / 1e6, median(1), *lowest, *highest, median(2), median(3), median(1) / median(3),
              median(2) / median(3), median(4), median(5), median(6), median(7));
  // The row against its targets: the load's ratio to its anchor, the
  // longest UI-thread gap, and at 20,000 and 100,000 the memory.
  const double ratio = median(1) / median(3);
  std::printf("          load/anchor %.2fx%s", ratio,
              reports >= 20000 ? (ratio <= 3 ? " against <= 3x: met" : " against <= 3x: MISSED") : "");
  if (reports <= 1000) std::printf("; load %.1f ms against < 50 ms: %s", median(1), median(1) < 50 ? "met" : "MISSED");
  std::printf("; longest UI gap %.2f ms against < 50 ms: %s", median(6), median(6) < 50 ? "met" : "MISSED");
  if (reports == 20000)
    std::printf("; resident %.1f MB against < 80 MB: %s; peak/resident %.2f against < 1.3: %s", median(5),
                median(5) < 80 ? "met" : "MISSED", median(4) / median(5),
                median(4) < 1.3 * median(5) ? "met" : "MISSED");
  if (reports == 100000)
    std::printf("; resident %.1f MB against < 400 MB: %s", median(5), median(5) < 400 ? "met" : "MISSED");
  std::printf("\n");
  std::fflush(stdout);
}

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc > 2 && QByteArray(argv[1]) == "--load") return loadOnly(QString::fromLocal8Bit(argv[2]));
  if (argc > 2 && QByteArray(argv[1]) == "--bootstrap") return bootstrapOnly(QString::fromLocal8Bit(argv[2]));
  if (argc > 3 && QByteArray(argv[1]) == "--make") {
    // Leaves a database of N reports in the folder, for profiling a child.
    const QString folder = QString::fromLocal8Bit(argv[2]);
    qputenv("APPDATA", folder.toUtf8());
    Lab lab = makeLab(std::atoi(argv[3]));
    ErpStore store;
    ErpStoreBenchAccess::seed(store, benchSession(), std::move(lab.patients), std::move(lab.reports));
    QCoro::waitFor(store.persistLocalDatabase());
    QFile::copy(folder + QStringLiteral("/Qor_Lab_ERP/windows11/bootstrap_cache.json"),
                folder + QStringLiteral("/answer.json"));
    return 0;
  }
  qputenv("QOR_LAB_ERP_TEST_RUN", "1");
  const bool table = argc > 1 && QByteArray(argv[1]) == "table";
  const int reportCount = argc > 1 && !table ? std::atoi(argv[1]) : 20000;

  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::printf("targets: 1,000 reports load < 50 ms in a fresh process; 20,000 and 100,000 each <= 3x the warm "
              "RapidJSON parse of the same file (the anchor); no UI-thread gap over 50 ms during a load; memory with "
              "20,000 loaded < 80 MB with the peak < 1.3x that, with 100,000 < 400 MB\n");
  std::printf("load, medians of 5 fresh processes: reports (8 lines each, as many patients) | file | store load, "
              "fresh process (range) | store load again in the process | RapidJSON DOM parse, warm | ratios | peak "
              "memory (first load) | memory after | longest UI gap | longest gap of an idle second\n");
  const QList<int> sizes = table ? QList<int>{1000, 5000, 20000, 50000, 100000} : QList<int>{reportCount};
  for (int size : sizes) {
    QTemporaryDir dir;
    loadRow(size, dir.path());
  }
  if (table) return 0;

  QTemporaryDir dir;
  qputenv("APPDATA", dir.path().toUtf8());
  double uiBlock = 0, wholeSave = 1e9, anchor = 1e9, anchorDump = 1e9, edit = 0, patientEdit = 0;
  qint64 fileBytes = 0;
  {
    Lab lab = makeLab(reportCount);
    ErpStore store;
    ErpStoreBenchAccess::seed(store, benchSession(), std::move(lab.patients), std::move(lab.reports));
    QCoro::waitFor(store.persistLocalDatabase()); // warm-up: writer thread, thread pool
    const QByteArray text = ErpStoreBenchAccess::serialise(store);
    fileBytes = text.size();
    rapidjson::Document doc;
    doc.Parse(text.constData(), size_t(text.size()));
    for (int round = 0; round < 3; ++round) {
      QElapsedTimer whole;
      whole.start();
      QCoro::Task<> save = store.persistLocalDatabase(); // runs up to its first wait
      uiBlock = std::max(uiBlock, ms(whole));
      // An edit while the save runs.
      QElapsedTimer e;
      e.start();
      ErpStoreBenchAccess::editReport(store, round);
      edit = std::max(edit, ms(e));
      QElapsedTimer pe;
      pe.start();
      ErpStoreBenchAccess::editPatient(store, round);
      patientEdit = std::max(patientEdit, ms(pe));
      QCoro::waitFor(std::move(save));
      wholeSave = std::min(wholeSave, ms(whole));

      // The anchor: RapidJSON writes the same document and the same disk write.
      QElapsedTimer t;
      t.start();
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      doc.Accept(writer);
      anchorDump = std::min(anchorDump, ms(t));
      writeAndSync(dir.path() + QStringLiteral("/anchor.json"), buffer.GetString(), qsizetype(buffer.GetSize()));
      anchor = std::min(anchor, ms(t));
    }
    QFile::remove(dir.path() + QStringLiteral("/anchor.json"));
    QFile answer(dir.path() + QStringLiteral("/answer.json"));
    answer.open(QIODevice::WriteOnly);
    answer.write(text);
  }
  std::printf("save: %d reports, file %.1f MB\n", reportCount, double(fileBytes) / 1e6);
  std::printf("  save, whole (best of 3)           : %.1f ms\n", wholeSave);
  std::printf("  RapidJSON dump + write (best of 3): %.1f ms (dump alone %.1f ms)\n", anchor, anchorDump);
  std::printf("  save / anchor                     : %.2f\n", wholeSave / anchor);
  std::printf("  UI thread held by a save (worst)  : %.2f ms\n", uiBlock);
  std::printf("  edit of a report during a save    : %.3f ms (worst of 3)\n", edit);
  std::printf("  edit of a patient during a save   : %.3f ms (worst of 3)\n", patientEdit);
  std::fflush(stdout);

  QFile::remove(dir.path() + QStringLiteral("/Qor_Lab_ERP/windows11/bootstrap_cache.json"));
  const QList<QByteArray> b = child({QStringLiteral("--bootstrap"), dir.path()}).trimmed().split(' ');
  if (b.size() >= 5)
    std::printf("bootstrap answer from a loopback server: %s reports, whole sync %s ms, longest UI gap %s ms, "
                "peak memory %s MB, longest gap of an idle second %s ms\n",
                b[0].constData(), b[1].constData(), b[2].constData(), b[3].constData(), b[4].constData());
  else
    std::printf("bootstrap: failed\n");
  return 0;
}
