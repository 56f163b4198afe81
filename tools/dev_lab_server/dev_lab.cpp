/*
 * Answers the requests of a laboratory program from lists of JSON records held in memory. handle
 * holds the mutex for the whole request, splits the path, checks the token and the lab id, replays
 * the stored answer of a repeated request key and passes the rest to route, which reads or edits
 * the lists. Totals are derived values: refreshReportMoney and refreshDoctorTotals have to run
 * after the report lines, payments or commissions they sum have changed. New records take their
 * ids from the shared counter m_nextId. Once setStateFile has named a file, applied changes are
 * written there as one JSON document, which a later setStateFile can load.
 */
#include "dev_lab.h"

#include "models/clock.h"
#include "models/number_text.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>

namespace devlab {

namespace {

Answer ok(Json body) { return {200, std::move(body)}; }
Answer created(Json body) { return {201, std::move(body)}; }
// The error_code key is added only when a code is given, so a plain refusal such as "Patient not
// found." carries a message and nothing else.
Answer fail(int status, const std::string &message, const std::string &code = {}) {
  Json b = {{"message", message}};
  if (!code.empty()) b["error_code"] = code;
  return {status, b};
}
// Answers 422 with the message twice: at the top level for a general notice, and under errors as a
// one-entry list keyed by the field, so a form can place it beside the right input.
Answer invalid(const std::string &field, const std::string &message) {
  return {422, Json{{"message", message}, {"errors", {{field, {message}}}}}};
}

// Works byte by byte. The lambda takes an unsigned char because std::tolower is undefined for
// negative values, which a plain char can hold for the bytes of non-ASCII UTF-8 text.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}
// Case-insensitive substring test. An empty needle is found in any text, so the callers decide for
// themselves what an empty search means before they come here.
bool contains(const std::string &hay, const std::string &needle) {
  return lower(hay).find(lower(needle)) != std::string::npos;
}
std::string str(const Json &v) { return asStr(v).toStdString(); }
std::string str(const Json &obj, const char *key) { return str(jsonAt(obj, key)); }
double num(const Json &obj, const char *key) { return asDouble(jsonAt(obj, key)); }
qint64 integer(const Json &obj, const char *key) { return asInt(jsonAt(obj, key)); }
// Gives a JSON null where asNullableStr finds no text, so a record keeps the key with a null in it
// instead of losing the key.
Json nullableText(const Json &obj, const char *key) {
  const auto v = asNullableStr(jsonAt(obj, key));
  return v ? Json(v->toStdString()) : Json(nullptr);
}
std::string nowIso() { return Clock::nowIso().toStdString(); }
// The ISO form (year, month, day) matters: the views compare this text with the start of
// created_at to decide whether a record is from today.
std::string today() { return Clock::now().date().toString(Qt::ISODate).toStdString(); }
// Rounds to two decimals, halves away from zero: 10.126 becomes 1012.6, then 1013, then 10.13.
// Sums are built from unrounded doubles and pass through here when they are stored or sent.
double money(double v) { return std::round(v * 100.0) / 100.0; }
std::string amountText(double v) { return NumberText::fixed(v, 2).toStdString(); }

// Anything but an array gives an empty list, which the callers refuse as "Select at least one
// test." The order of the ids is kept and repeated ids are not removed.
std::vector<qint64> idList(const Json &v) {
  std::vector<qint64> out;
  if (v.is_array())
    for (const auto &e : v) out.push_back(asInt(e));
  return out;
}

Json array(const std::vector<Json> &list) {
  Json a = Json::array();
  for (const auto &e : list) a.push_back(e);
  return a;
}

// Returns -1 when the text is not a whole number, which includes the empty text of an absent query
// parameter. Callers therefore test for a value above 0 before they use an id as a filter.
qint64 toId(const std::string &s) {
  bool okay = false;
  const qint64 v = QString::fromStdString(s).toLongLong(&okay);
  return okay ? v : -1;
}

// The parameters a panel test is reported as, one result line each: name,
// units, reference range. A panel's price stays on its first line, so the
// lines of a report still add up to the bill.
struct PanelParameter {
  // These point at string literals, so an entry owns nothing and the table can be shared for as
  // long as the program runs.
  const char *name, *units, *range;
};
// The code has to match exactly, upper case included. An unlisted code gets the empty list, which
// appendTestLines takes as "one line from the catalogue entry itself". Both lists are static, so
// the returned reference stays valid after the call.
const std::vector<PanelParameter> &panelParameters(const std::string &code) {
  static const std::vector<PanelParameter> none;
  static const std::vector<PanelParameter> cbc = {
      {"Hemoglobin (Hb)", "g/dL", "13.0 - 17.0"},
      {"Total RBC Count", "mill/cumm", "4.5 - 5.5"},
      {"Packed Cell Volume (PCV)", "%", "40 - 50"},
      {"Mean Corpuscular Volume (MCV)", "fL", "83 - 101"},
      {"Mean Corpuscular Hemoglobin (MCH)", "pg", "27 - 32"},
      {"MCHC", "g/dL", "31.5 - 34.5"},
      {"Total WBC Count (TLC)", "cells/cumm", "4000 - 11000"},
      {"Neutrophils", "%", "40 - 80"},
      {"Lymphocytes", "%", "20 - 40"},
      {"Eosinophils", "%", "1 - 6"},
      {"Monocytes", "%", "2 - 10"},
      {"Basophils", "%", "0 - 2"},
      {"Absolute Neutrophils (ANC)", "cells/cumm", "2000 - 7000"},
      {"Absolute Lymphocytes (ALC)", "cells/cumm", "1000 - 3000"},
      {"Platelet Count", "lakh/cumm", "1.5 - 4.1"},
  };
  return code == "CBC" ? cbc : none;
}

// The first line of each test ordered on a report: a panel's parameter
// lines stand for one test in the commission and the category chart.
std::vector<Json> orderedTests(const Json &report) {
  // Example: a report with CBC and fasting sugar has 15 + 1 = 16 lines, and this returns 2 of
  // them. The returned lines are copies, so changing them leaves the report as it was.
  std::vector<Json> out;
  std::set<qint64> seen;
  const Json &items = jsonAt(report, "items");
  if (!items.is_array()) return out;
  for (const auto &item : items) {
    const Json &catalogId = jsonAt(item, "test_catalog_id");
    // insert reports whether the id was new, so the first line of a catalogue id is kept and later
    // ones are skipped. Lines without a catalogue id cannot be grouped and are all kept.
    if (!catalogId.is_null() && !seen.insert(asInt(catalogId)).second) continue;
    out.push_back(item);
  }
  return out;
}

} // namespace

// The first parameter of that name wins. An absent parameter and an empty one both give an empty
// string, so filters treat the two alike.
std::string Request::param(const std::string &name) const {
  for (const auto &[k, v] : query)
    if (k == name) return v;
  return {};
}

// ---- seed --------------------------------------------------------------------

DevLab::DevLab() {
  // The id is what handle compares with the lab id of a request. The print_with_comments and
  // print_with_signatures settings are copied into a report when makeReport creates it, so
  // changing them here affects later reports.
  m_lab = {{"id", 1},
           {"name", "Demo Pathology Lab"},
           {"code", "DEMO"},
           {"status", "active"},
           {"lab_type", "demo"},
           {"email", "contact@demo.lab"},
           {"phone", "+91 90000 00000"},
           {"address", "12 Example Road"},
           {"city", "Pune"},
           {"state", "Maharashtra"},
           {"pincode", "411001"},
           {"nabl_license_number", "NABL-DEMO-001"},
           {"gst_number", "27ABCDE1234F1Z5"},
           {"logo_url", nullptr},
           {"report_header_url", nullptr},
           {"report_footer_url", nullptr},
           {"settings",
            {{"currency", "₹"},
             {"report_prefix", "DEMO"},
             {"print_header_mode", "custom_text"},
             {"print_footer_mode", "custom_text"},
             {"print_with_header", true},
             {"print_with_footer", true},
             {"print_with_comments", true},
             {"print_with_signatures", true},
             {"signatory_1_name", "Dr. Kavita Iyer"},
             {"signatory_1_designation", "MD Pathology"}}}};
  // The id equals that of the first staff record below. The staff route relies on this when it
  // refuses to delete the signed-in user's own account.
  m_user = {{"id", 1},     {"name", "Demo Administrator"}, {"email", kDemoEmail},   {"phone", "+91 90000 00001"},
            {"lab_id", 1}, {"is_super_admin", false},      {"roles", {"lab_admin"}}};

  m_branches.push_back({{"id", 1},
                        {"name", "Main Branch"},
                        {"code", "MAIN"},
                        {"phone", "+91 90000 00000"},
                        {"email", "contact@demo.lab"},
                        {"address", "12 Example Road"},
                        {"is_main", true},
                        {"is_active", true},
                        {"patients_count", 0},
                        {"reports_count", 0}});

  // CBC has no units or range of its own because its report lines take them from panelParameters,
  // found there by this code. The prices are the source of the line prices and so of every seeded
  // bill.
  struct T {
    int id;
    const char *code, *name, *category, *sample, *method, *units, *range;
    double price;
    bool widal;
  } tests[] = {
      {1, "CBC", "Complete Blood Count", "Haematology", "Whole Blood (EDTA)", "Automated analyser", "", "", 350, false},
      {2, "HB", "Haemoglobin", "Haematology", "Whole Blood (EDTA)", "Colorimetric", "g/dL", "13.0 - 17.0", 120, false},
      {3, "FBS", "Blood Sugar Fasting", "Biochemistry", "Fluoride Plasma", "GOD-POD", "mg/dL", "70 - 110", 100, false},
      {4, "CREAT", "Serum Creatinine", "Biochemistry", "Serum", "Jaffe", "mg/dL", "0.6 - 1.3", 200, false},
      {5, "LIPID", "Lipid Profile", "Biochemistry", "Serum", "Enzymatic", "", "", 650, false},
      {6, "TSH", "Thyroid Stimulating Hormone", "Hormones", "Serum", "CLIA", "uIU/mL", "0.4 - 4.0", 400, false},
      {7, "WIDAL", "Widal Test", "Serology", "Serum", "Slide agglutination", "", "", 250, true},
      {8, "URINE", "Urine Routine", "Clinical Pathology", "Urine", "Microscopy", "", "", 150, false},
  };
  for (const auto &t : tests) {
    m_tests.push_back({{"id", t.id},
                       {"code", t.code},
                       {"name", t.name},
                       {"description", nullptr},
                       {"low_description", nullptr},
                       {"high_description", nullptr},
                       {"category", t.category},
                       {"sub_category", nullptr},
                       {"price", t.price},
                       {"sample_type", t.sample},
                       {"method", t.method},
                       {"units", t.units},
                       {"normal_range", t.range},
                       {"is_active", true},
                       {"is_widal", t.widal}});
  }
  // The categories are derived from the tests, in order of first appearance, with tests_count
  // raised for each further test. The eight tests above give five categories: Haematology with 2,
  // Biochemistry with 3, and three more with 1 each.
  int categoryId = 1;
  for (const auto &t : m_tests) {
    const std::string name = str(t, "category");
    // A linear search by exact name. The iterator is used before the list can grow again, since
    // push_back could move the elements it points into.
    auto it =
        std::find_if(m_categories.begin(), m_categories.end(), [&](const Json &c) { return str(c, "name") == name; });
    if (it == m_categories.end()) {
      m_categories.push_back({{"id", categoryId++},
                              {"lab_id", 1},
                              {"name", name},
                              {"slug", lower(name)},
                              {"description", nullptr},
                              {"is_active", true},
                              {"tests_count", 1}});
    } else {
      (*it)["tests_count"] = integer(*it, "tests_count") + 1;
    }
  }

  // The doctors have to exist before the two registrations further down: addCommission looks the
  // referrer up by name in m_doctors and records nothing when there is no match. This one is paid
  // a percentage of the bill.
  m_doctors.push_back({{"id", 1},
                       {"name", "Dr. Meera Sharma"},
                       {"clinic_hospital_name", "Sharma Clinic"},
                       {"phone", "+91 90000 11111"},
                       {"email", "meera@clinic.example"},
                       {"specialization", "General Physician"},
                       {"commission_type", "percentage"},
                       {"commission_percentage", 10.0},
                       {"fixed_rate_per_test", 0.0},
                       {"bank_upi_details", "meera@upi"},
                       {"is_active", true}});
  // This doctor is paid a fixed 50 per ordered test, so the seed exercises both branches of
  // addCommission.
  m_doctors.push_back({{"id", 2},
                       {"name", "Dr. Arjun Rao"},
                       {"clinic_hospital_name", "City Care Hospital"},
                       {"phone", "+91 90000 22222"},
                       {"email", nullptr},
                       {"specialization", "Endocrinology"},
                       {"commission_type", "fixed_per_test"},
                       {"commission_percentage", 0.0},
                       {"fixed_rate_per_test", 50.0},
                       {"bank_upi_details", nullptr},
                       {"is_active", true}});

  m_staff.push_back({{"id", 1},
                     {"name", "Demo Administrator"},
                     {"email", kDemoEmail},
                     {"phone", "+91 90000 00001"},
                     {"role", "Lab Admin"},
                     {"status", "active"}});
  m_staff.push_back({{"id", 2},
                     {"name", "Ravi Kumar"},
                     {"email", "ravi@demo.lab"},
                     {"phone", nullptr},
                     {"role", "Lab Technician"},
                     {"status", "active"}});

  m_inventory.push_back({{"id", 1},
                         {"name", "EDTA Vacutainer"},
                         {"item_code", "INV-001"},
                         {"category", "Consumables"},
                         {"unit", "pcs"},
                         {"pack_size", "100"},
                         {"current_stock", 120.0},
                         {"min_alert_stock", 50.0},
                         {"storage_temperature", "Room temperature"},
                         {"supplier_name", "Demo Supplies"},
                         {"is_active", true}});
  m_expenses.push_back({{"id", 1},
                        {"category", "Utilities"},
                        {"title", "Electricity bill"},
                        {"amount", 1800.0},
                        {"expense_date", today()},
                        {"payment_mode", "Bank Transfer"},
                        {"payee_name", "Power Co."},
                        {"voucher_number", "EXP-0001"},
                        {"notes", nullptr}});

  // Two registrations so the lists and the dashboard are not empty.
  testEntry({{"title", "Mr."},
             {"patient_name", "Rahul Verma"},
             {"age", 42},
             {"age_unit", "Years"},
             {"gender", "Male"},
             {"phone", "9876543210"},
             {"referred_by", "Dr. Meera Sharma"},
             {"test_ids", {1, 3}},
             {"paid_amount", 450},
             {"payment_mode", "Cash"}});
  // One TSH test at 400 with 200 paid leaves a balance of 200 and the status "partial". The
  // registration before it bills 350 + 100 = 450 and is paid in full. Their commissions are 50 x 1
  // = 50 here and 10 percent of 450 = 45 there.
  testEntry({{"title", "Mrs."},
             {"patient_name", "Anita Desai"},
             {"age", 35},
             {"age_unit", "Years"},
             {"gender", "Female"},
             {"phone", "9822012345"},
             {"referred_by", "Dr. Arjun Rao"},
             {"test_ids", {6}},
             {"paid_amount", 200},
             {"payment_mode", "UPI"}});
  // makeReport inserts at the front, so the last element is the oldest report, the one from the
  // first registration. It contains CBC, which fits the whole blood sample logged below.
  const Json &first = m_reports.back();
  // Elements of a braced list are evaluated from left to right, so the barcode sees the number
  // that ++m_nextId has just produced. The patient pointer is used unchecked because that patient
  // was registered a moment ago.
  m_samples.push_back({{"id", ++m_nextId},
                       {"barcode", "SMP-" + std::to_string(m_nextId)},
                       {"patient_id", jsonAt(first, "patient_id")},
                       {"patient", *find(m_patients, integer(first, "patient_id"))},
                       {"diagnostic_report_id", jsonAt(first, "id")},
                       {"report", {{"report_number", jsonAt(first, "report_number")}}},
                       {"sample_type", "Whole Blood (EDTA)"},
                       {"container_type", "Lavender top"},
                       {"collected_at", nowIso()},
                       {"collected_by", "Ravi Kumar"},
                       {"status", "collected"},
                       {"temperature_notes", nullptr},
                       {"notes", nullptr}});
}

// ---- dispatch ------------------------------------------------------------------

Answer DevLab::handle(const Request &r) {
  // Held until the answer is returned, so requests are served one at a time and the functions
  // below can edit the lists without locking. Code reached from here uses stateLocked, because
  // state takes this mutex itself.
  std::lock_guard lock(m_mutex);
  std::vector<std::string> seg;
  // Starts behind the leading slash. Empty segments are dropped, so "/patients//5/" gives
  // "patients" and "5", the same as "/patients/5".
  std::size_t start = 1;
  while (start <= r.path.size()) {
    std::size_t end = r.path.find('/', start);
    if (end == std::string::npos) end = r.path.size();
    if (end > start) seg.push_back(r.path.substr(start, end - start));
    start = end + 1;
  }
  // Login has to come before the token check, since a caller who signs in has no token yet. Only a
  // successful login adds a token, so only that one is saved.
  if (r.method == "POST" && seg == std::vector<std::string>{"desktop", "login"}) {
    Answer answer = login(r);
    if (answer.status == 200) saveState();
    return answer;
  }
  if (!authorised(r)) return fail(401, "Unauthenticated.", "UNAUTHENTICATED");
  // A request without a lab id is accepted; one that names a lab must name this one. The id is
  // compared as text, so "01" does not match 1.
  if (!r.labId.empty() && r.labId != std::to_string(integer(m_lab, "id")))
    return fail(403, "This account does not belong to that lab.", "LAB_MISMATCH");
  // Reads leave here, before the request keys are looked at: a GET is neither remembered nor
  // followed by a save.
  if (r.method == "GET") return route(r, seg);
  // A beat changes nothing worth a rewrite of the state file.
  const bool beat = seg == std::vector<std::string>{"desktop", "heartbeat"};
  // Without a key there is nothing to recognise a repeat by, so the request is applied each time
  // it arrives. Refused requests skip the save.
  if (r.requestKey.empty()) {
    Answer answer = route(r, seg);
    if (!beat && answer.status >= 200 && answer.status <= 299) saveState();
    return answer;
  }
  // Keys are the lab's: another lab's key names another change.
  const std::string key = r.labId + '/' + r.requestKey;
  // A repeat gets the stored answer and does not reach route, so a payment sent twice under one
  // key is booked once. The lookup goes by the key alone. The hit count is saved as well, which
  // lets the state file show how often a change was sent.
  if (const auto seen = m_answeredKeys.find(key); seen != m_answeredKeys.end()) {
    ++m_keyHits[key];
    saveState();
    return seen->second;
  }
  Answer answer = route(r, seg);
  // Only an applied change is remembered; a refused one may be sent again.
  if (answer.status >= 200 && answer.status <= 299) {
    // The answer, hit count, request text and order entry of a key belong together and are added
    // and dropped as one. Because a known key has already returned above, m_keyOrder holds each
    // key once.
    m_answeredKeys[key] = answer;
    m_keyHits[key] = 1;
    m_keyRequests[key] = r.method + ' ' + r.path;
    m_keyOrder.push_back(key);
    // Beyond kRememberedKeys the oldest key is forgotten, and a later repeat of it would be
    // applied as a new change. pop_front comes last because the three erase calls still read the
    // key from front().
    if (m_keyOrder.size() > kRememberedKeys) {
      m_answeredKeys.erase(m_keyOrder.front());
      m_keyHits.erase(m_keyOrder.front());
      m_keyRequests.erase(m_keyOrder.front());
      m_keyOrder.pop_front();
    }
    if (!beat) saveState();
  }
  return answer;
}

// ---- state file ------------------------------------------------------------------

// The record lists of the state file, by their key there (const or not, as
// `lab` is).
template <typename Lab> auto DevLab::recordLists(Lab &lab) {
  using List = decltype(&lab.m_patients);
  // Both stateLocked and loadState walk this table, so a list added here is saved and loaded
  // without further work. The names are the keys in the file: renaming one makes files written
  // before load that list as empty. As the return type is deduced, this definition has to stand
  // above its callers.
  return std::vector<std::pair<const char *, List>>{
      {"branches", &lab.m_branches},       {"tests", &lab.m_tests},
      {"categories", &lab.m_categories},   {"patients", &lab.m_patients},
      {"reports", &lab.m_reports},         {"doctors", &lab.m_doctors},
      {"commissions", &lab.m_commissions}, {"transactions", &lab.m_transactions},
      {"samples", &lab.m_samples},         {"inventory", &lab.m_inventory},
      {"stock_logs", &lab.m_stockLogs},    {"expenses", &lab.m_expenses},
      {"incomes", &lab.m_incomes},         {"staff", &lab.m_staff}};
}

// For callers that do not hold the mutex. Code that runs inside handle or setStateFile goes to
// stateLocked directly.
Json DevLab::state() const {
  std::lock_guard lock(m_mutex);
  return stateLocked();
}

// Expects the caller to hold m_mutex, so the lists, counters and remembered keys in the result
// belong to one moment.
Json DevLab::stateLocked() const {
  Json lists = Json::object();
  for (const auto &[name, list] : recordLists(*this)) lists[name] = array(*list);
  Json tokens = Json::array();
  for (const auto &t : m_tokens) tokens.push_back(t);
  Json answered = Json::array();
  // Written in the order the keys were remembered. loadState appends them in the same order, so
  // after a restart the oldest key is still the first to be forgotten.
  for (const auto &key : m_keyOrder) {
    const auto it = m_answeredKeys.find(key);
    if (it == m_answeredKeys.end()) continue;
    // A missing count is written as 1, the value a key has after its first request.
    const auto hits = m_keyHits.find(key);
    const auto request = m_keyRequests.find(key);
    answered.push_back({{"key", key},
                        {"request", request == m_keyRequests.end() ? std::string() : request->second},
                        {"status", it->second.status},
                        {"body", it->second.body},
                        {"hits", hits == m_keyHits.end() ? 1 : hits->second}});
  }
  // loadState accepts only this exact format text, so a change to the layout that older files do
  // not follow needs a new one. The counters are saved beside the lists because the next ids and
  // numbers cannot be read off the records once some are deleted.
  return {
      {"format", "dev-lab-state-1"},
      {"lab", m_lab},
      {"user", m_user},
      {"lists", lists},
      {"counters",
       {{"next_id", m_nextId}, {"report_seq", m_reportSeq}, {"patient_seq", m_patientSeq}, {"token_seq", m_tokenSeq}}},
      {"tokens", tokens},
      {"answered_keys", answered}};
}

// Replaces the whole lab, seed included. The caller has to hold m_mutex, as setStateFile does.
bool DevLab::loadState(const Json &st) {
  // These checks come before the first assignment, so a refused document leaves the lab as it was.
  // Past this point the function does not fail: a list missing from the file simply ends up empty.
  if (!st.is_object() || str(st, "format") != "dev-lab-state-1" || !jsonAt(st, "lists").is_object()) return false;
  m_lab = jsonAt(st, "lab");
  m_user = jsonAt(st, "user");
  const Json &lists = jsonAt(st, "lists");
  for (const auto &[name, list] : recordLists(*this)) {
    // Cleared even if the file has no such list, so that seeded records do not mix with saved
    // ones.
    list->clear();
    const Json &saved = jsonAt(lists, name);
    if (saved.is_array())
      for (const auto &e : saved) list->push_back(e);
  }
  const Json &c = jsonAt(st, "counters");
  // The counters continue where the saved lab stopped. Without them new records could take ids,
  // report numbers and patient numbers that saved records already have.
  m_nextId = integer(c, "next_id");
  m_reportSeq = int(integer(c, "report_seq"));
  m_patientSeq = int(integer(c, "patient_seq"));
  m_tokenSeq = int(integer(c, "token_seq"));
  // Restoring the tokens lets a program that signed in before a restart go on without a new login.
  m_tokens.clear();
  if (jsonAt(st, "tokens").is_array())
    for (const auto &t : jsonAt(st, "tokens")) m_tokens.insert(str(t));
  m_answeredKeys.clear();
  m_keyOrder.clear();
  m_keyHits.clear();
  m_keyRequests.clear();
  if (jsonAt(st, "answered_keys").is_array())
    for (const auto &e : jsonAt(st, "answered_keys")) {
      const std::string key = str(e, "key");
      // An entry without a key, or with one already read, is skipped. This keeps m_keyOrder free
      // of duplicates, which the eviction in handle depends on.
      if (key.empty() || m_answeredKeys.count(key)) continue;
      m_answeredKeys[key] = Answer{int(integer(e, "status")), jsonAt(e, "body")};
      // At least 1, because a remembered key stands for a request that was received once.
      m_keyHits[key] = int(std::max<qint64>(1, integer(e, "hits")));
      m_keyRequests[key] = str(e, "request");
      m_keyOrder.push_back(key);
    }
  return true;
}

// Returns an error text, or nullopt on success. An existing file is loaded over the current lab;
// if there is none, the current lab is written as the first version of it.
std::optional<std::string> DevLab::setStateFile(const std::string &path) {
  std::lock_guard lock(m_mutex);
  const QString file = QString::fromStdString(path);
  if (QFileInfo::exists(file)) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return "cannot read " + path;
    if (!loadState(parseJson(in.readAll()))) return path + " holds no saved lab";
  }
  // Set only after the load has succeeded. Were it set earlier, a file that cannot be read as a
  // lab would be overwritten by the next saved change.
  m_stateFile = path;
  saveState();
  return std::nullopt;
}

