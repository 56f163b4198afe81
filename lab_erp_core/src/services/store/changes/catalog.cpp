// The test catalogue and its categories: the change rows and their applies.
#include "services/store/changes/store_changes.h"

#include "services/store/store_operations.h"

namespace StoreChanges {

namespace {

TestCatalogItem testOf(const Json &answer) { return TestCatalogItem::fromJson(asMap(jsonAt(answer, "test"))); }

// Every cached test with the returned test's id, replaced where it stands.
void putReturnedTest(QList<TestCatalogItem> &tests, const TestCatalogItem &returned) {
  // A test that is not cached is not added; the list then stays as it is.
  for (qsizetype i = 0; i < tests.size(); ++i)
    if (tests.at(i).id == returned.id) tests.replace(i, returned);
}

// A test as the server would make it from the form, under a local id.
TestCatalogItem newLocalTest(const Json &form, qint64 localId) {
  TestCatalogItem t;
  t.id = localId;
  // The local id stands in for a missing code: id 12 gives "T12".
  t.code = asStr(jsonAt(form, "code"), QStringLiteral("T") + QString::number(localId));
  t.name = asStr(jsonAt(form, "name"));
  t.description = asNullableStr(jsonAt(form, "description"));
  t.lowDescription = asNullableStr(jsonAt(form, "low_description"));
  t.highDescription = asNullableStr(jsonAt(form, "high_description"));
  t.category = asStr(jsonAt(form, "category"), QStringLiteral("General"));
  t.subCategory = asNullableStr(jsonAt(form, "sub_category"));
  t.price = asDouble(jsonAt(form, "price"));
  t.sampleType = asNullableStr(jsonAt(form, "sample_type"));
  t.method = asNullableStr(jsonAt(form, "method"));
  t.units = asNullableStr(jsonAt(form, "units"));
  t.normalRange = asNullableStr(jsonAt(form, "normal_range"));
  // Both flags are fixed here and not read from the form.
  t.isActive = true;
  t.isWidal = false;
  return t;
}

// A cached test with an offline edit applied. Three kinds of field:
//  - code, name, category: a present text replaces (also an empty one);
//  - the three report descriptions: a key that is present replaces, so an
//    empty text clears the description;
//  - sub-category, specimen, method, units, range: only a non-empty text
//    replaces.
// The id, the active flag and the Widal flag stay as cached.
TestCatalogItem editedTest(const TestCatalogItem &cached, const Json &form) {
  TestCatalogItem t = cached;
  t.code = asStr(jsonAt(form, "code"), cached.code);
  t.name = asStr(jsonAt(form, "name"), cached.name);
  t.category = asStr(jsonAt(form, "category"), cached.category);
  // The key itself is looked for, because the nullable text alone would not tell a missing key,
  // which keeps the old description, from a cleared one.
  auto cleared = [&form](const char *key, const std::optional<QString> &old) {
    return form.contains(key) ? asNullableStr(jsonAt(form, key)) : old;
  };
  t.description = cleared("description", cached.description);
  t.lowDescription = cleared("low_description", cached.lowDescription);
  t.highDescription = cleared("high_description", cached.highDescription);
  t.subCategory = givenOr(form, "sub_category", cached.subCategory);
  t.sampleType = givenOr(form, "sample_type", cached.sampleType);
  t.method = givenOr(form, "method", cached.method);
  t.units = givenOr(form, "units", cached.units);
  t.normalRange = givenOr(form, "normal_range", cached.normalRange);
  // The price follows a rule of its own: the cached price is the fallback, whereas a new test has
  // none to fall back on.
  t.price = asDouble(jsonAt(form, "price"), cached.price);
  return t;
}

} // namespace

// The payload decides between edit and creation, while the record itself comes from the answer. A
// new test goes to the front; an edited one keeps its place, and nothing is added if it is not
// cached.
void saveTestAnswered(StoreLists &lists, const Json &answer, const Json &payload) {
  const TestCatalogItem saved = testOf(answer);
  if (editsRecord(payload))
    putReturnedTest(lists.tests, saved);
  else
    lists.tests.prepend(saved);
}

// Works from the form alone, as there is no answer to read. A new test takes the local id of the
// context; an edit is laid over the cached test.
OfflineResult saveTestOffline(StoreLists &lists, const Json &payload, const OfflineContext &context) {
  if (!editsRecord(payload)) {
    lists.tests.prepend(newLocalTest(payload, context.localId));
    return {};
  }
  // A negative index means the test is not cached; the edit then changes nothing here and the
  // result is the same.
  if (const qsizetype i = indexOfId(lists.tests, idIn(payload, "id")); i >= 0)
    lists.tests.replace(i, editedTest(lists.tests.at(i), payload));
  return {};
}

// Takes the whole test from the answer instead of flipping the cached flag, so the list shows the
// state the answer gives, whatever was cached.
void toggleTestAnswered(StoreLists &lists, const Json &answer, const Json &) {
  putReturnedTest(lists.tests, testOf(answer));
}

// Flips whatever is cached, since no wanted state is read from the payload. Each run therefore
// counts: two runs bring an active test back to active.
OfflineResult toggleTestOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  if (const qsizetype i = indexOfId(lists.tests, idIn(payload, "id")); i >= 0) {
    TestCatalogItem t = lists.tests.at(i);
    t.isActive = !t.isActive;
    lists.tests.replace(i, std::move(t));
  }
  return {};
}

