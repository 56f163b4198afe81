// Measures, side by side in one run, the time from process start to the first
// painted frame of (a) the sign-in screen inside the application root, with no
// saved session, and (b) a bare window with as many widgets, built by a
// program of its own that links Qt Widgets and nothing else
// (startup_bare_window, beside this program): what any Qt program of that
// size pays to start.
//
// Every sample is a fresh child process (this program re-executed with
// "--case signin", or the bare window's program), so dynamic loading, font
// set-up and the platform plugin are all counted. The parent stamps a monotonic clock just before starting the child;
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
#include "first_frame_watch.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace {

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

struct Sample {
  double seconds = -1;
  int widgets = 0;
};

// Starts this program again for one case and returns its start-to-frame time.
Sample runChild(const QString &program, const QStringList &args) {
  QTemporaryDir profile; // empty APPDATA: nothing saved, so no restore
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("APPDATA"), profile.path());
  env.insert(QStringLiteral("USERPROFILE"), profile.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const qint64 start = monotonicNs();
  child.start(program, args);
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
  const QString bareProgram = QFileInfo(self).absolutePath() + QStringLiteral("/startup_bare_window");
  const QStringList bareArgs{QString::number(warm.widgets)};
  if (runChild(bareProgram, bareArgs).seconds < 0) {
    std::cerr << "the bare window (" << bareProgram.toStdString() << ") did not report a frame" << std::endl;
    return 1;
  }

  std::vector<double> signIn, bare;
  int bareWidgets = 0;
  for (int i = 0; i < runs; ++i) {
    // Interleaved, so a busy moment on the machine hits both cases alike.
    const Sample s = runChild(self, {QStringLiteral("--case"), QStringLiteral("signin")});
    const Sample b = runChild(bareProgram, bareArgs);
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
  std::cout << "Qt Widgets-only window (" << bareWidgets << " widgets): median " << ms(ms2).toStdString() << ", min "
            << ms(*std::min_element(bare.begin(), bare.end())).toStdString() << std::endl;
#ifndef Q_OS_WIN
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3)
    std::cout << "load average: " << load[0] << " " << load[1] << " " << load[2] << std::endl;
#endif
  std::cout << "ratio: " << NumberText::fixed(ms1 / ms2, 2).toStdString()
            << "x (target <= 1.3x: " << (ms1 / ms2 <= 1.3 ? "met" : "MISSED") << ")" << std::endl;
  return 0;
}
