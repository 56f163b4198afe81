#pragma once
// ErpStore: the one observable store of the program. It holds the signed-in
// session, every cached lab list, the offline queue and the user-facing flags,
// performs every server operation and notifies (`changed()`) after each one.
//
// The definition is split by domain, one file each:
//   erp_store.cpp          fields, notification, alerts, dispose, the failure test
//   erp_store_localdb.cpp  local database snapshot, bootstrap, dashboard figures
//   erp_store_change.cpp   the one runner of the changes (ErpStore::change)
//   changes/<domain>.cpp   each change's row and its answer and offline applies
//   erp_store_queue.cpp    operation-pattern helpers, offline queue and replay
//   erp_store_idmap.cpp    server ids of records made offline, for the replay
//   store_operations.cpp   one row per change the queue can hold: its request,
//                          the ids it names, what its create yields
//   erp_store_<domain>.cpp the lab operations (patients, reports, samples, ...)
//   store_lists.h          the lab's lists as one value (StoreLists)
//   store_view.h           what the screens read (StoreView: the session, the
//                          lists, the flags, changed()), which ErpStore is and
//                          which page logic that only reads includes alone
//
// Everything runs on the user-interface thread. Only the serialisation of a
// local-database save runs on the storage writer thread, and it works on a
// snapshot of implicitly shared lists taken when the save was asked for.
//
// Two rules of coroutines here: no co_await inside a catch block (hence
// `attempt`), and, because g++ 12 may destroy temporaries of a co_await
// full-expression twice, build a task in a named local and await that
// (`QCoro::Task<Json> call = m_api->get(...); co_await attempt(std::move(call));`).
//
// A change operation builds its payload and hands it to the one runner with
// its change row (services/store/changes/<domain>.cpp, store_change.h):
//
//   QCoro::Task<bool> ErpStore::deleteDoctor(qint64 doctorId) {
//     QCoro::Task<bool> run = change(StoreChanges::deleteDoctor, Json{{"doctor_id", doctorId}});
//     co_return co_await std::move(run);
//   }
//
// The runner (erp_store_change.cpp) sends the request its operation row
// builds (store_operations.cpp); answered, it applies the answer to the
// lists, raises the success alert, fetches the list again or asks for the
// dashboard as the row says, saves and notifies; refused, it raises the
// failure alert; unreachable, it queues the change first (a change the
// queue file cannot take is not kept and shows nowhere), then applies the
// payload offline to the lists, saves, raises the "(Offline)" alert and
// notifies.
//
// A create made offline queues the local record's id (`localId`), so the
// replay can map it to the server's id and rewrite the later actions that
// refer to it (edits, deletes, payments, findings).
// A fetch: `attempt(request, OfflineWhen::networkLike)`; answered: merge (the
// rules of services/store/store_merge.h) and
// persist; unreachable: setOffline(); rejected: m_errorMessage = r.message.
#include "config/windows_profile.h"
#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/inventory_records.h"
#include "models/json.h"
#include "models/money_records.h"
#include "models/patient_records.h"
#include "models/record_id.h"
#include "models/record_list.h"
#include "models/session.h"
#include "models/staff_records.h"
#include "models/summary_records.h"
#include "services/async_util.h"
#include "services/offline_queue_action.h"
#include "services/store/erp_alert_event.h"
#include "services/store/store_lists.h"
#include "services/store/store_merge.h"
#include "services/store/store_operations.h"
#include "services/store/store_queries.h"
#include "services/store/store_view.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <array>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <optional>
#include <string_view>
#include <utility>

class ErpApiClient;
class LocalStorageService;
namespace StoreChanges {
struct Change;
struct OfflineContext;
enum class Refetch;
enum class Unreachable;
} // namespace StoreChanges
class QTimer;
class ReplayGate;
class SecretProtector;

// Time limits of the store's requests and timers. The defaults are the
// production values; tests pass milliseconds.
struct ErpStoreLimits {
  std::chrono::milliseconds request{25000};     // the client's own default
  std::chrono::milliseconds shortRequest{5000}; // most fetches, the dashboard, staff/branch/settings
  std::chrono::milliseconds logout{3000};
  std::chrono::milliseconds onlineLogin{15000};
  std::chrono::milliseconds loginRetry{20000};
  std::chrono::milliseconds heartbeatInterval{120000};
  // How many replay outcomes may still be on their way to the disk when the
  // next queued action is sent (0: each is on disk first). Waiting for each
  // sync (milliseconds) would make the disk, not the server, set the pace;
  // the request ids make the few a crash could resend harmless.
  std::size_t replayUnrecordedOutcomes = 8;
};

class ErpStore : public StoreView {
  Q_OBJECT

public:
  explicit ErpStore(QObject *parent = nullptr);
  // `protector` guards the secrets kept on disk (token, queued passwords);
  // null uses the platform's protection.
  ErpStore(ErpStoreLimits limits, std::shared_ptr<SecretProtector> protector, QObject *parent = nullptr);
  // Cuts off every request in flight and lets the operations waiting on the
  // network or the disk run to their end before anything is freed; they
  // notify nobody.
  ~ErpStore() override;

