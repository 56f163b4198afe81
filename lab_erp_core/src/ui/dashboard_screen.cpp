/*
 * Draws the home page from one set of figures computed from the session and the store's dashboard
 * data. buildContent() makes the cards once, with their values empty; refresh() then computes the
 * figures, compares them with those last drawn and updates the parts that differ. Store
 * notifications reach refresh() through the gate, or through showEvent() when the page was hidden
 * meanwhile. The chart, the overview and the recent list are compared separately, as they cost
 * more to redraw than a label. Clicks leave through the navigate and open-report callbacks.
 */
#include "ui/dashboard_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_box_button.h"
#include "theme/erp_card_header.h"
#include "theme/erp_theme.h"
#include "theme/erp_components.h"
#include "theme/erp_hairline.h"
#include "theme/erp_responsive_band.h"
#include "theme/erp_swatch.h"
#include "theme/erp_wrapped_label.h"
#include "ui/page_kit/refresh_gate.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QtMath>

namespace {

// Floor for the tests column, whose size policy ignores its own hint and could otherwise shrink to
// nothing.
constexpr int kRecentTestsMinWidth = 110;

// The tile grid, choosing its columns from its width.
class TileGrid : public WebResponsiveGrid {
public:
  using WebResponsiveGrid::WebResponsiveGrid;

protected:
  // The column count is settled before the base class handles the resize, and set only when it
  // differs, so a drag within one width range does not rearrange the tiles. this-> is needed
  // because the local variable hides the method.
  void resizeEvent(QResizeEvent *event) override {
    const int columns = dashboardTileColumns(event->size().width());
    if (columns != this->columns()) setColumns(columns);
    WebResponsiveGrid::resizeEvent(event);
  }
};

// The small swatch and caption of a chart legend.
QWidget *legendKey(const QColor &swatch, const QString &label) {
  auto *w = new QWidget;
  auto *row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(new ErpSwatch(swatch, 10, 3));
  row->addWidget(new ErpTextLabel(label, ErpText::legend));
  return w;
}

// A tinted action tile.
QPushButton *quickActionTile(ErpGlyph glyph, const QString &label, QRgb background, QRgb accent,
                             std::function<void()> onTap) {
  const QColor fill = erpColor(background);
  auto *tile = new ErpBoxButton({fill, fill.darker(104), {}, withAlphaFraction(erpColor(accent), 0.2), 10});
  tile->setObjectName(QStringLiteral("quickAction"));
  tile->setText(label);
  tile->setAccessibleName(label);
  auto *row = new QHBoxLayout(tile);
  row->setContentsMargins(12, 14, 12, 14);
  row->setSpacing(10);
  auto *box = new ErpCardFrame;
  box->setRadius(8);
  box->setFixedSize(34, 34);
  auto *boxRow = new QHBoxLayout(box);
  // 34 px less 7 px on both sides leaves 20 px, just enough for the 19 px icon.
  boxRow->setContentsMargins(7, 7, 7, 7);
  boxRow->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 19, erpColor(accent)));
  row->addWidget(box);
  row->addWidget(new ErpTextLabel(label, ErpText::sectionTitle.withColor(accent)), 1);
  tile->setMinimumHeight(62);
  // The callback is copied into the handler because the parameter is gone by the time of a click.
  // With the tile as context object, the connection ends when the tile is destroyed.
  QObject::connect(tile, &QPushButton::clicked, tile, [onTap] {
    if (onTap) onTap();
  });
  return tile;
}

// A button whose label is followed by a glyph (QPushButton draws its icon
// before the text, so the two are laid out inside the button instead).
QPushButton *labelThenGlyphButton(const QString &text, const ErpTextStyle &style, ErpGlyph glyph, int glyphSize,
                                  const QMargins &padding, const ErpBoxLook &look) {
  auto *button = new ErpBoxButton(look);
  button->setText(text);
  button->setAccessibleName(text);
  auto *row = new QHBoxLayout(button);
  row->setContentsMargins(padding);
  row->setSpacing(6);
  auto *label = new ErpTextLabel(text, style);
  label->setObjectName(QStringLiteral("buttonLabel"));
  row->addWidget(label);
  auto *icon = new ErpIconView(ErpIcons::glyph(glyph), glyphSize, style.qcolor());
  icon->setObjectName(QStringLiteral("buttonGlyph"));
  row->addWidget(icon);
  // Measured once, after label and glyph are in the row. Text changed later would need the label
  // updated and the size fixed again.
  button->setFixedSize(row->sizeHint());
  return button;
}

// An empty callback is allowed and makes the click do nothing.
QPushButton *textButton(const QString &text, std::function<void()> onTap) {
  auto *button = new QPushButton(text);
  ErpTheme::setButtonKind(button, ErpButtonKind::text);
  QObject::connect(button, &QPushButton::clicked, button, [onTap] {
    if (onTap) onTap();
  });
  return button;
}

// A card with a hairline border and the theme's card radius.
ErpCard *card(QWidget *body, const ErpStore &store, const QMargins &padding, const QString &name) {
  auto *c = new ErpCard(body, store.profile(), padding);
  c->setObjectName(name);
  return c;
}

} // namespace

// ---- Screen -----------------------------------------------------------------------

