// Replay benchmark. A loopback HTTP server answers every request at once;
// the store replays a queue of N actions to it and the whole replay is timed
// (requests, journal writes, the final whole write, the follow-up sync).
// Printed per N:
//   - the replay through the store,
//   - N requests alone (POSTs of one small body from one client, one after
//     the other), the floor any replay stands on,
//   - the replay's former way measured in the same run: each outcome
//     rebuilt, dumped and synced the whole remaining queue before the next
//     request (the cost the journal replaces).
// Then 1,000 actions three times, each beside the very requests its replay
// sends, sent alone (the ratio and its target); the same for 1,000 actions of
// which half make patients offline and the other half edit them or take a
// sample of them by their local ids (each create adds to the id map, each
// later action is sent with the server's id); and 1,000 actions while
// local-database saves of a large database run.
// Usage: replay_bench [N ...]    (default 100 250 500 1000 5000)
//        replay_bench ratio       the three side-by-side runs only (for a profile)
#include "bench_network.h"
#include "models/clock.h"
#include "services/store/erp_store.h"
#include "services/api_client.h"
#include "services/local_storage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QCoro/QCoroTask>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <thread>

// The bench reaches the store's private state the way the tests do.
struct ErpStoreBenchAccess {
  static void setSession(ErpStore &s, LabSession session) { s.m_session = std::move(session); }
  static void setQueue(ErpStore &s, const QList<OfflineQueueAction> &q) { s.replaceQueue(q); }
  static void setPatients(ErpStore &s, QList<PatientModel> patients) { s.m_lists.patients = std::move(patients); }
};