  // ---- State read by the screens (StoreView holds the rest) ----------------
  // The client and the files are the store's own: pages and widgets never
  // reach them (checked at configure).
  ErpApiClient &api() { return *m_api; }
  const ErpApiClient &api() const { return *m_api; }
  LocalStorageService &storage() { return *m_storage; }
  const ErpStoreLimits &limits() const { return m_limits; }
  QString baseUrl() const override;
  // The e-mail address of the last sign-in, for the sign-in screen; none
  // when it was never saved or cannot be read.
  QCoro::Task<std::optional<QString>> loadLastEmail();

  const QList<OfflineQueueAction> &pendingQueue() const { return m_pendingQueue; }
  int pendingQueueCount() const { return int(m_pendingQueue.size()); }
  // Warnings about queued work that was kept or could not be sent, raised at
  // moments when no shell may be there to show them (at start, at sign-in,
  // during a replay). The shell takes them once it is up and shows each one
  // once; each also set the error message for the banner.
  QList<ErpAlertEvent> takeHeldAlerts();
  bool hasHeldAlerts() const { return !m_heldAlerts.isEmpty(); }
  bool isDisposed() const { return m_disposed; }
  bool hasHeartbeat() const { return !m_heartbeatTimer.isNull(); }

  // ---- Core and alerts -----------------------------------------------------
  // Raises a warning on a screen's behalf ("Select Tests", "Patient Required");
  // clears the error message and notifies.
  void triggerAlert(const QString &title, const QString &message);
  // The banner's dismiss button: clears the error message, keeps the alert.
  void clearMessages();
  // Stops the heartbeat and silences the store for good; running operations
  // carry on but notify nobody.
  void dispose();

  // The one test of whether a failure means the server was unreachable.
  static bool isNetworkException(std::exception_ptr error);
  static bool isNetworkException(const std::exception &error);

  // ---- Local database, bootstrap sync and dashboard ------------------------
  // The local database as it would be written now (19 keys, fixed order).
  Json buildLocalDatabaseSnapshot() const;
  // Writes the snapshot (serialised off the UI thread) and, with a session,
  // session.json. Never fails. The lists are captured when this is called.
  QCoro::Task<> persistLocalDatabase();
  QCoro::Task<> syncBootstrap();
  // syncBootstrap, with a failed save of its files thrown instead of told
  // (a sign-in's first sync: the sign-in then fails and is rolled back).
  QCoro::Task<> syncBootstrapSaving(bool throwSaveFailures);
  QCoro::Task<> refreshDashboard();

  // ---- Offline queue and replay --------------------------------------------
  // Sends the queued actions of the signed-in lab, oldest first. A request
  // made while a replay runs joins that replay.
  QCoro::Task<> syncPendingQueue();
  bool isReplaying() const { return m_replay != nullptr; }
  // The server's id of a report made offline (negative id) once the replay
  // of its test entry has created it; none before. A page that still holds
  // the local report (an open findings editor) moves to the server's copy.
  std::optional<qint64> syncedReportId(qint64 localId) const;

  // ---- Sign-in, restore, heartbeat and sign-out ----------------------------
  // Restores the saved sign-in at start: the queue, session.json and, for the
  // same lab only, the local database. Always ends with isInitializing false;
  // an error then still leaves this task.
  QCoro::Task<> initialize();
  // Signs in online or, when the server cannot be reached, from this
  // workstation's offline account; true when signed in. `email` is trimmed
  // and lower-cased. With `staySignedIn` false the session lives for this run
  // only: session.json is not kept, so the next start shows the sign-in
  // screen (the offline account is still saved).
  QCoro::Task<bool> login(QString baseUrl, QString email, QString password, QString workstationName,
                          bool staySignedIn = true);
  // Stops the heartbeat, tells the server (errors ignored), forgets the
  // session in memory and on disk and resets the dashboard. Cached lists, the
  // queue and the offline accounts stay.
  QCoro::Task<> logout();
  QCoro::Task<> sendHeartbeat();
  // Development convenience: the server address in QOR_LAB_ERP_BASE_URL
  // (scripts/run.sh sets it for the development lab server). initialize()
  // points the client at it, so the sign-in screen signs in there; without
  // the variable the build's default base URL stays.
  static std::optional<QString> developmentBaseUrl();
  static constexpr const char *kDevelopmentBaseUrlVariable = "QOR_LAB_ERP_BASE_URL";

  // ---- Patients and test entry ---------------------------------------------
  // One page of 60 patients (5 s), searched when the trimmed text is not
  // empty; the server's page replaces the cache. Never fails.
  QCoro::Task<> fetchPatients(QString search = QString());
  // The picker's search: the server's matches, or after any failure the
  // first 20 cached patients whose name, phone or UHID contains the text.
  QCoro::Task<QList<PatientModel>> searchPatientsQuick(QString text);
  // Registers (no id) or edits a patient. True when saved online or kept
  // offline and queued, false when the server refused.
  QCoro::Task<bool> savePatient(Json form, std::optional<qint64> patientId = std::nullopt);
  QCoro::Task<bool> deletePatient(qint64 patientId);
  // Saves a registration with its bill. Gives the server's report; when the
  // server is unreachable, a local report (negative id, offline number) with
  // its patient; none when the server refused.
  QCoro::Task<std::optional<DiagnosticReportModel>> createTestEntry(Json entry);

