/*
 * Works out which tests the add-test dialog lists and which ids its button adds. The constructor
 * copies the active tests and the report's line names once; chips, visible rows and the
 * already-on-report check are computed from those copies on each call, so a changed search or chip
 * needs no refresh. Ticks are held as ids apart from the rows, so a ticked test that is filtered
 * out stays ticked.
 */
#include "pages/reports/add_test_dialog_state.h"

#include "models/number_text.h"

AddTestDialogState::AddTestDialogState(const DiagnosticReportModel &report, const QList<TestCatalogItem> &catalogue)
    : m_reportNumber(report.reportNumber) {
  // Trimmed and lower-cased just as isInReport() does with the catalogue name; if the two
  // differed, a line " Cbc " would no longer block the test "CBC".
  for (const auto &item : report.items) m_existing.insert(item.testName.trimmed().toLower());
  for (const auto &test : catalogue)
    if (test.isActive) m_candidates.push_back(test);
}

QStringList AddTestDialogState::categories() const {
  QStringList chips{QStringLiteral("All")};
  for (const auto &test : m_candidates)
    if (!chips.contains(test.category)) chips.push_back(test.category);
  return chips;
}

QList<TestCatalogItem> AddTestDialogState::visibleTests() const {
  const QString query = search.trimmed().toLower();
  const bool anyCategory = categoryChip == QLatin1String("All");
  QList<TestCatalogItem> visible;
  for (const auto &test : m_candidates) {
    if (!anyCategory && test.category != categoryChip) continue;
    if (!query.isEmpty() && !test.name.toLower().contains(query) && !test.code.toLower().contains(query) &&
        !test.category.toLower().contains(query))
      continue;
    visible.push_back(test);
  }
  return visible;
}

bool AddTestDialogState::isInReport(const TestCatalogItem &test) const {
  return m_existing.contains(test.name.trimmed().toLower());
}

void AddTestDialogState::toggle(qint64 testId) { setTicked(testId, !isChosen(testId)); }

void AddTestDialogState::setTicked(qint64 testId, bool ticked) {
  // Checked ahead of both branches, and toggle() comes through here too, so a blocked test can be
  // neither ticked nor unticked.
  for (const auto &test : m_candidates)
    if (test.id == testId && isInReport(test)) return; // a test already on the report cannot be added again
  if (ticked) {
    // Ticking twice keeps the id's first place and counts it once in the button text.
    if (!chosenTestIds.contains(testId)) chosenTestIds.push_back(testId);
  } else {
    chosenTestIds.removeAll(testId);
  }
}

QString AddTestDialogState::addButtonText() const {
  return QStringLiteral("Add to Report (") + QString::number(chosenTestIds.size()) + QStringLiteral(")");
}

QString AddTestDialogState::titleText() const {
  return QStringLiteral("Add Investigation / Profile — Report #") + m_reportNumber;
}

QString AddTestDialogState::detailText(const TestCatalogItem &test) {
  QStringList parts;
  if (!test.code.isEmpty()) parts << test.code;
  parts << test.category;
  if (test.sampleType && !test.sampleType->isEmpty()) parts << *test.sampleType;
  return parts.join(QStringLiteral(" • "));
}

QString AddTestDialogState::priceText(const TestCatalogItem &test) {
  return QStringLiteral("₹") + NumberText::fixed(test.price, 2);
}
