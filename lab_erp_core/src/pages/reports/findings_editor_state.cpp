/*
 * Keeps the typed values of one open report's findings in maps keyed by line id, and keeps
 * calculated values in step with their inputs. open() fills the maps from the stored lines;
 * editResult, fillSingle and fillAll write to them and end in applyDerived, which recomputes
 * derived results and their flags. m_derivedIds marks values worked out here, manualDerivedIds the
 * PCV and basophil lines that count as typed. A newer copy of the report arrives through
 * applyDetail or moveTo, which adjust the maps first, then replace openReport and call reindex.
 * resultsPayload reads everything back in report order.
 */
#include "pages/reports/findings_editor_state.h"

#include "models/number_text.h"
#include "services/findings_helper.h"

#include <QMap>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

// These have to equal what calcKeyForName gives for such lines: isManualKind compares against
// them, and on a mismatch PCV and basophils would no longer get manual marks.
const QString kPcvKey = QStringLiteral("cbc_pcv");
const QString kBasoKey = QStringLiteral("cbc_baso");
const QString kHbKey = QStringLiteral("cbc_hb");

// Absent text and text of blanks only both come out empty, so callers need a single isEmpty()
// test.
QString trimmedOr(const std::optional<QString> &text) { return text ? text->trimmed() : QString(); }

} // namespace

const QList<FindingsStageOption> &FindingsEditorState::stageOptions() {
  static const QList<FindingsStageOption> options{
      {QStringLiteral("sample_collected"), QStringLiteral("Sample Collected")},
      {QStringLiteral("in_progress"), QStringLiteral("In Progress")},
      {QStringLiteral("completed"), QStringLiteral("Completed")},
      {QStringLiteral("verified"), QStringLiteral("Verified & Finalized")},
  };
  return options;
}

// Has to run after each assignment to openReport: line() uses the stored position to index items,
// and a stale one could point at another line or past the end. With no open report both maps stay
// empty, so line() gives null without reading openReport.
void FindingsEditorState::reindex() {
  m_indexById.clear();
  m_keyById.clear();
  if (!openReport) return;
  const auto &items = openReport->items;
  for (int i = 0; i < items.size(); ++i) {
    m_indexById.insert(items[i].id, i);
    m_keyById.insert(items[i].id, FindingsHelper::calcKeyForName(items[i].testName));
  }
}

void FindingsEditorState::open(const DiagnosticReportModel &report, const std::optional<LabSession> &session) {
  resultTexts.clear();
  remarksTexts.clear();
  abnormalFlags.clear();
  manualDerivedIds.clear();
  m_derivedIds.clear();

  // The last Hb line decides whether a stored PCV counts as calculated.
  std::optional<double> hb;
  // Each Hb line overwrites the one before, so a last Hb line without a readable number leaves hb
  // empty even if an earlier one had a value.
  for (const auto &item : report.items)
    if (FindingsHelper::calcKeyForName(item.testName) == kHbKey)
      hb = NumberText::parseFinite(trimmedOr(item.resultValue));

  for (const auto &item : report.items) {
    const QString value = item.resultValue.value_or(QString());
    resultTexts.insert(item.id, value);
    remarksTexts.insert(item.id, item.remarks.value_or(QString()));
    abnormalFlags.insert(item.id, item.isAbnormal);
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) continue;
    const QString key = FindingsHelper::calcKeyForName(item.testName);
    if (key == kPcvKey) {
      const std::optional<double> pcv = NumberText::parseFinite(trimmed);
      // With Hb 13.5 the expected PCV is 40.5: a stored 40.6 is 0.1 away and counts as calculated,
      // while 42 is 1.5 away and is kept as a measured value. Without a readable Hb or PCV the
      // line counts as typed.
      const bool calculated = hb && pcv && std::fabs(*pcv - 3.0 * *hb) <= 0.15;
      if (calculated)
        m_derivedIds.insert(item.id);
      else
        manualDerivedIds.insert(item.id);
    } else if (key == kBasoKey) {
      // There is no closeness test for basophils, so a stored value counts as typed.
      manualDerivedIds.insert(item.id);
    }
  }
  // A stored value that is just what its rule gives from the stored inputs
  // was derived when it was saved: from the first change on it follows its
  // inputs like a value derived now. Nothing is rewritten here.
  const QMap<qint64, QString> stored =
      FindingsHelper::computeDerivedResults(report.items, resultTexts, manualDerivedIds);
  // Compares exact text: a stored "30.0" where the rule gives "30" gets no mark here. It gets one
  // once applyDerived has written the rule's own text.
  for (auto it = stored.constBegin(); it != stored.constEnd(); ++it)
    if (resultTexts.value(it.key()) == it.value()) m_derivedIds.insert(it.key());

  notes = report.clinicalNotes.value_or(QString());
  // Kept so that applyDetail can tell notes the user has changed from notes still as they were
  // opened.
  m_openingNotes = notes;

  signatory = trimmedOr(report.verifiedByName);
  if (signatory.isEmpty() && session) {
    const auto &settings = session->lab.settings;
    if (settings.is_object() && settings.contains("sig3_title")) signatory = asStr(settings["sig3_title"]).trimmed();
  }
  // The fixed title is used only without a session; a signed-in user whose name is blank leaves
  // the signatory empty.
  if (signatory.isEmpty()) signatory = session ? session->user.name.trimmed() : QStringLiteral("Chief Pathologist");

  // A report still at "sample_collected" opens with "completed" chosen, since its findings are
  // about to be entered; other statuses are kept as stored.
  stage = report.status == QLatin1String("sample_collected") ? QStringLiteral("completed") : report.status;
  paramFilter.clear();
  fillDefaultsLabel.reset();
  openReport = report;
  reindex();
}

