// Measures, side by side in one run, the time from process start to the first
// painted frame of (a) the sign-in screen inside the application root, with no
// saved session, and (b) a bare Qt window with about as many widgets.
//
// Every sample is a fresh child process (this program re-executed with
// "--case"), so dynamic loading, font set-up and the platform plugin are all
// counted. The parent stamps a monotonic clock just before starting the child;
// the child stamps the same clock once its first frame has been painted and
// flushed, and prints it. Run it under xvfb-run for a real X server, or with
// QT_QPA_PLATFORM=offscreen.
//
//   xvfb-run -a build/bench/startup_bench/startup_bench [runs]
#include "config/windows_profile.h"
#include "models/number_text.h"
#include "qor_lab_erp_app.h"
#include "services/store/erp_store.h"
#include "ui/login_screen.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <vector>

namespace {

// steady_clock is CLOCK_MONOTONIC on Linux, shared by every process, so a
// stamp taken in the parent and one taken in the child can be subtracted.
qint64 monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the first paint event of the widget `isTarget` accepts, then lets
// the event loop finish that paint pass (painting the children and flushing the
// backing store) before taking the stamp.
class FirstFrameWatch : public QObject {
public:
  template <typename Pred>
  explicit FirstFrameWatch(Pred isTarget, QWidget *window) : m_isTarget(isTarget), m_window(window) {}

  bool eventFilter(QObject *obj, QEvent *event) override {
    if (!m_seen && event->type() == QEvent::Paint && m_isTarget(obj)) {
      m_seen = true;
      QTimer::singleShot(0, this, [this] {
        const qint64 stamp = monotonicNs();
        const int widgets = int(m_window->findChildren<QWidget *>().size()) + 1;
        std::cout << "frame " << stamp << " widgets " << widgets << std::endl;
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

private:
  std::function<bool(QObject *)> m_isTarget;
  QWidget *m_window;
  bool m_seen = false;
};

int runSignInCase(int argc, char **argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Qor Lab ERP"));
  QorLabErpApp root(WindowsAppProfile::instance());
  FirstFrameWatch watch([](QObject *o) { return qobject_cast<LoginScreen *>(o) != nullptr; }, &root);
  app.installEventFilter(&watch);
  root.resize(1366, 768);
  root.show();
  return app.exec();
}

int runBareCase(int argc, char **argv, int widgets) {
  QApplication app(argc, argv);
  QWidget window;
  auto *layout = new QVBoxLayout(&window);
  // A plain mix of what a form holds: labels, fields, buttons, a check box.
  for (int made = 1; made < widgets;) {
    layout->addWidget(new QLabel(QStringLiteral("Label %1").arg(made), &window));
    if (++made >= widgets) break;
    layout->addWidget(new QLineEdit(&window));
    if (++made >= widgets) break;
    layout->addWidget(new QPushButton(QStringLiteral("Button"), &window));
    if (++made >= widgets) break;
    layout->addWidget(new QCheckBox(QStringLiteral("Check"), &window));
    ++made;
  }
  FirstFrameWatch watch([&window](QObject *o) { return o == &window; }, &window);
  app.installEventFilter(&watch);
  window.resize(1366, 768);
  window.show();
  return app.exec();
}

struct Sample {
  double seconds = -1;
  int widgets = 0;
};

// Starts this program again for one case and returns its start-to-frame time.
Sample runChild(const QString &self, const QStringList &args) {
  QTemporaryDir profile; // empty APPDATA: nothing saved, so no restore
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("APPDATA"), profile.path());
  env.insert(QStringLiteral("USERPROFILE"), profile.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const qint64 start = monotonicNs();
  child.start(self, args);
  if (!child.waitForFinished(30000)) {
    child.kill();
    child.waitForFinished();
    return {};
  }
  const QStringList parts = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
  if (parts.size() != 4 || parts[0] != u"frame") return {};
  return {double(parts[1].toLongLong() - start) / 1e9, parts[3].toInt()};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString ms(double seconds) { return NumberText::fixed(seconds * 1000, 1) + QStringLiteral(" ms"); }

} // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && QByteArray(argv[1]) == "--case") {
    const QByteArray which = argv[2];
    if (which == "signin") return runSignInCase(argc, argv);
    if (which == "bare") return runBareCase(argc, argv, argc >= 4 ? std::max(1, atoi(argv[3])) : 20);
    return 2;
  }
  const int runs = argc >= 2 ? std::max(1, atoi(argv[1])) : 9;
  const QString self = QString::fromLocal8Bit(argv[0]);
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const QByteArray display = qgetenv("DISPLAY");
  std::cout << "platform: "
            << (platform.isEmpty() ? (display.isEmpty() ? "default" : "xcb on " + display.toStdString())
                                   : platform.toStdString())
            << ", runs per case: " << runs << std::endl;

  // One warm-up of each so the first sample is not the one that loads the
  // libraries from disk.
  const Sample warm = runChild(self, {QStringLiteral("--case"), QStringLiteral("signin")});
  if (warm.seconds < 0) {
    std::cerr << "the sign-in case did not report a frame" << std::endl;
    return 1;
  }
  const QStringList bareArgs{QStringLiteral("--case"), QStringLiteral("bare"), QString::number(warm.widgets)};
  runChild(self, bareArgs);

  std::vector<double> signIn, bare;
  int bareWidgets = 0;
  for (int i = 0; i < runs; ++i) {
    // Interleaved, so a busy moment on the machine hits both cases alike.
    const Sample s = runChild(self, {QStringLiteral("--case"), QStringLiteral("signin")});
    const Sample b = runChild(self, bareArgs);
    if (s.seconds < 0 || b.seconds < 0) {
      std::cerr << "a child did not report a frame" << std::endl;
      return 1;
    }
    signIn.push_back(s.seconds);
    bare.push_back(b.seconds);
    bareWidgets = b.widgets;
  }
  const double ms1 = median(signIn), ms2 = median(bare);
  std::cout << "sign-in screen (" << warm.widgets << " widgets): median " << ms(ms1).toStdString() << ", min "
            << ms(*std::min_element(signIn.begin(), signIn.end())).toStdString() << std::endl;
  std::cout << "bare window    (" << bareWidgets << " widgets): median " << ms(ms2).toStdString() << ", min "
            << ms(*std::min_element(bare.begin(), bare.end())).toStdString() << std::endl;
  std::cout << "ratio: " << NumberText::fixed(ms1 / ms2, 2).toStdString() << "x (target <= 3x), sign-in "
            << (ms1 <= 0.2 ? "within" : "over") << " 0.2 s" << std::endl;
  return 0;
}
