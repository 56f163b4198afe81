// Test Entry's "Select Existing Patient" picker through its dialog: the real
// PatientPickerDialog over a store of N cached patients (20,000 by default;
// 100000 as a lab's year), its quick search answered by the tests' loopback
// server, each key typed into the search box and timed until the answer's
// rows are painted. The server is cpp-httplib on 127.0.0.1 in its own
// thread, as the tests' TestServer is (that one reports to GoogleTest).
//
//   QT_QPA_PLATFORM=offscreen build/bench/picker_bench/picker_bench [runs] [size]
//
// Two servers: one that finds the patients (up to 20, the server's page) and
// one that finds nobody, so the picker falls back to filtering the cached
// patients itself. The answers are made before the clock starts, so the
// figure is the program's: request, answer read, list filled, rows painted.
// Keys, each reported (median and range over the runs):
//   first       the first letter typed into the empty box
//   narrowing   each further letter
//   backspace   one letter taken back
//   clearing    the whole text selected and deleted
// Anchor: the same search request sent alone from one client, to the same
// server (the round trip any key stands on).
#include "bench_network.h"
#include "bench_support.h"
#include "pages/entry/patient_picker_state.h"
#include "services/api_client.h"
#include "services/store/erp_store.h"
#include "ui/entry/patient_picker_dialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QCoro/QCoroTask>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {
using bench::median;
using bench::ms;

const char *const kNames[] = {"Asha",  "Ravi", "Meena", "Kiran",  "Suresh",
                              "Priya", "Anil", "Divya", "Farhan", "Lakshmi"};

QList<PatientModel> patients(int n) {
  QList<PatientModel> out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    PatientModel p;
    p.id = i + 1;
    p.patientId = QStringLiteral("QOR-P%1").arg(i + 1, 6, 10, QLatin1Char('0'));
    p.name = QStringLiteral("%1 %2").arg(QString::fromLatin1(kNames[i % 10])).arg(i);
    p.phone = QStringLiteral("98%1").arg(10000000 + i * 7);
    p.age = 20 + i % 60;
    p.gender = i % 2 ? QStringLiteral("Female") : QStringLiteral("Male");
    out.append(std::move(p));
  }
  return out;
}

// What is typed, key by key: each step's text and its kind.
enum class Key { first, narrowing, backspace, clearing };
struct Step {
  Key kind;
  QString text; // the box's text after the key
};
const QList<Step> kSteps = {
    {Key::first, QStringLiteral("r")},
    {Key::narrowing, QStringLiteral("ra")},
    {Key::narrowing, QStringLiteral("rav")},
    {Key::narrowing, QStringLiteral("ravi")},
    {Key::narrowing, QStringLiteral("ravi ")},
    {Key::narrowing, QStringLiteral("ravi 1")},
    {Key::backspace, QStringLiteral("ravi ")},
    {Key::backspace, QStringLiteral("ravi")},
    {Key::clearing, QString()},
};

// The server's page for each text typed: up to 20 patients whose name,
// phone or UHID holds it (or none at all), made once before timing.
std::map<std::string, std::string> answers(const QList<PatientModel> &all, bool findsPatients) {
  std::map<std::string, std::string> out;
  for (const Step &s : kSteps) {
    Json found = Json::array();
    if (findsPatients) {
      const QString t = s.text.trimmed().toLower();
      for (const PatientModel &p : all) {
        if (found.size() >= 20) break;
        if (t.isEmpty() || p.name.toLower().contains(t) || p.phone.value_or(QString()).contains(t) ||
            p.patientId.toLower().contains(t))
          found.push_back(p.toJson());
      }
    }
    out[s.text.toStdString()] = Json{{"patients", found}}.dump();
  }
  return out;
}

// The quick search's server: each text's page as made beforehand.
struct SearchServer {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  explicit SearchServer(std::map<std::string, std::string> bodies) {
    server.set_tcp_nodelay(true);
    server.Get(
        "/api/v1/patients/search", [bodies = std::move(bodies)](const httplib::Request &req, httplib::Response &res) {
          const auto it = bodies.find(req.get_param_value("q"));
          res.status = 200;
          res.set_content(it != bodies.end() ? it->second : std::string(R"({"patients":[]})"), "application/json");
        });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~SearchServer() {
    server.stop();
    thread.join();
  }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }
};