bool FindingsEditorState::wantsDetail() const {
  return openReport && !openReport->isLocalPending && openReport->id > 0;
}

void FindingsEditorState::syncLines(const DiagnosticReportModel &newer) {
  QSet<qint64> ids;
  for (const auto &item : newer.items) ids.insert(item.id);
  const auto dropGone = [&ids](auto &map) {
    // erase() already returns the following entry, so the iterator is advanced only when the entry
    // stays.
    for (auto it = map.begin(); it != map.end();) it = ids.contains(it.key()) ? std::next(it) : map.erase(it);
  };
  dropGone(resultTexts);
  dropGone(remarksTexts);
  dropGone(abnormalFlags);
  for (QSet<qint64> *marks : {&manualDerivedIds, &m_derivedIds})
    for (auto it = marks->begin(); it != marks->end();) it = ids.contains(*it) ? std::next(it) : marks->erase(it);
  for (const auto &item : newer.items) {
    // Each map is checked on its own, because a line can have an entry in one and not in another:
    // editRemarks and setAbnormal each write a single map.
    if (!resultTexts.contains(item.id)) resultTexts.insert(item.id, item.resultValue.value_or(QString()));
    if (!remarksTexts.contains(item.id)) remarksTexts.insert(item.id, item.remarks.value_or(QString()));
    if (!abnormalFlags.contains(item.id)) abnormalFlags.insert(item.id, item.isAbnormal);
  }
}

bool FindingsEditorState::applyDetail(const DiagnosticReportModel &newer) {
  if (!openReport || openReport->id != newer.id) return false;
  syncLines(newer);
  // Notes that differ from the opening text were typed and win over the newer copy. Moving
  // m_openingNotes along lets a later detail answer refresh untouched notes again.
  if (notes == m_openingNotes) {
    notes = newer.clinicalNotes.value_or(QString());
    m_openingNotes = notes;
  }
  openReport = newer;
  reindex();
  return true;
}