void DevLab::saveState() const {
  // Without a state file the lab lives in memory and saving does nothing. With one, the caller has
  // to hold m_mutex, since stateLocked reads the lists unprotected.
  if (m_stateFile.empty()) return;
  // QSaveFile writes beside the file and renames over it: a reader (or a
  // stop in the middle) sees the old lab or the new one, never half of one.
  QSaveFile out(QString::fromStdString(m_stateFile));
  // The conditions stop at the first failure, so commit is not reached after a failed write and
  // the previous file stays in place. A failure is printed and nothing more: the change remains
  // applied in memory and the client still gets its answer.
  if (!out.open(QIODevice::WriteOnly) || out.write(dumpJson(stateLocked(), 1)) < 0 || !out.commit())
    std::fprintf(stderr, "dev_lab_server: cannot write %s\n", m_stateFile.c_str());
}

// rfind with position 0 tests whether the header starts with "Bearer ", exactly in that spelling.
// What follows the prefix has to be one of the tokens login has issued or loadState has restored.
bool DevLab::authorised(const Request &r) const {
  const std::string prefix = "Bearer ";
  return r.authorization.rfind(prefix, 0) == 0 && m_tokens.count(r.authorization.substr(prefix.size())) > 0;
}

// The email is trimmed and lowered before the comparison, so kDemoEmail itself has to be written
// in lower case to be matched. The password is compared exactly as sent.
Answer DevLab::login(const Request &r) {
  const std::string email = lower(QString::fromStdString(str(r.body, "email")).trimmed().toStdString());
  const std::string password = str(r.body, "password");
  if (email.empty()) return invalid("email", "The email field is required.");
  if (password.empty()) return invalid("password", "The password field is required.");
  if (email != kDemoEmail || password != kDemoPassword)
    return fail(401, "Invalid email or password.", "INVALID_CREDENTIALS");
  // The running number keeps two logins within the same millisecond apart. Tokens add up: a new
  // login leaves earlier ones valid until they are signed out.
  const std::string token = "dev-" + std::to_string(++m_tokenSeq) + "-" + std::to_string(Clock::nowMs());
  m_tokens.insert(token);
  return ok({{"message", "Signed in."}, {"token", token}, {"user", m_user}, {"lab", m_lab}});
}

