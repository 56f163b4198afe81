// Store core: construction, notification, alerts, the failure test, dispose.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "config/build_settings.h"
#include "services/aside_run.h"
#include "services/async_util.h"

#include <QTimer>
#include <stdexcept>

ErpStore::ErpStore(QObject *parent) : ErpStore(ErpStoreLimits{}, nullptr, parent) {}

ErpStore::FetchTurn::~FetchTurn() { Async::letGoOnWorker(std::move(lists)); }

ErpStore::ErpStore(ErpStoreLimits limits, std::shared_ptr<SecretProtector> protector, QObject *parent)
    : StoreView(parent), m_limits(limits),
      m_api(std::make_unique<ErpApiClient>(QStringLiteral("Qor-Lab-Win11"), BuildSettings::defaultBaseUrl())),
      m_storage(std::make_unique<LocalStorageService>(windowsTargetName(WindowsAppProfile::instance().target),
                                                      std::move(protector))) {
  // Requests without a limit of their own use the client's default.
  m_api->setDefaultTimeout(m_limits.request);
}

ErpStore::~ErpStore() {
  m_disposed = true;
  stopHeartbeat();
  finishRunningOperations();
}

void ErpStore::finishRunningOperations() {
  // This runs while every member still exists: a resumed operation sees an
  // ordinary transport failure and takes its usual path, so a change cut off
  // here still reaches the queue file. Left waiting, the coroutines would
  // never be freed, or would wake later on a store that is gone.
  m_api->shutDown();
  // The requests end inside shutDown(). File operations are not cut short
  // and need no limit here: each one ends, the writer waits for them on its
  // way out anyway, and a caller woken after the store is gone would use
  // freed memory.
  Async::drainUntil([this] {
    return m_api->requestsInFlight() == 0 && m_storage->operationsInFlight() == 0 && m_offThreadReads.value() == 0;
  });
}

void ErpStore::notify() {
  if (!m_disposed) emit changed();
}

void ErpStore::emitAlert(const QString &title, const QString &message, bool isError, bool isWarning) {
  ++m_alertSequence;
  m_lastAlert = ErpAlertEvent{m_alertSequence, title, message, isError, isWarning};
}

void ErpStore::recordSuccess(const QString &title, const QString &message, bool warning) {
  m_errorMessage.reset();
  emitAlert(title, message, false, warning);
}

void ErpStore::recordFailure(const QString &title, const QString &message) {
  m_errorMessage = message;
  emitAlert(title, message, true, false);
}

void ErpStore::tellLocalSaveFailed(const std::exception &e) {
  if (m_localSaveFailureTold) return;
  m_localSaveFailureTold = true;
  recordFailure(QStringLiteral("Not Saved on This Computer"),
                QString::fromUtf8(e.what()) +
                    QStringLiteral(" What is on screen is kept until the program closes; the last copy saved on this "
                                   "computer is unchanged."));
  notify();
}

QCoro::Task<> ErpStore::saveTelling(QCoro::Task<> save) {
  try {
    co_await std::move(save);
  } catch (const StorageError &e) {
    tellLocalSaveFailed(e);
    co_return;
  }
  localSaveWorked();
}

void ErpStore::triggerAlert(const QString &title, const QString &message) {
  recordSuccess(title, message, true);
  notify();
}

QString ErpStore::baseUrl() const { return m_api->baseUrl(); }

QCoro::Task<std::optional<QString>> ErpStore::loadLastEmail() { return m_storage->loadLastEmail(); }

void ErpStore::clearMessages() {
  m_errorMessage.reset();
  notify();
}

void ErpStore::stopHeartbeat() {
  if (m_heartbeatTimer) {
    m_heartbeatTimer->stop();
    m_heartbeatTimer->deleteLater();
  }
  m_heartbeatTimer.clear();
}

void ErpStore::dispose() {
  m_disposed = true;
  stopHeartbeat();
}

bool ErpStore::isNetworkException(const std::exception &error) {
  if (const auto *api = dynamic_cast<const ApiException *>(&error)) return api->networkError;
  const QString text = QString::fromUtf8(error.what()).toLower();
  static const char *const kMarkers[] = {"socketexception",    "failed host lookup",   "network is unreachable",
                                         "connection refused", "connection timed out", "clientexception",
                                         "offline mode active"};
  for (const char *marker : kMarkers)
    if (text.contains(QLatin1String(marker))) return true;
  return false;
}

bool ErpStore::isNetworkException(std::exception_ptr error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception &e) {
    return isNetworkException(e);
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Answers a fetch cannot use

// The answer goes; the reason is taken like a refusal by the server.
void ErpStore::refuseAnswer(ServerOutcome &r, const QString &why) {
  r.error = std::make_exception_ptr(std::runtime_error(why.toStdString()));
  r.message = why;
  r.answer = Json::object();
  r.statusCode = 0;
  r.kind = ServerOutcome::Kind::rejected;
}

void ErpStore::requireLists(ServerOutcome &r, std::initializer_list<std::string_view> keys) {
  if (!r.answered()) return;
  for (const std::string_view key : keys) {
    if (jsonAt(r.answer, key).is_array()) continue;
    const QString name =
        QString::fromUtf8(key.data(), qsizetype(key.size())).replace(QLatin1Char('_'), QLatin1Char(' '));
    refuseAnswer(
        r, QStringLiteral("The server's answer holds no %1 list; the records on this computer are kept.").arg(name));
    return;
  }
}

void ErpStore::requireRecord(ServerOutcome &r, std::string_view key, const QString &what) {
  if (!r.answered()) return;
  const Json &record = jsonAt(r.answer, key);
  if (record.is_object() && asInt(jsonAt(record, "id")) > 0) return;
  refuseAnswer(r, QStringLiteral("The server's answer holds no %1, so the change could not be confirmed. Nothing was "
                                 "changed here; look for it in the list before you try again.")
                      .arg(what));
}

QString ErpStore::foreignLabMessage() {
  return QStringLiteral("The server's answer is not for this lab; nothing was changed.");
}