  // ---- Reports --------------------------------------------------------------
  using ReportsQuery = ErpReportsQuery;
  using PrintSwitches = ErpPrintSwitches;
  // One directory page of 15 (5 s): the local pending reports stay first.
  // Never fails.
  QCoro::Task<> fetchReports(ReportsQuery query);
  QCoro::Task<std::optional<DiagnosticReportModel>> fetchReportDetail(qint64 reportId);
  // Creates a report for a registered patient; when the server cannot be
  // reached the same order goes through createTestEntry.
  QCoro::Task<std::optional<DiagnosticReportModel>> createReportForPatient(PatientModel patient, QString paymentMode,
                                                                           std::optional<QString> referredBy,
                                                                           QList<qint64> testIds, double discountAmount,
                                                                           double paidAmount);
  QCoro::Task<bool> deleteReport(qint64 reportId);
  // Saves findings. `results` holds one map per line (`item_id` or `id`,
  // `result_value`, `is_abnormal`, `remarks`); an unset status, notes or
  // name keeps the report's. Goes straight to the local path while offline
  // and for a report that exists only on this workstation.
  QCoro::Task<std::optional<DiagnosticReportModel>> updateReportResults(qint64 reportId, std::optional<QString> status,
                                                                        std::optional<QString> clinicalNotes,
                                                                        std::optional<QString> verifiedByName,
                                                                        QList<Json> results);
  QCoro::Task<std::optional<DiagnosticReportModel>> addTestsToReport(qint64 reportId, QList<qint64> testIds);
  // Takes the line off the report; the line comes first, and both ids are
  // typed so that a swap does not compile.
  QCoro::Task<std::optional<DiagnosticReportModel>> removeReportItem(ReportLineId line, ReportId report);
  QCoro::Task<std::optional<DiagnosticReportModel>> recordReportPayment(qint64 reportId, double amount,
                                                                        QString paymentMode);
  // Applied locally first and kept even when the server refuses (false);
  // true when sent or queued. Raises no alert.
  QCoro::Task<bool> updatePrintPreferences(qint64 reportId, PrintSwitches switches);

  // ---- Samples and inventory -------------------------------------------------
  // One page of 60 samples (5 s); samples made offline stay on top. Never
  // fails; a rejection leaves the error message alone.
  QCoro::Task<> fetchSamples();
  // Logs a collected sample ({patient_id, sample_type, notes, ...}, sent as
  // given). True when saved online or kept offline and queued, false when the
  // server refused.
  QCoro::Task<bool> createSample(Json form);
  QCoro::Task<bool> updateSampleStatus(qint64 sampleId, QString status);
  // Stock items and movements (5 s); records made offline stay on top. Never
  // fails; a rejection sets the error message.
  QCoro::Task<> fetchInventory();
  QCoro::Task<bool> createInventoryItem(Json form);
  // A movement in (`stockIn`) or out; offline, the cached stock moves but
  // never below 0.
  QCoro::Task<bool> recordStockMovement(Json form, bool stockIn);

  // ---- Catalogue --------------------------------------------------------------
  // The whole catalogue (5 s); tests made offline stay on top. A rejection
  // changes nothing, not even the error message. Never fails.
  QCoro::Task<> fetchTests();
  // Adds (no id) or edits a test. True when saved online or kept offline and
  // queued, false when the server refused. Offline, an edit never changes the
  // active flag: only toggleTestActive does.
  QCoro::Task<bool> saveTest(Json form, std::optional<qint64> testId = std::nullopt);
  // Asks the server to flip the test's active flag.
  QCoro::Task<bool> toggleTestActive(qint64 testId);
  QCoro::Task<bool> deleteTest(qint64 testId);
  // The test categories (5 s); categories made offline stay on top. A
  // rejection sets only the error message. Never fails.
  QCoro::Task<> fetchTestMaster();
  // Adds (no id) or edits a category; answered, the categories are fetched again.
  QCoro::Task<bool> saveTestMaster(Json form, std::optional<qint64> categoryId = std::nullopt);
  // The tests of a deleted category keep their category text.
  QCoro::Task<bool> deleteTestMaster(qint64 categoryId);

  // ---- Referral doctors and payouts -------------------------------------------
  using DoctorsQuery = ErpDoctorsQuery;
  // GET /doctors then GET /doctors/commissions (5 s each); doctors made
  // offline stay first. Never fails.
  QCoro::Task<> fetchDoctors(DoctorsQuery query);
  QCoro::Task<> fetchDoctors(); // no filters
  QCoro::Task<bool> saveDoctor(Json form, std::optional<qint64> doctorId = std::nullopt);
  QCoro::Task<bool> deleteDoctor(qint64 doctorId);
  QCoro::Task<bool> toggleDoctorStatus(qint64 doctorId);
  // Pays a doctor's balance; offline the amount is spread over the doctor's
  // cached commissions in list order.
  QCoro::Task<bool> disburseDoctorCommission(qint64 doctorId, double amount, QString paymentMode,
                                             QString paymentReference, QString notes);
  QCoro::Task<bool> disburseSingleCommission(qint64 commissionId, double amount, QString paymentMode,
                                             QString paymentReference, QString notes);
  // The payout ledger; offline (or unreachable) the history built from the
  // cache and the queued payouts. Never fails.
  QCoro::Task<DoctorTransactionData> fetchDoctorTransactions(std::optional<qint64> commissionId = std::nullopt,
                                                             std::optional<qint64> doctorId = std::nullopt);

