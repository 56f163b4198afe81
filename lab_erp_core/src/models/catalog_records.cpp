/*
 * Converts catalogue tests, categories, samples and branches between JSON and plain structs. Each
 * record has one template reader that fills the struct field by field; fromJson() wraps the
 * program's own tree in a JsonRef and runs that same reader, so both input kinds follow one set of
 * rules. toJson() writes the keys the reader looks up, which lets a record be stored and read
 * again. The key names exist only as text in these two functions, so a renamed or added field has
 * to be changed in both.
 */
#include "models/catalog_records.h"

#include "models/fast_json.h"
#include "models/json_view.h"

#include "models/record_io.h"

using recordio::nestedObject;

// ---- TestCatalogItem -------------------------------------------------------

template <typename V> TestCatalogItem TestCatalogItem::read(const V &value) {
  // Lookups below go through j rather than value, which keeps this body the same for both value
  // types the template is built for.
  const auto j = fieldsOf(value);
  TestCatalogItem t;
  t.id = asInt(jsonAt(j, "id"));
  t.code = asStr(jsonAt(j, "code"));
  t.name = asStr(jsonAt(j, "name"));
  t.description = asNullableStr(jsonAt(j, "description"));
  t.lowDescription = asNullableStr(jsonAt(j, "low_description"));
  t.highDescription = asNullableStr(jsonAt(j, "high_description"));
  // The fallback repeats the member's initial value in the header. Because this assignment
  // replaces that initial value, a new default has to be entered in both places.
  t.category = asStr(jsonAt(j, "category"), QStringLiteral("General"));
  t.subCategory = asNullableStr(jsonAt(j, "sub_category"));
  t.price = asDouble(jsonAt(j, "price"));
  t.sampleType = asNullableStr(jsonAt(j, "sample_type"));
  t.method = asNullableStr(jsonAt(j, "method"));
  t.units = asNullableStr(jsonAt(j, "units"));
  t.normalRange = asNullableStr(jsonAt(j, "normal_range"));
  // The fallback is true here but is not given for is_widal below: a test that says nothing about
  // either is active and is not reported as a Widal table.
  t.isActive = asBool(jsonAt(j, "is_active"), true);
  t.isWidal = asBool(jsonAt(j, "is_widal"));
  return t;
}

TestCatalogItem TestCatalogItem::fromJson(const Json &j) { return read(JsonRef(j)); }

// Optional texts go through jsonNullableText and plain ones through jsonText, matching the
// asNullableStr and asStr calls of the reader. A field that changes between optional and plain
// needs both sides changed.
Json TestCatalogItem::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["code"] = jsonText(code);
  j["name"] = jsonText(name);
  j["description"] = jsonNullableText(description);
  j["low_description"] = jsonNullableText(lowDescription);
  j["high_description"] = jsonNullableText(highDescription);
  j["category"] = jsonText(category);
  j["sub_category"] = jsonNullableText(subCategory);
  j["price"] = price;
  j["sample_type"] = jsonNullableText(sampleType);
  j["method"] = jsonNullableText(method);
  j["units"] = jsonNullableText(units);
  j["normal_range"] = jsonNullableText(normalRange);
  j["is_active"] = isActive;
  j["is_widal"] = isWidal;
  return j;
}

// ---- TestMasterCategoryModel -----------------------------------------------

template <typename V> TestMasterCategoryModel TestMasterCategoryModel::read(const V &value) {
  const auto j = fieldsOf(value);
  TestMasterCategoryModel c;
  c.id = asInt(jsonAt(j, "id"));
  c.labId = asNullableInt(jsonAt(j, "lab_id"));
  c.name = asStr(jsonAt(j, "name"));
  c.slug = asNullableStr(jsonAt(j, "slug"));
  c.description = asNullableStr(jsonAt(j, "description"));
  // Unlike a catalogue test, only a missing value means active here; an
  // unrecognised text reads as inactive.
  const auto active = jsonAt(j, "is_active");
  // The null test has to come before asBool, since the fallback passed there is false. An explicit
  // null in the JSON therefore counts as active, just like a missing key.
  c.isActive = active.is_null() ? true : asBool(active, false);
  c.testsCount = asInt(jsonAt(j, "tests_count"));
  return c;
}

TestMasterCategoryModel TestMasterCategoryModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json TestMasterCategoryModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["lab_id"] = jsonNullableInt(labId);
  j["name"] = jsonText(name);
  j["slug"] = jsonNullableText(slug);
  j["description"] = jsonNullableText(description);
  j["is_active"] = isActive;
  j["tests_count"] = testsCount;
  return j;
}

// Works on a full copy, so id, labId, isActive and testsCount carry over. The name is replaced
// even by an empty text. Since an unset argument means "keep", this method cannot turn an existing
// slug or description back into null.
TestMasterCategoryModel TestMasterCategoryModel::copyWith(const QString &newName, std::optional<QString> newSlug,
                                                          std::optional<QString> newDescription) const {
  TestMasterCategoryModel c = *this;
  c.name = newName;
  if (newSlug) c.slug = std::move(newSlug);
  if (newDescription) c.description = std::move(newDescription);
  return c;
}

// ---- SampleTrackingModel ---------------------------------------------------

