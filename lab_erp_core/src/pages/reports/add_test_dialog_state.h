#pragma once
// AddTestDialogState: the add-test dialog of the findings editor. The
// candidates are the catalogue's active tests; tests whose name is already a
// line of the report are shown but cannot be ticked. The ticked ids keep the
// order they were ticked in and survive every change of search or chip.
#include "models/catalog_records.h"
#include "models/patient_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class AddTestDialogState {
public:
  AddTestDialogState(const DiagnosticReportModel &report, const QList<TestCatalogItem> &catalogue);

  QString search; // as typed
  QString categoryChip = QStringLiteral("All");
  QList<qint64> chosenTestIds; // in the order ticked

  const QList<TestCatalogItem> &candidates() const { return m_candidates; }
  const QSet<QString> &existingTestNames() const { return m_existing; }
  // "All", then each candidate category in order of first appearance.
  QStringList categories() const;
  QList<TestCatalogItem> visibleTests() const;
  bool isInReport(const TestCatalogItem &test) const;
  bool isChosen(qint64 testId) const { return chosenTestIds.contains(testId); }

  // A tap on the row.
  void toggle(qint64 testId);
  // The check box.
  void setTicked(qint64 testId, bool ticked);

  bool canAdd() const { return !chosenTestIds.isEmpty(); }
  QString addButtonText() const;
  QString titleText() const;
  // "CBC • Haematology • Blood EDTA"
  static QString detailText(const TestCatalogItem &test);
  static QString priceText(const TestCatalogItem &test);

private:
  QString m_reportNumber;
  QList<TestCatalogItem> m_candidates;
  QSet<QString> m_existing;
};
