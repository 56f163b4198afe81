/*
 * Lists the store's samples with stage counts, tabs and a search, and logs new ones through a
 * dialog. Tab choices, typed text, the gate and finished text builds all lead to refresh, which
 * takes the store's list or the one the directory kept, then updates counts, filter and table. The
 * table reads m_drawnSamples through the indexes in m_shown, so these two must change together.
 * Advancing or creating a sample goes to the store, and this code does not edit its own list.
 */
#include "ui/samples/samples_screen.h"

#include "services/aside_run.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_hairline.h"
#include "theme/erp_page_column.h"
#include "theme/erp_table_header_band.h"
#include "theme/erp_virtual_rows.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"
#include "ui/samples/log_sample_dialog.h"
#include "ui/samples/sample_row_widget.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {} // namespace

SamplesScreen::SamplesScreen(ErpStore &store, DerivedLists &derived, QWidget *parent)
    : QWidget(parent), m_store(store), m_directory(derived) {
  setObjectName(QStringLiteral("SamplesScreen"));
  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("samples"));
  column->addWidget(buildHeader());
  column->addWidget(buildTiles());
  column->addWidget(buildLog());
  column->addStretch(1);

  // The search texts of a list are made aside: the page takes them, and
  // when a search waited for them shows its matches once.
  connect(&m_textsBuild, &QFutureWatcherBase::finished, this, [this] { refresh(); });
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  // Draws what the store already holds before the fetch is started, so the page need not stay
  // blank while it runs. It comes after the build calls because refresh uses the tiles, tabs, card
  // and table they create.
  refresh();
  // A visit opens on a fresh list; the shell builds the page anew each time.
  Async::startDetached(m_store.fetchSamples());
}

QWidget *SamplesScreen::buildHeader() {
  auto *collect = new QPushButton(ErpIcons::glyph(ErpGlyph::flask, erpColor(ErpColor::white)),
                                  QStringLiteral("Collect New Specimen"));
  collect->setObjectName(QStringLiteral("samplesCollect"));
  collect->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(collect, ErpButtonKind::filled);
  connect(collect, &QPushButton::clicked, this, [this] { Async::startDetached(logSampleDialog()); });
  auto *header =
      new WebPageHeader(ErpIcons::glyph(ErpGlyph::qrScanner), QStringLiteral("Real-Time Sample Tracking"),
                        QStringLiteral("Phlebotomy chain-of-custody · Barcode scanning · Specimen status pipeline"),
                        QStringLiteral("Samples"), {collect});
  header->setObjectName(QStringLiteral("samplesHeader"));
  return header;
}

QWidget *SamplesScreen::buildTiles() {
  // A tile starts at "0" and gets its number from refresh. Its icon background is the tile's own
  // colour at a tenth of full opacity.
  auto tile = [](const QString &label, ErpGlyph glyph, QRgb fg, const QString &objectName) {
    auto *card = new WebIconKpiCard(label, QStringLiteral("0"), std::nullopt, ErpIcons::glyph(glyph), erpColor(fg),
                                    erpColor(ErpColor::white), withAlphaFraction(erpColor(fg), 0.1));
    card->setObjectName(objectName);
    return card;
  };
  m_total = tile(QStringLiteral("Total Samples"), ErpGlyph::flask, ErpColor::textSecondary,
                 QStringLiteral("samplesTileTotal"));
  m_collected =
      tile(QStringLiteral("Collected"), ErpGlyph::science, ErpColor::primary, QStringLiteral("samplesTileCollected"));
  m_dispatched = tile(QStringLiteral("Dispatched"), ErpGlyph::arrowForward, ErpHue::violet700,
                      QStringLiteral("samplesTileDispatched"));
  m_processing = tile(QStringLiteral("Processing"), ErpGlyph::microscope, ErpColor::warning,
                      QStringLiteral("samplesTileProcessing"));
  m_completed =
      tile(QStringLiteral("Completed"), ErpGlyph::check, ErpColor::success, QStringLiteral("samplesTileCompleted"));
  m_tilesGrid = new WebResponsiveGrid(5, 12, {m_total, m_collected, m_dispatched, m_processing, m_completed});
  m_tilesGrid->setObjectName(QStringLiteral("samplesTiles"));
  // The column count depends on the grid's own width, so the page watches the grid's resize events
  // rather than its own.
  m_tilesGrid->installEventFilter(this);
  return m_tilesGrid;
}