// Afterwards the maps hold only the successor's line ids. Values of an old line that finds no
// partner are dropped.
void FindingsEditorState::moveTo(const DiagnosticReportModel &successor) {
  if (!openReport) return;
  // Each line goes to the successor's line for the same test: the same
  // catalogue test under the same name first, then the same catalogue test,
  // then the same name; each of the successor's lines takes one line at most.
  QHash<qint64, qint64> movedTo;
  QSet<qint64> taken;
  // Old lines choose in report order, and `taken` keeps two of them from sharing a target: with
  // two "Glucose" lines on both sides, the first goes to the first and the second to the second.
  for (const auto &old : openReport->items) {
    const QString name = old.testName.trimmed().toLower();
    const auto sameTest = [&old](const DiagnosticReportItemModel &n) {
      // The first test keeps two lines that both lack a catalogue id from passing as the same
      // test.
      return old.testCatalogId && n.testCatalogId == old.testCatalogId;
    };
    const auto sameName = [&name](const DiagnosticReportItemModel &n) {
      return n.testName.trimmed().toLower() == name;
    };
    const auto first = [&](const auto &matches) -> std::optional<qint64> {
      for (const auto &n : successor.items)
        if (!taken.contains(n.id) && matches(n)) return n.id;
      return std::nullopt;
    };
    std::optional<qint64> to = first([&](const DiagnosticReportItemModel &n) { return sameTest(n) && sameName(n); });
    if (!to) to = first(sameTest);
    if (!to) to = first(sameName);
    if (!to) continue;
    movedTo.insert(old.id, *to);
    taken.insert(*to);
  }
  const auto moveMap = [&movedTo](auto &map) {
    // Built as a new map because old and new ids may overlap: with 1 going to 2 and 2 going to 3,
    // re-keying in place could overwrite the value of 2 before it had moved.
    std::remove_reference_t<decltype(map)> moved;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
      if (const auto to = movedTo.constFind(it.key()); to != movedTo.constEnd()) moved.insert(*to, it.value());
    map = std::move(moved);
  };
  const auto moveSet = [&movedTo](QSet<qint64> &set) {
    QSet<qint64> moved;
    for (const qint64 id : std::as_const(set))
      if (const auto to = movedTo.constFind(id); to != movedTo.constEnd()) moved.insert(*to);
    set = std::move(moved);
  };
  // The moves have to come before syncLines, which drops ids the successor does not have: run
  // first, it would throw away typed values still stored under the old ids.
  moveMap(resultTexts);
  moveMap(remarksTexts);
  moveMap(abnormalFlags);
  moveSet(manualDerivedIds);
  moveSet(m_derivedIds);
  // Lines the open report did not have start from their stored values; the
  // notes, the signatory, the stage and the filter stay as they are.
  syncLines(successor);
  openReport = successor;
  reindex();
}

// The pointer leads into openReport->items, so it must not be kept across open, applyDetail or
// moveTo. An unknown id gives null.
const DiagnosticReportItemModel *FindingsEditorState::line(qint64 lineId) const {
  const auto it = m_indexById.constFind(lineId);
  return it == m_indexById.constEnd() ? nullptr : &openReport->items[*it];
}

bool FindingsEditorState::isWorkedOut(qint64 lineId) const {
  const DiagnosticReportItemModel *item = line(lineId);
  return item && FindingsHelper::isAutoCalculatedName(item->testName) && !isManualKind(lineId);
}

bool FindingsEditorState::isManualKind(qint64 lineId) const {
  const QString key = m_keyById.value(lineId);
  return key == kPcvKey || key == kBasoKey;
}

// The line's reference range comes from the open report. When no verdict can be reached, typed and
// derived values pass false and keep the present mark, which the user may have set; a filled-in
// normal passes true and clears it.
void FindingsEditorState::flagFromVerdict(qint64 lineId, const QString &text, bool falseWithoutVerdict) {
  const DiagnosticReportItemModel *item = line(lineId);
  if (!item) return;
  const std::optional<bool> verdict = FindingsHelper::evaluateAbnormal(text, item->referenceRange);
  if (verdict)
    abnormalFlags[lineId] = *verdict;
  else if (falseWithoutVerdict)
    abnormalFlags[lineId] = false;
}

// The manual mark is settled before applyDerived, which hands manualDerivedIds to the rules.
// Emptying a PCV line takes its mark off, so the rules run in the same call without counting it as
// typed.
void FindingsEditorState::editResult(qint64 lineId, const QString &text) {
  if (!openReport) return;
  resultTexts[lineId] = text;
  m_derivedIds.remove(lineId); // typed: the user's value now
  const bool filled = !text.trimmed().isEmpty();
  if (isManualKind(lineId)) {
    if (filled)
      manualDerivedIds.insert(lineId);
    else
      manualDerivedIds.remove(lineId);
  }
  // An emptied line loses its abnormal mark at once, as there is no text left to judge.
  if (filled)
    flagFromVerdict(lineId, text, false);
  else
    abnormalFlags[lineId] = false;
  applyDerived();
}

