#include "support/store_fixture.h"

#include "models/clock.h"
#include "support/fake_secret_protector.h"
#include "services/api_client.h"
#include "services/atomic_file.h"

#include <QDir>
#include <QFile>

ErpStoreLimits StoreFixture::fastLimits() {
  ErpStoreLimits l;
  l.request = std::chrono::milliseconds(1500);
  l.shortRequest = std::chrono::milliseconds(800);
  l.logout = std::chrono::milliseconds(300);
  l.onlineLogin = std::chrono::milliseconds(1500);
  l.loginRetry = std::chrono::milliseconds(1500);
  l.heartbeatInterval = std::chrono::milliseconds(200);
  return l;
}

void StoreFixture::SetUp() {
  store = std::make_unique<ErpStore>(fastLimits(), std::make_shared<FakeSecretProtector>());
  store->api().configure(server.baseUrl());
  QObject::connect(store.get(), &ErpStore::changed, store.get(), [this] { ++notifications; });
}

void StoreFixture::TearDown() {
  if (store) {
    testenv::waitUntil([this] { return !store->isReplaying(); }, 5000);
    store->dispose();
    store.reset();
  }
}

LabSession StoreFixture::signIn(qint64 labId, qint64 userId, const QString &labCode) {
  LabSession s;
  s.baseUrl = server.baseUrl();
  s.token = QStringLiteral("token-%1").arg(userId);
  s.workstationName = QStringLiteral("WIN11-TEST");
  s.user.id = userId;
  s.user.name = QStringLiteral("User %1").arg(userId);
  s.user.email = QStringLiteral("user%1@lab.test").arg(userId);
  s.user.labId = labId;
  s.lab.id = labId;
  s.lab.code = labCode;
  s.lastSyncedAt = Clock::nowIso();
  ErpStoreTestAccess::setSession(*store, s);
  store->api().configure(server.baseUrl(), labId, s.token);
  return s;
}

OfflineQueueAction StoreFixture::queued(const QString &type, Json payload, std::optional<qint64> labId,
                                        std::optional<qint64> localId) {
  OfflineQueueAction a;
  a.id = QStringLiteral("Q-") + QString::number(Clock::nowMs());
  a.type = type;
  a.payload = std::move(payload);
  a.labId = labId;
  if (labId) a.userId = *labId * 10;
  a.localId = localId;
  a.requestId = ErpApiClient::newRequestKey();
  a.createdAt = Clock::nowIso();
  return a;
}

void StoreFixture::seedQueue(const QList<OfflineQueueAction> &actions) {
  ErpStoreTestAccess::setQueue(*store, actions);
  // The queue as the store holds it: every action with its request id.
  testenv::run(store->storage().savePendingQueue(store->pendingQueue()));
}

QList<OfflineQueueAction> StoreFixture::queueOnDisk() { return testenv::run(store->storage().loadPendingQueue()); }

QString StoreFixture::localFile(const QString &name) {
  return testenv::appDataDir() + QStringLiteral("/Qor_Lab_ERP/windows11/") + name;
}

Json StoreFixture::localJson(const QString &name) {
  // Read as a reader beside the program's writers must read on Windows, where
  // a file being renamed over is refused for a moment to one that does not
  // share deleting: a case's server reads the files while the program writes.
  const AtomicFile::Contents got = AtomicFile::readWhole(localFile(name));
  if (got.kind != AtomicFile::Contents::read) return nullptr;
  return parseJson(got.bytes);
}

QStringList StoreFixture::requestLines() const {
  QStringList lines;
  for (const TestServer::Request &r : server.requests()) {
    QString path = QString::fromStdString(r.path);
    if (path.startsWith(QLatin1String("/api/v1"))) path = path.mid(7);
    // Every request as it arrived: the client sends each one once, also when
    // its connection is dropped, so a repeat here is a real second request.
    lines << QString::fromStdString(r.method) + QLatin1Char(' ') + path;
  }
  return lines;
}
