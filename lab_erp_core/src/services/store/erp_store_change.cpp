// The one runner of the changes the offline queue can hold (store_change.h).
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/secret_protector.h"
#include "services/store/store_change.h"

#include "models/clock.h"
#include "services/async_util.h"

using StoreChanges::Change;
using StoreChanges::OfflineResult;

namespace {

QString textOf(const char *text) { return QString::fromUtf8(text); }

QCoro::Task<> nothingToFetch() { co_return; }

} // namespace

ErpStore::OfflineWhen ErpStore::policyOf(StoreChanges::Unreachable unreachable) {
  switch (unreachable) {
  case StoreChanges::Unreachable::networkLike: return OfflineWhen::networkLike;
  case StoreChanges::Unreachable::anyNonRejection: return OfflineWhen::anyNonRejection;
  case StoreChanges::Unreachable::clientNetworkError: break;
  }
  return OfflineWhen::clientNetworkError;
}

StoreChanges::OfflineContext ErpStore::offlineContext() const {
  StoreChanges::OfflineContext c = StoreChanges::OfflineContext::at(Clock::now());
  c.recorder = recorderName();
  if (m_session) {
    c.labCode = m_session->lab.code;
    c.labId = m_session->lab.id;
  }
  return c;
}

QCoro::Task<> ErpStore::refetch(StoreChanges::Refetch list) {
  // Not a coroutine: it hands over the fetch's own task.
  using R = StoreChanges::Refetch;
  switch (list) {
  case R::doctors: return fetchDoctors();
  case R::testMaster: return fetchTestMaster();
  case R::inventory: return fetchInventory();
  case R::expenses: return fetchExpenses();
  case R::staff: return fetchStaff();
  case R::settings: return fetchSettings(false);
  case R::none: break;
  }
  return nothingToFetch();
}

QCoro::Task<bool> ErpStore::change(const Change &change, Json payload) {
  QCoro::Task<ChangeRun> run = runChange(change, std::move(payload));
  const ChangeRun done = co_await std::move(run);
  co_return done.done();
}

QCoro::Task<ErpStore::ChangeRun> ErpStore::runChange(const Change &c, Json payload) {
  ChangeRun out;
  if (!payload.is_object()) payload = Json::object();
  if (c.busy) {
    m_isBusy = true;
    m_errorMessage.reset();
    notify();
  }
  const QString type = QString::fromLatin1(c.type);
  const QString failure = textOf(c.failure);
  const StoreOps::Operation *op = StoreOps::operationOf(type);

  ServerOutcome r;
  const bool straightToLocal = c.localWhileOffline && (m_isOffline || StoreChanges::idIn(payload, "report_id") < 0);
  if (!straightToLocal) {
    QCoro::Task<Json> request = sendOnline(type, payload);
    r = co_await attempt(std::move(request), policyOf(c.unreachable));
    if (c.answerRecord) requireRecord(r, c.answerRecord, textOf(c.recordName ? c.recordName : c.answerRecord));
    if (r.answered()) {
      setOnline();
      if (c.answerApply) c.answerApply(m_lists, r.answer, payload);
      recordSuccess(textOf(c.success), answerMessage(r.answer, textOf(c.answered)));
      out.end = ChangeRun::End::answered;
      out.answer = r.answer;
      if (c.refetch != StoreChanges::Refetch::none) {
        // The list comes from the fetch, which notifies.
        QCoro::Task<> fetched = refetch(c.refetch);
        co_await std::move(fetched);
        QCoro::Task<> persist = persistLocalDatabase();
        co_await std::move(persist);
        if (c.busy) {
          m_isBusy = false;
          notify();
        }
        co_return out;
      }
      if (c.refreshesDashboard) Async::startDetached(refreshDashboard());
      Async::startDetached(persistLocalDatabase());
      if (c.busy) m_isBusy = false;
      notify();
      co_return out;
    }
    if (c.localWhileOffline) {
      if (!r.unreachable()) {
        // A refusal with the server's message; anything else with its text.
        recordFailure(failure, r.message);
        if (c.busy) m_isBusy = false;
        notify();
        co_return out;
      }
    } else if (c.busy ? endedBusyByRejection(r, failure) : endedByRejection(r, failure)) {
      co_return out;
    }
    if (c.handsOver) {
      if (c.busy) m_isBusy = false;
      out.end = ChangeRun::End::handedOver;
      co_return out;
    }
  }

  // Kept here: queued first, then applied to the lists.
  Json queued = payload;
  if (op && op->protectsPassword && queued.contains("password") && queued["password"].is_string()) {
    // The password waits in the queue only in protected form; without
    // protection the change is not kept rather than written out readable.
    const auto guarded = m_storage->secrets().protect(asStr(queued["password"]));
    if (!guarded) {
      recordFailure(failure,
                    QStringLiteral("The password could not be protected on this computer. Try again when online."));
      if (c.busy) m_isBusy = false;
      notify();
      co_return out;
    }
    queued["password"] = jsonText(*guarded);
  }
  if (!straightToLocal) setOffline();
  const StoreChanges::OfflineContext context = offlineContext();
  std::exception_ptr error;
  bool told = false; // the last notification is already out
  try {
    // Tried on a copy first: a change that cannot be kept here is neither
    // queued nor applied.
    StoreLists draft = m_lists;
    const OfflineResult tried = c.offlineApply ? c.offlineApply(draft, payload, context) : OfflineResult{};
    if (!tried.kept) {
      if (tried.tell)
        recordFailure(failure, r.message);
      else
        told = !c.busy; // nothing to say, nothing changed
    } else {
      // A create's record carries its local id, so the replay can send the
      // later changes of the record to the server's id.
      const auto created = StoreOps::createdBy(type, payload);
      const bool makesRecord = created && !(op && op->idRule && StoreChanges::editsRecord(payload));
      QCoro::Task<bool> queue = queueOfflineAction(r, failure, type, std::move(queued),
                                                   makesRecord ? std::optional<qint64>(context.localId) : std::nullopt,
                                                   tried.localItemIds, context.now);
      if (!co_await std::move(queue)) {
        told = !c.busy; // the failure alert is out
      } else {
        // Applied to the lists as they are now: a fetch may have answered
        // while the queue file was written.
        const OfflineResult applied = c.offlineApply ? c.offlineApply(m_lists, payload, context) : OfflineResult{};
        if (c.labApply && m_session) m_session = m_session->copyWith(c.labApply(m_session->lab, payload));
        if (c.recountsDashboard) syncDashboardFromLocalState();
        QCoro::Task<> persist = persistLocalDatabase();
        co_await std::move(persist);
        recordSuccess(textOf(c.offline), applied.message.value_or(textOf(c.offlineText)), true);
        out.end = ChangeRun::End::kept;
        out.localId = context.localId;
        // Told while still busy; a busy change notifies again once it is not.
        if (!c.busy || c.busyUntilKept) {
          notify();
          told = !c.busy;
        }
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (c.busy) m_isBusy = false;
  if (!told) notify();
  if (error) std::rethrow_exception(error);
  co_return out;
}