// Tries the method and path against one route after another; the first match answers, and a path
// that fits none falls through to the 404 at the end. It runs under the mutex taken in handle,
// which also saves the lab after a successful change, so the branches here do not save.
Answer DevLab::route(const Request &r, const std::vector<std::string> &seg) {
  const std::string &m = r.method;
  // The number of segments has to agree, "#" stands for a number that is not negative, and other
  // entries match literally. So "/doctors/commissions" does not fit {"doctors", "#"}: toId gives
  // -1 for the word. Routes that differ only in this way can stand in either order.
  const auto is = [&](std::initializer_list<const char *> want) {
    if (want.size() != seg.size()) return false;
    std::size_t i = 0;
    for (const char *w : want) {
      if (std::string(w) != "#" && seg[i] != w) return false;
      if (std::string(w) == "#" && toId(seg[i]) < 0) return false;
      ++i;
    }
    return true;
  };
  // Meant for a position that is() has just matched with "#"; there the segment exists and is
  // known to be a number.
  const auto idAt = [&](std::size_t i) { return toId(seg[i]); };

  // sign-in
  if (m == "POST" && is({"desktop", "heartbeat"}))
    return ok({{"status", "ok"}, {"server_time", nowIso()}, {"workstation_name", jsonAt(r.body, "workstation_name")}});
  if (m == "POST" && is({"desktop", "logout"})) {
    // "Bearer " is 7 characters long, and handle has already checked that the header begins with
    // it, so the rest is the token. Other tokens of the same user stay valid.
    m_tokens.erase(r.authorization.substr(7));
    return ok({{"message", "Signed out."}});
  }

  // views
  if (m == "GET" && is({"sync", "bootstrap"})) return ok(bootstrap());
  if (m == "GET" && is({"dashboard"})) return ok(dashboard());

  // patients
  if (m == "GET" && (is({"patients"}) || is({"patients", "search"}))) {
    // The two paths share their code but not the parameter name: the search path reads q, the
    // plain list reads search.
    const std::string q = seg.size() == 2 ? r.param("q") : r.param("search");
    const std::string needle = QString::fromStdString(q).trimmed().toStdString();
    std::vector<Json> found;
    for (const auto &p : m_patients)
      if (needle.empty() || contains(str(p, "name"), needle) || contains(str(p, "phone"), needle) ||
          contains(str(p, "patient_id"), needle))
        found.push_back(p);
    // A missing, unreadable or non-positive per_page means 60. There is no page number here; since
    // new patients are inserted at the front, the cut keeps the most recently registered ones.
    const qint64 perPage = std::max<qint64>(1, toId(r.param("per_page")) > 0 ? toId(r.param("per_page")) : 60);
    if (static_cast<qint64>(found.size()) > perPage) found.resize(perPage);
    return ok({{"patients", array(found)}});
  }
  if (m == "POST" && is({"patients"})) return savePatient(r.body, 0);
  if (m == "PUT" && is({"patients", "#"})) return savePatient(r.body, idAt(1));
  if (m == "DELETE" && is({"patients", "#"})) {
    const qint64 id = idAt(1);
    if (!find(m_patients, id)) return fail(404, "Patient not found.");
    // Reports refer to their patient by id and pick up the record when they are sent, so a patient
    // with reports has to stay. A patient without any is removed below.
    if (std::any_of(m_reports.begin(), m_reports.end(),
                    [&](const Json &rep) { return integer(rep, "patient_id") == id; }))
      return fail(409, "This patient has reports and cannot be deleted.", "PATIENT_HAS_REPORTS");
    std::erase_if(m_patients, [&](const Json &p) { return integer(p, "id") == id; });
    return ok({{"message", "Patient deleted."}});
  }
  if (m == "POST" && is({"test-entry"})) return testEntry(r.body);

  // reports
  if (m == "GET" && is({"reports"})) return ok(reportsPage(r));
  if (m == "POST" && is({"reports"})) return createReport(r.body);
  if (m == "GET" && is({"reports", "#"})) {
    const Json *rep = find(m_reports, idAt(1));
    if (!rep) return fail(404, "Report not found.");
    return ok({{"report", normalisedReport(*rep)}});
  }
  if (m == "DELETE" && is({"reports", "#"})) {
    const qint64 id = idAt(1);
    if (!find(m_reports, id)) return fail(404, "Report not found.");
    std::erase_if(m_reports, [&](const Json &rep) { return integer(rep, "id") == id; });
    // The commission goes with its report. The doctors' totals are sums over m_commissions, so
    // they are refreshed after this step, not before it.
    std::erase_if(m_commissions, [&](const Json &c) { return integer(c, "diagnostic_report_id") == id; });
    refreshDoctorTotals();
    return ok({{"message", "Report deleted."}});
  }
  if (m == "PUT" && is({"reports", "#", "results"})) return saveResults(idAt(1), r.body);
  if (m == "PUT" && is({"reports", "#", "payment"})) return recordPayment(idAt(1), r.body);
  if (m == "POST" && is({"reports", "#", "add-tests"})) return addTests(idAt(1), r.body);
  if (m == "DELETE" && is({"reports", "#", "items", "#"})) return removeItem(idAt(1), idAt(3));
  if (m == "PUT" && is({"settings", "print-preferences"})) {
    // Stores the lab-wide defaults for the keys that were sent and leaves the others alone.
    for (const char *key : {"print_with_header", "print_with_footer", "print_with_comments", "print_with_signatures"})
      if (jsonHas(r.body, key)) m_lab["settings"][key] = asBool(jsonAt(r.body, key));
    // When report_id names a report, its own two flags change as well. Header and footer have no
    // counterpart in a report, so they are kept for the lab only.
    if (Json *rep = find(m_reports, integer(r.body, "report_id"))) {
      if (jsonHas(r.body, "print_with_comments"))
        (*rep)["show_report_comments"] = asBool(jsonAt(r.body, "print_with_comments"));
      if (jsonHas(r.body, "print_with_signatures"))
        (*rep)["show_report_signatures"] = asBool(jsonAt(r.body, "print_with_signatures"));
    }
    return ok({{"message", "Print preferences saved."}, {"lab", m_lab}, {"settings", m_lab["settings"]}});
  }
  if (m == "GET" && is({"settings"}))
    return ok({{"lab", m_lab}, {"settings", m_lab["settings"]}, {"branches", array(m_branches)}});
  if (m == "PUT" && is({"settings"})) {
    // Merges key by key, so settings that the body does not mention keep their values.
    for (const auto &[k, v] : r.body.items()) m_lab["settings"][k] = v;
    return ok({{"message", "Settings saved."}, {"lab", m_lab}, {"settings", m_lab["settings"]}});
  }

  // catalogue
  if (m == "GET" && is({"tests"})) return ok({{"tests", array(m_tests)}});
  if (m == "GET" && is({"test-master"})) return ok({{"categories", array(m_categories)}});

  // doctors
  if (m == "GET" && is({"doctors"})) {
    const std::string needle = QString::fromStdString(r.param("search")).trimmed().toStdString();
    std::vector<Json> found;
    for (const auto &d : m_doctors)
      if (needle.empty() || contains(str(d, "name"), needle) || contains(str(d, "clinic_hospital_name"), needle))
        found.push_back(d);
    return ok({{"doctors", array(found)}});
  }
  if (m == "GET" && is({"doctors", "commissions"})) return ok(commissionsAnswer(r));
  if (m == "GET" && is({"doctors", "transactions"})) return ok(transactionsAnswer(r));
  if (m == "POST" && is({"doctors"})) return saveDoctor(r.body, 0);
  if (m == "PUT" && is({"doctors", "#"})) return saveDoctor(r.body, idAt(1));
  if (m == "DELETE" && is({"doctors", "#"})) {
    const qint64 id = idAt(1);
    if (!find(m_doctors, id)) return fail(404, "Referral doctor not found.");
    // Commissions of the doctor stay in the ledger. They can still be shown, because addCommission
    // stored the name, clinic and payment details in each of them.
    std::erase_if(m_doctors, [&](const Json &d) { return integer(d, "id") == id; });
    return ok({{"message", "Referral doctor deleted."}});
  }
  if (m == "POST" && is({"doctors", "#", "toggle-status"})) {
    Json *d = find(m_doctors, idAt(1));
    if (!d) return fail(404, "Referral doctor not found.");
    (*d)["is_active"] = !asBool(jsonAt(*d, "is_active"));
    return ok({{"message", "Doctor status updated."}, {"doctor", *d}});
  }
  if (m == "POST" && is({"doctors", "#", "disburse"})) return disburseDoctor(idAt(1), r.body);
  if (m == "POST" && is({"doctors", "commissions", "#", "disburse"})) return disburseCommission(idAt(2), r.body);

  // samples and inventory
  if (m == "GET" && is({"samples"})) return ok({{"samples", array(m_samples)}});
  if (m == "POST" && is({"samples"})) {
    // Takes the new id first; a generated barcode in the next statement uses the same number, so
    // sample 57 gets "SMP-57" unless the body brings its own barcode.
    Json sample = {{"id", ++m_nextId}};
    sample["barcode"] =
        str(r.body, "barcode").empty() ? Json("SMP-" + std::to_string(m_nextId)) : jsonAt(r.body, "barcode");
    for (const char *key : {"patient_id", "diagnostic_report_id"})
      sample[key] = jsonHas(r.body, key) ? Json(integer(r.body, key)) : Json(nullptr);
    // A copy of the patient as it is now, so later edits to the patient do not show in the sample.
    // If the id is unknown, the sample is stored without a patient key.
    if (const Json *p = find(m_patients, integer(r.body, "patient_id"))) sample["patient"] = *p;
    for (const char *key : {"sample_type", "container_type", "collected_by", "temperature_notes", "notes"})
      sample[key] = nullableText(r.body, key);
    // Falls back to the signed-in user when the body names no collector.
    if (sample["collected_by"].is_null()) sample["collected_by"] = jsonAt(m_user, "name");
    sample["collected_at"] = jsonHas(r.body, "collected_at") ? jsonAt(r.body, "collected_at") : Json(nowIso());
    sample["status"] = jsonHas(r.body, "status") ? jsonAt(r.body, "status") : Json("collected");
    m_samples.insert(m_samples.begin(), sample);
    return created({{"message", "Sample logged."}, {"sample", sample}});
  }
  if (m == "PUT" && is({"samples", "#", "status"})) {
    Json *sample = find(m_samples, idAt(1));
    if (!sample) return fail(404, "Sample not found.");
    if (str(r.body, "status").empty()) return invalid("status", "The status field is required.");
    (*sample)["status"] = jsonAt(r.body, "status");
    return ok({{"message", "Sample updated."}, {"sample", *sample}});
  }
  if (m == "GET" && is({"inventory"})) return ok({{"items", array(m_inventory)}, {"stock_logs", array(m_stockLogs)}});
  if (m == "POST" && is({"inventory", "items"})) {
    if (str(r.body, "name").empty()) return invalid("name", "The name field is required.");
    Json item = {{"id", ++m_nextId}};
    for (const char *key :
         {"name", "item_code", "category", "unit", "pack_size", "storage_temperature", "supplier_name"})
      item[key] = nullableText(r.body, key);
    item["current_stock"] = num(r.body, "current_stock");
    item["min_alert_stock"] = num(r.body, "min_alert_stock");
    item["is_active"] = true;
    m_inventory.insert(m_inventory.begin(), item);
    return created({{"message", "Inventory item added."}, {"item", item}});
  }
  // Stock-in and stock-out differ only in the sign of the change and in the check against the
  // stock, so they share one branch.
  if (m == "POST" && (is({"inventory", "stock-in"}) || is({"inventory", "stock-out"}))) {
    const bool in = seg[1] == "stock-in";
    Json *item = find(m_inventory, integer(r.body, "inventory_item_id"));
    if (!item) return invalid("inventory_item_id", "Select an inventory item.");
    const double qty = num(r.body, "quantity");
    // Written as a negation so that a value which compares false with everything, such as NaN, is
    // refused along with zero and negative numbers.
    if (!(qty > 0)) return invalid("quantity", "The quantity must be greater than 0.");
    // Keeps the stock from falling below zero. With the seeded 120 pieces, taking out 130 is
    // refused and taking out 30 leaves 90. This has to be checked before the stock is changed
    // below.
    if (!in && qty > num(*item, "current_stock")) return invalid("quantity", "Not enough stock.");
    (*item)["current_stock"] = num(*item, "current_stock") + (in ? qty : -qty);
    // The log copies the item's name and unit, so an old entry still reads correctly after the
    // item has been renamed.
    Json log = {{"id", ++m_nextId},
                {"inventory_item_id", jsonAt(*item, "id")},
                {"item", {{"name", jsonAt(*item, "name")}, {"unit", jsonAt(*item, "unit")}}},
                {"type", in ? "stock_in" : "stock_out"},
                {"quantity", qty},
                {"batch_number", nullableText(r.body, "batch_number")},
                {"expiry_date", nullableText(r.body, "expiry_date")},
                {"reason_or_notes", nullableText(r.body, "reason_or_notes")},
                {"user", {{"name", jsonAt(m_user, "name")}}},
                {"created_at", nowIso()}};
    m_stockLogs.insert(m_stockLogs.begin(), log);
    return ok({{"message", "Stock updated."}, {"item", *item}, {"log", log}});
  }

  // catalogue changes
  if ((m == "POST" && is({"tests"})) || (m == "PUT" && is({"tests", "#"}))) {
    // Two segments mean the PUT form with an id, one segment the POST form. From here on a null
    // pointer stands for "create a new test".
    Json *existing = seg.size() == 2 ? find(m_tests, idAt(1)) : nullptr;
    if (seg.size() == 2 && !existing) return fail(404, "Test not found.");
    // A body with toggle_active set flips the status and ignores its other fields, so the switch
    // in a list works without sending the name that the check below requires.
    if (existing && asBool(jsonAt(r.body, "toggle_active"))) {
      (*existing)["is_active"] = !asBool(jsonAt(*existing, "is_active"));
      return ok({{"message", "Test status updated."}, {"test", *existing}});
    }
    if (QString::fromStdString(str(r.body, "name")).trimmed().isEmpty())
      return invalid("name", "The name field is required.");
    // Edits a copy and writes it back at the end. A new test starts with defaults for the two
    // flags, which the loop further down replaces if the body has them.
    Json t = existing ? *existing : Json{{"id", ++m_nextId}, {"is_active", true}, {"is_widal", false}};
    // An update changes just the fields that were sent, and a null in the body clears one. A new
    // test gets every one of these keys, so readers of the catalogue find them present.
    for (const char *key : {"code", "name", "description", "low_description", "high_description", "category",
                            "sub_category", "sample_type", "method", "units", "normal_range"})
      if (r.body.contains(key) || !existing) t[key] = nullableText(r.body, key);
    if (jsonHas(r.body, "price") || !existing) t["price"] = num(r.body, "price");
    for (const char *key : {"is_active", "is_widal"})
      if (jsonHas(r.body, key)) t[key] = asBool(jsonAt(r.body, key));
    if (existing) {
      *existing = t;
      return ok({{"message", "Test catalog updated."}, {"test", t}});
    }
    m_tests.insert(m_tests.begin(), t);
    return created({{"message", "Test catalog updated."}, {"test", t}});
  }
  if (m == "DELETE" && is({"tests", "#"})) {
    if (!find(m_tests, idAt(1))) return fail(404, "Test not found.");
    // Reports keep their lines: appendTestLines stored a copy of the test in each, so deleting the
    // catalogue entry does not alter past reports.
    std::erase_if(m_tests, [&](const Json &t) { return integer(t, "id") == idAt(1); });
    return ok({{"message", "Test deleted."}});
  }
  if ((m == "POST" && is({"test-master"})) || (m == "PUT" && is({"test-master", "#"}))) {
    Json *existing = seg.size() == 2 ? find(m_categories, idAt(1)) : nullptr;
    if (seg.size() == 2 && !existing) return fail(404, "Category not found.");
    const std::string name = QString::fromStdString(str(r.body, "name")).trimmed().toStdString();
    if (name.empty()) return invalid("name", "The name field is required.");
    // The id, lab and test count of an existing category carry over from the copy; a new one
    // starts with a count of 0.
    Json c = existing ? *existing : Json{{"id", ++m_nextId}, {"lab_id", jsonAt(m_lab, "id")}, {"tests_count", 0}};
    c["name"] = name;
    c["slug"] = lower(name);
    // Unlike a test update, this one takes the description and is_active from the body even when
    // they are missing. A form that changes just the name therefore has to send both again, or an
    // inactive category becomes active.
    c["description"] = nullableText(r.body, "description");
    c["is_active"] = jsonHas(r.body, "is_active") ? asBool(jsonAt(r.body, "is_active")) : true;
    if (existing) {
      *existing = c;
      return ok({{"message", "Category saved."}, {"category", c}});
    }
    m_categories.insert(m_categories.begin(), c);
    return created({{"message", "Category saved."}, {"category", c}});
  }
  if (m == "DELETE" && is({"test-master", "#"})) {
    if (!find(m_categories, idAt(1))) return fail(404, "Category not found.");
    std::erase_if(m_categories, [&](const Json &c) { return integer(c, "id") == idAt(1); });
    return ok({{"message", "Category deleted."}});
  }

  // expenses and incomes
  if (m == "GET" && is({"expenses"}))
    return ok({{"expenses", array(m_expenses)}, {"incomes", array(m_incomes)}, {"summary", financeSummary()}});
  if (m == "POST" && (is({"expenses"}) || is({"incomes"}))) {
    // Expenses and incomes run through the same code; this flag selects the date key, the list,
    // the wording and the two fields that only expenses have.
    const bool expense = seg[0] == "expenses";
    if (!(num(r.body, "amount") > 0)) return invalid("amount", "The amount must be greater than 0.");
    Json e = {{"id", ++m_nextId}};
    for (const char *key : {"category", "title", "payment_mode", "notes"}) e[key] = nullableText(r.body, key);
    e["amount"] = num(r.body, "amount");
    const char *dateKey = expense ? "expense_date" : "income_date";
    // An entry without a date is booked on the current day.
    e[dateKey] = jsonHas(r.body, dateKey) ? jsonAt(r.body, dateKey) : Json(today());
    if (expense) {
      e["payee_name"] = nullableText(r.body, "payee_name");
      e["voucher_number"] = nullableText(r.body, "voucher_number");
    }
    // A reference to the chosen list, so the insertion below reaches the member itself and puts
    // the newest entry first.
    auto &list = expense ? m_expenses : m_incomes;
    list.insert(list.begin(), e);
    return created({{"message", expense ? "Expense saved." : "Income saved."}, {expense ? "expense" : "income", e}});
  }
  if (m == "DELETE" && (is({"expenses", "#"}) || is({"incomes", "#"}))) {
    auto &list = seg[0] == "expenses" ? m_expenses : m_incomes;
    if (!find(list, idAt(1))) return fail(404, "Entry not found.");
    std::erase_if(list, [&](const Json &e) { return integer(e, "id") == idAt(1); });
    return ok({{"message", seg[0] == "expenses" ? "Expense deleted." : "Income entry deleted."}});
  }

  // staff and branches
  if (m == "GET" && is({"staff"})) {
    const std::string search = QString::fromStdString(r.param("search")).trimmed().toStdString();
    const std::string role = QString::fromStdString(r.param("role")).trimmed().toStdString();
    std::vector<Json> found;
    // Both filters have to hold, and an empty one lets everybody through. The statistics sent
    // along come from staffStats and cover the whole staff, not the filtered rows.
    for (const auto &s : m_staff)
      if ((search.empty() || contains(str(s, "name"), search) || contains(str(s, "email"), search)) &&
          (role.empty() || contains(str(s, "role"), role)))
        found.push_back(s);
    return ok({{"staff", array(found)}, {"stats", staffStats()}});
  }
  if (m == "POST" && is({"staff"})) {
    if (str(r.body, "name").empty()) return invalid("name", "The name field is required.");
    if (str(r.body, "email").empty()) return invalid("email", "The email field is required.");
    Json s = {{"id", ++m_nextId},
              {"name", jsonAt(r.body, "name")},
              {"email", jsonAt(r.body, "email")},
              {"phone", nullableText(r.body, "phone")},
              {"role", jsonHas(r.body, "role") ? jsonAt(r.body, "role") : Json("Receptionist")},
              {"status", "active"}};
    m_staff.insert(m_staff.begin(), s);
    return created({{"message", "Staff member created."}, {"staff", s}});
  }
  if (m == "PUT" && is({"staff", "#", "toggle-status"})) {
    Json *s = find(m_staff, idAt(1));
    if (!s) return fail(404, "Staff member not found.");
    (*s)["status"] = lower(str(*s, "status")) == "active" ? "suspended" : "active";
    return ok({{"message", "Staff status updated."}, {"staff", *s}});
  }
  if (m == "DELETE" && is({"staff", "#"})) {
    if (!find(m_staff, idAt(1))) return fail(404, "Staff member not found.");
    // Compares the staff id with the id of the signed-in user, so the two records of that person
    // have to share one id, as the seed sets them up.
    if (idAt(1) == integer(m_user, "id")) return fail(422, "You cannot delete your own account.");
    std::erase_if(m_staff, [&](const Json &s) { return integer(s, "id") == idAt(1); });
    return ok({{"message", "Staff deleted."}});
  }
  if (m == "POST" && is({"branches"})) {
    if (str(r.body, "name").empty()) return invalid("name", "The name field is required.");
    Json b = {{"id", ++m_nextId}};
    for (const char *key : {"name", "code", "phone", "email", "address"}) b[key] = nullableText(r.body, key);
    b["is_main"] = false;
    b["is_active"] = true;
    b["patients_count"] = 0;
    b["reports_count"] = 0;
    // Added at the end, unlike most new records here, which keeps the main branch first in the
    // list.
    m_branches.push_back(b);
    return created({{"message", "Branch added."}, {"branch", b}});
  }

  return fail(404, "The development server does not serve " + m + " " + r.path + ".", "NOT_FOUND");
}

