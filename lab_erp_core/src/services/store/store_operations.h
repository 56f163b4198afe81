#pragma once
// One description per change that can wait in the offline queue: the request
// it becomes (its first attempt and every replay build it from here), the ids
// in its payload that may be local and must be mapped to the server's, what
// the answer to a create yields, and the list the created record appears in.
// Adding an offline operation is one row here plus its change row and its
// applies (services/store/changes/).
#include "models/json.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace StoreOps {

// The kinds of record an id can name; the texts are the ones the id map
// keeps on disk.
namespace Kind {
inline constexpr char patient[] = "patient";
inline constexpr char report[] = "report";
inline constexpr char line[] = "line"; // a report's line
inline constexpr char test[] = "test";
inline constexpr char testMaster[] = "test_master";
inline constexpr char doctor[] = "doctor";
inline constexpr char sample[] = "sample";
inline constexpr char inventoryItem[] = "inventory_item";
inline constexpr char expense[] = "expense";
inline constexpr char income[] = "income";
inline constexpr char staff[] = "staff";
inline constexpr char branch[] = "branch";
} // namespace Kind

// The queued actions' types, as the queue file keeps them.
namespace Type {
inline constexpr char testEntry[] = "test_entry";
inline constexpr char savePatient[] = "save_patient";
inline constexpr char createPatient[] = "create_patient";
inline constexpr char deletePatient[] = "delete_patient";
inline constexpr char updateFindings[] = "update_findings";
inline constexpr char recordPayment[] = "record_payment";
inline constexpr char addTests[] = "add_tests";
inline constexpr char removeTest[] = "remove_test";
inline constexpr char deleteReport[] = "delete_report";
inline constexpr char updatePrintPreferences[] = "update_print_preferences";
inline constexpr char createReport[] = "create_report";
inline constexpr char createSample[] = "create_sample";
inline constexpr char updateSampleStatus[] = "update_sample_status";
inline constexpr char createInventoryItem[] = "create_inventory_item";
inline constexpr char stockMovement[] = "stock_movement";
inline constexpr char saveTest[] = "save_test";
inline constexpr char deleteTest[] = "delete_test";
inline constexpr char saveTestMaster[] = "save_test_master";
inline constexpr char deleteTestMaster[] = "delete_test_master";
inline constexpr char saveDoctor[] = "save_doctor";
inline constexpr char toggleDoctorStatus[] = "toggle_doctor_status";
inline constexpr char deleteDoctor[] = "delete_doctor";
inline constexpr char disburseDoctor[] = "disburse_doctor";
inline constexpr char disburseSingleCommission[] = "disburse_single_commission";
inline constexpr char saveExpense[] = "save_expense";
inline constexpr char deleteExpense[] = "delete_expense";
inline constexpr char saveIncome[] = "save_income";
inline constexpr char deleteIncome[] = "delete_income";
inline constexpr char createStaff[] = "create_staff";
inline constexpr char toggleStaffStatus[] = "toggle_staff_status";
inline constexpr char deleteStaff[] = "delete_staff";
inline constexpr char createBranch[] = "create_branch";
inline constexpr char saveSettings[] = "save_settings";
} // namespace Type

enum class Method { post, put, del };

// What the request carries.
enum class Body {
  payload,     // the payload as it is
  keys,        // a map of only `bodyKeys`
  emptyObject, // {}
  none,        // nothing (a DELETE)
};

// How long the first attempt waits: the store's request limit (the client's
// own) or its short one. A replay always waits the request limit.
enum class Limit { request, shortRequest };

// A payload key whose value is the id of a record of `kind`.
struct Ref {
  const char *key = nullptr;
  const char *kind = nullptr;
  explicit operator bool() const { return key != nullptr; }
};

// A server list that holds the records a create makes: what the operation
// fetches after an answered create, searched when the answer named no id.
struct Listing {
  const char *path = nullptr;
  const char *answerKey = nullptr;
  const char *queryKey = nullptr;
  const char *queryValue = nullptr;
  explicit operator bool() const { return path != nullptr; }
};

