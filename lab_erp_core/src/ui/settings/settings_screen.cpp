/*
 * Builds the settings page once and then keeps it current by rewriting its texts from two sources,
 * the store and the page's own m_state. Tabs and header hold no copy of the lab: refresh() asks
 * for it again and passes it to SettingsOverview, which works out the subtitle, tiles and tab
 * labels. A tab's change callback, a click on the tab strip and a store notification each end in
 * refresh(). Saving goes the other way, from m_state through settingsMap() to the store, and both
 * save buttons share one SingleRun for it.
 */
#include "ui/settings/settings_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_page_column.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"
#include "ui/settings/settings_branches_tab.h"
#include "ui/settings/settings_branding_tab.h"
#include "ui/settings/settings_compliance_tab.h"
#include "ui/settings/settings_identity_tab.h"
#include "ui/settings/settings_regional_tab.h"
#include "ui/settings/settings_signatories_tab.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QColor settingsToneColor(SettingsTone tone) {
  switch (tone) {
  case SettingsTone::blue: return erpColor(ErpColor::primary);
  case SettingsTone::amber: return erpColor(ErpColor::warning);
  case SettingsTone::green: return erpColor(ErpColor::success);
  case SettingsTone::grey: return erpColor(ErpColor::textMuted);
  case SettingsTone::violet: return erpColor(ErpHue::violet600);
  }
  // Reached only by a value outside the five enumerators. Leaving out a default label lets the
  // compiler warn when a new tone has no case.
  return erpColor(ErpColor::textMuted);
}

// Three slider lines, each broken where its knob sits. The top line runs from 4 to 13 and from 17
// to 20, and the circle at x 15 with radius 2 fills exactly the gap from 13 to 17.
QIcon tuneIcon() {
  return ErpIcons::fromSvg(QByteArrayLiteral(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' "
      "stroke-linecap='round'><path d='M4 6h9M17 6h3M4 12h3M11 12h9M4 18h11M19 18h1'/>"
      "<circle cx='15' cy='6' r='2'/><circle cx='9' cy='12' r='2'/><circle cx='17' cy='18' r='2'/></svg>"));
}

// The button is returned without a parent, so the caller has to place it in the page.
QPushButton *saveButton(const QString &text, const QString &objectName) {
  auto *b = new QPushButton(ErpIcons::glyph(ErpGlyph::check, erpColor(ErpColor::white)), text);
  b->setObjectName(objectName);
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(b, ErpButtonKind::filled);
  ErpTheme::setButtonColors(b, erpColor(ErpColor::success), erpColor(ErpColor::white));
  return b;
}

// The key is carried over unchanged because the strip hands it back to setActiveTab(), which
// stores it for the lookup in m_tabs.
QList<WebTabItem> tabItems(const QList<SettingsTabLabel> &labels) {
  QList<WebTabItem> items;
  for (const SettingsTabLabel &t : labels) items.append({t.key, t.label, QIcon(), std::nullopt});
  return items;
}
} // namespace

SettingsScreen::SettingsScreen(ErpStore &store, std::function<void()> onOpenReports, QWidget *parent)
    : QWidget(parent), m_store(store), m_onOpenReports(std::move(onOpenReports)),
      m_state(SettingsScreenState::seeded(store.session())) {
  setObjectName(QStringLiteral("SettingsScreen"));
  // The listener: one run per event-loop turn however often the store
  // notified; it ends with the page (the gate is its child).
  m_gate = new RefreshGate(m_store, this, [this] { onStoreNotified(); });

  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("settings"));
  column->setSpacing(0);
  // The header has to be built before the card: buildHeader() creates m_saveRun, and buildCard()
  // reaches buildSaveBar(), which adds its button to it.
  column->addWidget(buildHeader());
  column->addSpacing(14);
  column->addWidget(buildTiles());
  column->addSpacing(16);
  column->addWidget(buildCard());
  column->addStretch(1);

  // Fills what the builders leave open: the tenant code is still empty, the branding bar stands at
  // 0 and no tab has been hidden yet.
  refresh();
  // Quiet: a rejection leaves the store's error message alone.
  Async::startDetached(m_store.fetchSettings(true));
}