DashboardScreen::DashboardScreen(ErpStore &store, NavigateCallback onNavigate, OpenReportCallback onOpenReport,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_onNavigate(std::move(onNavigate)), m_onOpenReport(std::move(onOpenReport)) {
  setObjectName(QStringLiteral("DashboardScreen"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
  m_scroll->setAccessibleName(QStringLiteral("Dashboard"));
  // The content follows the viewport's width, and with the horizontal bar switched off below, the
  // cards have to fit by rearranging: that is the work of the tile grid and the responsive bands.
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->viewport()->setAutoFillBackground(false);
  column->addWidget(m_scroll);
  // Has to come before the gate and the first refresh(), which write straight into the widgets
  // made here.
  buildContent();
  // A store notification redraws the dashboard only while it is on screen:
  // a hidden one (another page shown) notes that it is out of date and
  // redraws once when shown again, so a list arriving whole while another
  // page is open costs it nothing until then.
  m_gate = new RefreshGate(m_store, this, [this] {
    if (isVisible()) {
      refresh();
    } else {
      m_outOfDate = true;
    }
  });
  // Called directly, because the gate's handler would only mark a screen that is not yet visible
  // as out of date.
  refresh();
}

// refresh() clears the mark itself. Without a session it returns before doing so, and the next
// show tries again.
void DashboardScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (m_outOfDate) refresh();
}

// isVisibleTo(this) asks whether the table would show if the dashboard did, so the answer does not
// depend on the dashboard being the open page. Null means the empty text stands in its place.
ErpDataTableScroll *DashboardScreen::recentScroller() const {
  return m_recentScroll && m_recentScroll->isVisibleTo(this) ? m_recentScroll : nullptr;
}

// The callback may be unset; a click then goes nowhere.
void DashboardScreen::navigate(ShellPage page) {
  if (m_onNavigate) m_onNavigate(page);
}

// Works in two stages: the figures as a whole decide whether anything is drawn, then the costly
// parts are checked one by one. Without a session there is nothing to compute, and the last
// drawing stays as it is.
void DashboardScreen::refresh() {
  if (!m_store.session()) return;
  m_outOfDate = false;
  DashboardFigures now = DashboardFigures::from(*m_store.session(), m_store.dashboard());
  // The old figures are copied before update() replaces them, as the section checks below need
  // both sets. On the first drawing there are none, so each section is drawn.
  std::optional<DashboardFigures> before;
  if (m_drawn.hasValue()) before = m_drawn.value();
  if (!m_drawn.update(std::move(now))) return;
  const DashboardFigures &f = m_drawn.value();

  m_announcementBlock->setVisible(f.announcement.has_value());
  m_announcementText->setText(f.announcement.value_or(QString()));
  m_greeting->setText(f.greeting);
  m_welcomeSubtitle->setText(f.welcomeSubtitle);
  // Tiles and figures are matched by position, so the order in buildContent() has to follow the
  // order of the figures. The double bound stops at the shorter list.
  for (int i = 0; i < m_tiles.size() && i < f.tiles.size(); ++i) {
    m_tiles[i]->setValue(f.tiles[i].value);
    m_tiles[i]->setCaption(f.tiles[i].caption);
  }
  // The scale is compared as well as the columns: the same counts on a new scale give bars of
  // another height. The chart and its empty text swap places.
  if (!before || before->chart != f.chart || before->chartScale != f.chartScale) {
    m_chartEmpty->setVisible(f.chart.isEmpty());
    m_chart->setVisible(!f.chart.isEmpty());
    m_chart->setData(f.chart, f.chartScale);
  }
  // The centre text and the kind of row count as changes too, since either can change while the
  // list beside it stays equal.
  if (!before || before->overview != f.overview || before->overviewCentre != f.overviewCentre) setOverview(f);
  if (!before || before->recent != f.recent || before->recentArePatients != f.recentArePatients) setRecentRows(f);
}

void DashboardScreen::buildContent() {
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("dashboardContent"));
  // The content paints its own background from the palette colour set here; the viewport's is
  // switched off in the constructor.
  content->setAutoFillBackground(true);
  QPalette palette = content->palette();
  palette.setColor(QPalette::Window, erpColor(ErpColor::fill));
  content->setPalette(palette);
  // Placed while empty, so the scroll area measures it once, at its size
  // (as addErpPageColumn does).
  m_scroll->setWidget(content);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);

  m_announcement = new ErpCardFrame;
  m_announcement->setObjectName(QStringLiteral("announcementBanner"));
  m_announcement->setRadius(10);
  m_announcement->setBorder(erpColor(ErpColor::border));
  m_announcement->setLeftAccent(erpColor(ErpColor::primary), 4);
  auto *bannerRow = new QHBoxLayout(m_announcement);
  bannerRow->setContentsMargins(14, 10, 14, 10);
  bannerRow->setSpacing(10);
  bannerRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::megaphone), 20, erpColor(ErpColor::primary)));
  m_announcementText = new ErpWrappedLabel(QString(), ErpText::note, 2);
  m_announcementText->setObjectName(QStringLiteral("announcementText"));
  bannerRow->addWidget(m_announcementText, 1);
  // The banner and the space under it show and hide together.
  m_announcementBlock = new QWidget;
  auto *announcementColumn = new QVBoxLayout(m_announcementBlock);
  announcementColumn->setContentsMargins(0, 0, 0, 14);
  announcementColumn->addWidget(m_announcement);
  column->addWidget(m_announcementBlock);

  column->addWidget(buildWelcomeCard());
  column->addSpacing(16);

  // Figure tiles.
  struct TileLook {
    const char *title;
    QIcon icon;
    QList<QColor> colors;
    ShellPage page;
  };
  // The order is the order of f.tiles in refresh(). Title, icon, colours and target page are fixed
  // here; value and caption start empty and come with the figures.
  const QList<TileLook> looks = {
      {"Total Patients",
       ErpIcons::glyph(ErpGlyph::people),
       {erpColor(ErpHue::brandDeep), erpColor(ErpHue::brandBright)},
       ShellPage::patients},
      {"Tests Performed",
       ErpIcons::glyph(ErpGlyph::microscope),
       {erpColor(ErpHue::emerald500), erpColor(ErpColor::success)},
       ShellPage::reports},
      {"Reports Ready",
       ErpIcons::glyph(ErpGlyph::checkCircle),
       {erpColor(ErpHue::violet700), erpColor(ErpHue::violet600)},
       ShellPage::reports},
      {"Today's Revenue",
       ErpIcons::fromSvg(QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
                                           "stroke='black' stroke-width='2' stroke-linecap='round' "
                                           "stroke-linejoin='round'><path d='M6 3h12M6 8h12M6 13l8.5 8M6 13h3a5 5 0 0 "
                                           "0 0-10'/></svg>")),
       {erpColor(ErpHue::orange600), erpColor(ErpHue::orangeBright)},
       ShellPage::incomeExpense},
  };
  QList<QWidget *> tiles;
  for (const TileLook &look : looks) {
    // Copied out of the list, since the click handler outlives it.
    const ShellPage page = look.page;
    auto *tile = new WebGradientKpiCard(QString::fromUtf8(look.title), QString(), QString(), look.icon, look.colors,
                                        [this, page] { navigate(page); });
    tile->setObjectName(QStringLiteral("kpiTile"));
    // Kept twice: m_tiles for refresh() to set values, and the plain widget list for the grid that
    // lays them out.
    m_tiles.append(tile);
    tiles.append(tile);
  }
  auto *grid = new TileGrid(4, 14, tiles);
  grid->setObjectName(QStringLiteral("kpiGrid"));
  column->addWidget(grid);
  column->addSpacing(16);

  // The recent patients' six columns need about 770 px with a long name and
  // a "SAMPLE COLLECTED" status: beside the chart only from a band of 1320 px
  // (a 1920 px screen at 100 %); below that the two cards stack.
  auto *band1 = new ErpResponsiveBand(1320, {{buildRecentPatientsCard(), 7}, {buildTestStatisticsCard(), 5}});
  band1->setObjectName(QStringLiteral("recentBand"));
  column->addWidget(band1);
  column->addSpacing(16);
  // Three cards share the row from 980 px up in the ratio 5 to 3 to 4, at that width about 408,
  // 245 and 327 px before gaps.
  auto *band2 =
      new ErpResponsiveBand(980, {{buildQuickActionsCard(), 5}, {buildLabOverviewCard(), 3}, {buildPromoCard(), 4}});
  band2->setObjectName(QStringLiteral("actionsBand"));
  column->addWidget(band2);
  column->addStretch(1);
}