// ---- views -------------------------------------------------------------------

Json DevLab::financeSummary() const {
  // Revenue is what patients have paid, not what was billed. With the seed alone it is 450 + 200 =
  // 650; no other income and 1800 of expenses give a net profit of -1150. A negative result is
  // passed on as it is.
  double revenue = 0, other = 0, spent = 0;
  for (const auto &rep : m_reports) revenue += num(rep, "paid_amount");
  for (const auto &i : m_incomes) other += num(i, "amount");
  for (const auto &e : m_expenses) spent += num(e, "amount");
  return {{"total_patient_revenue", money(revenue)},
          {"total_other_income", money(other)},
          {"gross_revenue", money(revenue + other)},
          {"total_expenses", money(spent)},
          {"net_profit", money(revenue + other - spent)}};
}

Json DevLab::staffStats() const {
  qint64 active = 0, pathologists = 0, technicians = 0, phlebotomists = 0, receptionists = 0;
  for (const auto &s : m_staff) {
    // The comparison adds 1 or 0. The suspended figure is the total minus this one, so a status
    // other than "active" counts as suspended whatever its text is.
    active += lower(str(s, "status")) == "active";
    const std::string role = lower(str(s, "role"));
    // Roles are free text, so they are grouped by the word they contain and the first match
    // counts: "Lab Technician" is a technician. A role like "Lab Admin" fits no group, which is
    // why the four groups need not add up to the total.
    if (role.find("pathologist") != std::string::npos)
      ++pathologists;
    else if (role.find("technician") != std::string::npos)
      ++technicians;
    else if (role.find("phlebotomist") != std::string::npos)
      ++phlebotomists;
    else if (role.find("receptionist") != std::string::npos || role.find("front desk") != std::string::npos)
      ++receptionists;
  }
  const qint64 total = static_cast<qint64>(m_staff.size());
  return {{"total", total},
          {"active", active},
          {"suspended", total - active},
          {"pathologists", pathologists},
          {"technicians", technicians},
          {"phlebotomists", phlebotomists},
          {"receptionists", receptionists}};
}