// Null when no one is signed in, and the SettingsOverview functions are handed that null as it is.
// The pointer leads into the store's session, so callers fetch it on each use and do not keep it.
const LabInfo *SettingsScreen::lab() const {
  const std::optional<LabSession> &session = m_store.session();
  return session ? &session->lab : nullptr;
}

QWidget *SettingsScreen::buildHeader() {
  auto *badge = new ErpCardFrame;
  badge->setObjectName(QStringLiteral("settingsTenantBadge"));
  badge->setRadius(8);
  badge->setFill(erpColor(ErpColor::primaryTint));
  badge->setBorder(erpColor(ErpColor::primaryBorder));
  auto *badgeLine = new QHBoxLayout(badge);
  badgeLine->setContentsMargins(10, 6, 10, 6);
  badgeLine->setSpacing(0);
  badgeLine->addWidget(new ErpTextLabel(QStringLiteral("Tenant Code: "), ErpText::captionStrong));
  m_code = new ErpTextLabel(QString(), ErpText::chip.withColor(ErpColor::primary).withWeight(800));
  m_code->setObjectName(QStringLiteral("settingsTenantCode"));
  // Starts from the label's own font so that the size and the weight of 800 stay. The families are
  // tried in order, and the style hint asks for another fixed-width font if none is installed.
  QFont mono = m_code->font();
  mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  mono.setStyleHint(QFont::Monospace);
  m_code->setFont(mono);
  badgeLine->addWidget(m_code);

  m_reports = new QPushButton(ErpIcons::glyph(ErpGlyph::report), QStringLiteral("Reports Directory"));
  m_reports->setObjectName(QStringLiteral("settingsReportsDirectory"));
  m_reports->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(m_reports, ErpButtonKind::outlined);
  connect(m_reports, &QPushButton::clicked, this, [this] {
    if (m_onOpenReports) m_onOpenReports();
  });
  m_save = saveButton(QStringLiteral("Save Settings"), QStringLiteral("settingsSave"));
  // The header's and the bar's save send one map: while one runs, neither starts again.
  m_saveRun = new SingleRun(this);
  m_saveRun->add(m_save, [this] { return saveSettings(); });

  m_header =
      new WebPageHeader(tuneIcon(), QStringLiteral("Laboratory Profile & Letterhead Settings"),
                        SettingsOverview::subtitle(lab()), QStringLiteral("Settings"), {badge, m_reports, m_save});
  m_header->setObjectName(QStringLiteral("settingsHeader"));
  return m_header;
}

QWidget *SettingsScreen::buildTiles() {
  const QList<SettingsTile> tiles = SettingsOverview::tiles(lab(), m_state);
  // Both arrays run parallel to the tiles and are read by the same index, so a fifth tile would
  // need a fifth bar colour and a fifth name. The order matters too, since index 1 is taken as the
  // branding tile here and in refresh().
  const QRgb bars[] = {ErpColor::primary, ErpColor::warning, ErpColor::success, ErpHue::violet600};
  const QString names[] = {QStringLiteral("settingsTileIdentity"), QStringLiteral("settingsTileBranding"),
                           QStringLiteral("settingsTileAccreditation"), QStringLiteral("settingsTilePrint")};
  QList<QWidget *> cells;
  for (int i = 0; i < tiles.size(); ++i) {
    const SettingsTile &t = tiles[i];
    // Only the branding tile carries a bar: how complete the letterhead is.
    const std::optional<double> progress = i == 1 ? std::optional<double>(0.0) : std::nullopt;
    // The bar's 0.0 is only a start value that refresh() replaces. It has to be there from the
    // beginning because the tile's height is measured below.
    auto *tile = new WebLeftBorderKpiCard(t.label, t.tag, settingsToneColor(t.tagTone), t.value, t.caption,
                                          erpColor(bars[i]), progress);
    tile->setObjectName(names[i]);
    m_tiles << tile;
    cells << tile;
  }
  // The branding tile's bar makes it taller; the others match it so a row of
  // tiles lines up at the bottom too. Their texts are single lines, so the
  // heights never change.
  int tallest = 0;
  for (WebLeftBorderKpiCard *tile : m_tiles) tallest = qMax(tallest, tile->sizeHint().height());
  for (WebLeftBorderKpiCard *tile : m_tiles) tile->setMinimumHeight(tallest);
  m_tilesGrid = new WebResponsiveGrid(4, 12, cells);
  m_tilesGrid->setObjectName(QStringLiteral("settingsTiles"));
  // Sends the grid's resize events through eventFilter(), which chooses the number of columns.
  m_tilesGrid->installEventFilter(this);
  return m_tilesGrid;
}

