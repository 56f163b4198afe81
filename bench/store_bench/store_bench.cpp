// Local database benchmark. Builds a lab of 20,000 reports with 8 lines each
// and 20,000 patients, saves it through the store, loads it into a fresh
// store and prints:
//   - the load time (read, parse and apply),
//   - how long a save blocks the UI thread,
//   - the whole save time, next to nlohmann's own dump of the same document
//     plus the disk write, measured in the same run,
//   - the resident memory with the database loaded.
// The load runs in a child process of its own (store_bench --load <folder>),
// so the resident memory it reports is that of a program that has just
// loaded the database, not one that also built and saved it.
// Usage: store_bench [reports] [lines] [patients]
#include "models/clock.h"
#include "services/store/erp_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QProcess>
#include <QCoro/QCoroTask>
#include <cstdio>
#include <unistd.h>
#include <iostream>

// The bench reaches the store's private state the same way the tests do.
struct ErpStoreBenchAccess {
  static void seed(ErpStore &s, LabSession session, QList<PatientModel> patients,
                   QList<DiagnosticReportModel> reports) {
    s.m_session = std::move(session);
    s.m_patients = std::move(patients);
    s.m_reports = std::move(reports);
    s.syncDashboardFromLocalState();
  }
  static void setSession(ErpStore &s, LabSession session) { s.m_session = std::move(session); }
  static QCoro::Task<> load(ErpStore &s) { return s.loadCachedBootstrap(); }
  static QByteArray serialise(const ErpStore &s) { return s.localDatabaseText(); }
  static void apply(ErpStore &s, const Json &j) { s.applyBootstrapMap(j); }
};

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

long residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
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

} // namespace

// The child: load the saved database into a fresh store and report.
int loadOnly(const QString &folder) {
  qputenv("APPDATA", folder.toUtf8());
  LabSession session;
  session.lab.id = 1;
  ErpStore store;
  ErpStoreBenchAccess::setSession(store, session);
  const long before = residentKb();
  QElapsedTimer t;
  t.start();
  QCoro::waitFor(ErpStoreBenchAccess::load(store));
  const double loadTime = ms(t);
  const long after = residentKb();
  std::printf("records loaded         : %lld reports, %lld patients\n", (long long)store.reports().size(),
              (long long)store.patients().size());
  std::printf("load (read+parse+apply): %.1f ms\n", loadTime);
  std::printf("resident memory loaded : %.1f MB (%.1f MB before the load)\n", after / 1024.0, before / 1024.0);

  return store.reports().isEmpty() ? 1 : 0;
}

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  if (argc > 2 && QByteArray(argv[1]) == "--load") return loadOnly(QString::fromLocal8Bit(argv[2]));
  const int reportCount = argc > 1 ? std::atoi(argv[1]) : 20000;
  const int lineCount = argc > 2 ? std::atoi(argv[2]) : 8;
  const int patientCount = argc > 3 ? std::atoi(argv[3]) : 20000;

  QTemporaryDir dir;
  qputenv("APPDATA", dir.path().toUtf8());
  qputenv("QOR_LAB_ERP_TEST_RUN", "1");

  LabSession session;
  session.baseUrl = QStringLiteral("http://127.0.0.1:9");
  session.token = QStringLiteral("bench-token");
  session.lab.id = 1;
  session.user.id = 1;

  QList<PatientModel> patients;
  patients.reserve(patientCount);
  for (int i = 1; i <= patientCount; ++i) patients.append(makePatient(i));
  QList<DiagnosticReportModel> reports;
  reports.reserve(reportCount);
  for (int i = 1; i <= reportCount; ++i) reports.append(makeReport(i, patients.at((i - 1) % patientCount), lineCount));

  double uiBlock = 0, wholeSave = 0, baseline = 0, baselineDump = 0;
  qint64 fileBytes = 0;
  {
    ErpStore store;
    ErpStoreBenchAccess::seed(store, session, patients, reports);
    patients.clear();
    reports.clear();

    // Warm-up save (first use of the writer thread and the thread pool).
    QCoro::waitFor(store.persistLocalDatabase());

    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
      QElapsedTimer whole;
      whole.start();
      QElapsedTimer block;
      block.start();
      QCoro::Task<> save = store.persistLocalDatabase(); // runs up to its first wait
      const double b = ms(block);
      QCoro::waitFor(std::move(save));
      const double w = ms(whole);
      uiBlock = round ? std::max(uiBlock, b) : b;
      wholeSave = round ? std::min(wholeSave, w) : w;

      // nlohmann alone: dump the same document and write it to disk.
      QElapsedTimer tb;
      tb.start();
      const Json doc = store.buildLocalDatabaseSnapshot();
      const double build = ms(tb);
      tb.restart();
      const QByteArray ser = ErpStoreBenchAccess::serialise(store);
      const double serial = ms(tb);
      if (round == 0) {
        std::printf("  (whole tree from the records %.1f ms; our parallel serialise %.1f ms)\n", build, serial);
        tb.restart();
        QCoro::waitFor(store.storage().writeAtomicAsync(dir.path() + QStringLiteral("/ready.json"), [ser] { return ser; }));
        std::printf("  (storage writer with the text ready %.1f ms)\n", ms(tb));
        QFile::remove(dir.path() + QStringLiteral("/ready.json"));
      }
      if (round == 0) {
        tb.restart();
        const Json parsed = parseJson(ser);
        std::printf("  (nlohmann parse of the whole text, one thread %.1f ms)\n", ms(tb));
        tb.restart();
        ErpStore other;
        ErpStoreBenchAccess::apply(other, parsed);
        std::printf("  (applying that parsed tree %.1f ms)\n", ms(tb));
      }
      QElapsedTimer t;
      t.start();
      const QByteArray text = dumpJson(doc);
      const double d = ms(t);
      QSaveFile f(dir.path() + QStringLiteral("/baseline.json"));
      f.open(QIODevice::WriteOnly);
      f.write(text);
      f.flush();
      ::fsync(f.handle());
      f.commit();
      const double bl = ms(t);
      baseline = round ? std::min(baseline, bl) : bl;
      baselineDump = round ? std::min(baselineDump, d) : d;
      fileBytes = text.size();
    }
    QFile::remove(dir.path() + QStringLiteral("/baseline.json"));
  }
  std::printf("lab                    : %d reports x %d lines, %d patients\n", reportCount, lineCount, patientCount);
  std::printf("file size              : %.1f MB\n", double(fileBytes) / 1e6);
  std::printf("save, UI thread block  : %.2f ms (worst of 3)\n", uiBlock);
  std::printf("save, whole            : %.1f ms (best of 3)\n", wholeSave);
  std::printf("nlohmann dump + write  : %.1f ms (dump alone %.1f ms; best of 3)\n", baseline, baselineDump);
  std::printf("save / baseline        : %.2f\n", wholeSave / baseline);
  std::fflush(stdout);

  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--load"), dir.path()});
  child.waitForFinished(-1);
  return child.exitCode();
}
