// The changes that can wait in the offline queue, one row each.
#include "services/store/store_operations.h"

namespace StoreOps {

using M = Method;
using B = Body;
using L = Limit;

// The kinds an id-map lookup needs are tied here to the key alone, so a key belongs in this table
// only when it means the same in every payload. "item_id" is left out because it names a report's
// line in remove_test but an inventory item in stock_movement; those rows say so in alsoNames.
// Bare "id" is left out too, as its kind comes from the row's target.
const std::array<Ref, 15> sharedRefs = {{
    {"patient_id", Kind::patient},
    {"existing_patient_id", Kind::patient},
    {"report_id", Kind::report},
    {"diagnostic_report_id", Kind::report},
    {"test_id", Kind::test},
    {"test_catalog_id", Kind::test},
    {"category_id", Kind::testMaster},
    {"doctor_id", Kind::doctor},
    {"referral_doctor_id", Kind::doctor},
    {"sample_id", Kind::sample},
    {"inventory_item_id", Kind::inventoryItem},
    {"expense_id", Kind::expense},
    {"income_id", Kind::income},
    {"staff_id", Kind::staff},
    {"branch_id", Kind::branch},
}};

// The table is built on the first call and never changes, so pointers to its rows stay good for
// the whole run; operationOf, listingOf and Created hand them out. Designated initializers must
// follow the order of Operation's fields. A row that names no body or limit gets Body::payload and
// Limit::request.
const QList<Operation> &operations() {
  // clang-format off
  static const QList<Operation> table = {
      // Patients and test entry
      {.type = Type::testEntry, .method = M::post, .path = "/test-entry",
       .creates = Kind::report, .answerKeys = {"report"}},
      {.type = Type::savePatient, .method = M::post, .path = "/patients", .idRule = true,
       .creates = Kind::patient, .answerKeys = {"patient"}, .target = {"id", Kind::patient}},
      // No operation queues it; a replay still takes it.
      {.type = Type::createPatient, .method = M::post, .path = "/patients", .idRule = true,
       .creates = Kind::patient, .answerKeys = {"patient"}, .target = {"id", Kind::patient}},
      {.type = Type::deletePatient, .method = M::del, .path = "/patients/{patient_id}", .body = B::none,
       .target = {"patient_id", Kind::patient}},

      // Reports
      {.type = Type::updateFindings, .method = M::put, .path = "/reports/{report_id}/results", .limit = L::shortRequest,
       .resultsNameLines = true},
      {.type = Type::recordPayment, .method = M::put, .path = "/reports/{report_id}/payment"},
      {.type = Type::addTests, .method = M::post, .path = "/reports/{report_id}/add-tests", .body = B::keys,
       .bodyKeys = {testIdsKey}},
      {.type = Type::removeTest, .method = M::del, .path = "/reports/{report_id}/items/{item_id}", .body = B::none,
       .alsoNames = {"item_id", Kind::line}},
      {.type = Type::deleteReport, .method = M::del, .path = "/reports/{report_id}", .body = B::none,
       .target = {"report_id", Kind::report}},
      // Never queued: unreachable, the same order goes through the test entry.
      {.type = Type::createReport, .method = M::post, .path = "/reports"},
      {.type = Type::updatePrintPreferences, .method = M::put, .path = "/settings/print-preferences",
       .limit = L::shortRequest},

      // Samples and inventory
      {.type = Type::createSample, .method = M::post, .path = "/samples", .creates = Kind::sample,
       .answerKeys = {"sample"}, .listing = Reads::samples},
      {.type = Type::updateSampleStatus, .method = M::put, .path = "/samples/{sample_id}/status", .body = B::keys,
       .bodyKeys = {"status"}, .target = {"sample_id", Kind::sample}},
      {.type = Type::createInventoryItem, .method = M::post, .path = "/inventory/items", .creates = Kind::inventoryItem,
       .answerKeys = {"item"}, .listing = Reads::inventory},
      // The body keeps is_stock_in: the server reads the direction from it too.
      {.type = Type::stockMovement, .method = M::post, .path = "/inventory/stock-in", .choiceKey = "is_stock_in",
       .otherPath = "/inventory/stock-out", .target = {"inventory_item_id", Kind::inventoryItem},
       .alsoNames = {"item_id", Kind::inventoryItem}},

      // Catalogue
      {.type = Type::saveTest, .method = M::post, .path = "/tests", .idRule = true, .creates = Kind::test,
       .answerKeys = {"test"}, .listing = Reads::tests, .target = {"id", Kind::test}},
      {.type = Type::deleteTest, .method = M::del, .path = "/tests/{test_id}", .body = B::none,
       .target = {"test_id", Kind::test}},
      {.type = Type::saveTestMaster, .method = M::post, .path = "/test-master", .idRule = true,
       .creates = Kind::testMaster, .answerKeys = {"category", "test_master"},
       .listing = Reads::testMaster, .target = {"id", Kind::testMaster}},
      {.type = Type::deleteTestMaster, .method = M::del, .path = "/test-master/{category_id}", .body = B::none,
       .target = {"category_id", Kind::testMaster}},

      // Referral doctors and payouts
      {.type = Type::saveDoctor, .method = M::post, .path = "/doctors", .idRule = true, .creates = Kind::doctor,
       .answerKeys = {"doctor"}, .listing = Reads::doctors, .target = {"id", Kind::doctor}},
      {.type = Type::toggleDoctorStatus, .method = M::post, .path = "/doctors/{doctor_id}/toggle-status",
       .body = B::emptyObject, .target = {"doctor_id", Kind::doctor}},
      {.type = Type::deleteDoctor, .method = M::del, .path = "/doctors/{doctor_id}", .body = B::none,
       .target = {"doctor_id", Kind::doctor}},
      {.type = Type::disburseDoctor, .method = M::post, .path = "/doctors/{doctor_id}/disburse"},
      {.type = Type::disburseSingleCommission, .method = M::post,
       .path = "/doctors/commissions/{commission_id}/disburse"},

      // Expenses and incomes: always creations, whatever the payload holds.
      {.type = Type::saveExpense, .method = M::post, .path = "/expenses", .creates = Kind::expense,
       .answerKeys = {"expense"}, .listing = Reads::expenses},
      {.type = Type::deleteExpense, .method = M::del, .path = "/expenses/{expense_id}", .body = B::none,
       .target = {"expense_id", Kind::expense}},
      {.type = Type::saveIncome, .method = M::post, .path = "/incomes", .creates = Kind::income,
       .answerKeys = {"income"}, .listing = Reads::incomes},
      {.type = Type::deleteIncome, .method = M::del, .path = "/incomes/{income_id}", .body = B::none,
       .target = {"income_id", Kind::income}},

      // Staff, branches and settings
      {.type = Type::createStaff, .method = M::post, .path = "/staff", .limit = L::shortRequest, .creates = Kind::staff,
       .answerKeys = {"staff", "member", "user"}, .listing = Reads::staff, .protectsPassword = true},
      {.type = Type::toggleStaffStatus, .method = M::put, .path = "/staff/{staff_id}/toggle-status",
       .body = B::emptyObject, .limit = L::shortRequest, .target = {"staff_id", Kind::staff}},
      {.type = Type::deleteStaff, .method = M::del, .path = "/staff/{staff_id}", .body = B::none,
       .limit = L::shortRequest, .target = {"staff_id", Kind::staff}},
      {.type = Type::createBranch, .method = M::post, .path = "/branches", .limit = L::shortRequest,
       .creates = Kind::branch, .answerKeys = {"branch"}, .listing = Reads::branches},
      {.type = Type::saveSettings, .method = M::put, .path = "/settings", .limit = L::shortRequest},
  };
  // clang-format on
  return table;
}

// Compares the text with each row in turn and returns the row itself, not a copy. Callers must
// check for null, since a type read back from a queue may match no row.
const Operation *operationOf(const QString &type) {
  for (const Operation &op : operations())
    if (type == QLatin1String(op.type)) return &op;
  return nullptr;
}

// Needs both a create and a listing in the row, so kinds whose creates name no listing, such as
// patient and report, give null. The other created kinds have one row each, so taking the first
// match loses nothing.
const Operation *listingOf(const QString &kind) {
  for (const Operation &op : operations())
    if (op.creates && op.listing && kind == QLatin1String(op.creates)) return &op;
  return nullptr;
}

std::optional<qint64> integerOf(const Json &v) {
  if (!jsonIsInteger(v)) return std::nullopt;
  // The JSON library stores unsigned and signed integers apart, so each is read as its own type
  // before both become qint64.
  return v.is_number_unsigned() ? qint64(v.get<quint64>()) : v.get<qint64>();
}

namespace {

// The id rule on a payload: what "id" holds.
enum class IdIs { absent, local, server, invalid };
// Sorts the id by sign and hands the number back through `id`: 12 is server, -3 is local. `id` is
// left untouched when the key is absent or holds no integer, so callers give it a starting value.
IdIs idOf(const Json &payload, qint64 &id) {
  const Json &v = jsonAt(payload, "id");
  if (v.is_null()) return IdIs::absent;
  const auto n = integerOf(v);
  // A malformed id is kept apart from an absent one: taken as absent, it would turn an edit into a
  // create and make a second record.
  if (!n) return IdIs::invalid;
  id = *n;
  // No record has the number 0: a request for it would reach no record, or
  // the wrong one.
  if (*n == 0) return IdIs::invalid;
  return *n < 0 ? IdIs::local : IdIs::server;
}

// The path with each "{key}" replaced by the payload's integer; the keys
// used are added to `used`. None when a key does not hold an integer.
std::optional<QString> filledPath(const char *pattern, const Json &payload, QStringList &used) {
  QString path = QString::fromLatin1(pattern);
  // Each search starts at `open`, which the loop moves past the number just written. With
  // report_id 40 and item_id 7, "/reports/{report_id}/items/{item_id}" has its first brace at 9;
  // the replacement makes it "/reports/40/items/{item_id}" and `open` 11, and the next brace is
  // found at 18.
  for (qsizetype open = path.indexOf(QLatin1Char('{')); open >= 0; open = path.indexOf(QLatin1Char('{'), open)) {
    const qsizetype close = path.indexOf(QLatin1Char('}'), open);
    const QString key = path.mid(open + 1, close - open - 1);
    // The value must be an integer before it becomes part of the URL, so no text from a payload
    // can alter the path. One bad key drops the whole path rather than leaving a placeholder in
    // it.
    const auto id = integerOf(jsonAt(payload, key.toStdString()));
    // No record is numbered 0: a request for it would reach no record.
    if (!id || *id == 0) return std::nullopt;
    const QString text = QString::number(*id);
    path.replace(open, close - open + 1, text);
    open += text.size();
    used << key;
  }
  return path;
}

} // namespace

// Decides from the payload as well as the type: save_patient with id 12 is an edit and yields
// nothing, while the same type with id -3 or no id yields a patient.
std::optional<Created> createdBy(const QString &type, const Json &payload) {
  const Operation *op = operationOf(type);
  if (!op || !op->creates) return std::nullopt;
  if (op->idRule) {
    qint64 unused = 0;
    const IdIs id = idOf(payload, unused);
    // An invalid id counts as no create, in step with requestOf, which builds no request from it.
    if (id != IdIs::absent && id != IdIs::local) return std::nullopt;
  }
  return Created{QString::fromLatin1(op->creates), op};
}

// Works out the path first and the body after it, because the path step collects in pathKeys what
// a first attempt leaves out of its body. The row's limit is not part of the result; whoever sends
// the request takes it from the row.
Request requestOf(const Operation &op, const Json &payload, Side side) {
  Request r;
  r.method = op.method;
  QStringList pathKeys;
  // A working copy, so keys can be erased from it while ids are still read from the untouched
  // payload.
  Json body = payload;
  if (op.idRule) {
    qint64 id = 0;
    const IdIs given = idOf(payload, id);
    // A replay takes a local id for a create; a first attempt sends the id
    // it was given, so an edit never turns into a second record.
    const bool edits = given == IdIs::server || (side == Side::online && given == IdIs::local);
    // Leaves with an empty path and no body, so a caller must look at `kind` before using the
    // rest.
    if (given == IdIs::invalid) {
      r.kind = Request::Kind::unusable;
      return r;
    }
    r.path = QString::fromLatin1(op.path);
    // For save_patient, id 12 becomes PUT /patients/12 on either side. Id -3 becomes PUT
    // /patients/-3 online, but in a replay it stays POST /patients.
    if (edits) {
      r.method = Method::put;
      r.path += QLatin1Char('/') + QString::number(id);
      pathKeys << QStringLiteral("id");
    } else if (given == IdIs::local) {
      body.erase("id"); // a local id is never sent, not even in a create's body
    }
  } else {
    // Only rows with a choiceKey can take the second path: a stock_movement whose is_stock_in is
    // false goes to /inventory/stock-out.
    const bool other = op.choiceKey && !asBool(jsonAt(payload, op.choiceKey));
    const auto path = filledPath(other ? op.otherPath : op.path, payload, pathKeys);
    if (!path) {
      r.kind = Request::Kind::unusable;
      return r;
    }
    r.path = *path;
    if (op.choiceKey) pathKeys << QString::fromLatin1(op.choiceKey);
  }

  // `side` matters only to the payload body; the other three forms are the same in a first attempt
  // and a replay. An update_findings for report 40 loses "report_id" from its body online and
  // keeps it in a replay.
  switch (op.body) {
  case Body::payload:
    // What the path already says is not repeated in a first attempt's body.
    if (side == Side::online && body.is_object())
      for (const QString &key : std::as_const(pathKeys)) body.erase(key.toStdString());
    r.body = std::move(body);
    break;
  case Body::keys: {
    // Starts as an object, since a default JSON value is null. An add_tests payload with report_id
    // 40 and test_ids [3, 5] sends just test_ids; the 40 is in the path.
    Json only = Json::object();
    for (const char *key : op.bodyKeys)
      if (key) only[key] = jsonAt(payload, key);
    r.body = std::move(only);
    break;
  }
  // This still sends a body, "{}", whereas Body::none leaves the optional unset and the request
  // has none.
  case Body::emptyObject: r.body = Json::object(); break;
  case Body::none: break;
  }
  return r;
}

QString pathOf(const Listing &listing) { return QString::fromLatin1(listing.path); }

QList<std::pair<QString, QString>> queryOf(const Listing &listing) {
  QList<std::pair<QString, QString>> query;
  // The value is read only when a key is set, as both are null in a listing without a query.
  // Samples give per_page=60; inventory gives an empty list.
  if (listing.queryKey) query.append({QString::fromLatin1(listing.queryKey), QString::fromLatin1(listing.queryValue)});
  return query;
}

QString reportPath(qint64 reportId) {
  return QString::fromLatin1(Reads::reports) + QLatin1Char('/') + QString::number(reportId);
}

// Builds a new object and leaves the form as it was; an empty form still yields a payload holding
// the id.
Json withIdFirst(qint64 id, const Json &form) {
  Json payload = Json::object();
  payload["id"] = id;
  // Skipping the form's own "id" keeps the argument in force: id 12 with a form that says 3 gives
  // 12.
  for (const auto &[key, value] : form.items())
    if (key != "id") payload[key] = value;
  return payload;
}

// Finds the row by its type and leaves the building to the overload above, so both ways in give
// the same request.
Request requestOf(const QString &type, const Json &payload, Side side) {
  const Operation *op = operationOf(type);
  if (!op) {
    // Kept apart from unusable: here the type has no row at all, there the row exists but the
    // payload's id cannot be used.
    Request unknown;
    unknown.kind = Request::Kind::unknown;
    return unknown;
  }
  return requestOf(*op, payload, side);
}

} // namespace StoreOps