QWidget *SettingsScreen::buildCard() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Remembers the labels the strip is built with, so that refresh() can tell whether they have
  // changed since.
  m_drawnTabs.update(SettingsOverview::tabs(SettingsOverview::brandingCompleteness(lab())));
  m_tabStrip = new WebTabStrip(tabItems(m_drawnTabs.value()), m_state.activeTab,
                               [this](const QString &key) { setActiveTab(key); });
  m_tabStrip->setObjectName(QStringLiteral("settingsTabs"));
  column->addWidget(m_tabStrip);

  auto *tabArea = new QWidget;
  tabArea->setObjectName(QStringLiteral("settingsTabArea"));
  auto *tabColumn = new QVBoxLayout(tabArea);
  tabColumn->setContentsMargins(20, 20, 20, 20);
  tabColumn->setSpacing(0);
  // Given to all six tabs. A tab that has changed the state calls it, and the tiles and the other
  // tabs are then drawn from the new values too.
  auto changed = [this] { refresh(); };
  using S = SettingsScreenState;
  // All six tabs are created now and live as long as the page, so switching only shows and hides
  // them. They share m_state by reference, which is how one save covers the edits of every tab.
  m_tabs = {
      {S::kIdentityTab, new SettingsIdentityTab(m_state, m_store, changed)},
      {S::kLetterheadTab, new SettingsBrandingTab(m_state, m_store, changed)},
      {S::kComplianceTab, new SettingsComplianceTab(m_state, m_store, changed)},
      {S::kRegionalTab, new SettingsRegionalTab(m_state, m_store, changed)},
      {S::kSignatoriesTab, new SettingsSignatoriesTab(m_state, m_store, changed)},
      {S::kBranchesTab, new SettingsBranchesTab(m_state, m_store, changed)},
  };
  // The tabs sit in one column, and hidden widgets take no room in a layout, so the open tab
  // appears to fill the area alone.
  for (const auto &[key, tab] : m_tabs) tabColumn->addWidget(tab);
  column->addWidget(tabArea);
  column->addWidget(buildSaveBar());

  auto *card = new WebOutlineCard(m_store.profile(), tuneIcon(), QStringLiteral("Diagnostic Portal Configuration"),
                                  QStringLiteral("Configure clinical report letterheads, compliance, prefixes & "
                                                 "workstation sync"),
                                  {}, body, QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("settingsCard"));
  return card;
}

QWidget *SettingsScreen::buildSaveBar() {
  auto *bar = new ErpCardFrame;
  bar->setObjectName(QStringLiteral("settingsSaveBar"));
  bar->setRadius(0);
  bar->setFill(erpColor(ErpColor::fillSubtle));
  auto *line = new QHBoxLayout(bar);
  line->setContentsMargins(20, 12, 20, 12);
  line->setSpacing(8);
  auto *info = new QLabel;
  // Drawn for the screen's pixel ratio so that the icon stays sharp: at a ratio of 2, 16 logical
  // pixels are 32 device pixels.
  info->setPixmap(ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::info), QSize(16, 16), erpColor(ErpColor::textMuted),
                                   devicePixelRatioF()));
  info->setFixedSize(16, 16);
  line->addWidget(info);
  auto *note = new ErpTextLabel(
      QStringLiteral("All changes take effect across patient reports and billing slips immediately."), ErpText::note);
  // With the Ignored policy the sentence's length does not set a minimum width, so the note gives
  // way in a narrow window instead of widening the page.
  note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  line->addWidget(note, 1);
  m_saveBarButton = saveButton(QStringLiteral("Save Laboratory Settings"), QStringLiteral("settingsSaveBarButton"));
  m_saveRun->add(m_saveBarButton, [this] { return saveSettings(); });
  line->addWidget(m_saveBarButton);
  return bar;
}