// Creates the greeting and subtitle labels empty; refresh() gives them their text.
QWidget *DashboardScreen::buildWelcomeCard() {
  auto *welcome = new ErpCardFrame;
  welcome->setObjectName(QStringLiteral("welcomeCard"));
  welcome->setRadius(16);
  welcome->setBorder(erpColor(ErpHue::sky200));
  welcome->setDiagonalGradient({erpColor(ErpHue::sky100), erpColor(ErpHue::sky50)});
  auto *welcomeTexts = new QWidget;
  auto *texts = new QVBoxLayout(welcomeTexts);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(4);
  m_greeting = new ErpTextLabel(QString(), ErpText::greeting.withColor(ErpHue::navy));
  m_greeting->setFont(ErpTheme::font(ErpText::greeting.px, ErpText::greeting.weight, -0.3));
  m_greeting->setObjectName(QStringLiteral("welcomeTitle"));
  texts->addWidget(m_greeting);
  // At most two lines, the second ending in an ellipsis when the card is narrow.
  m_welcomeSubtitle = new ErpWrappedLabel(QString(), ErpText::body, 2);
  m_welcomeSubtitle->setObjectName(QStringLiteral("welcomeSubtitle"));
  texts->addWidget(m_welcomeSubtitle);
  auto *newEntry = new QPushButton(ErpIcons::glyph(ErpGlyph::addCircle, Qt::white), QStringLiteral("New Test Entry"));
  newEntry->setObjectName(QStringLiteral("welcomeNewEntry"));
  ErpTheme::setButtonKind(newEntry, ErpButtonKind::filled);
  connect(newEntry, &QPushButton::clicked, this, [this] { navigate(ShellPage::testEntry); });
  auto *refreshButton = new QPushButton(ErpIcons::glyph(ErpGlyph::refresh), QStringLiteral("Refresh"));
  refreshButton->setObjectName(QStringLiteral("welcomeRefresh"));
  ErpTheme::setButtonKind(refreshButton, ErpButtonKind::outlined);
  // Only starts the fetch, without waiting for it. The page redraws when the store notifies, by
  // the same path as other store changes.
  connect(refreshButton, &QPushButton::clicked, this, [this] { Async::startDetached(m_store.refreshDashboard()); });
  auto *buttons = new QWidget;
  auto *buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(8);
  buttonRow->addWidget(newEntry);
  buttonRow->addWidget(refreshButton);
  buttonRow->addStretch(1);
  // The texts take the spare width and the buttons keep their own; below 700 px the band
  // rearranges the two.
  auto *welcomeBand = new ErpResponsiveBand(700, {{welcomeTexts, 1}, {buttons, 0}});
  auto *welcomeLayout = new QVBoxLayout(welcome);
  welcomeLayout->setContentsMargins(22, 18, 22, 18);
  welcomeLayout->addWidget(welcomeBand);
  return welcome;
}