void FindingsEditorState::applyDerived() {
  if (!openReport) return;
  QMap<qint64, QString> derived;
  // A value derived earlier whose rule gives none now goes, so it is never
  // saved beside inputs it does not follow from (PCV from "1e30" on the way
  // to "1e309"). A cleared value can be another rule's input (PCV for MCV
  // and MCHC): the rules run again until nothing more goes.
  for (;;) {
    // Another pass runs only if the last one erased at least one id from m_derivedIds, and nothing
    // is added inside the loop, so it must end.
    derived = FindingsHelper::computeDerivedResults(openReport->items, resultTexts, manualDerivedIds);
    bool cleared = false;
    for (auto it = m_derivedIds.begin(); it != m_derivedIds.end();) {
      if (derived.contains(*it)) {
        ++it;
        continue;
      }
      // Only the text is emptied; the entry stays, because the write loop below skips lines
      // without one.
      if (auto current = resultTexts.find(*it); current != resultTexts.end()) current->clear();
      abnormalFlags[*it] = false;
      it = m_derivedIds.erase(it);
      cleared = true;
    }
    if (!cleared) break;
  }
  for (auto it = derived.constBegin(); it != derived.constEnd(); ++it) {
    auto current = resultTexts.find(it.key());
    if (current != resultTexts.end()) {
      if (*current != it.value()) *current = it.value();
      m_derivedIds.insert(it.key());
    }
    // A verdict replaces the mark on a derived line, including one set by hand since the last
    // recalculation.
    flagFromVerdict(it.key(), it.value(), false);
  }
}

// Does nothing for an empty suggestion or a line without a result entry. With the manual mark
// gone, a filled PCV does not count as typed: if the rules give that line a value, applyDerived
// writes it over the fill.
void FindingsEditorState::fillSingle(qint64 lineId, const QString &normal) {
  if (!openReport || normal.isEmpty() || !resultTexts.contains(lineId)) return;
  manualDerivedIds.remove(lineId);
  m_derivedIds.remove(lineId);
  resultTexts[lineId] = normal;
  flagFromVerdict(lineId, normal, true);
  applyDerived();
}

int FindingsEditorState::fillAll() {
  if (!openReport) return 0;
  int count = 0;
  for (const auto &item : openReport->items) {
    auto current = resultTexts.find(item.id);
    // A line without an entry first takes its stored result, so it is filled only if that is blank
    // too.
    if (current == resultTexts.end()) current = resultTexts.insert(item.id, item.resultValue.value_or(QString()));
    if (!current->trimmed().isEmpty()) continue;
    const QString normal = FindingsHelper::resolveDefaultNormal(item);
    if (normal.isEmpty()) continue;
    *current = normal;
    m_derivedIds.remove(item.id);
    flagFromVerdict(item.id, normal, true);
    ++count;
  }
  // Run once after the loop, so the rules see all filled inputs together. `count` tells how many
  // suggestions were written, even if a rule then replaces some.
  applyDerived();
  if (count < 1)
    fillDefaultsLabel.reset();
  else
    fillDefaultsLabel = QString::number(count) + QStringLiteral(" Defaults Loaded!");
  return count;
}

// Entries are emptied rather than removed, since fillSingle and applyDerived pass over lines
// without one. Remarks, notes and stage are left as they are.
void FindingsEditorState::clearValues() {
  for (auto it = resultTexts.begin(); it != resultTexts.end(); ++it) it->clear();
  for (auto it = abnormalFlags.begin(); it != abnormalFlags.end(); ++it) *it = false;
  manualDerivedIds.clear();
  m_derivedIds.clear();
  fillDefaultsLabel.reset();
}

