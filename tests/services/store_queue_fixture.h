#pragma once
// What the offline queue's tests share: the requests a loopback server saw,
// without the replay's follow-ups, and a fixture that answers everything.
#include "services/offline_queue_file.h"
#include "support/fake_secret_protector.h"
#include "support/store_fixture.h"

namespace storequeue {

struct Sent {
  QString method, path;
  Json body; // null for a request without a body
  bool operator==(const Sent &) const = default;
};

inline void PrintTo(const Sent &s, std::ostream *os) {
  *os << s.method.toStdString() << ' ' << s.path.toStdString() << ' ' << (s.body.is_null() ? "" : s.body.dump());
}

inline QList<Sent> sentRequests(const TestServer &server) {
  QList<Sent> out;
  for (const TestServer::Request &r : server.requests()) {
    QString path = QString::fromStdString(r.path);
    if (path.startsWith(QLatin1String("/api/v1"))) path = path.mid(7);
    out.append({QString::fromStdString(r.method), path, r.body.empty() ? Json(nullptr) : r.json()});
  }
  return out;
}

// The replay's own follow-up requests after anything was sent.
inline QList<Sent> withoutFollowUps(QList<Sent> list) {
  list.removeIf([](const Sent &s) {
    return s.method == QLatin1String("GET") &&
           (s.path == QLatin1String("/sync/bootstrap") || s.path == QLatin1String("/dashboard"));
  });
  return list;
}

inline QStringList typesOf(const QList<OfflineQueueAction> &q) {
  QStringList t;
  for (const auto &a : q) t << a.type;
  return t;
}

} // namespace storequeue

class StoreQueue : public StoreFixture {
protected:
  void answerEverything() {
    server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
  }
};