Json DevLab::bootstrap() const {
  // Stored reports hold just the patient's id. Passing them through normalisedReport gives the
  // client the current patient record inside each one.
  std::vector<Json> reports;
  for (const auto &rep : m_reports) reports.push_back(normalisedReport(rep));
  return {{"lab", m_lab},
          {"branches", array(m_branches)},
          {"tests", array(m_tests)},
          {"doctors", array(m_doctors)},
          {"commissions", array(m_commissions)},
          {"doctor_transactions", array(m_transactions)},
          {"patients", array(m_patients)},
          {"reports", array(reports)},
          {"samples", array(m_samples)},
          {"inventory_items", array(m_inventory)},
          {"stock_logs", array(m_stockLogs)},
          {"expenses", array(m_expenses)},
          {"incomes", array(m_incomes)},
          {"finance_summary", financeSummary()},
          {"test_master_categories", array(m_categories)},
          {"staff_members", array(m_staff)},
          {"staff_stats", staffStats()},
          {"dashboard", dashboard()}};
}

Json DevLab::dashboard() const {
  const std::string day = today();
  qint64 todayPatients = 0, testsPerformed = 0, ready = 0, pending = 0;
  double todayRevenue = 0, totalRevenue = 0, totalDue = 0;
  for (const auto &rep : m_reports) {
    // Tests whether the timestamp begins with today's date, which avoids parsing it.
    const bool isToday = str(rep, "created_at").rfind(day, 0) == 0;
    todayPatients += isToday;
    if (isToday) todayRevenue += num(rep, "paid_amount");
    totalRevenue += num(rep, "paid_amount");
    totalDue += num(rep, "balance_due");
    // Every result line counts, as the program counts them from its own lists.
    testsPerformed += std::max<qint64>(1, static_cast<qint64>(jsonAt(rep, "items").size()));
    const std::string status = str(rep, "status");
    // These three statuses mean the results are there. Any other status counts as pending, so the
    // two counters together give the number of reports.
    if (status == "completed" || status == "verified" || status == "delivered")
      ++ready;
    else
      ++pending;
  }
  Json labels = Json::array(), tests = Json::array(), reports = Json::array();
  const QDate now = Clock::now().date();
  // Builds the last seven days from the oldest to today. A day without reports still gets its
  // zeros, so labels, tests and reports stay the same length and match by position.
  for (int back = 6; back >= 0; --back) {
    const QDate d = now.addDays(-back);
    const std::string iso = d.toString(Qt::ISODate).toStdString();
    qint64 nReports = 0, nTests = 0;
    for (const auto &rep : m_reports)
      if (str(rep, "created_at").rfind(iso, 0) == 0) {
        ++nReports;
        nTests += static_cast<qint64>(jsonAt(rep, "items").size());
      }
    labels.push_back(d.toString(QStringLiteral("dd MMM")).toStdString());
    tests.push_back(nTests);
    reports.push_back(nReports);
  }
  Json recentReports = Json::array(), recentPatients = Json::array();
  // New reports and patients are inserted at the front, so the first ten are the latest ten. The
  // size check handles shorter lists.
  for (std::size_t i = 0; i < m_reports.size() && i < 10; ++i) recentReports.push_back(normalisedReport(m_reports[i]));
  for (std::size_t i = 0; i < m_patients.size() && i < 10; ++i) recentPatients.push_back(m_patients[i]);
  qint64 lowStock = 0;
  // An item counts as low when its stock has fallen to the alert level, not just below it. The
  // seeded item with 120 in stock and a level of 50 does not count.
  for (const auto &item : m_inventory) lowStock += num(item, "current_stock") <= num(item, "min_alert_stock");
  return {{"kpis",
           {{"branch_count", m_branches.size()},
            {"test_count", m_tests.size()},
            {"patient_count", m_patients.size()},
            {"today_patient_count", todayPatients},
            {"report_count", m_reports.size()},
            {"tests_performed_count", testsPerformed},
            {"reports_ready_count", ready},
            {"pending_reports_count", pending},
            {"pending_samples_count", 0},
            {"low_stock_count", lowStock},
            {"today_revenue", money(todayRevenue)},
            {"total_revenue", money(totalRevenue)},
            {"total_due", money(totalDue)}}},
          {"test_stats_chart", {{"labels", labels}, {"tests", tests}, {"reports", reports}}},
          {"lab_overview_chart", labOverview()},
          {"recent_reports", recentReports},
          {"recent_patients", recentPatients},
          {"announcements",
           {{{"title", "Development server"},
             {"message", "You are connected to the bundled demo lab. Data lives in memory only."},
             {"created_at", day}}}}};
}

// The tests performed by catalogue category, as whole percentages that add
// up to 100 (largest remainders take the rounding), most frequent first.
Json DevLab::labOverview() const {
  // A vector of pairs instead of a map, so the categories keep the order in which they were first
  // seen. The stable sort below relies on that order for categories with equal counts.
  std::vector<std::pair<std::string, qint64>> counts;
  qint64 total = 0;
  for (const auto &rep : m_reports) {
    for (const auto &item : orderedTests(rep)) {
      std::string category = str(item, "category");
      if (category.empty()) category = "Other";
      auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == category; });
      if (it == counts.end())
        counts.emplace_back(category, 1);
      else
        ++it->second;
      ++total;
    }
  }
  std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
  std::vector<qint64> pct(counts.size());
  std::vector<std::pair<double, std::size_t>> remainders;
  qint64 given = 0;
  // Rounds down first and notes what was cut off. Without any tests the loop does not run, so the
  // division by a total of 0 does not happen.
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const double exact = 100.0 * double(counts[i].second) / double(total);
    pct[i] = qint64(std::floor(exact));
    given += pct[i];
    remainders.emplace_back(exact - double(pct[i]), i);
  }
  std::stable_sort(remainders.begin(), remainders.end(),
                   [](const auto &a, const auto &b) { return a.first > b.first; });
  // Hands out the points lost by rounding down, largest remainder first. The seed has three
  // categories with one test each: 33.33 becomes 33 three times, 99 in all, so the first gets one
  // more and the result is 34, 33, 33.
  for (std::size_t k = 0; k < remainders.size() && given < 100; ++k, ++given) ++pct[remainders[k].second];
  // The colours are assigned by rank and start again after the sixth category.
  static const char *colours[] = {"#0066FF", "#10B981", "#6D28D9", "#FF8800", "#0EA5E9", "#E11D48"};
  Json chart = Json::array();
  for (std::size_t i = 0; i < counts.size(); ++i)
    chart.push_back({{"label", counts[i].first},
                     {"value", counts[i].second},
                     {"pct", pct[i]},
                     {"color", colours[i % (sizeof colours / sizeof *colours)]}});
  return chart;
}