  // ---- Expenses and income ----------------------------------------------------
  // GET /expenses (short limit): expenses, other income and the profit-and-loss
  // totals; entries made offline stay first, in cached order. Never fails.
  QCoro::Task<> fetchExpenses();
  // Each is true when saved online or kept offline and queued, false when the
  // server refused. Offline, the totals are recomputed from the cached lists.
  QCoro::Task<bool> createExpense(Json form);
  QCoro::Task<bool> deleteExpense(qint64 expenseId);
  QCoro::Task<bool> createIncome(Json form);
  QCoro::Task<bool> deleteIncome(qint64 incomeId);

  // ---- Staff, branches and settings -------------------------------------------
  // These seven calls are cut off after the short limit (5 s); every failure
  // that is not a server rejection takes the offline path.
  // The server's members for the query; after any failure the local filter
  // over the cached members. Never fails.
  QCoro::Task<> fetchStaff(QString search = QString(), QString role = QString());
  // True when saved online or kept offline and queued, false when refused.
  // A queued account's password is kept only in protected form.
  QCoro::Task<bool> createStaff(Json form);
  QCoro::Task<bool> toggleStaffStatus(qint64 staffId);
  QCoro::Task<bool> deleteStaff(qint64 staffId);
  QCoro::Task<bool> createBranch(Json form);
  // The lab record and branches; an answered lab starts the print-asset
  // warm-up. `silent` keeps a rejection out of the error message. Never fails.
  QCoro::Task<> fetchSettings(bool silent = false);
  QCoro::Task<bool> updateLabSettings(Json settings);

  // ---- Changes ------------------------------------------------------------------
  // Runs a change (services/store/store_change.h, the rows of
  // services/store/changes/) with its payload: its request, then the answer
  // or the refusal, or the queue and the offline apply, then the local
  // database and the notification. True when the server took the change or
  // it was kept here and queued, false when it was refused or not kept.
  QCoro::Task<bool> change(const StoreChanges::Change &change, Json payload);

private:
  friend struct ErpStoreTestAccess;
  friend struct ErpStoreBenchAccess;
  struct LocalDatabaseSnapshot;

  // ---- Core (erp_store.cpp) --------------------------------------------------
  void notify();
  void emitAlert(const QString &title, const QString &message, bool isError = false, bool isWarning = false);
  void recordSuccess(const QString &title, const QString &message, bool warning = false);
  void recordFailure(const QString &title, const QString &message);
  // A save of a local file that failed where the operation goes on without
  // it (the local database, the saved sign-in after a sync): the failure
  // alert "Not Saved on This Computer" with why (StorageError's text, which
  // names no path), raised once while such saves keep failing, again only
  // after one has gone through (localSaveWorked).
  void tellLocalSaveFailed(const std::exception &e);
  void localSaveWorked() { m_localSaveFailureTold = false; }
  // Awaits a save of that kind; a StorageError is told, not thrown.
  QCoro::Task<> saveTelling(QCoro::Task<> save);
  void stopHeartbeat();
  // The destructor's wait: ends the requests, then turns the event loop
  // until no request or file operation of the store is left.
  void finishRunningOperations();

  // ---- Sign-in (erp_store_session.cpp) ------------------------------------------
  QCoro::Task<bool> attemptOnlineLogin(QString baseUrl, QString email, QString password,
                                       std::chrono::milliseconds limit, QString workstationName, bool staySignedIn);
  // The steps after an answered sign-in: files, session, first sync, heartbeat.
  QCoro::Task<> completeOnlineLogin(LabSession session, QString email, QString password, bool staySignedIn);
  QCoro::Task<bool> tryOfflineLogin(QString baseUrl, QString email, QString password, QString workstationName,
                                    bool staySignedIn);
  QCoro::Task<> refreshAfterRestore();
  QCoro::Task<> loadDoctorsAfterSignIn();
  void startHeartbeat();
  // Writes session.json for the session still signed in, unless the user
  // chose not to stay signed in. Every save of the signed-in session goes
  // through here; nothing else in the store writes session.json except
  // keepSessionOnDisk, for the sign-in steps before the session is the store's.
  QCoro::Task<> saveSessionFile(LabSession session);
  // session.json for a sign-in: `session` when the user stays signed in,
  // otherwise no file at all.
  QCoro::Task<> keepSessionOnDisk(LabSession session, bool staySignedIn);
  // Makes the cached lists those of `labId`: another lab's lists are dropped
  // and bootstrap_cache.json is applied only when it belongs to that lab.
  QCoro::Task<> applyCachedDatabaseFor(qint64 labId);
  // Every cached list back to its initial value (the queue stays).
  void clearCachedLists();
  // Which session an answer belongs to. Every sign-in, restore, roll-back
  // and sign-out makes a new session (replaceSession); an operation takes a
  // ticket before it waits for the server and applies the answer only while
  // the ticket is still current, so a late answer never lands in the next
  // user's session, nor another lab's.
  using SessionTicket = quint64;
  SessionTicket sessionTicket() const { return m_sessionGeneration; }
  bool isCurrent(SessionTicket ticket) const { return ticket == m_sessionGeneration; }
  // Which request of a list is the newest. A fetch of a list takes a turn
  // before it waits; its answer is applied only while the turn is the
  // newest of that list (and of this session): the answer to an older search
  // ("Asha", held) never replaces a newer one's ("Bala", answered at once).
  enum class ListFetch {
    patients,
    reports,
    samples,
    doctors,
    inventory,
    expenses,
    staff,
    tests,
    testMaster,
    branches,
    count
  };
  // The turn also holds the lists as they were when the fetch was asked
  // (shared copies: nothing is copied unless a list changes meanwhile). The
  // server reads its answer before a change made here while the fetch is on
  // its way, so the answer's copies of what that change touched are older
  // than the lists': takeFetched keeps the change (see
  // StoreMerge::keepChangesSince). A change that fetches its list again
  // takes a newer turn, which the older answer then gives way to.
  struct FetchTurn {
    ListFetch list;
    quint64 number;
    SessionTicket session;
    StoreLists lists;
    // A list replaced while the fetch was on its way (a year's reports) may
    // be held here last: it is let go of on a worker, not on the UI thread.
    ~FetchTurn();
  };
  FetchTurn fetchTurn(ListFetch list) { return {list, ++m_fetchTurns[size_t(list)], sessionTicket(), m_lists}; }
  bool isCurrent(const FetchTurn &turn) const {
    return isCurrent(turn.session) && m_fetchTurns[size_t(turn.list)] == turn.number;
  }
  // Keeps over a fetched list (`fresh`, to go in place of `list`) what was
  // done here to that list since the fetch was asked, and what changes of
  // its records (of `kind`) still waiting in the queue did; true when
  // anything was.
  template <typename L>
  bool keepChangesIn(L &fresh, L StoreLists::*list, const FetchTurn &asked, const char *kind = nullptr) const {
    return StoreMerge::keepChangesSince(fresh, asked.lists.*list, m_lists.*list,
                                        kind ? waitingFor(kind) : StoreMerge::Waiting{});
  }
  // The records of `kind` that queued changes still wait to send.
  StoreMerge::Waiting waitingFor(const char *kind) const;
  std::array<quint64, size_t(ListFetch::count)> m_fetchTurns{};
  void replaceSession(std::optional<LabSession> session);
  SessionTicket m_sessionGeneration = 0;
  bool m_staySignedIn = true;
  // The lab whose records the cached lists hold (none yet in this run).
  std::optional<qint64> m_listsLabId;