// ---- Recent patients ------------------------------------------------------------------

QWidget *DashboardScreen::buildRecentPatientsCard() {
  // Builds the frame of the card: header, empty text and a grid with nothing in it.
  // setRecentRows() adds the headings and rows and decides whether text or grid shows.
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QPushButton *viewAll = labelThenGlyphButton(
      QStringLiteral("View All"), ErpText::linkButton, ErpGlyph::arrowForward, 15, QMargins(10, 6, 10, 6),
      {Qt::transparent, erpColor(ErpColor::primaryTint), {}, Qt::transparent, 8});
  viewAll->setObjectName(QStringLiteral("recentViewAll"));
  connect(viewAll, &QPushButton::clicked, this, [this] { navigate(ShellPage::patients); });
  auto *header = new QWidget;
  auto *headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 14, 16, 10);
  headerLayout->addWidget(new ErpCardHeader(ErpGlyph::people, 19, 8, QStringLiteral("Recent Patients"), viewAll));
  column->addWidget(header);
  column->addWidget(new ErpHairline(erpColor(ErpColor::border)));

  m_recentEmpty = new ErpTextLabel(QStringLiteral("No recent patients registered yet."), ErpText::emptyState);
  m_recentEmpty->setObjectName(QStringLiteral("recentEmpty"));
  m_recentEmpty->setContentsMargins(24, 24, 24, 24);
  column->addWidget(m_recentEmpty);
  auto *table = new QWidget;
  table->setObjectName(QStringLiteral("recentTable"));
  // Kept as a member because rows come and go during the screen's life; grid row 0 is for the
  // headings and data starts at row 1.
  m_recentGrid = new QGridLayout(table);
  m_recentGrid->setContentsMargins(16, 8, 16, 12);
  m_recentGrid->setHorizontalSpacing(18);
  m_recentGrid->setVerticalSpacing(10);
  m_recentScroll = new ErpDataTableScroll(table);
  m_recentScroll->setObjectName(QStringLiteral("recentScroll"));
  column->addWidget(m_recentScroll);
  return card(body, m_store, QMargins(0, 0, 0, 0), QStringLiteral("recentPatientsCard"));
}