Json DevLab::reportsPage(const Request &r) const {
  const std::string status = r.param("status"), payment = r.param("payment_status"),
                    dateFilter = r.param("date_filter"), doctor = r.param("doctor");
  const std::string search = QString::fromStdString(r.param("search")).trimmed().toStdString();
  const std::string day = today();
  std::vector<Json> filtered;
  Json counts = {{"all", 0}, {"sample_collected", 0}, {"in_progress", 0}, {"completed", 0}, {"verified", 0}};
  qint64 todayCount = 0, pendingCount = 0, verifiedCount = 0;
  double due = 0;
  // The counters at the top of the loop are taken before a filter can skip the report. Status
  // counts and key figures therefore describe the whole lab, while the list and its page count
  // follow the filters.
  for (const auto &rep : m_reports) {
    const std::string s = str(rep, "status");
    counts["all"] = integer(counts, "all") + 1;
    // The check keeps a status without a counter from adding a new key to the result. A delivered
    // report is such a case: it counts under "all" and nowhere else here.
    if (counts.contains(s)) counts[s] = integer(counts, s.c_str()) + 1;
    todayCount += str(rep, "created_at").rfind(day, 0) == 0;
    pendingCount += s != "completed" && s != "verified" && s != "delivered";
    verifiedCount += s == "verified";
    due += num(rep, "balance_due");

    // For status, payment and doctor, an empty filter and the word "all" both mean no restriction.
    // The doctor filter matches a part of the name, the other two need the exact value.
    if (!status.empty() && status != "all" && s != status) continue;
    if (!payment.empty() && payment != "all" && str(rep, "payment_status") != payment) continue;
    if (dateFilter == "today" && str(rep, "created_at").rfind(day, 0) != 0) continue;
    if (!doctor.empty() && doctor != "all" && !contains(str(rep, "referred_by"), doctor)) continue;
    if (!search.empty()) {
      // Searches the patient's current record, not a copy in the report, so a corrected name or
      // phone number is found at once. If the patient is missing, the report can still be found by
      // its number.
      const Json *p = find(m_patients, integer(rep, "patient_id"));
      const bool hit = contains(str(rep, "report_number"), search) ||
                       (p && (contains(str(*p, "name"), search) || contains(str(*p, "phone"), search) ||
                              contains(str(*p, "patient_id"), search)));
      if (!hit) continue;
    }
    filtered.push_back(rep);
  }
  // Falls back to 15 rows when the parameter is missing or not positive, which also keeps the
  // division below from having a zero divisor.
  qint64 perPage = toId(r.param("per_page"));
  if (perPage <= 0) perPage = 15;
  qint64 page = std::max<qint64>(1, toId(r.param("page")));
  const qint64 total = static_cast<qint64>(filtered.size());
  // Division rounded up: 31 reports at 15 per page give (31 + 14) / 15 = 3 pages. An empty result
  // still has one page.
  const qint64 lastPage = std::max<qint64>(1, (total + perPage - 1) / perPage);
  // A page past the end becomes the last page, so the client gets rows when the list has shrunk
  // since its last request.
  page = std::min(page, lastPage);
  Json list = Json::array();
  // The end is the smaller of the two limits. On page 3 of the 31 reports, i runs from 30 up to
  // but not including 31, so a single report is returned.
  for (qint64 i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
    list.push_back(normalisedReport(filtered[static_cast<std::size_t>(i)]));
  return {{"reports", list},
          {"status_counts", counts},
          {"kpi",
           {{"today_count", todayCount},
            {"pending_count", pendingCount},
            {"verified_count", verifiedCount},
            {"total_due", money(due)}}},
          {"pagination", {{"current_page", page}, {"last_page", lastPage}, {"per_page", perPage}, {"total", total}}},
          {"lab", m_lab}};
}

namespace {

// The days a ledger period covers, as ISO dates (inclusive), and its label.
struct LedgerPeriod {
  // An empty from or to leaves that side open; with both empty the period covers everything.
  std::string from, to, label;
  bool contains(const std::string &isoDateTime) const {
    // The first ten characters are the date. ISO dates sort as text in the same order as in the
    // calendar, so plain string comparison is enough, and both ends belong to the period.
    const std::string day = isoDateTime.substr(0, 10);
    return (from.empty() || day >= from) && (to.empty() || day <= to);
  }
};

// Turns the date_filter parameter into a period. An unknown filter, or "day" and "month" without a
// usable value, ends in the open period "All Dates" and not in an error.
LedgerPeriod ledgerPeriod(const Request &r) {
  const QDate now = Clock::now().date();
  const auto iso = [](const QDate &d) { return d.toString(Qt::ISODate).toStdString(); };
  const std::string filter = r.param("date_filter");
  if (filter == "today") return {iso(now), iso(now), "Today"};
  if (filter == "yesterday") return {iso(now.addDays(-1)), iso(now.addDays(-1)), "Yesterday"};
  // dayOfWeek runs from 1 for Monday to 7 for Sunday. On a Wednesday this adds 1 - 3 = -2 days and
  // lands on Monday. The period ends today, not on the coming Sunday.
  if (filter == "this_week") return {iso(now.addDays(1 - now.dayOfWeek())), iso(now), "This Week"};
  if (filter == "this_month") return {iso(QDate(now.year(), now.month(), 1)), iso(now), "This Month"};
  if (filter == "last_month") {
    // Goes from the first of this month back one month, so it also works in January. The last day
    // is found as the day before the next first, which gets the month lengths and leap years
    // right: in March it gives the end of February.
    const QDate first = QDate(now.year(), now.month(), 1).addMonths(-1);
    return {iso(first), iso(first.addMonths(1).addDays(-1)), "Last Month"};
  }
  if (filter == "day" && !r.param("date").empty()) return {r.param("date"), r.param("date"), r.param("date")};
  if (filter == "month" && !r.param("month").empty()) {
    // The parameter holds year and month; adding "-01" makes it a full ISO date. If the result is
    // no valid date, the filter is passed over and the function goes on to "All Dates".
    const QDate first =
        QDate::fromString(QString::fromStdString(r.param("month")) + QStringLiteral("-01"), Qt::ISODate);
    if (first.isValid()) return {iso(first), iso(first.addMonths(1).addDays(-1)), r.param("month")};
  }
  if (filter == "custom")
    return {r.param("date_from"), r.param("date_to"), r.param("date_from") + ".." + r.param("date_to")};
  return {{}, {}, "All Dates"};
}

} // namespace

Json DevLab::commissionsAnswer(const Request &r) const {
  // An absent doctor_id gives -1 here, and the filter below applies only to values above 0, so
  // leaving it out selects the commissions of all doctors.
  const qint64 doctorId = toId(r.param("doctor_id"));
  const std::string status = r.param("status");
  const std::string search = QString::fromStdString(r.param("search")).trimmed().toStdString();
  const LedgerPeriod period = ledgerPeriod(r);
  std::vector<Json> list;
  for (const auto &c : m_commissions) {
    if (doctorId > 0 && integer(c, "referral_doctor_id") != doctorId) continue;
    if (!status.empty() && status != "all" && str(c, "status") != status) continue;
    if (!period.contains(str(c, "created_at"))) continue;
    // Looks in the names and the report number stored inside the commission, not in the current
    // records of the doctor or patient.
    if (!search.empty() && !contains(str(jsonAt(c, "doctor"), "name"), search) &&
        !contains(str(jsonAt(c, "patient"), "name"), search) &&
        !contains(str(jsonAt(c, "report"), "report_number"), search))
      continue;
    list.push_back(c);
  }
  // The period breakdown: one entry per day and per month, newest first, in
  // the form the ledger's chips read.
  const auto summary = [&](std::size_t keyLength, const char *key) {
    // Collects the distinct date prefixes of the filtered rows: ten characters for a day, seven
    // for a month. The summaries are built from the same list as the rows, so their totals agree
    // with what the ledger shows.
    std::vector<std::string> keys;
    for (const auto &c : list) {
      const std::string k = str(c, "created_at").substr(0, keyLength);
      if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end(), std::greater<>());
    Json out = Json::array();
    for (const auto &k : keys) {
      qint64 cases = 0;
      double bill = 0, commission = 0;
      for (const auto &c : list)
        if (str(c, "created_at").rfind(k, 0) == 0) {
          // With the two seeded commissions on one day, that day gets 2 cases, a bill total of 450
          // + 400 = 850 and a commission total of 45 + 50 = 95.
          ++cases;
          bill += num(c, "total_bill_amount");
          commission += num(c, "commission_amount");
        }
      out.push_back({{"label", k},
                     {key, k},
                     {"cases_count", cases},
                     {"bill_total", money(bill)},
                     {"commission_total", money(commission)}});
    }
    return out;
  };
  // The referred cases: one per referred report in the period.
  Json referred = Json::array();
  for (const auto &c : list) {
    // The payment status is read from the report at this moment, because it changes with each
    // payment while the commission keeps the figures it was created with. Without a report "due"
    // is sent.
    const Json *report = find(m_reports, integer(c, "diagnostic_report_id"));
    referred.push_back({{"created_at", jsonAt(c, "created_at")},
                        {"doctor_name", jsonAt(jsonAt(c, "doctor"), "name")},
                        {"patient_name", jsonAt(jsonAt(c, "patient"), "name")},
                        {"report_number", jsonAt(jsonAt(c, "report"), "report_number")},
                        {"net_bill", jsonAt(c, "total_bill_amount")},
                        {"commission_percentage", jsonAt(c, "commission_percentage")},
                        {"payment_status", report ? jsonAt(*report, "payment_status") : Json("due")}});
  }
  return {{"commissions", array(list)},
          {"daily_summary", summary(10, "date")},
          {"monthly_summary", summary(7, "month")},
          {"referred_cases", referred},
          {"period", {{"label", period.label}}}};
}

Json DevLab::transactionsAnswer(const Request &r) const {
  const qint64 doctorId = toId(r.param("doctor_id"));
  const qint64 commissionId = toId(r.param("commission_id"));
  std::vector<Json> rows;
  // The two filters combine, and an absent one does not restrict the rows.
  for (const auto &t : m_transactions) {
    if (doctorId > 0 && integer(t, "doctor_id") != doctorId) continue;
    if (commissionId > 0 && integer(t, "commission_id") != commissionId) continue;
    rows.push_back(t);
  }
  double total = 0, paid = 0;
  // The totals come from the commissions and not from the transaction rows, since a commission
  // without a payout has no row yet and would be missing from the unpaid amount. The filters have
  // to stay the same as those above.
  for (const auto &c : m_commissions) {
    if (doctorId > 0 && integer(c, "referral_doctor_id") != doctorId) continue;
    if (commissionId > 0 && integer(c, "id") != commissionId) continue;
    total += num(c, "commission_amount");
    paid += num(c, "paid_amount");
  }
  std::string scope = "All Referral Doctors";
  // An absent doctor_id is -1 and finds nobody, which leaves the general text. A commission filter
  // is narrower, so its label replaces the doctor's name.
  if (const Json *d = find(m_doctors, doctorId)) scope = str(*d, "name");
  if (commissionId > 0) scope = "Commission #" + std::to_string(commissionId);
  return {{"scope_name", scope},
          {"doctor_id", doctorId > 0 ? Json(doctorId) : Json(nullptr)},
          {"commission_id", commissionId > 0 ? Json(commissionId) : Json(nullptr)},
          {"summary",
           {{"total_commission", money(total)},
            {"total_paid", money(paid)},
            {"total_unpaid", money(std::max(0.0, total - paid))},
            {"transaction_count", rows.size()}}},
          {"transactions", array(rows)}};
}

// ---- patients and test entry -------------------------------------------------

Answer DevLab::savePatient(const Json &form, qint64 id) {
  // An id of 0 asks for a new patient. A positive id has to exist; it is not created on demand.
  Json *existing = id > 0 ? find(m_patients, id) : nullptr;
  if (id > 0 && !existing) return fail(404, "Patient not found.");
  const std::string name = QString::fromStdString(str(form, "name")).trimmed().toStdString();
  // The name is required for a new patient only. An update without one keeps the stored name.
  if (!existing && name.empty()) return invalid("name", "The name field is required.");
  // The conditional evaluates one side, so an update uses up neither an id nor a patient number.
  // The defaults give a new record every key, even those the form leaves out.
  Json p = existing ? *existing
                    : Json{{"id", ++m_nextId},
                           {"patient_id", nextUhid()},
                           {"title", nullptr},
                           {"name", name},
                           {"age", 0},
                           {"age_unit", "Years"},
                           {"age_years", nullptr},
                           {"age_months", nullptr},
                           {"age_days", nullptr},
                           {"gender", "Male"},
                           {"phone", nullptr},
                           {"email", nullptr},
                           {"address", nullptr},
                           {"area", nullptr},
                           {"tpa", nullptr},
                           {"hospital_name", nullptr},
                           {"id_proof_type", nullptr},
                           {"id_proof_number", nullptr},
                           {"husband_name", nullptr},
                           {"referred_by", nullptr},
                           {"formatted_referred_by", nullptr},
                           {"branch_id", 1},
                           {"reports_count", 0},
                           {"created_at", nowIso()}};
  if (!name.empty()) p["name"] = name;
  if (jsonHas(form, "age")) p["age"] = integer(form, "age");
  // A field that is present replaces the stored one, and a null clears it; a field that is absent
  // stays. This lets testEntry pass on a partial form without wiping the rest of an existing
  // patient.
  for (const char *key : {"title", "age_unit", "gender", "phone", "email", "address", "area", "tpa", "hospital_name",
                          "id_proof_type", "id_proof_number", "husband_name", "referred_by"})
    if (form.contains(key)) p[key] = nullableText(form, key);
  for (const char *key : {"age_years", "age_months", "age_days", "branch_id"})
    if (jsonHas(form, key)) p[key] = integer(form, key);
  // The display form is a copy of referred_by and has to follow it on every save.
  p["formatted_referred_by"] = p["referred_by"];
  if (existing) {
    *existing = p;
    // Reports carry their patient; keep them in step.
    return ok({{"message", "Patient updated."}, {"patient", p}});
  }
  // Inserting moves the elements of the vector, so pointers that find returned into m_patients
  // before this are no longer valid. Callers look the patient up again afterwards.
  m_patients.insert(m_patients.begin(), p);
  return created({{"message", "Patient registered."}, {"patient", p}});
}

// Registers a patient, or updates a known one, and creates the report in one request. The tests
// and the patient are checked before anything is stored, so a refused entry leaves neither a
// patient nor a report behind.
Answer DevLab::testEntry(const Json &entry) {
  const std::vector<qint64> testIds = idList(jsonAt(entry, "test_ids"));
  if (testIds.empty()) return invalid("test_ids", "Select at least one test.");
  for (qint64 id : testIds)
    if (!find(m_tests, id)) return invalid("test_ids", "Unknown test id " + std::to_string(id) + ".");

  Json patient;
  const auto existingId = asNullableInt(jsonAt(entry, "existing_patient_id"));
  // The entry doubles as the patient form, with the name moved to the key savePatient reads.
  // branch_id is taken out so that an existing patient keeps the stored branch and a new one gets
  // the default.
  Json form = entry;
  form["name"] = jsonAt(entry, "patient_name");
  form.erase("branch_id");
  if (existingId) {
    if (!find(m_patients, *existingId)) return invalid("existing_patient_id", "Patient not found.");
    // The answer can be ignored because the patient was found in the line above, and a missing
    // patient is the only case in which an update is refused. The record is then read again to get
    // the merged version.
    savePatient(form, *existingId);
    patient = *find(m_patients, *existingId);
  } else {
    if (QString::fromStdString(str(entry, "patient_name")).trimmed().isEmpty())
      return invalid("patient_name", "The patient name field is required.");
    const Answer saved = savePatient(form, 0);
    if (saved.status >= 300) return saved;
    patient = jsonAt(saved.body, "patient");
    // A patient number given in the entry replaces the generated one. Both the local copy and the
    // stored record have to change, as the copy is what makeReport receives.
    if (jsonHas(entry, "uhid")) {
      patient["patient_id"] = jsonAt(entry, "uhid");
      *find(m_patients, integer(patient, "id")) = patient;
    }
  }
  Json report = makeReport(patient, testIds, entry);
  // The patient is looked up once more because makeReport has raised the stored reports_count,
  // which the local copy does not show.
  return created({{"message", "Test entry saved."},
                  {"report", normalisedReport(report)},
                  {"patient", *find(m_patients, integer(patient, "id"))}});
}

Answer DevLab::createReport(const Json &body) {
  // The pointer stays valid through makeReport, which changes patient records in place but does
  // not insert into or erase from m_patients.
  const Json *patient = find(m_patients, integer(body, "patient_id"));
  if (!patient) return invalid("patient_id", "Patient not found.");
  const std::vector<qint64> testIds = idList(jsonAt(body, "test_ids"));
  if (testIds.empty()) return invalid("test_ids", "Select at least one test.");
  // makeReport dereferences the result of find without a check, so unknown ids have to be turned
  // away here.
  for (qint64 id : testIds)
    if (!find(m_tests, id)) return invalid("test_ids", "Unknown test id " + std::to_string(id) + ".");
  Json report = makeReport(*patient, testIds, body);
  return created({{"message", "Diagnostic report created."}, {"report", normalisedReport(report)}});
}

void DevLab::appendTestLines(Json &items, qint64 reportId, const Json &test) {
  // Builds one report line. It stores the whole test as a copy, so a later change of price or
  // range in the catalogue does not rewrite reports that already exist. Each line gets its own id,
  // by which results are saved and lines removed.
  const auto line = [&](const Json &name, const Json &units, const Json &range, const Json &price) {
    items.push_back({{"id", ++m_nextId},
                     {"diagnostic_report_id", reportId},
                     {"test_catalog_id", jsonAt(test, "id")},
                     {"test_name", name},
                     {"test_code", jsonAt(test, "code")},
                     {"category", jsonAt(test, "category")},
                     {"test_catalog", test},
                     {"sample_type", jsonAt(test, "sample_type")},
                     {"method", jsonAt(test, "method")},
                     {"price", price},
                     {"result_value", nullptr},
                     {"units", units},
                     {"reference_range", range},
                     {"is_abnormal", false},
                     {"remarks", nullptr}});
  };
  const std::vector<PanelParameter> &parameters = panelParameters(str(test, "code"));
  // The common case: a test that is no panel becomes one line with its own units, range and price.
  if (parameters.empty()) {
    line(jsonAt(test, "name"), jsonAt(test, "units"), jsonAt(test, "normal_range"), jsonAt(test, "price"));
    return;
  }
  bool first = true;
  // For CBC at 350 the haemoglobin line carries 350 and the other fourteen carry 0. All lines
  // share the catalogue id, which orderedTests uses to count the panel as one test.
  for (const PanelParameter &p : parameters) {
    line(p.name, p.units, p.range, first ? jsonAt(test, "price") : Json(0.0));
    first = false;
  }
}

// The callers have checked that the ids are not empty and that every test exists. The finished
// report goes to the front of m_reports, so pointers into that list are invalid afterwards. What
// is returned is a copy.
Json DevLab::makeReport(const Json &patient, const std::vector<qint64> &testIds, const Json &entry) {
  const qint64 id = ++m_nextId;
  Json items = Json::array();
  double total = 0;
  for (qint64 testId : testIds) {
    const Json &t = *find(m_tests, testId);
    total += num(t, "price");
    appendTestLines(items, id, t);
  }
  const double discount = num(entry, "discount_amount"), surcharge = num(entry, "surcharge_amount"),
               roundOff = num(entry, "round_off_amount");
  // Example: tests for 450 with a discount of 50 and a surcharge of 20 come to 420. A discount
  // larger than the bill gives 0, not a negative amount.
  const double net = std::max(0.0, total - discount + surcharge + roundOff);
  // An entry that does not mention a payment counts as paid in full; an explicit 0 leaves the
  // whole amount due.
  const double paid = jsonHas(entry, "paid_amount") ? num(entry, "paid_amount") : net;
  // The payment status here is a first value. refreshReportMoney sets the final one further down
  // and adds balance_due, which this list does not contain.
  Json report = {
      {"id", id},
      {"report_number", nextReportNumber()},
      {"day_sr_no", jsonHas(entry, "day_sr_no") ? Json(integer(entry, "day_sr_no")) : Json(nullptr)},
      {"patient_id", jsonAt(patient, "id")},
      {"branch_id", 1},
      {"branch", {{"id", 1}, {"name", "Main Branch"}}},
      {"status", "sample_collected"},
      {"payment_status", "due"},
      {"total_amount", money(total)},
      {"paid_amount", money(paid)},
      {"discount_amount", money(discount)},
      {"discount_given_by", nullableText(entry, "discount_given_by")},
      {"surcharge_amount", money(surcharge)},
      {"round_off_amount", money(roundOff)},
      {"payment_mode", jsonHas(entry, "payment_mode") ? jsonAt(entry, "payment_mode") : Json("Cash")},
      {"referred_by", nullableText(entry, "referred_by")},
      {"formatted_referred_by", nullableText(entry, "referred_by")},
      {"source", jsonHas(entry, "source") ? nullableText(entry, "source") : nullableText(entry, "visit_type")}};
  for (const char *key : {"area", "tpa", "hospital_name", "id_proof_type", "id_proof_number", "broker_name", "lmp_date",
                          "pregnancy_weeks", "husband_name", "sample_collected_by", "clinical_notes", "case_history"})
    report[key] = nullableText(entry, key);
  report["is_emergency"] = asBool(jsonAt(entry, "is_emergency"));
  // The lab's settings are copied into the report, which from then on has its own flags. The print
  // preferences route can change them for one report.
  report["show_report_comments"] = asBool(jsonAt(m_lab["settings"], "print_with_comments"), true);
  report["show_report_signatures"] = asBool(jsonAt(m_lab["settings"], "print_with_signatures"), true);
  report["qr_code_token"] = "demo-" + std::to_string(id);
  report["barcode"] = "BC" + std::to_string(id);
  report["verified_by_name"] = nullptr;
  report["sample_collected_at"] = nowIso();
  report["expected_report_at"] = nullptr;
  report["reported_at"] = nullptr;
  report["created_at"] = nowIso();
  report["items"] = items;
  report["is_local_pending"] = false;
  // Has to come after the items are attached, because it sums their prices, and before the
  // insertion, so that the stored report has its balance and status.
  refreshReportMoney(report);
  m_reports.insert(m_reports.begin(), report);
  if (Json *p = find(m_patients, integer(patient, "id"))) (*p)["reports_count"] = integer(*p, "reports_count") + 1;
  // Runs after the money has been refreshed, since the commission is calculated from total_amount
  // and the discount of the finished report.
  addCommission(report);
  return report;
}

// ---- reports -----------------------------------------------------------------

Json DevLab::normalisedReport(const Json &report) const {
  // Works on a copy. The patient goes into the answer and not into the stored report, so a change
  // to the patient shows in all of that person's reports without touching them.
  Json out = report;
  if (const Json *p = find(m_patients, integer(report, "patient_id"))) out["patient"] = *p;
  return out;
}

// Recalculates total, status and balance from the lines, discount, surcharge, round-off and paid
// amount. Call it after changing any of these, because the views read the stored results and do
// not add up the lines again.
void DevLab::refreshReportMoney(Json &report) const {
  double total = 0;
  for (const auto &item : report["items"]) total += num(item, "price");
  report["total_amount"] = money(total);
  const double net = std::max(0.0, total - num(report, "discount_amount") + num(report, "surcharge_amount") +
                                       num(report, "round_off_amount"));
  const double paid = num(report, "paid_amount");
  // The 0.005 absorbs rounding errors below half a hundredth. With 400 to pay, 200 is "partial"
  // and leaves 200 due, 400 is "paid". A bill of 0 counts as paid without a payment.
  report["payment_status"] = paid + 0.005 >= net ? "paid" : paid > 0 ? "partial" : "due";
  // An overpaid report has a balance of 0, not a negative one.
  report["balance_due"] = money(std::max(0.0, net - paid));
}

Answer DevLab::saveResults(qint64 reportId, const Json &body) {
  Json *report = find(m_reports, reportId);
  if (!report) return fail(404, "Report not found.");
  const std::string status = str(body, "status");
  // Checked before the first change, so an unknown status saves none of the results. An empty
  // status is allowed and keeps the current one.
  static const std::vector<std::string> statuses = {"sample_collected", "in_progress", "completed", "verified",
                                                    "delivered"};
  if (!status.empty() && std::find(statuses.begin(), statuses.end(), status) == statuses.end())
    return invalid("status", "The selected status is invalid.");
  const Json &results = jsonAt(body, "results");
  if (results.is_array()) {
    // Goes through the report's own lines and looks for a matching result, so results for lines
    // that are not on the report have no effect. If a line is named twice, the break makes the
    // first entry count.
    for (auto &item : (*report)["items"]) {
      for (const auto &r : results) {
        // Accepts the line's id under either key; item_id wins if it is there.
        const Json &key = jsonHas(r, "item_id") ? jsonAt(r, "item_id") : jsonAt(r, "id");
        if (asInt(key) != integer(item, "id")) continue;
        // Value, flag and remarks are replaced together, so a result that is sent without remarks
        // clears the old ones.
        item["result_value"] = nullableText(r, "result_value");
        item["is_abnormal"] = asBool(jsonAt(r, "is_abnormal"));
        item["remarks"] = nullableText(r, "remarks");
        break;
      }
    }
  }
  if (!status.empty()) (*report)["status"] = status;
  // A field that is absent from the body stays as it was, while one sent as null is cleared.
  if (body.contains("clinical_notes")) (*report)["clinical_notes"] = nullableText(body, "clinical_notes");
  if (body.contains("verified_by_name")) (*report)["verified_by_name"] = nullableText(body, "verified_by_name");
  // Depends on the status in this request, not on the stored one. Saving results without a status
  // leaves the time alone; sending a finished status again renews it.
  if (status == "completed" || status == "verified" || status == "delivered") (*report)["reported_at"] = nowIso();
  return ok({{"message", "Report results saved."}, {"report", normalisedReport(*report)}});
}

Answer DevLab::recordPayment(qint64 reportId, const Json &body) {
  Json *report = find(m_reports, reportId);
  if (!report) return fail(404, "Report not found.");
  const double amount = num(body, "amount");
  if (!(amount > 0)) return invalid("amount", "The amount must be greater than 0.");
  // The small margin lets an amount through that exceeds the balance by a rounding difference.
  // With 200 due, 250 is refused, while 150 makes the report "partial" with 50 left.
  if (amount > num(*report, "balance_due") + 0.01)
    return invalid("amount",
                   "The amount is more than the balance due (" + amountText(num(*report, "balance_due")) + ").");
  (*report)["paid_amount"] = money(num(*report, "paid_amount") + amount);
  if (jsonHas(body, "payment_mode")) (*report)["payment_mode"] = jsonAt(body, "payment_mode");
  // Updates balance_due and the status from the new paid amount; the next payment is checked
  // against that balance.
  refreshReportMoney(*report);
  return ok({{"message", "Payment recorded."}, {"report", normalisedReport(*report)}});
}

Answer DevLab::addTests(qint64 reportId, const Json &body) {
  Json *report = find(m_reports, reportId);
  if (!report) return fail(404, "Report not found.");
  const std::vector<qint64> ids = idList(jsonAt(body, "test_ids"));
  if (ids.empty()) return invalid("test_ids", "Select at least one test.");
  for (qint64 testId : ids) {
    const Json *t = find(m_tests, testId);
    if (!t) return invalid("test_ids", "Unknown test id " + std::to_string(testId) + ".");
    // A test that is already on the report is skipped without an error, so sending the request
    // again does not bill it twice. Lines added earlier in this loop are found too, which covers
    // an id that is repeated in the list.
    const bool present = std::any_of((*report)["items"].begin(), (*report)["items"].end(),
                                     [&](const Json &i) { return integer(i, "test_catalog_id") == testId; });
    if (present) continue;
    appendTestLines((*report)["items"], reportId, *t);
  }
  // The new lines bring their prices, so the total, balance and status have to be worked out
  // again. A paid report can turn "partial" here.
  refreshReportMoney(*report);
  return ok({{"message", "Tests added to report."}, {"report", normalisedReport(*report)}});
}

Answer DevLab::removeItem(qint64 reportId, qint64 itemId) {
  Json *report = find(m_reports, reportId);
  if (!report) return fail(404, "Report not found.");
  Json &items = (*report)["items"];
  const auto before = items.size();
  // Collects the remaining lines in a separate array, so both refusals below leave the report
  // untouched. An unchanged size shows that the line was not on it.
  Json kept = Json::array();
  for (const auto &i : items)
    if (integer(i, "id") != itemId) kept.push_back(i);
  if (kept.size() == before) return fail(404, "Investigation not found on this report.");
  // A report with no lines is not allowed; the whole report can be deleted through its own route
  // instead.
  if (kept.empty()) return fail(422, "A report needs at least one investigation.", "LAST_ITEM");
  items = kept;
  refreshReportMoney(*report);
  return ok({{"message", "Investigation removed from report."}, {"report", normalisedReport(*report)}});
}

// ---- doctors -------------------------------------------------------------------

void DevLab::addCommission(const Json &report) {
  const std::string referrer = str(report, "referred_by");
  if (referrer.empty()) return;
  // The referrer is free text and is matched with the whole name, ignoring case. If no doctor has
  // that name, the report stands without a commission.
  const auto doc = std::find_if(m_doctors.begin(), m_doctors.end(),
                                [&](const Json &d) { return lower(str(d, "name")) == lower(referrer); });
  if (doc == m_doctors.end()) return;
  // The commission is based on the tests less the discount. Surcharge and round-off do not count
  // towards it.
  const double bill = std::max(0.0, num(report, "total_amount") - num(report, "discount_amount"));
  // Counts ordered tests, not lines, so a fixed rate is paid once for a CBC and not fifteen times.
  // A report counts as at least one test.
  const qint64 tests = std::max<qint64>(1, static_cast<qint64>(orderedTests(report).size()));
  const bool fixed = str(*doc, "commission_type") == "fixed_per_test";
  const double rate = fixed ? num(*doc, "fixed_rate_per_test") : num(*doc, "commission_percentage");
  // The seed shows both ways: 10 percent of a bill of 450 gives 45, and a fixed 50 for one test
  // gives 50.
  const double amount = fixed ? rate * static_cast<double>(tests) : bill * rate / 100.0;
  const Json *patient = find(m_patients, integer(report, "patient_id"));
  // Inserted at the front, which keeps the list newest first; disburseDoctor walks it backwards to
  // reach the oldest. Names, rate and bill are stored as copies, so later edits to the doctor do
  // not change a commission already earned.
  m_commissions.insert(m_commissions.begin(),
                       Json{{"id", ++m_nextId},
                            {"referral_doctor_id", jsonAt(*doc, "id")},
                            {"doctor",
                             {{"name", jsonAt(*doc, "name")},
                              {"clinic_hospital_name", jsonAt(*doc, "clinic_hospital_name")},
                              {"bank_upi_details", jsonAt(*doc, "bank_upi_details")}}},
                            {"patient",
                             {{"name", patient ? jsonAt(*patient, "name") : Json(nullptr)},
                              {"patient_id", patient ? jsonAt(*patient, "patient_id") : Json(nullptr)}}},
                            {"report", {{"report_number", jsonAt(report, "report_number")}}},
                            {"diagnostic_report_id", jsonAt(report, "id")},
                            {"total_bill_amount", money(bill)},
                            {"commission_type", fixed ? "fixed_per_test" : "percentage"},
                            {"commission_percentage", fixed ? 0.0 : rate},
                            {"commission_rate", rate},
                            {"tests_count", tests},
                            {"commission_amount", money(amount)},
                            {"paid_amount", 0.0},
                            {"status", "pending"},
                            {"paid_at", nullptr},
                            {"created_at", nowIso()},
                            {"payment_reference", nullptr},
                            {"notes", nullptr},
                            {"payment_history", Json::array()}});
  refreshDoctorTotals();
}

// Works the totals out afresh from m_commissions instead of adjusting them, so they cannot drift.
// Every change to a commission has to be followed by this call, because disburseDoctor checks its
// limit against the pending_payout stored here.
void DevLab::refreshDoctorTotals() {
  for (auto &doc : m_doctors) {
    qint64 count = 0;
    double earned = 0, paid = 0;
    for (const auto &c : m_commissions)
      if (integer(c, "referral_doctor_id") == integer(doc, "id")) {
        ++count;
        earned += num(c, "commission_amount");
        paid += num(c, "paid_amount");
      }
    doc["commissions_count"] = count;
    doc["total_earned"] = money(earned);
    doc["paid_payout"] = money(paid);
    doc["pending_payout"] = money(std::max(0.0, earned - paid));
  }
}

// Unlike savePatient, an update replaces the contact fields, the type and both rates with what the
// form holds, so the form has to send the complete doctor. Only is_active keeps its value when it
// is absent.
Answer DevLab::saveDoctor(const Json &form, qint64 id) {
  Json *existing = id > 0 ? find(m_doctors, id) : nullptr;
  if (id > 0 && !existing) return fail(404, "Referral doctor not found.");
  const std::string name = QString::fromStdString(str(form, "name")).trimmed().toStdString();
  if (name.empty()) return invalid("name", "The name field is required.");
  // A form without a type means a percentage. Other values are refused, because addCommission
  // would treat whatever is not "fixed_per_test" as a percentage.
  const std::string type = jsonHas(form, "commission_type") ? str(form, "commission_type") : "percentage";
  if (type != "percentage" && type != "fixed_per_test")
    return invalid("commission_type", "The selected commission type is invalid.");
  Json d = existing ? *existing : Json{{"id", ++m_nextId}, {"is_active", true}};
  d["name"] = name;
  for (const char *key : {"clinic_hospital_name", "phone", "email", "specialization", "bank_upi_details"})
    d[key] = nullableText(form, key);
  d["commission_type"] = type;
  d["commission_percentage"] = num(form, "commission_percentage");
  d["fixed_rate_per_test"] = num(form, "fixed_rate_per_test");
  if (jsonHas(form, "is_active")) d["is_active"] = asBool(jsonAt(form, "is_active"));
  if (existing) {
    *existing = d;
  } else {
    m_doctors.insert(m_doctors.begin(), d);
  }
  // Gives a new doctor the total fields, all zero, and restates those of an existing one. The
  // record is then read again, since the local copy does not have them.
  refreshDoctorTotals();
  Json saved = *find(m_doctors, integer(d, "id"));
  if (existing) return ok({{"message", "Doctor updated."}, {"doctor", saved}});
  return created({{"message", "Doctor added."}, {"doctor", saved}});
}

// Books one payment on one commission. The callers make sure that the part fits the unpaid amount,
// and they add the transaction row and refresh the doctors' totals afterwards.
void DevLab::applyPayout(Json &c, double part, const Json &body) {
  c["paid_amount"] = money(num(c, "paid_amount") + part);
  // With a commission of 45, a payout of 20 makes it "partial" and a further 25 makes it "paid".
  // The 0.005 keeps a rounding difference from holding it at "partial".
  c["status"] = num(c, "commission_amount") <= num(c, "paid_amount") + 0.005 ? "paid" : "partial";
  c["paid_at"] = nowIso();
  c["payment_reference"] = nullableText(body, "payment_reference");
  c["notes"] = nullableText(body, "notes");
  // Reference, notes and time at the top level show the latest payout and are overwritten by the
  // next one; this list keeps them all.
  c["payment_history"].push_back({{"amount", money(part)},
                                  {"payment_mode", jsonAt(body, "payment_mode")},
                                  {"payment_reference", jsonAt(body, "payment_reference")},
                                  {"notes", jsonAt(body, "notes")},
                                  {"paid_at", nowIso()}});
}

// Reads the paid amount and status from the commission as it stands, so it has to be called after
// applyPayout. The row then shows the state reached by this payment, while amount is the payment
// alone.
Json DevLab::transactionRow(const Json &c, double amount, const Json &body) const {
  const double unpaid = std::max(0.0, num(c, "commission_amount") - num(c, "paid_amount"));
  return {{"commission_id", jsonAt(c, "id")},
          {"doctor_id", jsonAt(c, "referral_doctor_id")},
          {"doctor_name", jsonAt(jsonAt(c, "doctor"), "name")},
          {"clinic", jsonAt(jsonAt(c, "doctor"), "clinic_hospital_name")},
          {"patient_name", jsonAt(jsonAt(c, "patient"), "name")},
          {"patient_pid", jsonAt(jsonAt(c, "patient"), "patient_id")},
          {"report_id", jsonAt(c, "diagnostic_report_id")},
          {"report_number", jsonAt(jsonAt(c, "report"), "report_number")},
          {"report_url", nullptr},
          {"total_bill_amount", jsonAt(c, "total_bill_amount")},
          {"commission_amount", jsonAt(c, "commission_amount")},
          {"commission_paid", jsonAt(c, "paid_amount")},
          {"commission_unpaid", money(unpaid)},
          {"commission_status", QString::fromStdString(str(c, "status")).toUpper().toStdString()},
          {"amount", money(amount)},
          {"payment_mode", jsonAt(body, "payment_mode")},
          {"payment_reference", jsonAt(body, "payment_reference")},
          {"notes", jsonAt(body, "notes")},
          {"recorded_by", jsonAt(m_user, "name")},
          {"paid_at_formatted", Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString()}};
}

Answer DevLab::disburseDoctor(qint64 doctorId, const Json &body) {
  Json *doc = find(m_doctors, doctorId);
  if (!doc) return fail(404, "Referral doctor not found.");
  const double amount = num(body, "paid_amount");
  if (!(amount > 0)) return invalid("paid_amount", "The amount must be greater than 0.");
  // Compared with the total over all commissions of the doctor, as refreshDoctorTotals left it,
  // with a small margin for rounding.
  if (amount > num(*doc, "pending_payout") + 0.01)
    return invalid("paid_amount",
                   "The amount is more than the pending payout (" + amountText(num(*doc, "pending_payout")) + ").");
  // Example: with 45 open on the older commission and 60 on the newer, a payout of 80 settles the
  // 45 and puts 35 on the second, which becomes "partial". The loop stops once less than half a
  // hundredth is left.
  double remaining = amount;
  // Oldest commissions are settled first.
  for (auto it = m_commissions.rbegin(); it != m_commissions.rend() && remaining > 0.005; ++it) {
    if (integer(*it, "referral_doctor_id") != doctorId) continue;
    const double unpaid = std::max(0.0, num(*it, "commission_amount") - num(*it, "paid_amount"));
    if (unpaid <= 0) continue;
    const double part = std::min(remaining, unpaid);
    applyPayout(*it, part, body);
    // One row per commission touched, so a single payout can produce several. Inserting into
    // m_transactions does not disturb the iterator, which belongs to m_commissions.
    m_transactions.insert(m_transactions.begin(), transactionRow(*it, part, body));
    remaining -= part;
  }
  refreshDoctorTotals();
  return ok({{"message", "Commission payout recorded."}});
}

Answer DevLab::disburseCommission(qint64 commissionId, const Json &body) {
  Json *c = find(m_commissions, commissionId);
  if (!c) return fail(404, "Commission not found.");
  const double amount = num(body, "paid_amount");
  // Calculated from the commission itself, since here the limit is what is open on this one and
  // not the doctor's pending total.
  const double unpaid = std::max(0.0, num(*c, "commission_amount") - num(*c, "paid_amount"));
  if (!(amount > 0)) return invalid("paid_amount", "The amount must be greater than 0.");
  if (amount > unpaid + 0.01)
    return invalid("paid_amount", "The amount is more than the unpaid commission (" + amountText(unpaid) + ").");
  applyPayout(*c, amount, body);
  m_transactions.insert(m_transactions.begin(), transactionRow(*c, amount, body));
  // The payout changed a commission, so the doctor's paid and pending sums have to follow before
  // the next request reads them.
  refreshDoctorTotals();
  return ok({{"message", "Commission payment recorded."}});
}

// ---- helpers -------------------------------------------------------------------

Json *DevLab::find(std::vector<Json> &list, qint64 id) {
  // The pointer leads into the vector and allows changes in place. It is valid until something is
  // inserted into or erased from that list, so look the record up again after such a step.
  for (auto &e : list)
    if (integer(e, "id") == id) return &e;
  return nullptr;
}

// The same search for const functions such as the views. A null result means that no record has
// the id.
const Json *DevLab::find(const std::vector<Json> &list, qint64 id) const {
  for (const auto &e : list)
    if (integer(e, "id") == id) return &e;
  return nullptr;
}

std::string DevLab::nextReportNumber() {
  // The counter goes on from day to day and does not restart with the date, so the last part alone
  // tells reports apart. It is padded to five digits, 7 becoming 00007; a longer number is kept in
  // full.
  const QString n = QString::number(++m_reportSeq).rightJustified(5, QLatin1Char('0'));
  return (QStringLiteral("DEMO-") + Clock::now().date().toString(QStringLiteral("yyMMdd")) + QLatin1Char('-') + n)
      .toStdString();
}

std::string DevLab::nextUhid() {
  // Patient number 12 becomes "DEMO-P00012". The counter is separate from m_nextId, so this number
  // and the record's id differ in general.
  return (QStringLiteral("DEMO-P") + QString::number(++m_patientSeq).rightJustified(5, QLatin1Char('0'))).toStdString();
}

} // namespace devlab