// Serves both the answered and the offline delete, so it reads only the payload. The id is under
// "test_id" here, not "id" as in the save and the toggle. A second run finds nothing to remove.
OfflineResult deleteTestApply(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "test_id");
  lists.tests.removeIf([id](const TestCatalogItem &t) { return t.id == id; });
  return {};
}

// Used only by the offline side of the two category rows; on the other side they name a refetch
// instead of an apply.
OfflineResult saveCategoryOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  if (!editsRecord(form)) {
    TestMasterCategoryModel c;
    c.id = context.localId;
    // Without a known lab the model's own default stays.
    if (context.labId) c.labId = *context.labId;
    c.name = asStr(jsonAt(form, "name"));
    c.slug = asNullableStr(jsonAt(form, "slug"));
    c.description = asNullableStr(jsonAt(form, "description"));
    c.isActive = true;
    c.testsCount = 0;
    lists.testMasterCategories.prepend(c);
    return {};
  }
  if (const qsizetype i = indexOfId(lists.testMasterCategories, idIn(form, "id")); i >= 0) {
    // Refers into the list. The new category is built completely before replace() runs; do not
    // read `cached` after that call.
    const TestMasterCategoryModel &cached = lists.testMasterCategories.at(i);
    // Unset slug or description keep the cached ones.
    lists.testMasterCategories.replace(i, cached.copyWith(asStr(jsonAt(form, "name"), cached.name),
                                                          asNullableStr(jsonAt(form, "slug")),
                                                          asNullableStr(jsonAt(form, "description"))));
  }
  return {};
}

// Removes only the category row. Cached tests hold their category as text of their own and keep
// it.
OfflineResult deleteCategoryApply(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "category_id");
  lists.testMasterCategories.removeIf([id](const TestMasterCategoryModel &c) { return c.id == id; });
  return {};
}

// clang-format off
const Change addTest{.type = StoreOps::Type::saveTest, .success = "Test Created", .answered = "Test catalog updated.",
    .failure = "Save Failed", .offline = "Test Created (Offline)", .offlineText = Said::savedLocally,
    .answerRecord = "test", .busy = true, .answerApply = saveTestAnswered, .offlineApply = saveTestOffline};
// Shares both applies with addTest. They choose between adding and editing by the payload, not by
// the row, so the two rows differ only in their texts.
const Change updateTest{.type = StoreOps::Type::saveTest, .success = "Test Updated", .answered = "Test catalog updated.",
    .failure = "Save Failed", .offline = "Test Updated (Offline)", .offlineText = Said::savedLocally,
    .answerRecord = "test", .busy = true, .answerApply = saveTestAnswered, .offlineApply = saveTestOffline};
// Queued under the same type as a save but with applies of its own, because the save applies would
// treat the payload as a form.
const Change toggleTest{.type = StoreOps::Type::saveTest, .success = "Test Updated", .answered = "Test status updated.",
    .failure = "Update Failed", .offline = "Test Status Updated (Offline)",
    .offlineText = Said::switchedLocally, .answerRecord = "test", .answerApply = toggleTestAnswered,
    .offlineApply = toggleTestOffline};
// The same removal serves both sides: the payload already names the test, so nothing is needed
// from the answer.
const Change deleteTest{.type = StoreOps::Type::deleteTest, .success = "Test Deleted", .answered = "Test deleted.",
    .failure = "Delete Failed", .offline = "Test Deleted (Offline)", .offlineText = Said::deletedLocally,
    .answerApply = sameOnAnswer<deleteTestApply>, .offlineApply = deleteTestApply};
// Has no answer apply; the refetch of the test master brings in the saved category with its real
// id.
const Change addCategory{.type = StoreOps::Type::saveTestMaster, .success = "Category Created",
    .answered = "Category saved.", .failure = "Save Failed", .offline = "Category Created (Offline)",
    .offlineText = Said::savedLocally, .refetch = Refetch::testMaster, .offlineApply = saveCategoryOffline};
const Change updateCategory{.type = StoreOps::Type::saveTestMaster, .success = "Category Updated",
    .answered = "Category saved.", .failure = "Save Failed", .offline = "Category Updated (Offline)",
    .offlineText = Said::savedLocally, .refetch = Refetch::testMaster, .offlineApply = saveCategoryOffline};
// Unlike the two saves this needs no refetch, since the id in the payload is enough to update the
// list.
const Change deleteCategory{.type = StoreOps::Type::deleteTestMaster, .success = "Category Deleted",
    .answered = "Category deleted.", .failure = "Delete Failed", .offline = "Category Deleted (Offline)",
    .offlineText = Said::deletedLocally, .answerApply = sameOnAnswer<deleteCategoryApply>,
    .offlineApply = deleteCategoryApply};
// clang-format on

} // namespace StoreChanges
