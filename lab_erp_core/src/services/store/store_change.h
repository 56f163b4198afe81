#pragma once
// A change the store makes, as a value: what it says and does around its
// request. The request itself is its operation's row (store_operations.cpp);
// ErpStore::change runs every change the same way:
//   send the request;
//   answered: the answer applied to the lists, the success alert, the list
//     fetched again or the dashboard asked for when the change says so, the
//     local database saved, listeners notified;
//   refused: the failure alert;
//   unreachable: the change queued first (a change the queue file cannot
//     take is not kept and shows nowhere), then applied offline to the
//     lists, the dashboard recounted, the local database saved, the offline
//     alert, listeners notified.
// The two applies are plain functions of services/store/changes/<domain>.cpp,
// tested as tables of lists and payloads without a store or a server.
// Adding an offline operation is its operation row, its change row beside
// its applies and the applies themselves.
#include "models/json.h"
#include "models/session.h"
#include "services/store/store_lists.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace StoreChanges {

// The offline alert's texts most changes share.
namespace Said {
inline constexpr char savedLocally[] = "Saved locally on computer. Queued for sync.";
inline constexpr char savedForCloud[] = "Saved locally on computer. Queued for cloud sync.";
inline constexpr char switchedLocally[] = "Saved locally. Queued for sync.";
inline constexpr char deletedLocally[] = "Deleted locally. Queued for sync.";
} // namespace Said

// What an offline apply may read beside the lists and the payload. Every
// stamp of one change comes from one reading of the clock: the local id of
// the record it makes, its report or UHID number, its time and the queued
// action's own id and time, so each of them names the same moment.
struct OfflineContext {
  QDateTime now;
  qint64 localId = 0;                                 // minus now's milliseconds since the epoch
  QString recorder = QStringLiteral("Administrator"); // the signed-in user's name
  QString labCode = QStringLiteral("LAB");
  std::optional<qint64> labId;

  static OfflineContext at(const QDateTime &now);
  // now's milliseconds modulo 100000, five digits: the offline numbers' tail.
  QString fiveDigits() const;
  // now as the local ISO text the program stamps records with.
  QString stamp() const;
};

// What an offline apply did.
struct OfflineResult {
  // False: the change cannot be kept here (the record it changes is not on
  // this computer). Nothing is queued and nothing changes; the failure
  // alert says why the request failed, unless `tell` is false.
  bool kept = true;
  bool tell = true;
  // Report lines the change adds, by catalogue test id (as text): their
  // local ids, for the replay.
  Json localItemIds = nullptr;
  // The offline alert's text when it is not the change's own.
  std::optional<QString> message{};

  // Not kept here; `tell`: the failure alert says why the request failed.
  static OfflineResult notKept(bool tell = true) {
    OfflineResult r;
    r.kept = false;
    r.tell = tell;
    return r;
  }
};

// The answer applied to the lists (the payload is what was sent).
using AnswerApply = void (*)(StoreLists &lists, const Json &answer, const Json &payload);
// The payload applied to the lists while the server cannot be reached.
using OfflineApply = OfflineResult (*)(StoreLists &lists, const Json &payload, const OfflineContext &context);
// The lab's settings changed offline (the session's lab record).
using LabApply = LabInfo (*)(const LabInfo &lab, const Json &payload);

// Which failures count as an unreachable server.
enum class Unreachable {
  clientNetworkError, // only a failure of the connection (most changes)
  networkLike,        // also errors that read as a lost network
  anyNonRejection,    // everything but a refusal by the server (staff, branches, settings)
};

// The list an answered change fetches again instead of reading the answer.
enum class Refetch { none, doctors, testMaster, inventory, expenses, staff, settings };

struct Change {
  const char *type = nullptr;     // the queued action's type: its operation row
  const char *success = nullptr;  // the success alert's title
  const char *answered = nullptr; // its text when the answer has no "message"
  const char *failure = nullptr;  // the failure alert's title
  const char *offline = nullptr;  // the offline alert's title
  const char *offlineText = nullptr;
  Unreachable unreachable = Unreachable::clientNetworkError;
  // The answer must hold this record with a positive id (`recordName` in
  // the failure's text, else the key); without it nothing is applied.
  const char *answerRecord = nullptr;
  const char *recordName = nullptr;
  Refetch refetch = Refetch::none;
  bool refreshesDashboard = false; // answered: the dashboard is asked for again
  bool recountsDashboard = true;   // offline: the dashboard is recounted from the lists
  bool busy = false;               // the store is busy while it runs
  // Kept offline, a busy change tells the offline alert while still busy,
  // then once more when it is not; false: once, no longer busy.
  bool busyUntilKept = true;
  // Kept here without an attempt while the store is offline, or when the
  // payload's "report_id" names a report made here; any failure that is not
  // an unreachable server is told as a refusal.
  bool localWhileOffline = false;
  // Unreachable, nothing is kept here: the caller hands the change over to
  // another that can be (ChangeRun::End::handedOver), busy no longer.
  bool handsOver = false;
  AnswerApply answerApply = nullptr;
  OfflineApply offlineApply = nullptr;
  LabApply labApply = nullptr;
};

// The offline apply of a change whose answer changes the lists the same way
// (a delete), as its answer apply.
template <OfflineApply apply> void sameOnAnswer(StoreLists &lists, const Json &, const Json &payload) {
  apply(lists, payload, OfflineContext{});
}

// The index of the first record with `id`, or -1, read through a const view
// (a non-const loop would copy a shared list even when nothing matches).
template <typename List> qsizetype indexOfId(const List &list, qint64 id) {
  for (qsizetype i = 0; i < list.size(); ++i)
    if (list.at(i).id == id) return i;
  return -1;
}

// The integer under `key` of a payload; 0 when it holds none.
qint64 idIn(const Json &payload, const char *key);
// The text a form gives under `key`, or `old` when it gives none (absent,
// null or empty).
std::optional<QString> givenOr(const Json &form, const char *key, const std::optional<QString> &old);
// Whether an id-rule payload names an existing record (its "id" is set).
bool editsRecord(const Json &payload);

} // namespace StoreChanges