// Brings the grid in line with the new list at the least cost. For example, if 5 rows become 4 and
// only the second changed, the last row is deleted, the second refilled and the other three left
// alone.
void DashboardScreen::setRecentRows(const DashboardFigures &f) {
  ++m_recentBuilds;
  const bool empty = f.recent.isEmpty();
  m_recentEmpty->setVisible(empty);
  m_recentScroll->setVisible(!empty);
  // Rows of the same kind keep their widgets: only the rows whose values
  // changed are filled again, rows are added or taken off at the end. The
  // headings change with the kind, and then the rows are built whole.
  if (empty || m_recentRows.isEmpty() || m_recentHeadingsArePatients != f.recentArePatients) {
    // Deleting a layout item does not delete the widget it holds, so both go. The loop ends when
    // takeAt() returns null, with the headings removed as well.
    while (QLayoutItem *item = m_recentGrid->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    // The entries hold plain pointers to the widgets just deleted, so they must be dropped before
    // anything reads them. An empty m_recentRows also makes the next list with rows build its
    // headings anew.
    m_recentRows.clear();
    m_recentValues.clear();
    // Stretch belongs to the grid and outlives its widgets. Without the reset, a change of kind
    // would leave the earlier kind's column stretching next to the new one.
    for (int c = 0; c < 6; ++c) m_recentGrid->setColumnStretch(c, 0);
    if (empty) return;
    m_recentHeadingsArePatients = f.recentArePatients;
    const QStringList headings =
        f.recentArePatients ? QStringList{QStringLiteral("#"),      QStringLiteral("Patient Name"),
                                          QStringLiteral("Mobile"), QStringLiteral("Test / Visits"),
                                          QStringLiteral("Status"), QStringLiteral("Action")}
                            : QStringList{QStringLiteral("#"), QStringLiteral("Patient Name"),
                                          QStringLiteral("Report #"), QStringLiteral("Status"),
                                          QStringLiteral("Action")};
    for (int c = 0; c < headings.size(); ++c) {
      m_recentGrid->addWidget(new ErpTextLabel(headings[c], ErpText::columnHeading), 0, c);
    }
    // Spare width goes to the tests column for patients and to the name column for reports.
    m_recentGrid->setColumnStretch(f.recentArePatients ? 3 : 1, 1);
  }
  while (m_recentRows.size() > f.recent.size()) {
    // Deleting a widget also takes it out of the grid. Removing from the end keeps the remaining
    // indexes valid, which the buttons rely on.
    qDeleteAll(m_recentRows.last().cells);
    m_recentRows.removeLast();
  }
  for (int i = 0; i < f.recent.size(); ++i) {
    // A new row is made and then filled below. An existing row with equal values is skipped, and
    // one with new values is counted in m_recentRowFills, which therefore leaves new rows out.
    if (i >= m_recentRows.size()) {
      m_recentRows.append(f.recentArePatients ? addRecentPatientRow(i) : addRecentReportRow(i));
    } else if (i < m_recentValues.size() && m_recentValues[i] == f.recent[i]) {
      continue;
    } else {
      ++m_recentRowFills;
    }
    fillRecentRow(m_recentRows[i], f.recent[i]);
  }
  // Stored after the loop, which still needed the earlier values; from here recentAction() looks
  // up the new ones.
  m_recentValues = f.recent;
}

// The buttons pass an index rather than a value, so a row refilled in place acts on what it shows
// now. A row with a report opens it; a patient without one goes to test entry, and a report row
// without one opens an empty model.
void DashboardScreen::recentAction(int index) {
  if (index < 0 || index >= m_recentValues.size()) return;
  // A copy, so the values stay whole even if the callback leads to m_recentValues being replaced.
  const DashboardRecentRow values = m_recentValues[index];
  if (values.report) {
    m_onOpenReport(*values.report);
  } else if (m_recentHeadingsArePatients) {
    navigate(ShellPage::testEntry);
  } else {
    m_onOpenReport(DiagnosticReportModel{});
  }
}

// Makes the empty cells of a patient row; fillRecentRow() sets their values. The index is fixed
// for the life of the row, which holds because rows are added and removed at the end only.
DashboardScreen::RecentRowCells DashboardScreen::addRecentPatientRow(int index) {
  // Row 0 holds the headings, so entry 0 goes to grid row 1.
  const int row = index + 1;
  const Qt::Alignment cellAlign = Qt::AlignLeft | Qt::AlignVCenter;
  RecentRowCells r;
  r.number = new ErpTextLabel(QString(), ErpText::cell);
  m_recentGrid->addWidget(r.number, row, 0, cellAlign);
  // Name and caption sit in one wrapper, so they share a single grid cell, one above the other.
  auto *name = new QWidget;
  name->setObjectName(QStringLiteral("recentName"));
  auto *nameColumn = new QVBoxLayout(name);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(1);
  r.name = new ErpTextLabel(QString(), ErpText::cellStrong);
  r.caption = new ErpTextLabel(QString(), ErpText::cellCaption);
  nameColumn->addWidget(r.name);
  nameColumn->addWidget(r.caption);
  m_recentGrid->addWidget(name, row, 1, cellAlign);
  r.phone = new ErpTextLabel(QString(), ErpText::cell);
  r.phone->setObjectName(QStringLiteral("recentPhone"));
  m_recentGrid->addWidget(r.phone, row, 2, cellAlign);
  // The tests column gives way first: it takes the width the others leave,
  // down to a readable minimum, wrapping over the lines its names need.
  r.tests = new ErpWrappedLabel(QString(), ErpText::cellSecondary);
  r.tests->setObjectName(QStringLiteral("recentTests"));
  // Ignored keeps a long list of tests from widening the column through its size hint. Height for
  // width lets the row grow with the wrapped lines; without it the text could be cut off.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  r.tests->setSizePolicy(policy);
  r.tests->setMinimumWidth(kRecentTestsMinWidth);
  // No horizontal alignment here: with one, the grid would give the label its hinted width instead
  // of the whole column.
  m_recentGrid->addWidget(r.tests, row, 3, Qt::AlignVCenter);
  r.pill = new StatusPill(QString(), erpColor(ErpColor::primary));
  m_recentGrid->addWidget(r.pill, row, 4, cellAlign);
  r.action = new WebSquareActionButton(QIcon(), erpColor(ErpColor::primary), QString(),
                                       [this, index] { recentAction(index); });
  m_recentGrid->addWidget(r.action, row, 5, cellAlign);
  // Lists the widgets placed directly in the grid, which are the ones deleted with the row. The
  // wrapper stands for name and caption, its children; listing those as well would delete them
  // twice.
  r.cells = {r.number, name, r.phone, r.tests, r.pill, r.action};
  return r;
}

// Report rows have five columns and set no caption, phone, tests or action cell, which is how
// fillRecentRow() tells them from patient rows.
DashboardScreen::RecentRowCells DashboardScreen::addRecentReportRow(int index) {
  const int row = index + 1;
  RecentRowCells r;
  r.number = new ErpTextLabel(QString(), ErpText::cell);
  m_recentGrid->addWidget(r.number, row, 0);
  r.name = new ErpTextLabel(QString(), ErpText::cellStrong);
  m_recentGrid->addWidget(r.name, row, 1);
  r.reportNumber = new ErpTextLabel(QString(), ErpText::cell);
  m_recentGrid->addWidget(r.reportNumber, row, 2);
  r.pill = new StatusPill(QString(), erpColor(ErpColor::primary));
  m_recentGrid->addWidget(r.pill, row, 3, Qt::AlignLeft);
  QPushButton *view = textButton(QStringLiteral("View"), [this, index] { recentAction(index); });
  view->setObjectName(QStringLiteral("recentView"));
  m_recentGrid->addWidget(view, row, 4, Qt::AlignLeft);
  // The name label is in the grid itself here, so it is listed directly, and the button is kept
  // only in this list.
  r.cells = {r.number, r.name, r.reportNumber, r.pill, view};
  return r;
}

// Serves both kinds of row: number, name and pill are in both, and the other cells are set where
// the row has them. It must write each of these anew, as the row may have shown another entry
// before.
void DashboardScreen::fillRecentRow(const RecentRowCells &r, const DashboardRecentRow &values) {
  r.number->setText(QString::number(values.number));
  r.name->setText(values.name);
  if (r.caption) r.caption->setText(values.caption);
  if (r.phone) {
    r.phone->setText(values.phone);
    // The old minimum is dropped before the hint is read, so the width of the previous number
    // cannot feed into the new one. The hint then becomes the minimum, which keeps the number from
    // being squeezed.
    r.phone->setMinimumWidth(0);
    r.phone->setMinimumWidth(r.phone->sizeHint().width());
  }
  if (r.tests) {
    r.tests->setText(values.tests);
    // The column may be narrow, so the tooltip holds the whole list.
    r.tests->setToolTip(values.tests);
  }
  if (r.reportNumber) r.reportNumber->setText(values.reportNumber);
  // A report row has no action cell and so shows a report status even without a report, from an
  // empty status text. A patient row without a report falls to the other branch and reads
  // REGISTERED.
  if (values.report || !r.action) {
    const StatusPill::Look look = StatusPill::reportStatusLook(values.report ? values.report->status : QString());
    r.pill->setStatus(look.label, look.color);
  } else {
    r.pill->setStatus(QStringLiteral("REGISTERED"), erpColor(ErpColor::primary));
  }
  if (r.action) {
    // Icon, tooltip and accessible name follow the same test as recentAction(): a report means
    // open it, none means a new entry.
    const QString tip = values.report ? QStringLiteral("Open Report") : QStringLiteral("New Test Entry");
    r.action->setIcon(ErpIcons::glyph(values.report ? ErpGlyph::eye : ErpGlyph::addBox));
    r.action->setToolTip(tip);
    r.action->setAccessibleName(tip);
  }
}

// ---- Test statistics -------------------------------------------------------------------

QWidget *DashboardScreen::buildTestStatisticsCard() {
  // Chart and empty text are both made here, the chart without columns; refresh() shows one of
  // them and hands the chart its data.
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *pill = new ErpPillLabel(QStringLiteral("Last 7 Days"), 11, 700, erpColor(ErpColor::textSecondary),
                                erpColor(ErpColor::fill), 999, QMarginsF(10, 4, 10, 4));
  pill->setBorder(erpColor(ErpColor::border));
  column->addWidget(new ErpCardHeader(ErpGlyph::chart, 19, 8, QStringLiteral("Test Statistics"), pill));
  column->addSpacing(10);
  auto *legend = new QHBoxLayout;
  legend->setSpacing(16);
  // The legend colours must match the brushes in DashboardBarChart::paintEvent(): primary for
  // tests, emerald for reports.
  legend->addWidget(legendKey(erpColor(ErpColor::primary), QStringLiteral("Tests")));
  legend->addWidget(legendKey(erpColor(ErpHue::emerald500), QStringLiteral("Reports")));
  legend->addStretch(1);
  column->addLayout(legend);
  column->addSpacing(16);
  m_chartEmpty = new ErpTextLabel(QStringLiteral("7-day test chart will populate after syncing."), ErpText::emptyHint);
  m_chartEmpty->setObjectName(QStringLiteral("chartEmpty"));
  m_chartEmpty->setAlignment(Qt::AlignCenter);
  m_chartEmpty->setContentsMargins(0, 38, 0, 38);
  column->addWidget(m_chartEmpty);
  m_chart = new DashboardBarChart({}, 1);
  m_chart->setObjectName(QStringLiteral("testChart"));
  column->addWidget(m_chart);
  return card(body, m_store, QMargins(16, 16, 16, 16), QStringLiteral("testStatisticsCard"));
}

DashboardBarChart::DashboardBarChart(QList<Column> columns, double scale, QWidget *parent)
    : QWidget(parent), m_columns(std::move(columns)), m_scale(scale) {
  setFixedHeight(170);
  // 30 px a column holds its pair of bars, 11 + 4 + 11 = 26 px, with 2 px to spare on both sides.
  setMinimumWidth(int(m_columns.size()) * 30);
  setAccessibleName(QStringLiteral("Tests and reports of the last seven days"));
}

// The minimum width follows the number of columns, so seven need 210 px. update() only schedules a
// repaint, and several calls in a row may end in one.
void DashboardBarChart::setData(QList<Column> columns, double scale) {
  m_columns = std::move(columns);
  m_scale = scale;
  setMinimumWidth(int(m_columns.size()) * 30);
  update();
}

// Works upwards from the bottom edge for each column: y starts at the full height and loses the
// label, a gap, the bars and another gap in turn, so each part stands on the one below it.
void DashboardBarChart::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // qMax() keeps the division valid when there are no columns; the loop then draws nothing.
  const double columnWidth = double(width()) / qMax(1, int(m_columns.size()));
  const QFont labelFont = ErpTheme::font(10, 600);
  const QFont valueFont = ErpTheme::font(10, 700);
  const double labelHeight = QFontMetricsF(labelFont).height();
  const double valueHeight = QFontMetricsF(valueFont).height();
  for (int i = 0; i < m_columns.size(); ++i) {
    const Column &c = m_columns[i];
    const double x0 = i * columnWidth;
    const double centre = x0 + columnWidth / 2;
    double y = height();
    p.setFont(labelFont);
    p.setPen(erpColor(ErpColor::textMuted));
    const QRectF labelBox(x0, y - labelHeight, columnWidth, labelHeight);
    // The text is cut 2 px short of the column, so neighbouring labels do not touch.
    p.drawText(labelBox, Qt::AlignCenter,
               QFontMetricsF(labelFont).elidedText(c.label, Qt::ElideRight, columnWidth - 2));
    y -= labelHeight + 6;
    const double testsHeight = dashboardBarHeight(c.tests, m_scale);
    const double reportsHeight = dashboardBarHeight(c.reports, m_scale);
    // Without this the bars would be outlined with the pen left from the label.
    p.setPen(Qt::NoPen);
    p.setBrush(erpColor(ErpColor::primary));
    // The bars stand 2 px left and right of the centre. In a 50 px column the centre is at 25, so
    // tests run from 12 to 23 and reports from 27 to 38.
    p.drawRoundedRect(QRectF(centre - 2 - 11, y - testsHeight, 11, testsHeight), 4, 4);
    p.setBrush(erpColor(ErpHue::emerald500));
    p.drawRoundedRect(QRectF(centre + 2, y - reportsHeight, 11, reportsHeight), 4, 4);
    // The number clears the taller bar: with bars of 40 and 25 px it sits 44 px above their base.
    // It gives the count of tests, not of reports.
    y -= qMax(testsHeight, reportsHeight) + 4;
    p.setFont(valueFont);
    p.setPen(erpColor(ErpColor::primary));
    p.drawText(QRectF(x0, y - valueHeight, columnWidth, valueHeight), Qt::AlignCenter,
               QString::number(qRound64(c.tests)));
  }
}