  // ---- Local database (erp_store_localdb.cpp) ------------------------------------
  LocalDatabaseSnapshot captureLocalDatabase() const;
  // The compact text of buildLocalDatabaseSnapshot(), as a save writes it.
  QByteArray localDatabaseText() const;
  struct BootstrapParts;
  struct ReadOutcome;
  // Reads a bootstrap answer's body (any thread): its parts, with the text
  // the file keeps of it.
  static ReadOutcome readBootstrapAnswer(QByteArray body);
  // Frees replaced lists on the thread pool, not on the UI thread.
  static void releaseOffThread(BootstrapParts &&parts);
  void applyBootstrapMap(const Json &map);
  // Swaps the parts' lists in; `parts` is left holding the lists replaced.
  void applyBootstrapParts(BootstrapParts &parts);
  // A snapshot asked for when the lists were `asked` keeps, in each list it
  // replaces, what was done here since it was asked (records changed, added
  // or removed, as a fetch does) and the records a queued change still waits
  // to send (they stay as they are here until the replay has sent it). True
  // when anything was kept.
  bool keepLocalChangesIn(BootstrapParts &snapshot, const LocalDatabaseSnapshot &asked) const;
  // With `onlyForLab`, a database that names no lab or another lab is not applied.
  QCoro::Task<> loadCachedBootstrap(std::optional<qint64> onlyForLab = std::nullopt);
  void recalculateStaffStats();
  void syncDashboardFromLocalState();
  // Ends once the dashboard's sums a worker is counting are in.
  QCoro::Task<> dashboardCounted();
  // The dashboard's sums over one run of the report list, kept by the run's
  // key while the run is unchanged, so a recount after one edit counts one
  // run of a few hundred reports, not the whole list.
  struct ReportTally {
    qint64 todayReports = 0, ready = 0, pending = 0, testsPerformed = 0;
    double todayRevenue = 0, totalRevenue = 0, totalDue = 0;
  };
  struct ReportTallies {
    QString day;
    std::vector<std::pair<std::shared_ptr<const void>, ReportTally>> runs;
  };