QWidget *SamplesScreen::buildLog() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The strip starts without tabs because their counts are not known yet; the first refresh
  // supplies them.
  m_tabs = new WebTabStrip({}, m_statusTab, [this](const QString &key) { setStatusTab(key); });
  m_tabs->setObjectName(QStringLiteral("samplesTabs"));
  column->addWidget(m_tabs);

  auto *searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 14, 16, 14);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("sampleSearch"));
  m_search->setAccessibleName(QStringLiteral("Search samples"));
  m_search->setPlaceholderText(QStringLiteral("Scan or type Barcode ID, Patient Name, or Sample Tube..."));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::qrScanner, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true);
  // The search works on the samples the page holds; it asks the server nothing.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setSearchText(text); });
  searchRow->addWidget(m_search, 1);
  column->addLayout(searchRow);
  column->addWidget(new ErpHairline(erpColor(ErpColor::border)));

  auto *header = new ErpTableHeaderBand(
      {QStringLiteral("Barcode"), QStringLiteral("Patient"), QStringLiteral("Tube / Sample Type"),
       QStringLiteral("Pipeline Stage"), QStringLiteral("Advance Stage")},
      QList<int>(std::begin(SampleRowWidget::kShares), std::end(SampleRowWidget::kShares)), false);
  // One stage at a time per sample: a second press while the update runs
  // would send the same next stage again.
  std::function<void(qint64, QString)> advance = SingleRun::perRecord(
      [this](qint64 id, QString status) { return m_store.updateSampleStatus(id, std::move(status)); });
  // The first callback builds an unbound row, the second fills it for a row number. With m_shown
  // {1, 4}, table row 1 reads the sample at index 4. The cast holds because the first callback
  // makes nothing but SampleRowWidget.
  m_table = new ErpVirtualRows(
      SampleRowWidget::kHeight, header, SampleRowWidget::kMinimumWidth,
      [advance] { return new SampleRowWidget(advance); },
      [this](QWidget *row, int index) {
        // Read through a const list: a non-const [] would copy every
        // sample the store holds (the drawn list shares the store's).
        const SampleTrackingModel &s = std::as_const(m_drawnSamples).at(m_shown[size_t(index)]);
        static_cast<SampleRowWidget *>(row)->setRow(SamplesDirectory::row(s));
      });
  m_table->setObjectName(QStringLiteral("samplesTable"));
  m_tableBox = new ErpDataTableScroll(m_table);
  m_tableBox->setObjectName(QStringLiteral("samplesTableScroll"));
  column->addWidget(m_tableBox);

  auto *empty = new ErpTextLabel(QStringLiteral("No specimen tracking records found."), ErpText::emptyState);
  empty->setObjectName(QStringLiteral("samplesEmpty"));
  empty->setAlignment(Qt::AlignCenter);
  empty->setContentsMargins(24, 40, 24, 40);
  m_empty = empty;
  column->addWidget(m_empty);

  m_card = new WebOutlineCard(m_store.profile(), ErpIcons::glyph(ErpGlyph::qrScanner),
                              QStringLiteral("Specimen Custody & Pipeline Log"), SamplesDirectory::cardSubtitle(0), {},
                              body, QMargins(0, 0, 0, 0));
  m_card->setObjectName(QStringLiteral("samplesCard"));
  return m_card;
}

int SamplesScreen::tileColumns() const { return m_tilesGrid->columns(); }

bool SamplesScreen::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tilesGrid && event->type() == QEvent::Resize) {
    const int columns = SamplesDirectory::tileColumns(m_tilesGrid->width());
    // Columns are set only when the width calls for a different count, so most steps of a drag
    // need no new arrangement.
    if (columns != m_tilesGrid->columns()) m_tilesGrid->setColumns(columns);
  }
  // The event is passed on, not consumed, so the grid still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void SamplesScreen::setStatusTab(const QString &key) {
  m_statusTab = key;
  refresh();
}

void SamplesScreen::setSearchText(const QString &text) {
  m_searchText = text;
  // When called from code, setText emits textChanged and enters this method again with the same
  // text. The texts then match, which ends the loop. For typed text they match from the start.
  // m_searchText is set first so that the inner refresh already filters by the new text.
  if (m_search->text() != text) m_search->setText(text);
  refresh();
}

