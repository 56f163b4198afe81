#pragma once
// SamplesScreen: the "Sample Tracking" page, the lab's chain-of-custody log.
// Five stage tiles, then a card with the stage tabs, the barcode / patient /
// tube search and the specimen table, whose rows move a sample one stage on
// along collected -> dispatched -> processing -> completed. "Collect New
// Specimen" logs a new sample through the collection dialog.
//
// The table builds widgets only for the rows in view (20,000 cached samples
// cost the widgets of the rows on screen).
#include "pages/samples/samples_directory.h"

#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <qcorotask.h>
#include <vector>

class ErpStore;
class ErpVirtualRows;
class QLineEdit;
class RefreshGate;
class WebIconKpiCard;
class WebOutlineCard;
class WebResponsiveGrid;
class WebTabStrip;

class SamplesScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SamplesScreen)
public:
  // Starts loading the samples without waiting. `derived` is the one kept
  // beside `store` (the shell's).
  SamplesScreen(ErpStore &store, DerivedLists &derived, QWidget *parent = nullptr);

  // The pipeline stage the page lists; "all" lists every sample.
  const QString &statusView() const { return m_statusTab; }
  void setStatusTab(const QString &key);
  void setSearchText(const QString &text);
  // The collection dialog (or the "Patient Required" warning).
  QCoro::Task<> logSampleDialog();

  const std::vector<int> &shownIndexes() const { return m_shown; }
  ErpVirtualRows *table() const { return m_table; }
  int tileColumns() const;
  void refresh();
  // Above this many samples, a list's search texts are made on a worker
  // while the page keeps the list it has.
  void setTextsAtOnceUpTo(qsizetype records) { m_textsAtOnceUpTo = records; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildHeader();
  QWidget *buildTiles();
  QWidget *buildLog();

  ErpStore &m_store;
  QString m_statusTab = SamplesDirectory::kAll;
  QString m_searchText;
  SamplesDirectory m_directory;
  qsizetype m_textsAtOnceUpTo = 4096;
  QFutureWatcher<void> m_textsBuild;
  RefreshGate *m_gate = nullptr;

  WebResponsiveGrid *m_tilesGrid = nullptr;
  WebIconKpiCard *m_total = nullptr;
  WebIconKpiCard *m_collected = nullptr;
  WebIconKpiCard *m_dispatched = nullptr;
  WebIconKpiCard *m_processing = nullptr;
  WebIconKpiCard *m_completed = nullptr;
  WebOutlineCard *m_card = nullptr;
  WebTabStrip *m_tabs = nullptr;
  QLineEdit *m_search = nullptr;
  QWidget *m_tableBox = nullptr;
  ErpVirtualRows *m_table = nullptr;
  QWidget *m_empty = nullptr;

  QList<SampleTrackingModel> m_drawnSamples;
  std::vector<int> m_shown;
  std::optional<SampleStageCounts> m_drawnCounts;
  bool m_drawn = false;
};
