/*
 * Checks how four record types, covering lab tests, their categories, samples and branches, read
 * loosely typed JSON and write it back. Text or an inline object goes through fromJson into a
 * record, and toJson().dump() is compared with a golden string, so key order, null against empty
 * text and 0 against 0.0 count as differences. The written form is then read again and must give
 * an equal record. Other tests cover odd flag values, nested values of the wrong kind and
 * copyWith. No state is shared between tests.
 */
#include "models/catalog_records.h"

#include <gtest/gtest.h>

namespace {
// Malformed text throws here, so a slip in a test's literal shows up as a parse exception and not
// as a record full of defaults.
Json obj(const char *text) { return Json::parse(text); }
} // namespace

// Missing keys take the field's default, which is not always empty: category reads as "General", a
// branch as "Main Branch". Doubles are written with a decimal point (price 0.0) and counts without
// (tests_count 0), so changing a field's number type breaks its golden.
TEST(CatalogRecords, EmptyObjectGoldens) {
  EXPECT_EQ(TestCatalogItem::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"code":"","name":"","description":null,"low_description":null,"high_description":null,)"
            R"("category":"General","sub_category":null,"price":0.0,"sample_type":null,"method":null,"units":null,)"
            R"("normal_range":null,"is_active":true,"is_widal":false})");
  EXPECT_EQ(TestMasterCategoryModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"lab_id":null,"name":"","slug":null,"description":null,"is_active":true,"tests_count":0})");
  // An absent patient is written as plain null, but report stays an object holding a null
  // report_number.
  EXPECT_EQ(SampleTrackingModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"barcode":"","patient_id":null,"patient":null,"diagnostic_report_id":null,)"
            R"("report":{"report_number":null},"sample_type":"Blood EDTA","container_type":null,"collected_at":null,)"
            R"("collected_by":null,"status":"collected","temperature_notes":null,"notes":null})");
  EXPECT_EQ(BranchModel::fromJson(Json::object()).toJson().dump(),
            R"({"id":0,"name":"Main Branch","code":"MAIN","phone":null,"email":null,"address":null,"is_main":false,)"
            R"("is_active":true,"patients_count":0,"reports_count":0})");
  // A record read from an empty object must equal a default-constructed one, so a default changed
  // on one side only is caught here.
  EXPECT_EQ(TestCatalogItem::fromJson(Json::object()), TestCatalogItem{});
  EXPECT_EQ(TestMasterCategoryModel::fromJson(Json::object()), TestMasterCategoryModel{});
  EXPECT_EQ(SampleTrackingModel::fromJson(Json::object()), SampleTrackingModel{});
  EXPECT_EQ(BranchModel::fromJson(Json::object()), BranchModel{});
}

TEST(CatalogRecords, FullServerObjectsGoldenAndRoundTrip) {
  // Numbers and flags may arrive as text: "12" becomes 12, "250.50" becomes 250.5 and "1" becomes
  // true, while the number 0 reads as false. lab_id has no place in this record and is dropped
  // from the output.
  const auto test = TestCatalogItem::fromJson(obj(R"({
    "id": "12", "code": "HB", "name": "Haemoglobin", "description": "Oxygen carrier", "low_description": "Anaemia",
    "high_description": "Polycythaemia", "category": "Haematology", "sub_category": "CBC", "price": "250.50",
    "sample_type": "Blood EDTA", "method": "Photometry", "units": "g/dL", "normal_range": "12-16",
    "is_active": "1", "is_widal": 0, "lab_id": 3})"));
  EXPECT_EQ(
      test.toJson().dump(),
      R"({"id":12,"code":"HB","name":"Haemoglobin","description":"Oxygen carrier","low_description":"Anaemia",)"
      R"("high_description":"Polycythaemia","category":"Haematology","sub_category":"CBC","price":250.5,)"
      R"("sample_type":"Blood EDTA","method":"Photometry","units":"g/dL","normal_range":"12-16","is_active":true,)"
      R"("is_widal":false})");
  EXPECT_EQ(TestCatalogItem::fromJson(test.toJson()), test);

  // Empty text in an optional field counts as absent, so the description "" comes back as null.
  const auto cat = TestMasterCategoryModel::fromJson(
      obj(R"({"id": 4, "lab_id": "3", "name": "Biochemistry", "slug": "biochemistry", "description": "",
              "is_active": false, "tests_count": "17"})"));
  EXPECT_EQ(cat.toJson().dump(), R"({"id":4,"lab_id":3,"name":"Biochemistry","slug":"biochemistry",)"
                                 R"("description":null,"is_active":false,"tests_count":17})");
  EXPECT_EQ(TestMasterCategoryModel::fromJson(cat.toJson()), cat);

  // The nested patient is read as a full patient record, so writing it adds that type's defaults,
  // such as "UHID-PENDING" and age 0. Of the nested report only report_number survives; its id is
  // dropped, and diagnostic_report_id comes from its own key.
  const auto sample = SampleTrackingModel::fromJson(obj(R"({
    "id": 8, "barcode": "BC-8", "patient_id": 41, "patient": {"id": 41, "name": "Asha"},
    "diagnostic_report_id": "501", "report": {"id": 501, "report_number": "REP-501"}, "sample_type": "Serum",
    "container_type": "Red top", "collected_at": "2026-12-01 09:00", "collected_by": "Tech A",
    "status": "dispatched", "temperature_notes": "2-8 C", "notes": "Handle with care"})"));
  EXPECT_EQ(sample.toJson().dump(),
            R"({"id":8,"barcode":"BC-8","patient_id":41,"patient":{"id":41,"patient_id":"UHID-PENDING","name":"Asha",)"
            R"("age":0,"age_unit":"Years","gender":"Male","phone":null,"email":null,"address":null,"referred_by":null,)"
            R"("branch_id":null,"reports_count":0,"created_at":null},"diagnostic_report_id":501,)"
            R"("report":{"report_number":"REP-501"},"sample_type":"Serum","container_type":"Red top",)"
            R"("collected_at":"2026-12-01 09:00","collected_by":"Tech A","status":"dispatched",)"
            R"("temperature_notes":"2-8 C","notes":"Handle with care"})");
  EXPECT_EQ(SampleTrackingModel::fromJson(sample.toJson()), sample);

  // The flags also take words, "yes" as true and "no" as false.
  const auto branch = BranchModel::fromJson(obj(R"({"id": 2, "name": "City Branch", "code": "CITY", "phone": "",
    "email": "city@lab.in", "address": "Station Road", "is_main": "yes", "is_active": "no",
    "patients_count": 120, "reports_count": "300"})"));
  EXPECT_EQ(branch.toJson().dump(), R"({"id":2,"name":"City Branch","code":"CITY","phone":null,"email":"city@lab.in",)"
                                    R"("address":"Station Road","is_main":true,"is_active":false,"patients_count":120,)"
                                    R"("reports_count":300})");
  EXPECT_EQ(BranchModel::fromJson(branch.toJson()), branch);
}