void SamplesScreen::refresh() {
  QList<SampleTrackingModel> samples = m_store.samples();
  if (m_searchText.trimmed().isEmpty()) {
    // Nothing to search: the texts for the next keystroke are made aside,
    // and a list that arrived whole is counted with them.
    if (!m_directory.showOrKeep(samples, m_textsAtOnceUpTo)) samples = m_directory.list();
  } else if (!m_directory.syncOrKeep(samples, m_textsAtOnceUpTo)) {
    // A list that arrived whole is counted, searched and shown once its
    // texts are made; until then the page keeps the list it has.
    samples = m_directory.list();
  }
  // A build already being watched is left alone, since setFuture would drop its finished signal.
  // When it ends, refresh runs again and can attach to a newer build if one is still going.
  if (!m_textsBuild.isRunning() && !m_directory.building().isFinished()) m_textsBuild.setFuture(m_directory.building());
  const SampleStageCounts counts = m_directory.stageCounts(samples);
  // m_drawnCounts starts empty, and an empty optional differs from any counts, so the first pass
  // fills tiles and tabs even when every count is zero.
  if (m_drawnCounts != counts) {
    m_drawnCounts = counts;
    m_total->setValue(QString::number(counts.total));
    m_collected->setValue(QString::number(counts.collected));
    m_dispatched->setValue(QString::number(counts.dispatched));
    m_processing->setValue(QString::number(counts.processing));
    m_completed->setValue(QString::number(counts.completed));
    m_tabs->setTabs(
        {{SamplesDirectory::kAll, QStringLiteral("All Samples"), ErpIcons::glyph(ErpGlyph::listCheck), counts.total},
         {QStringLiteral("collected"), QStringLiteral("Collected"), ErpIcons::glyph(ErpGlyph::science),
          counts.collected},
         {QStringLiteral("dispatched"), QStringLiteral("Dispatched"), ErpIcons::glyph(ErpGlyph::arrowForward),
          counts.dispatched},
         {QStringLiteral("processing"), QStringLiteral("Processing"), ErpIcons::glyph(ErpGlyph::microscope),
          counts.processing},
         {QStringLiteral("completed"), QStringLiteral("Completed"), ErpIcons::glyph(ErpGlyph::checkCircle),
          counts.completed}});
  }
  // Set on each pass, outside the block above, because choosing a tab changes the key while the
  // counts stay the same.
  m_tabs->setSelectedKey(m_statusTab);

  // The result holds positions in this very list, not sample ids, so it is valid only together
  // with samples.
  std::vector<int> shown = m_directory.filter(samples, m_statusTab, m_searchText);
  // The same list is the same data, not equal records: comparing 100,000
  // samples field by field costs more than binding the rows in view again.
  const bool sameList = m_drawnSamples.size() == samples.size() && m_drawnSamples.constData() == samples.constData();
  // Holding the drawn list keeps its buffer alive, so a new list cannot reuse that address and
  // pass for the same one. m_drawn covers the first pass: with no samples, both lists and both
  // index sets are empty and equal, and the row count would never be set.
  if (!m_drawn || !sameList || shown != m_shown) {
    m_drawn = true;
    // List and indexes are both replaced before setRowCount, since binding a row reads them; new
    // indexes on an old, shorter list could run past its end. The old list is handed to the worker
    // helper instead of being dropped here.
    Async::letGoOnWorker(std::exchange(m_drawnSamples, samples));
    m_shown = std::move(shown);
    m_table->setRowCount(int(m_shown.size()));
  }
  m_card->setSubtitle(SamplesDirectory::cardSubtitle(qsizetype(m_shown.size())));
  // The table and the "no records" text take turns: an empty filter result hides one and shows the
  // other, whether there are no samples or just no matches.
  m_tableBox->setVisible(!m_shown.empty());
  m_empty->setVisible(m_shown.empty());
}

QCoro::Task<> SamplesScreen::logSampleDialog() {
  if (m_store.patients().isEmpty()) {
    m_store.triggerAlert(QStringLiteral("Patient Required"),
                         QStringLiteral("Register a patient first before logging a sample."));
    co_return;
  }
  // Page and dialog can both be destroyed while the coroutine waits for an answer. These two
  // guards let it find out afterwards without touching a deleted object.
  PageAlive page(this);
  auto *dialog = new LogSampleDialog(m_store.patients(), this);
  QPointer<LogSampleDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> confirmed = co_await std::move(shown);
  // The page is tested before m_store is used again, and the dialog before its state is read.
  // Comparing with true stops on "Cancel" (false) and on no answer at all (nullopt).
  if (!page || !guard || confirmed != true) co_return;
  const std::optional<Json> body = guard->state().body();
  // A form that yields no body ends here without a call to the store.
  if (!body) co_return;
  QCoro::Task<bool> call = m_store.createSample(*body);
  co_await std::move(call);
}