template <typename V> SampleTrackingModel SampleTrackingModel::read(const V &value) {
  const auto j = fieldsOf(value);
  SampleTrackingModel s;
  s.id = asInt(jsonAt(j, "id"));
  s.barcode = asStr(jsonAt(j, "barcode"));
  s.patientId = asNullableInt(jsonAt(j, "patient_id"));
  const auto patient = jsonAt(j, "patient");
  // Only a real object is read as a patient. Null, a missing key or a value of another type leaves
  // the member unset without an error, while patientId, read separately above, still keeps the
  // link.
  if (patient.is_object()) s.patient = PatientModel::read(patient);
  s.diagnosticReportId = asNullableInt(jsonAt(j, "diagnostic_report_id"));
  // The report number sits one level down, in the "report" object, and is flattened into this
  // struct; the report's id comes from the top-level key instead.
  s.reportNumber = asNullableStr(jsonAt(nestedObject(j, "report"), "report_number"));
  // This fallback and "collected" for the status below mirror the initial values in the header, so
  // a sample without these keys equals a default one in both fields.
  s.sampleType = asStr(jsonAt(j, "sample_type"), QStringLiteral("Blood EDTA"));
  s.containerType = asNullableStr(jsonAt(j, "container_type"));
  s.collectedAt = asNullableStr(jsonAt(j, "collected_at"));
  s.collectedBy = asNullableStr(jsonAt(j, "collected_by"));
  s.status = asStr(jsonAt(j, "status"), QStringLiteral("collected"));
  s.temperatureNotes = asNullableStr(jsonAt(j, "temperature_notes"));
  s.notes = asNullableStr(jsonAt(j, "notes"));
  return s;
}

SampleTrackingModel SampleTrackingModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json SampleTrackingModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["barcode"] = jsonText(barcode);
  j["patient_id"] = jsonNullableInt(patientId);
  // An unset patient is written as null instead of being left out; the reader's object test turns
  // that null back into an unset member.
  j["patient"] = patient ? patient->toJson() : Json(nullptr);
  j["diagnostic_report_id"] = jsonNullableInt(diagnosticReportId);
  // Rebuilds the nesting the reader expects. The object is written even when there is no report
  // number, so "report" itself is not null in the output.
  j["report"] = Json{{"report_number", jsonNullableText(reportNumber)}};
  j["sample_type"] = jsonText(sampleType);
  j["container_type"] = jsonNullableText(containerType);
  j["collected_at"] = jsonNullableText(collectedAt);
  j["collected_by"] = jsonNullableText(collectedBy);
  j["status"] = jsonText(status);
  j["temperature_notes"] = jsonNullableText(temperatureNotes);
  j["notes"] = jsonNullableText(notes);
  return j;
}

// Only the status changes. The text is taken as it comes, without a check against known stages or
// a change to collectedAt and collectedBy.
SampleTrackingModel SampleTrackingModel::copyWith(const QString &newStatus) const {
  SampleTrackingModel s = *this;
  s.status = newStatus;
  return s;
}

// ---- BranchModel -----------------------------------------------------------

template <typename V> BranchModel BranchModel::read(const V &value) {
  const auto j = fieldsOf(value);
  BranchModel b;
  b.id = asInt(jsonAt(j, "id"));
  // A branch without a name or code takes on the main branch's texts, but isMain is read on its
  // own below and does not follow from them.
  b.name = asStr(jsonAt(j, "name"), QStringLiteral("Main Branch"));
  b.code = asStr(jsonAt(j, "code"), QStringLiteral("MAIN"));
  b.phone = asNullableStr(jsonAt(j, "phone"));
  b.email = asNullableStr(jsonAt(j, "email"));
  b.address = asNullableStr(jsonAt(j, "address"));
  b.isMain = asBool(jsonAt(j, "is_main"));
  b.isActive = asBool(jsonAt(j, "is_active"), true);
  // Both counts are stored as delivered; nothing here counts patients or reports.
  b.patientsCount = asInt(jsonAt(j, "patients_count"));
  b.reportsCount = asInt(jsonAt(j, "reports_count"));
  return b;
}

BranchModel BranchModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json BranchModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = jsonText(name);
  j["code"] = jsonText(code);
  j["phone"] = jsonNullableText(phone);
  j["email"] = jsonNullableText(email);
  j["address"] = jsonNullableText(address);
  j["is_main"] = isMain;
  j["is_active"] = isActive;
  j["patients_count"] = patientsCount;
  j["reports_count"] = reportsCount;
  return j;
}

// GoogleTest finds these overloads by argument type and uses them to show a record in a failed
// comparison, here as the JSON of toJson().
void PrintTo(const TestCatalogItem &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const TestMasterCategoryModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const SampleTrackingModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const BranchModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }

// The readers exist for the program's own tree and for simdjson documents.
template TestCatalogItem TestCatalogItem::read(const JsonRef &);
// The template bodies are in this source file, so other files can link only against the versions
// instantiated here. A new value type needs its own line for each record.
template TestCatalogItem TestCatalogItem::read(const SimdValue &);
template TestMasterCategoryModel TestMasterCategoryModel::read(const JsonRef &);
template TestMasterCategoryModel TestMasterCategoryModel::read(const SimdValue &);
template SampleTrackingModel SampleTrackingModel::read(const JsonRef &);
template SampleTrackingModel SampleTrackingModel::read(const SimdValue &);
template BranchModel BranchModel::read(const JsonRef &);
template BranchModel BranchModel::read(const SimdValue &);