// Returns null for an unknown key, which refresh() relies on to choose its fallback tab.
SettingsTab *SettingsScreen::tab(const QString &key) const {
  for (const auto &[k, t] : m_tabs)
    if (k == key) return t;
  return nullptr;
}

// The key is stored without a check; refresh() decides what an unknown one opens.
void SettingsScreen::setActiveTab(const QString &key) {
  m_state.activeTab = key;
  refresh();
}

void SettingsScreen::onStoreNotified() {
  // Reloads the print and regional fields when the lab's settings changed
  // and nothing is being edited; the rest of the page follows the store anyway.
  m_state.onStoreSettingsRefreshed(m_store.session(), isVisible());
  // Has to follow the reload above, or the editors would go on showing the values from before it.
  refresh();
}

void SettingsScreen::refresh() {
  const LabInfo *current = lab();
  m_header->setSubtitle(SettingsOverview::subtitle(current));
  m_code->setText(u'#' + SettingsOverview::labCode(current));
  const bool busy = m_store.isBusy();
  m_saveRun->setAllowed(!busy);

  const QList<SettingsTile> tiles = SettingsOverview::tiles(current, m_state);
  // Stops at the shorter list, so a tile without a widget is skipped. Only texts and colours
  // change here; the label and the left bar stay as buildTiles() set them.
  for (int i = 0; i < tiles.size() && i < m_tiles.size(); ++i) {
    m_tiles[i]->setTag(tiles[i].tag, settingsToneColor(tiles[i].tagTone));
    m_tiles[i]->setValue(tiles[i].value);
    m_tiles[i]->setCaption(tiles[i].caption);
  }
  const int completeness = SettingsOverview::brandingCompleteness(current);
  // Completeness is a percentage and the bar takes a fraction, so 75 becomes 0.75; dividing by 100
  // instead of 100.0 would cut it to 0. Both lists need at least two entries here.
  m_tiles[1]->setProgress(completeness / 100.0, settingsToneColor(tiles[1].tagTone));

  // The labels depend on the completeness, so the strip gets new tabs only when they differ from
  // those last drawn. The selection is set afterwards so that it applies to the new tabs.
  if (m_drawnTabs.update(SettingsOverview::tabs(completeness))) m_tabStrip->setTabs(tabItems(m_drawnTabs.value()));
  m_tabStrip->setSelectedKey(m_state.activeTab);
  // Any key no other tab claims opens the branches tab.
  SettingsTab *open = tab(m_state.activeTab);
  if (!open) open = tab(SettingsScreenState::kBranchesTab);
  // Hidden tabs are refreshed as well, so each one is already current when it is opened.
  for (const auto &[key, t] : m_tabs) {
    t->refresh();
    t->setVisible(t == open);
  }
}

QCoro::Task<> SettingsScreen::saveSettings() {
  PageAlive<SettingsScreen> page(this);
  // The map as it stands now; the buttons stay disabled until the store answers.
  QCoro::Task<bool> call = m_store.updateLabSettings(m_state.settingsMap());
  // The page may be closed during this wait. What the user types meanwhile is not part of this
  // save, because the map was built before it.
  co_await std::move(call);
  // Code added below that touches a member has to stay behind this check.
  if (!page) co_return;
  // The store raised the outcome's alert and notified; the page keeps its fields.
}

bool SettingsScreen::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tilesGrid && event->type() == QEvent::Resize) {
    // The grid already has its new width when the resize event arrives. Setting the columns only
    // when the count differs avoids a new layout for every pixel of a drag, and a chain of resizes
    // set off by the layout itself.
    const int columns = SettingsOverview::tileColumns(m_tilesGrid->width());
    if (columns != m_tilesGrid->columns()) m_tilesGrid->setColumns(columns);
  }
  // The event is only observed, not consumed, so the grid still handles its own resize.
  return QWidget::eventFilter(watched, event);
}