// The lists the store reads, each path written once: the fetches ask for
// them and the operation rows below name them as the listing of the records
// their creates make.
namespace Reads {
inline constexpr Listing samples{"/samples", "samples", "per_page", "60"};
inline constexpr Listing inventory{"/inventory", "items"};
inline constexpr Listing tests{"/tests", "tests", "all", "1"};
inline constexpr Listing testMaster{"/test-master", "categories"};
inline constexpr Listing doctors{"/doctors", "doctors"};
inline constexpr Listing expenses{"/expenses", "expenses"};
inline constexpr Listing incomes{"/expenses", "incomes"};
inline constexpr Listing staff{"/staff", "staff"};
inline constexpr Listing branches{"/settings", "branches"};
inline constexpr char patients[] = "/patients";
inline constexpr char patientSearch[] = "/patients/search";
inline constexpr char reports[] = "/reports";
inline constexpr char commissions[] = "/doctors/commissions";
inline constexpr char doctorTransactions[] = "/doctors/transactions";
inline constexpr char dashboard[] = "/dashboard";
} // namespace Reads

// A listing's path, and its query (the one pair it names, if any), as a
// request takes them.
QString pathOf(const Listing &listing);
QList<std::pair<QString, QString>> queryOf(const Listing &listing);
// One report's path ("/reports/40").
QString reportPath(qint64 reportId);

struct Operation {
  const char *type; // the queued action's type
  Method method;
  // The path; "{key}" stands for the payload's integer under `key`. Under
  // the id rule it is the create's path and an edit's is path + "/" + id.
  const char *path;
  // Set when the payload's boolean `choiceKey` picks the path: false sends
  // to `otherPath`.
  const char *choiceKey = nullptr;
  const char *otherPath = nullptr;
  // The id rule: the payload's "id" names the record; absent, null or (in a
  // replay) negative, the change creates it (POST), else edits it (PUT).
  bool idRule = false;
  Body body = Body::payload;
  std::array<const char *, 1> bodyKeys{};
  Limit limit = Limit::request;
  // A create (under the id rule only when it posts): the kind of record it
  // makes, the answer keys the new record may come under (else the answer's
  // own "id"), and where the server lists it.
  const char *creates = nullptr;
  std::array<const char *, 3> answerKeys{};
  Listing listing{};
  // The record the change is aimed at: a deletion of it, or a change that
  // goes with it when the record's queued create is taken out.
  Ref target{};
  // Keys that name records only in this type's payload (beyond sharedRefs).
  Ref alsoNames{};
  // Its "results" name report lines by "item_id" (or "id").
  bool resultsNameLines = false;
  // Its payload's "password" waits protected; a replay reveals it.
  bool protectsPassword = false;

  bool deletes() const { return method == Method::del && target; }
};

// Keys that name a record of the same kind in any payload.
extern const std::array<Ref, 15> sharedRefs;
// "test_ids" lists catalogue tests in any payload.
inline constexpr char testIdsKey[] = "test_ids";

// Every operation, in the order of the queue's documentation.
const QList<Operation> &operations();
// The description of a queued type; null for a type no operation queues.
const Operation *operationOf(const QString &type);
// The operation that creates records of `kind` and says where they are listed.
const Operation *listingOf(const QString &kind);

// The integer a JSON value holds, if any.
std::optional<qint64> integerOf(const Json &v);

// What a create makes: its kind and the answer keys. None for a change
// that makes no record (or an id-rule edit).
struct Created {
  QString kind;
  const Operation *op = nullptr;
};
std::optional<Created> createdBy(const QString &type, const Json &payload);

// A request as the operation builds it from a payload.
enum class Side {
  // The first attempt: an id in the path is used as given, and the keys that
  // the path is made of are not repeated in the body.
  online,
  // A queued action: the id rule's local id is a create and never sent; the
  // body is the payload as the queue keeps it.
  replay,
};
struct Request {
  // unusable: an id the path needs is not an integer (it is never spliced
  // into the URL); unknown: no operation queues the type.
  enum class Kind { send, unusable, unknown };
  Kind kind = Kind::send;
  Method method = Method::post;
  QString path;
  std::optional<Json> body; // none: a request without a body
};
Request requestOf(const Operation &op, const Json &payload, Side side);
Request requestOf(const QString &type, const Json &payload, Side side);

// The payload of an edit under the id rule: `id` first, then the form's
// entries (a form's own "id" would contradict it).
Json withIdFirst(qint64 id, const Json &form);

} // namespace StoreOps