// ---- Quick actions, overview, services ------------------------------------------------------

QWidget *DashboardScreen::buildQuickActionsCard() {
  // The tiles need no members or refresh, as their texts are fixed and their handlers only
  // navigate.
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(new ErpCardHeader(ErpGlyph::bolt, 18, 6, QStringLiteral("Quick Actions")));
  auto *grid = new QGridLayout;
  grid->setSpacing(10);
  grid->addWidget(quickActionTile(ErpGlyph::personAdd, QStringLiteral("Add Patient"), ErpColor::primaryTint,
                                  ErpColor::primary, [this] { navigate(ShellPage::patients); }),
                  0, 0);
  grid->addWidget(quickActionTile(ErpGlyph::addBox, QStringLiteral("New Test"), ErpColor::successTint,
                                  ErpColor::success, [this] { navigate(ShellPage::testEntry); }),
                  0, 1);
  grid->addWidget(quickActionTile(ErpGlyph::report, QStringLiteral("View Reports"), ErpHue::violet50, ErpHue::violet700,
                                  [this] { navigate(ShellPage::reports); }),
                  1, 0);
  grid->addWidget(quickActionTile(ErpGlyph::wallet, QStringLiteral("Income & Expense"), ErpHue::orange50,
                                  ErpHue::orange600, [this] { navigate(ShellPage::incomeExpense); }),
                  1, 1);
  // Equal stretch keeps both columns the same width whatever the length of their labels.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  return card(body, m_store, QMargins(16, 16, 16, 16), QStringLiteral("quickActionsCard"));
}