namespace {

double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

struct Loopback {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<qint64> nextPatientId{900000};
  Loopback() {
    auto answer = [](const httplib::Request &, httplib::Response &res) {
      res.status = 200;
      res.set_content("{}", "application/json");
    };
    server.set_tcp_nodelay(true);
    // A new patient is answered with its id, as the server does.
    server.Post(".*/patients", [this](const httplib::Request &, httplib::Response &res) {
      res.status = 201;
      res.set_content(Json{{"patient", {{"id", nextPatientId++}}}}.dump(), "application/json");
    });
    server.Get(".*", answer);
    server.Post(".*", answer);
    server.Put(".*", answer);
    server.Delete(".*", answer);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~Loopback() {
    server.stop();
    thread.join();
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

LabSession session(const QString &url) {
  LabSession s;
  s.baseUrl = url;
  s.token = QStringLiteral("bench-token");
  s.user.id = 70;
  s.user.name = QStringLiteral("Bench");
  s.lab.id = 7;
  s.lab.code = QStringLiteral("QOR");
  return s;
}

// A mix of the queue's common actions, each of a realistic size.
QList<OfflineQueueAction> makeQueue(int n) {
  QList<OfflineQueueAction> q;
  q.reserve(n);
  for (int i = 0; i < n; ++i) {
    OfflineQueueAction a;
    a.id = QStringLiteral("Q-%1").arg(1765000000000LL + i);
    a.labId = 7;
    a.userId = 70;
    a.createdAt = QStringLiteral("2026-12-15T09:30:00.000");
    switch (i % 4) {
    case 0:
      a.type = QStringLiteral("record_payment");
      a.payload = {{"report_id", 1000 + i}, {"amount", 150.5}, {"payment_mode", "Cash"}};
      break;
    case 1:
      a.type = QStringLiteral("update_findings");
      a.payload = {
          {"report_id", 1000 + i},
          {"status", "completed"},
          {"clinical_notes", "Within normal limits."},
          {"verified_by_name", "Dr A"},
          {"results", {{{"item_id", 5000 + i}, {"result_value", "5.1"}, {"is_abnormal", false}, {"remarks", ""}}}}};
      break;
    case 2:
      a.type = QStringLiteral("create_sample");
      a.payload = {
          {"patient_id", 200 + i}, {"sample_type", "Blood"}, {"notes", "Fasting sample, collected at the counter"}};
      break;
    default:
      a.type = QStringLiteral("save_patient");
      a.payload = {
          {"id", 300 + i}, {"name", "Patient Name"}, {"phone", "9876543210"}, {"age", 42}, {"gender", "Female"}};
      break;
    }
    q.append(a);
  }
  return q;
}

qint64 localPatientId(int i) { return -(1765000000000LL + i); }

// Half the actions make a patient offline (under a local id); each of the
// others edits the patient made just before it or takes a sample of that
// patient, naming it by its local id. With `serverIds`, the ids are the
// server's instead, as the replay sends them (the anchor's requests).
QList<OfflineQueueAction> makeCreatesQueue(int n, bool serverIds = false) {
  QList<OfflineQueueAction> q;
  q.reserve(n);
  for (int i = 0; i < n; ++i) {
    OfflineQueueAction a;
    a.id = QStringLiteral("Q-%1").arg(1765000000000LL + i);
    a.labId = 7;
    a.userId = 70;
    a.createdAt = QStringLiteral("2026-12-15T09:30:00.000");
    const qint64 patient = serverIds ? 900000 + i / 2 : localPatientId(i - i % 2);
    if (i % 2 == 0) {
      a.type = QStringLiteral("save_patient");
      a.payload = {{"name", "Patient Name"}, {"phone", "9876543210"}, {"age", 42}, {"gender", "Female"}};
      if (!serverIds) a.localId = patient;
    } else if (i % 4 == 1) {
      a.type = QStringLiteral("save_patient");
      a.payload = {
          {"id", patient}, {"name", "Patient Name K"}, {"phone", "9876543210"}, {"age", 42}, {"gender", "Female"}};
    } else {
      a.type = QStringLiteral("create_sample");
      a.payload = {
          {"patient_id", patient}, {"sample_type", "Blood"}, {"notes", "Fasting sample, collected at the counter"}};
    }
    q.append(a);
  }
  return q;
}

enum class Mix { common, creates };

QList<OfflineQueueAction> queueOf(Mix mix, int n, bool serverIds = false) {
  return mix == Mix::creates ? makeCreatesQueue(n, serverIds) : makeQueue(n);
}

// A fresh data folder for each measurement.
struct Folder {
  QTemporaryDir dir;
  Folder() { qputenv("APPDATA", dir.path().toUtf8()); }
};

double replayThroughStore(const QString &url, int n, bool withDatabaseSaves, int *leftOver = nullptr,
                          Mix mix = Mix::common) {
  Folder folder;
  ErpStore store;
  store.api().configure(url, 7, QStringLiteral("bench-token"));
  ErpStoreBenchAccess::setSession(store, session(url));
  const QList<OfflineQueueAction> queue = queueOf(mix, n);
  ErpStoreBenchAccess::setQueue(store, queue);
  QCoro::waitFor(store.storage().savePendingQueue(store.pendingQueue()));

  bool saving = withDatabaseSaves;
  int saves = 0;
  if (withDatabaseSaves) {
    // About 40 MB of local database, saved again and again while the replay runs.
    QList<PatientModel> patients;
    for (int i = 0; i < 100000; ++i) {
      Json p = {{"id", i + 1},
                {"patient_id", QStringLiteral("QOR-P%1").arg(i, 6, 10, QLatin1Char('0')).toStdString()},
                {"name", "Patient With A Fairly Long Name"},
                {"address", "House 12, Second Cross, Some Long Street Name, Near The Big Temple, City 560001"},
                {"phone", "9876543210"},
                {"email", "patient.name@example.com"},
                {"referred_by", "Dr Referring Doctor, Clinic Name"},
                {"notes", "Allergic to penicillin; diabetic; comes for monthly tests"}};
      patients.append(PatientModel::fromJson(p));
    }
    ErpStoreBenchAccess::setPatients(store, std::move(patients));
  }
  // One save after another for as long as the replay runs.
  auto saveAgain = [&]() -> QCoro::Task<> {
    while (saving) {
      QCoro::Task<> persist = store.persistLocalDatabase();
      co_await std::move(persist);
      ++saves;
    }
  };
  QCoro::Task<> saver = saveAgain();

  QElapsedTimer t;
  t.start();
  QCoro::waitFor(store.syncPendingQueue());
  const double took = ms(t);
  saving = false;
  QCoro::waitFor(std::move(saver));
  if (leftOver) *leftOver = store.pendingQueueCount();
  if (withDatabaseSaves) std::printf("  (database saves finished during the replay: %d)\n", saves);
  // Let the last save end before the folder goes.
  QCoro::waitFor(store.storage().loadBootstrapCacheText());
  return took;
}

double requestsAlone(const QString &url, int n) {
  ErpApiClient client(QStringLiteral("bench"), url);
  client.configure(url, 7, QStringLiteral("bench-token"));
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < n; ++i) QCoro::waitFor(client.post(QStringLiteral("/samples"), Json{{"n", i}}));
  return ms(t);
}

// The very requests the replay of makeQueue(n) sends (method, path, body and
// request key of each action), one after the other from one client.
double sameRequestsAlone(const QString &url, int n, Mix mix = Mix::common) {
  ErpApiClient client(QStringLiteral("bench"), url);
  client.configure(url, 7, QStringLiteral("bench-token"));
  const QList<OfflineQueueAction> queue = queueOf(mix, n, true);
  QList<StoreOps::Request> requests;
  for (const OfflineQueueAction &a : queue)
    requests.append(StoreOps::requestOf(a.type, a.payload, StoreOps::Side::replay));
  QElapsedTimer t;
  t.start();
  for (qsizetype i = 0; i < requests.size(); ++i) {
    const StoreOps::Request &r = requests.at(i);
    const QString key = QStringLiteral("bench-key-%1").arg(i);
    switch (r.method) {
    case StoreOps::Method::post: QCoro::waitFor(client.post(r.path, r.body, std::nullopt, key)); break;
    case StoreOps::Method::put: QCoro::waitFor(client.put(r.path, r.body, std::nullopt, key)); break;
    case StoreOps::Method::del: QCoro::waitFor(client.del(r.path, std::nullopt, key)); break;
    }
  }
  return ms(t);
}

// Each outcome rewrote the whole remaining queue (rebuilt, dumped, synced)
// before the next request went out.
double formerWay(const QString &url, int n) {
  Folder folder;
  ErpApiClient client(QStringLiteral("bench"), url);
  client.configure(url, 7, QStringLiteral("bench-token"));
  QList<OfflineQueueAction> queue = makeQueue(n);
  const QString path = folder.dir.path() + QStringLiteral("/offline_queue.json");
  QElapsedTimer t;
  t.start();
  while (!queue.isEmpty()) {
    const OfflineQueueAction a = queue.first();
    QCoro::waitFor(client.post(QStringLiteral("/samples"), a.payload));
    queue.removeFirst();
    Json list = Json::array();
    for (const OfflineQueueAction &rest : queue) list.push_back(rest.toJson());
    QSaveFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(dumpJson(list));
    f.commit();
  }
  return ms(t);
}

// The figure: 1,000 actions replayed against the same 1,000 requests
// (method, path, body and key of each) sent alone, three times side by side
// (each replay next to its own anchor, so a change of the machine's load
// falls on both).
void sideBySide(Loopback &server, Mix mix, const char *what) {
  const QString url = server.url();
  std::vector<double> replays, alones, ratios;
  for (int run = 0; run < 3; ++run) {
    int left = -1;
    server.nextPatientId = 900000;
    replays.push_back(replayThroughStore(url, 1000, false, &left, mix));
    alones.push_back(sameRequestsAlone(url, 1000, mix));
    ratios.push_back(replays.back() / alones.back());
    const double plain = requestsAlone(url, 1000);
    std::printf("%s, run %d: replay %7.0f ms, the same requests alone %7.0f ms, ratio %.2fx (1000 POSTs of one "
                "small body: %.0f ms, %.2fx)%s\n",
                what, run + 1, replays.back(), alones.back(), ratios.back(), plain, replays.back() / plain,
                left == 0 ? "" : "  (actions left!)");
  }
  const auto mid = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const auto [lo, hi] = std::minmax_element(ratios.begin(), ratios.end());
  const double ratio = mid(ratios);
  std::printf("replay of %s: median %.0f ms, anchor (the same requests alone) median %.0f ms, ratio median %.2fx "
              "(range %.2f-%.2f)  target <= 1.3x: %s\n",
              what, mid(replays), mid(alones), ratio, *lo, *hi, ratio <= 1.3 ? "met" : "MISSED");
  std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QList<int> sizes;
  bool ratioOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]) == QLatin1String("ratio"))
      ratioOnly = true;
    else
      sizes << QString::fromLocal8Bit(argv[i]).toInt();
  }
  if (sizes.isEmpty() && !ratioOnly) sizes = {100, 250, 500, 1000, 5000};
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  Loopback server;
  const QString url = server.url();

  if (!sizes.isEmpty())
    std::printf("%8s %12s %10s %14s %14s %16s\n", "actions", "replay ms", "ms/action", "requests ms", "former ms",
                "former ms/action");
  for (const int n : sizes) {
    int left = -1;
    const double replay = replayThroughStore(url, n, false, &left);
    const double alone = requestsAlone(url, n);
    const double former = n <= 1000 ? formerWay(url, n) : -1;
    std::printf("%8d %12.0f %10.3f %14.0f %14.0f %16.3f%s\n", n, replay, replay / n, alone, former,
                former < 0 ? -1.0 : former / n, left == 0 ? "" : "  (actions left!)");
    std::fflush(stdout);
  }
  sideBySide(server, Mix::common, "1000 actions");
  sideBySide(server, Mix::creates, "1000 actions, half of them creates");
  std::fflush(stdout);
  if (ratioOnly) return 0;
  std::printf("\n1000 actions while local-database saves run:\n");
  int left = -1;
  const double during = replayThroughStore(url, 1000, true, &left);
  std::printf("  replay %.0f ms (%.3f ms/action)%s\n", during, during / 1000, left == 0 ? "" : "  (actions left!)");
  return 0;
}