  // ---- The operation pattern (erp_store_queue.cpp) ------------------------------
  // How one request to the server ended, sorted for the operation pattern.
  struct ServerOutcome {
    enum class Kind { answered, unreachable, rejected, failed };
    Kind kind = Kind::answered;
    Json answer = Json::object(); // the answer map (answered)
    int statusCode = 0;           // the rejection's status
    QString message;              // the failure's text for alerts and the banner
    std::exception_ptr error;     // the original failure (all but answered)
    QString requestKey;           // the Idempotency-Key the change went out with
    bool answered() const { return kind == Kind::answered; }
    bool unreachable() const { return kind == Kind::unreachable; }
    bool rejected() const { return kind == Kind::rejected; }
    bool failed() const { return kind == Kind::failed; }
    // Rethrows the original failure; use for `failed` outcomes that must reach
    // the caller after the operation has cleaned up.
    [[noreturn]] void rethrow() const;
  };
  // Which failures count as an unreachable server.
  enum class OfflineWhen {
    clientNetworkError, // only an ApiException with its network flag (most changes)
    networkLike,        // also any error that isNetworkException accepts (fetches)
    anyNonRejection,    // everything but a server rejection (staff, branch, settings)
  };
  // Awaits one request and sorts its outcome. Never throws: errors that are
  // neither unreachable nor a rejection come back as `failed`. Every answer
  // that carries a "lab" passes the one lab check here: a lab record that is
  // not the signed-in lab's makes the answer unusable (see refuseAnswer), so
  // no operation can take another lab's record into the session.
  QCoro::Task<ServerOutcome> attempt(QCoro::Task<Json> request, OfflineWhen policy = OfflineWhen::clientNetworkError);
  // An answer the store cannot use is no answer: a list key without a list (a
  // proxy's web page, which reads as an empty map, or a null, a number or an
  // object in the list's place), a create's answer without the record it
  // made, and a lab record that is not the signed-in lab's. The outcome is
  // then taken like a refusal by the server (status 0, the reason as its
  // message): nothing of it is applied or saved, a fetch keeps its cached
  // lists, a change says it failed. It never counts as a lost connection:
  // the server did answer. Outcomes not answered stay as they are.
  static void requireLists(ServerOutcome &r, std::initializer_list<std::string_view> keys);
  static void refuseAnswer(ServerOutcome &r, const QString &why);
  // The record a change's answer holds under `key` (a report, a patient):
  // without one of a positive id the change cannot be confirmed, and no
  // record of id 0 ever reaches a list or a page. `what` names it in the
  // failure's text.
  static void requireRecord(ServerOutcome &r, std::string_view key, const QString &what);
  // Whether a lab record read from an answer is the signed-in lab's (true
  // while nobody is signed in), and the failure's text when it is not.
  bool isOwnLab(const LabInfo &lab) const { return !m_session || lab.id == m_session->lab.id; }
  static QString foreignLabMessage();
  // The answer's "message" text when present, else the fallback.
  static QString answerMessage(const Json &answer, const QString &fallback);
  // The common end of a change the server did not take: a rejection raises
  // the failure alert under `title`, notifies and gives true (the caller
  // returns false); any other failure is rethrown; otherwise false.
  bool endedByRejection(const ServerOutcome &r, const QString &title);
  // endedByRejection for an operation that set isBusy: a rejection or a
  // failure clears it first, and a rethrown failure notifies too.
  bool endedBusyByRejection(const ServerOutcome &r, const QString &title);
  // A new id for a record made offline: minus the milliseconds since the epoch.
  static qint64 newLocalId();
  void setOnline() { m_isOffline = false; }
  void setOffline() { m_isOffline = true; }

  // Appends one action made under the signed-in lab and user and waits for
  // the queue file; the action is in memory only once the file holds it.
  // `localId` is the negative id of the record the action creates offline
  // (if any), so a replay can map it to the server's id; `localItemIds` maps
  // catalogue test ids (as text) to the negative ids of report lines the
  // action adds. A write error reaches the caller, with the queue as it was.
  // The action gets a new request id (its Idempotency-Key) unless one is
  // given. A later edit of a record whose create still waits in the queue is
  // folded into that create, and its deletion takes the create (and the
  // changes queued for the record) out of the queue: nothing is sent.
  QCoro::Task<> queueOfflineAction(QString type, Json payload, std::optional<qint64> localId = std::nullopt,
                                   Json localItemIds = nullptr);
  // The form the operations use, after a first attempt that did not reach
  // the server: the action keeps the key that attempt went out with, so a
  // replay of a change the server did apply is answered, not applied again.
  // True once the action is on disk. When the queue file cannot be written
  // the change is not kept: the queue is as it was, the failure alert under
  // `failureTitle` says that this computer could not keep it and why,
  // listeners are notified, and false comes back. The operation then changes
  // none of its cached lists (it applies its local change only after this)
  // and returns its failure, so the form that asked keeps what was typed.
  // `madeAt`: when the change was made, for an operation that read the clock
  // for its local change too (a payout's ledger row); else now.
  QCoro::Task<bool> queueOfflineAction(const ServerOutcome &cause, QString failureTitle, QString type, Json payload,
                                       std::optional<qint64> localId = std::nullopt, Json localItemIds = nullptr,
                                       std::optional<QDateTime> madeAt = std::nullopt);
  // As above with the key given (empty: a new one).
  QCoro::Task<bool> queueOfflineActionKeyed(QString requestKey, QString failureTitle, QString type, Json payload,
                                            std::optional<qint64> localId = std::nullopt);
  // As above for an action built by the operation.
  QCoro::Task<bool> keepQueued(OfflineQueueAction action, QString failureTitle);
  // The most general form: empty fields of `action` are filled in (id, time,
  // lab, user, request id). Throws StorageError like queueOfflineAction.
  QCoro::Task<> enqueueAction(OfflineQueueAction action);
  // Removes every queued action of `type` (in memory, and from the file
  // through its journal). An action removed while a replay runs is not sent.
  void dropQueuedActions(const QString &type);
  // Writes the whole queue and waits; errors reach the caller.
  QCoro::Task<> saveQueue();
  // Steps 5 to 8 of the offline path: recompute the dashboard when asked,
  // save the local database, raise the "(Offline)" warning and notify.
  QCoro::Task<> finishOffline(QString title, QString message, bool recomputeDashboard);