QWidget *DashboardScreen::buildLabOverviewCard() {
  // Ring, legend and empty text are made without data; setOverview() fills them and shows either
  // the text or the other two.
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ErpCardHeader(ErpGlyph::pieChart, 18, 6, QStringLiteral("Lab Overview")));
  column->addSpacing(14);
  m_overviewEmpty = new ErpWrappedLabel(QStringLiteral("Test distribution will display after reports are logged."),
                                        {12, 400, ErpColor::textMuted});
  m_overviewEmpty->setObjectName(QStringLiteral("overviewEmpty"));
  m_overviewEmpty->setAlignment(Qt::AlignCenter);
  m_overviewEmpty->setContentsMargins(0, 28, 0, 28);
  column->addWidget(m_overviewEmpty);
  m_ring = new DashboardDonutChart({}, QString());
  m_ring->setObjectName(QStringLiteral("overviewRing"));
  column->addWidget(m_ring, 0, Qt::AlignHCenter);
  m_overviewLegend = new QWidget;
  // The layout is kept so that setOverview() can replace the legend rows inside a holder that
  // stays in the card.
  m_overviewLegendColumn = new QVBoxLayout(m_overviewLegend);
  m_overviewLegendColumn->setContentsMargins(0, 12, 0, 0);
  m_overviewLegendColumn->setSpacing(4);
  column->addWidget(m_overviewLegend);
  return card(body, m_store, QMargins(16, 16, 16, 16), QStringLiteral("labOverviewCard"));
}

