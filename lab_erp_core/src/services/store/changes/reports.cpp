// Report changes: findings, tests added and taken off, payments and deletes,
// the change rows and their applies. Offline, a payment's status follows the
// report money rule, and totals are taken to the cent like the server's.
#include "services/store/changes/store_changes.h"

#include "models/report_money.h"
#include "services/store/store_merge.h"
#include "services/store/store_operations.h"

#include <QSet>

namespace StoreChanges {

namespace {

qsizetype indexOfReport(const StoreLists &lists, const Json &payload) {
  return indexOfId(lists.reports, idIn(payload, "report_id"));
}

// The payment status of a report whose lines or payments changed here.
QString paymentStatusOf(const DiagnosticReportModel &r, double total, double paid) {
  return ReportMoney::of(total, r.discountAmount, r.surchargeAmount, r.roundOffAmount, paid).paymentStatus();
}

// Findings count as abnormal only for a real true or the integer 1.
bool abnormalFlag(const Json &v) {
  if (v.is_boolean()) return v.get<bool>();
  if (jsonIsInteger(v)) return v.is_number_unsigned() ? v.get<quint64>() == 1u : v.get<qint64>() == 1;
  return false;
}

// The line a findings element names: its `item_id`, or `id` without one.
const Json &findingsLineId(const Json &element) {
  const Json &item = jsonAt(element, "item_id");
  return item.is_null() ? jsonAt(element, "id") : item;
}

// The catalogue test added offline for an id the cache does not know.
TestCatalogItem placeholderTest(qint64 id) {
  TestCatalogItem t;
  t.id = id;
  t.code = QStringLiteral("T%1").arg(id);
  t.name = QStringLiteral("Investigation %1").arg(id);
  t.category = QStringLiteral("General");
  t.price = 0.0;
  t.isActive = true;
  t.isWidal = false;
  return t;
}

} // namespace

void reportAnswered(StoreLists &lists, const Json &answer, const Json &) {
  const DiagnosticReportModel fresh = DiagnosticReportModel::fromJson(asMap(jsonAt(answer, "report")));
  // Every cached report with its id; a report the cache does not hold is
  // not added.
  for (qsizetype i = 0; i < lists.reports.size(); ++i)
    if (lists.reports.at(i).id == fresh.id) lists.reports.replace(i, fresh);
}

OfflineResult deleteReportApply(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "report_id");
  lists.reports.removeIf([id](const DiagnosticReportModel &r) { return r.id == id; });
  return {};
}

OfflineResult findingsOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qsizetype index = indexOfReport(lists, payload);
  if (index < 0) return OfflineResult::notKept(false);
  // The local copy shows what is queued: a text given (an emptied one
  // included) replaces the old one, as it does on the server; a value left
  // out keeps it.
  auto given = [](const Json &v, const std::optional<QString> &old) { return v.is_null() ? old : asNullableStr(v); };
  const Json &results = jsonAt(payload, "results");
  const DiagnosticReportModel cached = lists.reports.at(index);
  QList<DiagnosticReportItemModel> lines;
  for (const DiagnosticReportItemModel &line : cached.items) {
    const Json *match = nullptr;
    if (results.is_array()) {
      for (const Json &element : results) {
        const Json &id = findingsLineId(element);
        if (jsonIsInteger(id) && asInt(id) == line.id) {
          match = &element;
          break;
        }
      }
    }
    if (!match) {
      lines.append(line);
      continue;
    }
    DiagnosticReportItemModel found = line.copyWith(abnormalFlag(jsonAt(*match, "is_abnormal")));
    found.resultValue = given(jsonAt(*match, "result_value"), line.resultValue);
    found.remarks = given(jsonAt(*match, "remarks"), line.remarks);
    lines.append(std::move(found));
  }
  ReportChanges changes;
  changes.items = lines;
  changes.status = asNullableStr(jsonAt(payload, "status"));
  DiagnosticReportModel updated = cached.copyWith(changes);
  updated.clinicalNotes = given(jsonAt(payload, "clinical_notes"), cached.clinicalNotes);
  updated.verifiedByName = given(jsonAt(payload, "verified_by_name"), cached.verifiedByName);
  lists.reports.replace(index, std::move(updated));
  return {};
}

OfflineResult addTestsOffline(StoreLists &lists, const Json &payload, const OfflineContext &context) {
  const qsizetype index = indexOfReport(lists, payload);
  if (index < 0) return OfflineResult::notKept();
  const DiagnosticReportModel &cached = lists.reports.at(index);
  QList<DiagnosticReportItemModel> lines = cached.items;
  QSet<QString> names;
  for (const DiagnosticReportItemModel &line : lines) names.insert(line.testName.trimmed().toLower());
  const qint64 base = context.now.toMSecsSinceEpoch() % 1000000;
  int added = 0;
  double addedPrice = 0.0;
  OfflineResult out;
  out.localItemIds = Json::object(); // catalogue id -> line id, for the replay
  const Json &ids = jsonAt(payload, "test_ids");
  if (ids.is_array()) {
    for (const Json &idValue : ids) {
      const qint64 testId = asInt(idValue);
      const qsizetype at = indexOfId(lists.tests, testId);
      const TestCatalogItem test = at >= 0 ? lists.tests.at(at) : placeholderTest(testId);
      const QString key = test.name.trimmed().toLower();
      if (names.contains(key)) continue;
      DiagnosticReportItemModel line;
      line.id = -(base + added);
      line.diagnosticReportId = cached.id;
      line.testCatalogId = test.id;
      line.testName = test.name;
      line.testCode = test.code;
      line.category = test.category;
      line.sampleType = test.sampleType;
      line.method = test.method;
      line.price = test.price;
      line.units = test.units;
      line.referenceRange = test.normalRange;
      line.isAbnormal = false;
      lines.append(line);
      names.insert(key);
      out.localItemIds[QString::number(test.id).toStdString()] = line.id;
      ++added;
      addedPrice += test.price;
    }
  }
  ReportChanges changes;
  changes.items = lines;
  // The payment fields stay as they are until the server's copy comes.
  changes.totalAmount = ReportMoney::snapToCent(cached.totalAmount + addedPrice);
  lists.reports.replace(index, cached.copyWith(changes));
  out.message = QStringLiteral("Added %1 test(s) locally. Queued for sync.").arg(added);
  return out;
}