  // ---- The change runner (erp_store_change.cpp) ----------------------------------
  struct ChangeRun {
    enum class End { refused, answered, kept, handedOver };
    End end = End::refused;
    Json answer = Json::object(); // answered: the server's answer
    qint64 localId = 0;           // kept: the local id of a record it made
    bool done() const { return end == End::answered || end == End::kept; }
  };
  QCoro::Task<ChangeRun> runChange(const StoreChanges::Change &change, Json payload);
  StoreChanges::OfflineContext offlineContext() const;
  static OfflineWhen policyOf(StoreChanges::Unreachable unreachable);
  QCoro::Task<> refetch(StoreChanges::Refetch list);
  // The report a report change gives back: the answer's, or the cached copy
  // as kept offline; none when it was refused.
  std::optional<DiagnosticReportModel> reportAfter(const ChangeRun &run, qint64 reportId) const;

  // ---- Reports (erp_store_reports.cpp) -------------------------------------------
  // Queues the print switches as the one waiting print-preference action of
  // the signed-in lab, merged with the one already waiting.
  QCoro::Task<bool> queuePrintPreferences(Json body, QString requestKey = {});

  // ---- Referral doctors (erp_store_doctors.cpp) ----------------------------------
  DoctorTransactionData offlineDoctorHistory(std::optional<qint64> commissionId, std::optional<qint64> doctorId) const;
  QString recorderName() const;

  // ---- Staff, branches and settings (erp_store_settings.cpp) ---------------------
  void applyLocalStaffFilter(const QString &role, const QString &search);

  // The first attempt of a change the queue can hold: the request its
  // operation's description (store_operations.cpp) builds from `payload`,
  // the payload it queues when the server cannot be reached.
  QCoro::Task<Json> sendOnline(QString type, Json payload);
  // One request to the server under the given limit and change key.
  QCoro::Task<Json> callServer(StoreOps::Request request, std::optional<std::chrono::milliseconds> limit,
                               QString requestKey);

  // ---- Replay internals (erp_store_queue.cpp) ------------------------------------
  QCoro::Task<> runReplay();
  // What one replay keeps track of while it walks the queue.
  struct ReplayRun;
  // The action of `token` as it is to be sent (ids mapped, looked up where
  // the server did not say), or none when it waits or is gone.
  enum class ReplayStep { send, skip, stop };
  struct PreparedAction {
    ReplayStep step = ReplayStep::skip;
    OfflineQueueAction original; // as queued
    OfflineQueueAction action;   // as sent
  };
  QCoro::Task<PreparedAction> prepareQueued(ReplayRun &run, qint64 token);
  // Sends it and sorts the outcome; false when nothing more can go.
  QCoro::Task<bool> sendQueued(ReplayRun &run, qint64 token, PreparedAction prepared);
  // After the walk: the queue on disk, the alerts and the refresh.
  QCoro::Task<> endReplay(ReplayRun &run);
  // The request a queued action becomes; `unusable` for a path id that is
  // not an integer (or a secret that cannot be revealed), `unknown` for a
  // type no operation queues.
  struct QueuedRequest {
    // lostSecret: a queued account whose password cannot be turned back.
    enum class Kind { send, unusable, unknown, lostSecret };
    Kind kind = Kind::send;
    StoreOps::Request request;
    QString requestKey; // the action's Idempotency-Key
  };
  QueuedRequest requestFor(const OfflineQueueAction &action) const;
  QCoro::Task<ServerOutcome> send(QueuedRequest request);
  // False when the action is none that the map keeps ids of (most are not):
  // the map is as it was.
  bool rememberCreatedIds(const OfflineQueueAction &original, const OfflineQueueAction &sent, const Json &answer);
  OfflineQueueAction withMappedIds(const OfflineQueueAction &action) const;
  QList<std::pair<QString, qint64>> localReferences(const OfflineQueueAction &action) const;
  qint64 queueToken(int index) const { return m_queueTokens.value(index); }
  int queueIndexOf(qint64 token) const;
  void appendQueued(const OfflineQueueAction &action);
  // Sets the whole queue (initialize loads it from offline_queue.json).
  void replaceQueue(const QList<OfflineQueueAction> &actions);
  // Changes of one queued action, in memory and, through the journal, on
  // disk; the write runs on and is returned to be awaited or not.
  // `journal`: a replay's own outcome may wait in m_heldJournal (no future
  // comes back then) until the replay hands its lines over (flushHeldJournal).
  enum class Journal { now, held };
  QFuture<QString> removeQueuedAt(qsizetype index, Journal journal = Journal::now);
  QFuture<QString> replaceQueuedAt(qsizetype index, const OfflineQueueAction &action, Journal journal = Journal::now);
  // Folding a change into the create of its record still waiting in the
  // queue (see queueOfflineAction); true when nothing is left to queue.
  // When the file refuses it, the queue is put back and StorageError thrown.
  QCoro::Task<bool> foldIntoQueuedCreate(OfflineQueueAction action);
  // The replay's look-up of the server's id for a record whose create was
  // answered without one: the list that the create's own operation fetches
  // afterwards, searched for the one new record that matches what was sent.
  QCoro::Task<std::optional<qint64>> findCreatedId(QString kind, qint64 localId);
  // The replay's look-up of the lines of a report, for findings and line
  // removals made offline on lines the create's answer did not list.
  QCoro::Task<> fetchLinesOf(qint64 localReportId, qint64 serverReportId);
  void rememberLines(qint64 writtenReportId, std::optional<qint64> sentReportId, const Json &report,
                     const Json &localItemIds);
  // Line ids of a findings or line-removal action that are still unknown.
  bool hasUnmappedLines(const OfflineQueueAction &original) const;
  // The id map on disk (offline_queue_ids.json).
  void applyIdMap(const Json &map);
  QFuture<QString> startSavingIdMap();
  // Drops map entries no queued action and no cached record uses any more.
  void pruneIdMap();
  bool cachedListHolds(const QString &kind, qint64 id) const;
  void holdAlert(const QString &title, const QString &message);
  // Once per run, when `found`: the offline accounts file was unreadable.
  void reportUnreadableAccounts(bool found);