// The mark is tested first, so an empty line ticked abnormal by hand is drawn as abnormal.
FindingsValueLook FindingsEditorState::look(qint64 lineId) const {
  if (isAbnormal(lineId)) return FindingsValueLook::abnormal;
  return resultText(lineId).trimmed().isEmpty() ? FindingsValueLook::empty : FindingsValueLook::normal;
}

QList<Json> FindingsEditorState::resultsPayload() const {
  QList<Json> results;
  if (!openReport) return results;
  results.reserve(openReport->items.size());
  // Walks the report's lines, not the maps, so an entry for an id outside the report is not sent,
  // and a line without entries goes out with empty texts and a false mark.
  for (const auto &item : openReport->items) {
    Json entry = Json::object();
    entry["id"] = item.id;
    entry["item_id"] = item.id;
    entry["result_value"] = resultTexts.value(item.id).toStdString();
    entry["is_abnormal"] = abnormalFlags.value(item.id, false);
    entry["remarks"] = remarksTexts.value(item.id).toStdString();
    results.push_back(std::move(entry));
  }
  return results;
}

QString FindingsEditorState::categoryOf(const DiagnosticReportItemModel &line) {
  const QString category = trimmedOr(line.category);
  return category.isEmpty() ? QStringLiteral("General Investigation") : category;
}

// Finds the trimmed filter text anywhere in the name, code or stored category, ignoring case. The
// substitute heading from categoryOf is not searched.
bool FindingsEditorState::isVisible(const DiagnosticReportItemModel &line) const {
  const QString query = paramFilter.trimmed().toLower();
  if (query.isEmpty()) return true;
  return line.testName.toLower().contains(query) || line.testCode.value_or(QString()).toLower().contains(query) ||
         line.category.value_or(QString()).toLower().contains(query);
}

QList<FindingsLineGroup> FindingsEditorState::visibleGroups() const {
  QList<FindingsLineGroup> groups;
  if (!openReport) return groups;
  QHash<QString, int> groupIndex;
  for (const auto &item : openReport->items) {
    if (!isVisible(item)) continue;
    const QString category = categoryOf(item);
    auto it = groupIndex.constFind(category);
    if (it == groupIndex.constEnd()) {
      it = groupIndex.insert(category, int(groups.size()));
      groups.push_back({category, {}});
    }
    groups[*it].lineIds.push_back(item.id);
  }
  return groups;
}

int FindingsEditorState::visibleCount() const {
  if (!openReport) return 0;
  int count = 0;
  for (const auto &item : openReport->items) count += isVisible(item) ? 1 : 0;
  return count;
}

QString FindingsEditorState::analytesText() const {
  return QString::number(visibleCount()) + QStringLiteral(" Analytes Active");
}

QString FindingsEditorState::fillButtonText() const {
  return fillDefaultsLabel.value_or(QStringLiteral("Fill Normal Defaults"));
}

QString FindingsEditorState::titleText(const DiagnosticReportModel &report) {
  return QStringLiteral("Enter Test Findings — #") + report.reportNumber;
}

QString FindingsEditorState::subtitleText(const DiagnosticReportModel &report) {
  if (!report.patient) return QStringLiteral("Patient (-) • - Yrs / -");
  const PatientModel &p = *report.patient;
  return p.name + QStringLiteral(" (") + p.patientId + QStringLiteral(") • ") + QString::number(p.age) +
         QStringLiteral(" ") + p.ageUnit + QStringLiteral(" / ") + p.gender;
}

QString FindingsEditorState::cardTitleText(const DiagnosticReportModel &report) {
  const QString name = report.patient ? report.patient->name : QStringLiteral("Patient");
  return QStringLiteral("Findings Accessioning — Report #") + report.reportNumber + QStringLiteral(" (") + name +
         QStringLiteral(")");
}

std::optional<QString> FindingsEditorState::collectDueText(const DiagnosticReportModel &report,
                                                           const QString &currencySymbol) {
  const double due = report.balanceDue();
  // Written as a negated comparison so that a NaN amount also gives no text; `due <= 0` would let
  // it through.
  if (!(due > 0) || report.isLocalPending) return std::nullopt;
  return QStringLiteral("Collect Due (") + NumberText::currency(currencySymbol, due, 0) + QStringLiteral(")");
}
