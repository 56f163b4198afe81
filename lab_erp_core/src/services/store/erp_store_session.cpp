// Sign-in, the restore of a saved sign-in at start, the heartbeat and
// sign-out: who is signed in, and from which local files.
//
// Two rules beyond the plain sequence of steps:
// - The session becomes the store's only once a sign-in has gone through its
//   file saves, and an online sign-in whose first sync then fails is rolled
//   back, so a failed sign-in never leaves anyone signed in.
// - The cached lists always belong to the lab of the session that shows them:
//   the local database of another lab is not applied, and lists left by a
//   user of another lab are dropped before the new session is set.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "models/clock.h"
#include "services/async_util.h"

#include <QTimer>
#include <stdexcept>

namespace {

// The workstation's salt setting for new offline accounts. This installation
// keeps none of its own: empty selects the build's default salt, beside the
// random salt that every account entry gets.
QString workstationSalt() { return QString(); }

QString loginFailedText(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException &e) {
    return QStringLiteral("Login failed: ") + e.message;
  } catch (const std::exception &e) {
    return QStringLiteral("Login failed: ") + QString::fromUtf8(e.what());
  } catch (...) {}
  return QStringLiteral("Login failed: unknown error");
}

// The rejection's message when `error` is a server rejection.
std::optional<QString> rejectionMessage(const std::exception_ptr &error) {
  try {
    std::rethrow_exception(error);
  } catch (const ApiException &e) {
    if (!e.networkError) return e.message;
  } catch (...) {}
  return std::nullopt;
}

} // namespace

std::optional<QString> ErpStore::developmentBaseUrl() {
  const QString url = qEnvironmentVariable(kDevelopmentBaseUrlVariable).trimmed();
  if (url.isEmpty()) return std::nullopt;
  return url;
}

// ---------------------------------------------------------------------------
// Restore at start