// Rebuilds ring and legend from the same list, so their colours and shares agree. The legend is
// made anew rather than updated row by row; refresh() calls this only when the overview or its
// centre text has changed.
void DashboardScreen::setOverview(const DashboardFigures &f) {
  const bool empty = f.overview.isEmpty();
  m_overviewEmpty->setVisible(empty);
  m_ring->setVisible(!empty);
  m_overviewLegend->setVisible(!empty);
  QList<DashboardDonutChart::Segment> values;
  for (const DashboardOverviewSegment &s : f.overview) values.append({erpColor(s.color), double(s.pct)});
  m_ring->setData(values, f.overviewCentre);
  // Item and widget are deleted separately, since a layout item does not own its widget. Skipping
  // this would add the new rows under the old ones.
  while (QLayoutItem *item = m_overviewLegendColumn->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const DashboardOverviewSegment &s : f.overview) {
    auto *rowWidget = new QWidget;
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    row->addWidget(new ErpSwatch(erpColor(s.color), 9, 4));
    auto *label = new ErpTextLabel(s.label, {12, 400, ErpColor::textSecondary});
    label->setObjectName(QStringLiteral("overviewLabel"));
    label->setWordWrap(true); // a long category name takes a second line
    row->addWidget(label, 1);
    row->addWidget(new ErpTextLabel(QString::number(s.pct) + QStringLiteral("%"), {12, 700, ErpColor::text}));
    m_overviewLegendColumn->addWidget(rowWidget);
  }
}

DashboardDonutChart::DashboardDonutChart(QList<Segment> segments, const QString &centre, QWidget *parent)
    : QWidget(parent), m_segments(std::move(segments)), m_centre(centre) {
  // The insets and pen width in paintEvent() are chosen in pixels for this size, so a change here
  // has to be carried over there.
  setFixedSize(110, 110);
}

void DashboardDonutChart::setData(QList<Segment> segments, const QString &centre) {
  m_segments = std::move(segments);
  m_centre = centre;
  // The centre text may hold line breaks, which become spaces in the accessible name: "12" over
  // "Tests" is announced as "12 Tests".
  setAccessibleName(QString(centre).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  update();
}

// dashboardArcs() turns the values into angles in radians, and each arc takes its colour from the
// segment at the same position. The centre text is drawn last, over the finished ring.
void DashboardDonutChart::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A pen is centred on its path, so 18 px of pen reach 9 px past the 82 px circle. The ring is
  // 100 px across outside and 64 px inside, within the 110 px widget.
  const QRectF ring = QRectF(rect()).adjusted(14, 14, -14, -14);
  QList<double> values;
  for (const Segment &s : m_segments) values.append(s.second);
  const QList<DashboardArc> drawn = dashboardArcs(values);
  for (int i = 0; i < drawn.size(); ++i) {
    // Segments without a share are passed over, while i still counts them and so keeps colours and
    // arcs paired.
    if (drawn[i].sweep <= 0) continue;
    QPen pen(m_segments[i].first, 18);
    // Flat caps end exactly at the angle; Qt's default square cap would run on into the next
    // segment.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts sixteenths of a degree counter-clockwise from three o'clock.
    const int startAngle = qRound(-qRadiansToDegrees(drawn[i].start) * 16);
    const int spanAngle = qRound(-qRadiansToDegrees(drawn[i].sweep) * 16);
    p.drawArc(ring, startAngle, spanAngle);
  }
  p.setPen(erpColor(ErpColor::text));
  p.setFont(ErpTheme::font(11.5, 800));
  p.drawText(rect(), Qt::AlignCenter, m_centre);
}

// Its content is fixed, so no widget is kept as a member and refresh() leaves the card alone.
QWidget *DashboardScreen::buildPromoCard() {
  auto *promo = new ErpCardFrame;
  promo->setObjectName(QStringLiteral("servicesCard"));
  promo->setRadius(14);
  promo->setBorder(erpColor(ErpHue::sky200));
  promo->setDiagonalGradient({erpColor(ErpHue::sky100), erpColor(ErpColor::primarySoft)});
  auto *column = new QVBoxLayout(promo);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  column->addWidget(new ErpPillLabel(QStringLiteral("NABL QUALITY SUITE"), 10.5, 800, erpColor(ErpColor::primary),
                                     Qt::white, 999, QMarginsF(10, 4, 10, 4)),
                    0, Qt::AlignLeft);
  column->addSpacing(12);
  column->addWidget(new ErpWrappedLabel(QStringLiteral("Accurate Reports\nBetter Care"), {19, 800, ErpColor::text}));
  column->addSpacing(8);
  column->addWidget(new ErpWrappedLabel(QStringLiteral("Standardize test parameters, automate thermal barcoding, and "
                                                       "print NABL-ready patient reports effortlessly."),
                                        {12.5, 400, ErpColor::textSecondary}));
  column->addSpacing(16);
  QPushButton *services = labelThenGlyphButton(
      QStringLiteral("Our Services"), ErpText::linkButton.withColor(ErpColor::white), ErpGlyph::arrowForward, 16,
      QMargins(20, 10, 18, 10), {erpColor(ErpColor::text), erpColor(ErpHue::slate800), {}, Qt::transparent, 0, true});
  services->setObjectName(QStringLiteral("ourServices"));
  // Leads to the test list page, through the same optional callback as the tiles.
  connect(services, &QPushButton::clicked, this, [this] { navigate(ShellPage::testList); });
  column->addWidget(services, 0, Qt::AlignLeft);
  return promo;
}