// Types one key into the box and waits until the list took the answer to
// the new text and painted it.
double typeAndPaint(PatientPickerDialog &dialog, QLineEdit *box, const Step &step, int &resets) {
  const int before = resets;
  QElapsedTimer t;
  t.start();
  switch (step.kind) {
  case Key::first:
  case Key::narrowing: QTest::keyClick(box, step.text.back().toLatin1()); break;
  case Key::backspace: QTest::keyClick(box, Qt::Key_Backspace); break;
  case Key::clearing:
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    break;
  }
  QElapsedTimer limit;
  limit.start();
  while (resets == before && limit.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
  dialog.list()->viewport()->repaint();
  const double took = ms(t);
  if (resets == before || box->text() != step.text)
    std::printf("  (the list did not follow \"%s\")\n", qPrintable(step.text));
  return took;
}

struct Figures {
  std::map<Key, std::vector<double>> keys;
};

Figures run(ErpStore &store, int runs) {
  Figures f;
  DerivedLists derived;
  PatientPickerState::prepare(derived, store.patients());
  for (int i = 0; i < runs; ++i) {
    QWidget host;
    host.resize(1366, 768);
    host.show();
    PatientPickerDialog dialog(store, derived, &host);
    dialog.show();
    QApplication::processEvents();
    int resets = 0;
    QObject::connect(dialog.list()->model(), &QAbstractItemModel::modelReset, &dialog, [&resets] { ++resets; });
    QObject::connect(dialog.list()->model(), &QAbstractItemModel::layoutChanged, &dialog, [&resets] { ++resets; });
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("patientPickerSearch"));
    for (const Step &s : kSteps) f.keys[s.kind].push_back(typeAndPaint(dialog, box, s, resets));
    dialog.close();
  }
  return f;
}

double searchAlone(const QString &url, int runs) {
  ErpApiClient client(QStringLiteral("bench"), url);
  client.configure(url, 7, QStringLiteral("bench-token"));
  std::vector<double> each;
  for (int i = 0; i < runs; ++i)
    for (const Step &s : kSteps) {
      QElapsedTimer t;
      t.start();
      QCoro::waitFor(client.get(QStringLiteral("/patients/search"), QueryParams{{QStringLiteral("q"), s.text}}));
      each.push_back(ms(t));
    }
  return median(each);
}

const char *nameOf(Key k) {
  switch (k) {
  case Key::first: return "first key";
  case Key::narrowing: return "narrowing key";
  case Key::backspace: return "backspace";
  case Key::clearing: return "clearing the box";
  }
  return "";
}

} // namespace

int main(int argc, char **argv) {
  bench::GuiBench gui(argc, argv);
  const bench::Args arg = bench::args(argc, argv, 5);
  bench::printLoad();
  std::printf("picker through its dialog, %d cached patients, %d runs\n", arg.size, arg.runs);

  const QList<PatientModel> cached = patients(arg.size);
  for (const bool findsPatients : {true, false}) {
    SearchServer server(answers(cached, findsPatients));
    ErpStore store;
    LabSession session = bench::offlineSession();
    session.baseUrl = server.url();
    session.token = QStringLiteral("bench-token");
    session.lab.id = 7;
    store.api().configure(server.url(), 7, QStringLiteral("bench-token"));
    ErpStoreBenchAccess::setSession(store, session);
    ErpStoreBenchAccess::setPatients(store, cached);

    const double anchor = searchAlone(server.url(), arg.runs);
    const Figures f = run(store, arg.runs);
    std::printf("%s:\n", findsPatients ? "the server finds up to 20 patients"
                                       : "the server finds nobody (the cached patients filtered here)");
    for (const Key k : {Key::first, Key::narrowing, Key::backspace, Key::clearing}) {
      const std::string what = std::string("  ") + nameOf(k) + " until painted";
      bench::report(what.c_str(), f.keys.at(k), 16, "the search request alone", anchor);
    }
  }
  return 0;
}