OfflineResult removeTestOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qsizetype index = indexOfReport(lists, payload);
  // Only a line that is really there can be taken off: with no line of this
  // id nothing changes, as for a report that is not cached.
  if (index < 0) return OfflineResult::notKept();
  const DiagnosticReportModel &cached = lists.reports.at(index);
  const qint64 itemId = idIn(payload, "item_id");
  QList<DiagnosticReportItemModel> kept;
  double price = 0.0;
  bool found = false;
  for (const DiagnosticReportItemModel &l : cached.items) {
    if (l.id != itemId)
      kept.append(l);
    else if (!found) {
      found = true;
      price = l.price;
    }
  }
  if (!found) return OfflineResult::notKept();
  ReportChanges changes;
  changes.items = kept;
  // A line dearer than the total leaves 0; the payment fields stay.
  changes.totalAmount = ReportMoney::snapToCent(std::max(0.0, cached.totalAmount - price));
  lists.reports.replace(index, cached.copyWith(changes));
  return {};
}

OfflineResult paymentOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qsizetype index = indexOfReport(lists, payload);
  if (index < 0) return OfflineResult::notKept();
  const DiagnosticReportModel &cached = lists.reports.at(index);
  const double paid = cached.paidAmount + asDouble(jsonAt(payload, "amount"));
  ReportChanges changes;
  changes.paidAmount = paid;
  changes.paymentStatus = paymentStatusOf(cached, cached.totalAmount, paid);
  changes.paymentMode = asStr(jsonAt(payload, "payment_mode"));
  lists.reports.replace(index, cached.copyWith(changes));
  return {};
}

void createdReportAnswered(StoreLists &lists, const Json &answer, const Json &) {
  lists.reports = StoreMerge::putFirst(DiagnosticReportModel::fromJson(asMap(jsonAt(answer, "report"))), lists.reports);
}

// clang-format off
const Change createReport{.type = StoreOps::Type::createReport, .success = "Report Created",
    .answered = "Diagnostic report created.", .failure = "Save Failed", .answerRecord = "report",
    .refreshesDashboard = true, .busy = true, .handsOver = true, .answerApply = createdReportAnswered};
const Change deleteReport{.type = StoreOps::Type::deleteReport, .success = "Report Deleted",
    .answered = "Report deleted.", .failure = "Delete Failed", .offline = "Report Deleted (Offline)",
    .offlineText = Said::deletedLocally, .answerApply = sameOnAnswer<deleteReportApply>,
    .offlineApply = deleteReportApply};
const Change saveFindings{.type = StoreOps::Type::updateFindings, .success = "Findings Saved",
    .answered = "Report results saved.", .failure = "Save Failed", .offline = "Findings Saved (Offline)",
    .offlineText = Said::savedForCloud, .unreachable = Unreachable::networkLike, .answerRecord = "report",
    .refreshesDashboard = true, .busy = true, .busyUntilKept = false,
    .localWhileOffline = true,
    .answerApply = reportAnswered, .offlineApply = findingsOffline};
const Change addTests{.type = StoreOps::Type::addTests, .success = "Tests Added", .answered = "Tests added to report.",
    .failure = "Add Tests Failed", .offline = "Tests Added (Offline)", .offlineText = "", .answerRecord = "report",
    .refreshesDashboard = true, .recountsDashboard = false, .answerApply = reportAnswered,
    .offlineApply = addTestsOffline};
const Change removeTest{.type = StoreOps::Type::removeTest, .success = "Item Removed",
    .answered = "Investigation removed from report.", .failure = "Remove Item Failed",
    .offline = "Item Removed (Offline)", .offlineText = "Removed locally on computer. Queued for sync.",
    .answerRecord = "report", .refreshesDashboard = true, .recountsDashboard = false,
    .answerApply = reportAnswered, .offlineApply = removeTestOffline};
const Change recordPayment{.type = StoreOps::Type::recordPayment, .success = "Payment Recorded",
    .answered = "Payment recorded.", .failure = "Payment Failed", .offline = "Payment Recorded (Offline)",
    .offlineText = Said::savedForCloud, .answerRecord = "report", .refreshesDashboard = true,
    .recountsDashboard = false, .answerApply = reportAnswered, .offlineApply = paymentOffline};
// clang-format on

} // namespace StoreChanges