// The two types part ways only on values that are no recognised flag: "active" and [] make a
// category inactive but leave a test active. Sharing one flag reader between them would change one
// of the two.
TEST(CatalogRecords, ActiveFlagReadingDiffersBetweenTestAndCategory) {
  struct Case {
    const char *json;
    bool category, test;
  };
  const Case cases[] = {
      {R"({"is_active": null})", true, true},  {R"({})", true, true},
      {R"({"is_active": 0})", false, false},   {R"({"is_active": "active"})", false, true},
      {R"({"is_active": "yes"})", true, true}, {R"({"is_active": []})", false, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TestMasterCategoryModel::fromJson(obj(c.json)).isActive, c.category) << c.json;
    EXPECT_EQ(TestCatalogItem::fromJson(obj(c.json)).isActive, c.test) << c.json;
  }
}

TEST(CatalogRecords, SampleNestedValuesThatAreNotObjects) {
  // A report given as text or a patient given as a number is treated as missing instead of failing
  // the whole record; "REP-1" is not taken for the report number.
  const auto s = SampleTrackingModel::fromJson({{"report", "REP-1"}, {"patient", 41}});
  EXPECT_EQ(s.reportNumber, std::nullopt);
  EXPECT_EQ(s.patient, std::nullopt);
  EXPECT_EQ(s.toJson()["report"], (Json{{"report_number", nullptr}}));
  EXPECT_EQ(SampleTrackingModel::fromJson(s.toJson()), s);
}

TEST(CatalogRecords, CopyWithKeepsOtherFields) {
  const auto s = SampleTrackingModel::fromJson(
      {{"id", 8}, {"barcode", "B"}, {"patient", {{"id", 41}, {"name", "Asha"}}}, {"report", {{"report_number", "R"}}}});
  const auto moved = s.copyWith("dispatched");
  EXPECT_EQ(moved.status, "dispatched");
  // The expected record is the source with its status alone changed, so whole-record equality
  // catches a field that copyWith forgets to carry over.
  SampleTrackingModel expected = s;
  expected.status = "dispatched";
  EXPECT_EQ(moved, expected);

  // is_active false and tests_count 2 differ from the defaults true and 0, so a copy that fell
  // back to defaults would be noticed.
  const auto c = TestMasterCategoryModel::fromJson({{"id", 4},
                                                    {"lab_id", 3},
                                                    {"name", "Bio"},
                                                    {"slug", "bio"},
                                                    {"description", "d"},
                                                    {"is_active", false},
                                                    {"tests_count", 2}});
  const auto renamed = c.copyWith("Biochemistry");
  EXPECT_EQ(renamed.name, "Biochemistry");
  EXPECT_EQ(renamed.slug, QString("bio"));
  EXPECT_EQ(renamed.description, QString("d"));
  EXPECT_EQ(renamed.labId, 3);
  EXPECT_FALSE(renamed.isActive);
  EXPECT_EQ(renamed.testsCount, 2);
  // The arguments are name, slug and description, in that order; one that is left out keeps the
  // old value, one that is given replaces it.
  EXPECT_EQ(c.copyWith("X", QString("x"), QString("new")).description, QString("new"));
}