QCoro::Task<> ErpStore::initialize() {
  m_isInitializing = true;
  notify();
  std::exception_ptr failure;
  try {
    if (const auto url = developmentBaseUrl()) m_api->configure(*url);

    // The three files are read side by side, and used in turn: one after
    // another, each read's hand-off to its worker thread and back held the
    // first screen back a little more.
    QCoro::Task<QList<OfflineQueueAction>> loadQueue = m_storage->loadPendingQueue();
    QCoro::Task<std::optional<Json>> loadIds = m_storage->loadQueueIdMap();
    QCoro::Task<std::optional<LabSession>> loadSession = m_storage->loadSession();
    const QList<OfflineQueueAction> queue = co_await std::move(loadQueue);
    replaceQueue(queue);
    // Actions of files written before every change had a request id got one
    // just now; the file keeps it, so every replay sends the same key.
    bool keyed = false;
    for (const OfflineQueueAction &a : queue) keyed = keyed || a.requestId.isEmpty();
    if (keyed) {
      QCoro::Task<> save = saveQueue();
      co_await std::move(save);
    }
    const std::optional<Json> ids = co_await std::move(loadIds);
    if (ids) applyIdMap(*ids);
    // No shell is up yet: the warning waits for it.
    if (m_storage->pendingQueueUnreadable())
      holdAlert(QStringLiteral("Offline Queue Unreadable"),
                QStringLiteral("The saved offline queue could not be read. It is kept aside and will not be sent."));

    const std::optional<LabSession> saved = co_await std::move(loadSession);
    if (saved) {
      replaceSession(*saved);
      m_staySignedIn = true; // it was kept on disk, so the user chose to stay
      m_api->configure(saved->baseUrl, saved->lab.id, saved->token);
      QCoro::Task<> apply = applyCachedDatabaseFor(saved->lab.id);
      co_await std::move(apply);
      setOffline(); // until the server answers
      startHeartbeat();
      Async::startDetached(refreshAfterRestore());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  m_isInitializing = false;
  notify();
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> ErpStore::refreshAfterRestore() {
  // Each step handles its own failures; anything escaping ends the sequence.
  // So does a sign-out (or another sign-in): the rest belongs to the restored
  // session only.
  const SessionTicket restored = sessionTicket();
  try {
    QCoro::Task<> beat = sendHeartbeat();
    co_await std::move(beat);
    if (!isCurrent(restored)) co_return;
    QCoro::Task<> bootstrap = syncBootstrap();
    co_await std::move(bootstrap);
    if (!isCurrent(restored)) co_return;
    QCoro::Task<> dashboard = refreshDashboard();
    co_await std::move(dashboard);
    if (!isCurrent(restored)) co_return;
    QCoro::Task<> doctors = loadDoctorsAfterSignIn();
    co_await std::move(doctors);
    if (!isCurrent(restored)) co_return;
    if (!m_pendingQueue.isEmpty()) {
      QCoro::Task<> replay = syncPendingQueue();
      co_await std::move(replay);
    }
  } catch (...) {}
}

QCoro::Task<> ErpStore::loadDoctorsAfterSignIn() {
  // The referral doctors fill the referrer choices of the first screens.
  QCoro::Task<> fetch = fetchDoctors();
  co_await std::move(fetch);
}

// ---------------------------------------------------------------------------
// Sign-in

QCoro::Task<bool> ErpStore::login(QString baseUrl, QString email, QString password, QString workstationName,
                                  bool staySignedIn) {
  const QString key = email.trimmed().toLower();
  m_isInitializing = false;
  m_isBusy = true;
  m_errorMessage.reset();
  notify();

  std::exception_ptr failure;
  bool signedIn = false;
  try {
    QCoro::Task<bool> online =
        attemptOnlineLogin(baseUrl, key, password, m_limits.onlineLogin, workstationName, staySignedIn);
    signedIn = co_await std::move(online);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    m_isBusy = false;
    notify();
    co_return signedIn;
  }

  if (isNetworkException(failure)) {
    std::exception_ptr offlineFailure;
    try {
      QCoro::Task<bool> offline = tryOfflineLogin(baseUrl, key, password, workstationName, staySignedIn);
      signedIn = co_await std::move(offline);
    } catch (...) {
      offlineFailure = std::current_exception();
    }
    if (offlineFailure) {
      // A local file that cannot be written: reported like any unexpected
      // sign-in error rather than escaping into the sign-in screen.
      signedIn = false;
      m_errorMessage = loginFailedText(offlineFailure);
    }
    m_isBusy = false;
    notify();
    co_return signedIn;
  }

  m_errorMessage = rejectionMessage(failure).value_or(loginFailedText(failure));
  m_isBusy = false;
  notify();
  co_return false;
}

QCoro::Task<bool> ErpStore::attemptOnlineLogin(QString baseUrl, QString email, QString password,
                                               std::chrono::milliseconds limit, QString workstationName,
                                               bool staySignedIn) {
  // The sign-in request carries neither the old token nor a lab id.
  const QString previousUrl = m_api->baseUrl();
  const std::optional<qint64> previousLab = m_api->labId();
  const std::optional<QString> previousToken = m_api->token();
  m_api->configure(baseUrl);
  const QString workstation = workstationName.trimmed();
  Json body = Json::object();
  body["email"] = jsonText(email);
  body["password"] = jsonText(password);
  body["workstation_name"] = jsonText(workstation);
  QCoro::Task<Json> request = m_api->post(QStringLiteral("/desktop/login"), body, limit);
  const Json answer = co_await std::move(request);

  // A success without a token (a captive portal's or a proxy's web page, or
  // a body that is no JSON object, which reads as an empty map) signs nobody
  // in: every later request would go out unauthenticated and for no lab.
  const QString token = asStr(jsonAt(answer, "token"));
  if (token.trimmed().isEmpty()) {
    m_api->configure(previousUrl, previousLab, previousToken);
    throw std::runtime_error(
        "The server's answer to the sign-in could not be used (no sign-in token). Check the server address.");
  }

  LabSession session;
  session.baseUrl = m_api->baseUrl();
  session.token = token;
  session.workstationName = workstation;
  session.user = UserInfo::fromJson(asMap(jsonAt(answer, "user")));
  session.lab = LabInfo::fromJson(asMap(jsonAt(answer, "lab")));
  session.lastSyncedAt = Clock::nowIso();
  m_api->configure(session.baseUrl, session.lab.id, session.token);

  const std::optional<LabSession> previous = m_session;
  const bool previousStay = m_staySignedIn;
  std::exception_ptr failure;
  try {
    QCoro::Task<> complete = completeOnlineLogin(session, email, password, staySignedIn);
    co_await std::move(complete);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return true;
  // A second sign-in (Enter pressed again) that went through meanwhile stays.
  if (m_session && m_session->token != session.token) std::rethrow_exception(failure);

  // Roll back: whoever was signed in before (normally nobody) stays so.
  stopHeartbeat();
  replaceSession(previous);
  m_staySignedIn = previousStay;
  if (previous)
    m_api->configure(previous->baseUrl, previous->lab.id, previous->token);
  else
    m_api->configure(session.baseUrl);
  // session.json as the one signed in before would have it: theirs when they
  // chose to stay signed in, otherwise (and with nobody) none.
  QCoro::Task<> restore = keepSessionOnDisk(previous.value_or(LabSession{}), previous && previousStay);
  try {
    co_await std::move(restore);
  } catch (...) {}
  std::rethrow_exception(failure);
}

QCoro::Task<> ErpStore::completeOnlineLogin(LabSession session, QString email, QString password, bool staySignedIn) {
  QCoro::Task<> keep = keepSessionOnDisk(session, staySignedIn);
  co_await std::move(keep);
  auto accountsSetAside = [this] {
    return m_storage->setAsidePaths().filter(QStringLiteral("offline_auth.unreadable-")).size();
  };
  const qsizetype asideBefore = accountsSetAside();
  QCoro::Task<> account = m_storage->saveOfflineAccount(email, workstationSalt(), password, session);
  co_await std::move(account);
  // An unreadable accounts file was moved aside by that save.
  reportUnreadableAccounts(accountsSetAside() > asideBefore);
  QCoro::Task<> lastEmail = m_storage->saveLastEmail(email);
  co_await std::move(lastEmail);

  // Another lab's records must not reach this lab's screens, not even until
  // the first sync has replaced the lists it returns.
  if (m_listsLabId != session.lab.id) clearCachedLists();
  m_listsLabId = session.lab.id;
  m_staySignedIn = staySignedIn;
  replaceSession(session);
  setOnline();

  QCoro::Task<> bootstrap = syncBootstrapSaving(true);
  co_await std::move(bootstrap);
  QCoro::Task<> dashboard = refreshDashboard();
  co_await std::move(dashboard);
  QCoro::Task<> doctors = loadDoctorsAfterSignIn();
  try {
    co_await std::move(doctors);
  } catch (...) {}
  startHeartbeat();
}

QCoro::Task<bool> ErpStore::tryOfflineLogin(QString baseUrl, QString email, QString password, QString workstationName,
                                            bool staySignedIn) {
  QCoro::Task<std::optional<Json>> lookup = m_storage->getOfflineAccount(email);
  const std::optional<Json> entry = co_await std::move(lookup);
  reportUnreadableAccounts(m_storage->offlineAuthUnreadable());

  if (!entry) {
    // Never signed in here: one more, longer try at the server.
    std::exception_ptr failure;
    bool signedIn = false;
    try {
      QCoro::Task<bool> retry =
          attemptOnlineLogin(baseUrl, email, password, m_limits.loginRetry, workstationName, staySignedIn);
      signedIn = co_await std::move(retry);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!failure) co_return signedIn;
    if (const auto rejected = rejectionMessage(failure))
      m_errorMessage = *rejected;
    else if (isNetworkException(failure))
      m_errorMessage = QStringLiteral("Offline Mode: No offline record found for \"") + email +
                       QStringLiteral("\". Please connect to the internet for initial login.");
    else
      m_errorMessage = loginFailedText(failure);
    co_return false;
  }

  if (!m_storage->verifyOfflinePassword(*entry, password)) {
    m_errorMessage = QStringLiteral("Invalid password.");
    co_return false;
  }
  const Json sessionMap = asMap(jsonAt(*entry, "session"));
  if (sessionMap.empty()) {
    m_errorMessage = QStringLiteral("Cached session corrupted. Please reconnect to the internet.");
    co_return false;
  }

  const LabSession session = LabSession::fromJson(sessionMap);
  m_api->configure(session.baseUrl, session.lab.id, session.token);
  QCoro::Task<> keep = keepSessionOnDisk(session, staySignedIn);
  co_await std::move(keep);
  QCoro::Task<> lastEmail = m_storage->saveLastEmail(email);
  co_await std::move(lastEmail);

  m_staySignedIn = staySignedIn;
  replaceSession(session);
  QCoro::Task<> apply = applyCachedDatabaseFor(session.lab.id);
  co_await std::move(apply);
  setOffline();
  // No request and no refresh: the first heartbeat is the first contact.
  startHeartbeat();
  co_return true;
}

// ---------------------------------------------------------------------------
// Sign-out

QCoro::Task<> ErpStore::logout() {
  stopHeartbeat();
  if (m_session) {
    // Best effort within a short limit; the request still carries the token.
    QCoro::Task<Json> request = m_api->post(QStringLiteral("/desktop/logout"), std::nullopt, m_limits.logout);
    QCoro::Task<ServerOutcome> told = attempt(std::move(request));
    co_await std::move(told);
  }
  replaceSession(std::nullopt);
  m_lists.dashboard = DashboardData{};
  QCoro::Task<> clear = m_storage->clearSession();
  co_await std::move(clear);
  notify();
}

// ---------------------------------------------------------------------------
// Heartbeat

void ErpStore::startHeartbeat() {
  stopHeartbeat();
  if (m_disposed) return;
  auto *timer = new QTimer(this);
  timer->setInterval(m_limits.heartbeatInterval);
  connect(timer, &QTimer::timeout, this, [this] { Async::startDetached(sendHeartbeat()); });
  timer->start();
  m_heartbeatTimer = timer;
}

QCoro::Task<> ErpStore::sendHeartbeat() {
  if (!m_session) co_return;
  const SessionTicket asked = sessionTicket();
  Json body = Json::object();
  body["workstation_name"] = jsonText(m_session->workstationName);
  QCoro::Task<Json> request = m_api->post(QStringLiteral("/desktop/heartbeat"), body, m_limits.shortRequest);
  QCoro::Task<ServerOutcome> beat = attempt(std::move(request), OfflineWhen::networkLike);
  const ServerOutcome r = co_await std::move(beat);
  // Signed out, or someone else signed in, while the beat was under way: the
  // answer says nothing about the session now signed in.
  if (!isCurrent(asked) || !m_session) co_return;

  if (r.answered()) {
    setOnline();
    m_session = m_session->copyWith(std::nullopt, Clock::nowIso());
    QCoro::Task<> save = saveTelling(saveSessionFile(*m_session));
    co_await std::move(save);
    notify();
    if (!m_pendingQueue.isEmpty()) Async::startDetached(syncPendingQueue());
  } else if (r.unreachable()) {
    setOffline();
    notify();
  } else if (r.rejected() && r.statusCode == 401) {
    // The token is no longer accepted; the user stays signed in and sees why.
    m_errorMessage = r.message;
    notify();
  }
}

// ---------------------------------------------------------------------------
// Session file and cached lists

void ErpStore::replaceSession(std::optional<LabSession> session) {
  m_session = std::move(session);
  ++m_sessionGeneration;
}

QCoro::Task<> ErpStore::saveSessionFile(LabSession session) {
  // Not for a session that has ended meanwhile (a save queued behind a
  // sign-out must not bring session.json back), nor when the user chose not
  // to stay signed in.
  if (!m_staySignedIn || !m_session || m_session->token != session.token) co_return;
  QCoro::Task<> save = m_storage->saveSession(std::move(session));
  co_await std::move(save);
}

QCoro::Task<> ErpStore::keepSessionOnDisk(LabSession session, bool staySignedIn) {
  if (staySignedIn) {
    QCoro::Task<> save = m_storage->saveSession(std::move(session));
    co_await std::move(save);
  } else {
    // Nothing of this sign-in may be restored at the next start.
    QCoro::Task<> clear = m_storage->clearSession();
    co_await std::move(clear);
  }
}

QCoro::Task<> ErpStore::applyCachedDatabaseFor(qint64 labId) {
  if (m_listsLabId != labId) clearCachedLists();
  m_listsLabId = labId;
  // A database without a lab, or of another lab, is not this lab's.
  QCoro::Task<> load = loadCachedBootstrap(labId);
  co_await std::move(load);
}

void ErpStore::clearCachedLists() {
  m_lists.dashboard = DashboardData{};
  m_lists.branches.clear();
  m_lists.tests.clear();
  m_lists.doctors.clear();
  m_lists.commissions.clear();
  m_lists.dailySummary.clear();
  m_lists.monthlySummary.clear();
  m_lists.referredCases.clear();
  m_lists.periodLabel = QStringLiteral("All Dates");
  m_lists.patients.clear();
  m_lists.reports.clear();
  m_lists.reportsStats.reset();
  m_lists.samples.clear();
  m_lists.inventoryItems.clear();
  m_lists.stockLogs.clear();
  m_lists.expenses.clear();
  m_lists.incomes.clear();
  m_lists.financeSummary = FinanceSummary{};
  m_lists.testMasterCategories.clear();
  m_lists.staff.clear();
  m_lists.allStaff.clear();
  m_lists.staffStats = StaffStatsModel{};
  m_lists.doctorTransactions.clear();
}