  ErpStoreLimits m_limits;
  std::unique_ptr<ErpApiClient> m_api;
  std::unique_ptr<LocalStorageService> m_storage;

  ReportTallies m_reportTallies; // the dashboard's sums per run of m_lists.reports
  // Running while a worker counts the runs of a list that arrived whole; the
  // dashboard's sums stay as they were until it hands them back.
  QFuture<void> m_talliesCounted;
  // Changed only through appendQueued, replaceQueue and dropQueuedActions,
  // which keep m_queueTokens in step (a replay finds its actions by token).
  QList<OfflineQueueAction> m_pendingQueue;
  QPointer<QTimer> m_heartbeatTimer;
  bool m_disposed = false;
  // Texts being read into records on the thread pool; the destructor waits
  // for them like for requests and file operations.
  Async::ActivityCount m_offThreadReads;

  // Parallel to m_pendingQueue: a token per queued action, unique within the
  // run, so a replay can find "its" action again after the queue changed.
  QList<qint64> m_queueTokens;
  qint64 m_nextQueueToken = 1;
  // The running replay, joined by any further request.
  std::shared_ptr<ReplayGate> m_replay;
  // The ids the server gave records made offline, kept on disk
  // (offline_queue_ids.json). Shared with the queue's thread, which turns
  // the map into the file's text when it writes it, from the map as it is
  // then: this thread changes it only under `lock` (and reads it without).
  struct IdMap {
    std::mutex lock;
    // Local ids already answered by the server, by record kind ("patient",
    // "report", ...), and the server ids of report lines by local report
    // line: applied to every action sent later.
    std::map<std::pair<QString, qint64>, qint64> serverIds;
    std::map<std::pair<qint64, qint64>, qint64> serverLineIds; // (server report id, local line id) -> server line id
    // Creates answered without an id, with the payload that was sent, until
    // the id is found: the changes queued for these records wait for it.
    std::map<std::pair<QString, qint64>, Json> idlessCreates;
    quint64 changes = 0; // counts the changes, to tell whether one made any
    // A write of the file is queued that has not yet taken the map (this
    // thread reads `queuedWrite` only).
    bool writeQueued = false;
    QFuture<QString> queuedWrite;
    // Changed since its last write was started, with a change of the queue
    // that depends on it still in memory (this thread only): the map's
    // write is started just before the queue's next write, so the creates
    // answered in between share one.
    bool unsaved = false;

    template <typename Map, typename Value> void put(Map &map, const typename Map::key_type &key, Value value) {
      const std::lock_guard changing(lock);
      const auto [it, added] = map.try_emplace(key, value);
      if (!added) {
        if (it->second == value) return;
        it->second = std::move(value);
      }
      ++changes;
    }
    template <typename Map> void erase(Map &map, const typename Map::key_type &key) {
      const std::lock_guard changing(lock);
      if (map.erase(key)) ++changes;
    }
    Json toJson() const;
    // dumpJson(toJson()), written straight from the maps.
    QByteArray toText() const;
  };
  const std::shared_ptr<IdMap> m_idMap = std::make_shared<IdMap>();
  // Read-only views of the map; changes go through m_idMap's put and erase.
  const std::map<std::pair<QString, qint64>, qint64> &m_serverIds = m_idMap->serverIds;
  const std::map<std::pair<qint64, qint64>, qint64> &m_serverLineIds = m_idMap->serverLineIds;
  const std::map<std::pair<QString, qint64>, Json> &m_idlessCreates = m_idMap->idlessCreates;
  // Reports made offline and replayed in this run, local id to server id.
  // Kept after the id map forgets them, for pages that still show the local
  // copy; a few entries a day.
  std::map<qint64, qint64> m_replayedReports;
  // The queue was replaced as a whole (at start, by a test): the next write
  // of the file is a whole one rather than a journal line.
  bool m_queueFileStale = false;
  QFuture<QString> recordQueueChange(QByteArray journalLine, Journal journal = Journal::now);
  // Journal lines of replay outcomes not yet handed to the queue's writer,
  // and how many outcomes they hold. A replay hands them over a few at a
  // time, so one write and one sync carry several outcomes; every other
  // write of the queue file hands them over first, so the file always takes
  // the lines in the order memory made them.
  QByteArray m_heldJournal;
  std::size_t m_heldOutcomes = 0;
  // Lines to append: the held ones first.
  QFuture<QString> startJournal(QByteArray lines);
  QFuture<QString> flushHeldJournal();
  // A whole write of the queue holds what the held lines said.
  void dropHeldJournal() {
    m_heldJournal.clear();
    m_heldOutcomes = 0;
  }
  // The token of the action a replay is sending now (0: none).
  qint64 m_sendingToken = 0;
  QList<ErpAlertEvent> m_heldAlerts;
  // Request ids of kept actions already reported, so each is reported once.
  QSet<QString> m_reportedKept;
  bool m_reportedUnreadableAccounts = false;
  bool m_localSaveFailureTold = false;
};
