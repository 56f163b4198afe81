#include "services/http_transport.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QMutex>

namespace {

struct Opened {
  HttpTransportMaker maker = nullptr;
  QString why;
  bool tried = false;
};

QMutex &openedLock() {
  static QMutex lock;
  return lock;
}

Opened &opened() {
  static Opened o;
  return o;
}

} // namespace

HttpTransportMaker loadHttpTransportModule(const QString &dir, QString *why) {
  // Only the program's own folder is searched: a library found along the
  // system's search path (or, on Windows, the working folder) could be
  // anyone's.
#ifdef Q_OS_WIN
  QLibrary lib(dir + QStringLiteral("/orvanta_network.dll"));
#else
  QLibrary lib(dir + QStringLiteral("/liborvanta_network.so"));
#endif
  auto maker = reinterpret_cast<HttpTransportMaker>(lib.resolve("orvantaHttpTransport"));
  if (!maker && why) *why = lib.errorString();
  return maker; // QLibrary leaves the module loaded when it goes
}

void provideHttpTransport(HttpTransportMaker maker) {
  const QMutexLocker hold(&openedLock());
  Opened &o = opened();
  o.maker = maker;
  o.why.clear();
  o.tried = true;
}

std::unique_ptr<HttpTransport> openHttpTransport(QString *why) {
  HttpTransportMaker maker = nullptr;
  {
    const QMutexLocker hold(&openedLock());
    Opened &o = opened();
    if (!o.tried) {
      o.tried = true;
      o.maker = loadHttpTransportModule(QCoreApplication::applicationDirPath(), &o.why);
    }
    maker = o.maker;
    if (!maker && why) *why = o.why;
  }
  return std::unique_ptr<HttpTransport>(maker ? maker() : nullptr);
}
