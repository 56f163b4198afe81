/*
 * Builds the application's frame, made of a sidebar, a top bar, an error banner, the current page
 * and a footer, and keeps it in step with the store. A page switch first sets m_selectedPage and
 * whatever the page opens with (a search, a patient, a report), then calls rebuildSidebarEntries
 * and buildCurrentScreen, which read those members. Store changes arrive in onStoreChanged, which
 * takes up alerts, prepares derived data and has refreshFrame rewrite the labels. A sync runs as a
 * coroutine that checks a guarded pointer after its wait, and m_alive turns late calls away once
 * destruction has begun.
 */
#include "ui/shell_screen.h"

#include "ui/page_kit/single_run.h"

#include "config/build_settings.h"
#include "models/clock.h"
#include "pages/reports/reports_list_index.h"
#include "pages/shell/shell_texts.h"
#include "pages/entry/patient_picker_state.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_barrier_dialog.h"
#include "theme/erp_box_button.h"
#include "theme/erp_components.h"
#include "theme/erp_hairline.h"
#include "theme/erp_menu.h"
#include "theme/erp_resize_watch.h"
#include "theme/erp_theme.h"
#include "ui/catalog/catalog_screen.h"
#include "ui/dashboard_screen.h"
#include "ui/doctors/doctors_screen.h"
#include "ui/expenses/expenses_screen.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/patients/patients_screen.h"
#include "ui/reports/reports_screen.h"
#include "ui/samples/samples_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/staff/staff_screen.h"
#include "ui/entry/entry_screen.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidgetAction>

namespace {

// The two resting widths of the sidebar; setSidebarWidth animates between them.
constexpr int kExpandedWidth = 244;
constexpr int kCollapsedWidth = 72;
constexpr int kSidebarAnimationMs = 180;
// Two requests for the same page closer together than this count as one in navigateTo.
constexpr qint64 kRepeatWindowMs = 120;
// An upper bound for the closing loop in navigateTo, so that windows which keep appearing can't
// hold it for ever.
constexpr int kMaxRoutesClosed = 5;
constexpr int kChipHeight = 34;
constexpr int kUserNamesMaxWidth = 125;
constexpr int kMinimumHeight = 600;

// A full-width band of one colour with an optional hairline along its top or
// bottom edge: the top bar, the footer, the error banner, the sidebar.
class Band : public QWidget {
public:
  Band(QRgb fill, QRgb edge = 0, Qt::Edge side = Qt::BottomEdge)
      : m_fill(erpColor(fill)), m_edge(erpColor(edge)), m_side(side) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    // An edge with zero alpha means no line, so the band is just its fill.
    if (m_edge.alpha() == 0) return;
    // The bottom line lies on the last pixel row inside the widget: a bar 64 high draws it at y =
    // 63.
    const int y = m_side == Qt::TopEdge ? 0 : height() - 1;
    p.fillRect(QRect(0, y, width(), 1), m_edge);
  }

private:
  QColor m_fill;
  QColor m_edge;
  Qt::Edge m_side;
};

// A chip button of the top bar: an icon and a bold label on a tinted box.
ErpBoxButton *chipButton(ErpGlyph glyph, QRgb text, QRgb fill, QRgb border, double radius, ErpTextLabel **label) {
  // The label starts empty and goes back to the caller through the out parameter, while the chip's
  // layout keeps ownership. The caller sets the text and must not delete the label.
  auto *chip = new ErpBoxButton({erpColor(fill), {}, {}, erpColor(border), radius});
  auto *row = new QHBoxLayout(chip);
  row->setContentsMargins(12, 4, 12, 4);
  row->setSpacing(6);
  row->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 16, erpColor(text)));
  *label = new ErpTextLabel(QString(), ErpText::chip.withColor(text));
  row->addWidget(*label);
  return chip;
}

ErpGlyph pageGlyph(ShellPage page) {
  // There is no default label, so a compiler can warn when a page is added to the enum and
  // forgotten here. The return after the switch covers a value outside the enum.
  switch (page) {
  case ShellPage::dashboard: return ErpGlyph::home;
  case ShellPage::testEntry: return ErpGlyph::addCircle;
  case ShellPage::patients: return ErpGlyph::people;
  case ShellPage::reports: return ErpGlyph::report;
  case ShellPage::incomeExpense: return ErpGlyph::receipt;
  case ShellPage::referralDoctors: return ErpGlyph::medicalCase;
  case ShellPage::testMaster: return ErpGlyph::hub;
  case ShellPage::testCategory: return ErpGlyph::tag;
  case ShellPage::testList: return ErpGlyph::listCheck;
  case ShellPage::sampleTracking: return ErpGlyph::qrScanner;
  case ShellPage::inventory: return ErpGlyph::box;
  case ShellPage::usersPermission: return ErpGlyph::personGear;
  case ShellPage::settings: return ErpGlyph::settings;
  }
  return ErpGlyph::home;
}

bool isCatalogPage(ShellPage page) {
  return page == ShellPage::testMaster || page == ShellPage::testCategory || page == ShellPage::testList;
}

// Page kinds: the three catalogue pages share one kind, so moving among them
// keeps the catalogue screen.
ShellPage pageKind(ShellPage page) { return isCatalogPage(page) ? ShellPage::testMaster : page; }

// A page that is neither master nor category gives the test list, so the result means something
// just for the three catalogue pages.
CatalogViewMode catalogMode(ShellPage page) {
  if (page == ShellPage::testMaster) return CatalogViewMode::master;
  if (page == ShellPage::testCategory) return CatalogViewMode::category;
  return CatalogViewMode::testList;
}

ErpHairline *sidebarHairline() { return new ErpHairline(erpColor(ErpColor::sidebarHairline)); }

} // namespace

// ---- Creation -----------------------------------------------------------------

ErpShellScreen::ErpShellScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("ErpShellScreen"));
  setAccessibleName(QStringLiteral("ErpShellScreenFocus"));
  // The frame itself must be able to take the keyboard; focusShell does nothing under a NoFocus
  // policy.
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, erpColor(ErpColor::fill));
  setPalette(background);
  m_focusFrame = this;
  // Below this height the sidebar and the page would only show a strip; the
  // width comes from the top bar, whose parts never overlap.
  setMinimumHeight(kMinimumHeight);

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(buildSidebar());

  auto *main = new QWidget;
  auto *column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTopBar());

  m_banner = new Band(ErpColor::errorTint, ErpColor::errorBorder);
  m_banner->setObjectName(QStringLiteral("errorBanner"));
  auto *bannerRow = new QHBoxLayout(m_banner);
  bannerRow->setContentsMargins(20, 8, 12, 8);
  m_bannerText = new ErpTextLabel(QString(), {13, 600, ErpColor::error});
  m_bannerText->setObjectName(QStringLiteral("errorBannerText"));
  m_bannerText->setWordWrap(true); // a server's message is shown whole
  auto *dismiss = new QPushButton(QStringLiteral("Dismiss"));
  ErpTheme::setButtonKind(dismiss, ErpButtonKind::text);
  connect(dismiss, &QPushButton::clicked, this, [this] { m_store.clearMessages(); });
  bannerRow->addWidget(m_bannerText, 1);
  bannerRow->addWidget(dismiss);
  // The banner's visibility isn't set here. refreshFrame settles it through refreshBanner before
  // the constructor ends.
  column->addWidget(m_banner);

  auto *pageArea = new QWidget;
  pageArea->setObjectName(QStringLiteral("pageArea"));
  m_pageHost = new QVBoxLayout(pageArea);
  m_pageHost->setContentsMargins(0, 0, 0, 0);
  column->addWidget(pageArea, 1);
  column->addWidget(buildFooter());
  row->addWidget(main, 1);
  // The bottom notices of every page (ErpNoticeHost::show finds it through the window).
  new ErpNoticeHost(this);

  // Alerts raised before the shell existed are not shown.
  if (m_store.lastAlert()) m_lastAlertId = m_store.lastAlert()->id;
  // Connected after the widgets exist, because the slot writes to them, and after the last alert
  // id is taken over, because an old alert would otherwise count as fresh.
  connect(&m_store, &ErpStore::changed, this, &ErpShellScreen::onStoreChanged);
  // The store's held warnings (an unreadable queue, kept changes) are shown.
  onStoreAlertChanged();
  // The filter sits on the application object and so sees events of other windows too. The
  // destructor takes it off before it tears anything down.
  qApp->installEventFilter(this);

  // The entries and the page are built for the initial m_selectedPage, then the labels are filled
  // from the store. Preparing the derived data comes last, since the frame doesn't need it.
  rebuildSidebarEntries();
  buildCurrentScreen();
  refreshFrame();
  prepareForPages();
  // The focus waits for the event loop, because the shell is normally not visible yet inside its
  // constructor. showEvent does the same for each later show.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) focusShell();
  });
}

ErpShellScreen::~ErpShellScreen() {
  // Cleared first, so that callbacks fired during the teardown return early. A QPointer to the
  // shell isn't null yet at this point and wouldn't stop them.
  m_alive = false;
  qApp->removeEventFilter(this);
  // The page (and a picker open over it) reads m_derived, which goes before
  // the widgets the base class deletes: the page goes first. A page left
  // to deleteLater is hidden and reads nothing more.
  delete m_page;
  // Dialogs open over the shell go with it; whoever awaits one resumes
  // (awaitDialog) and finds the shell gone.
}

void ErpShellScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  focusShell();
}

// ---- Sidebar ------------------------------------------------------------------

QWidget *ErpShellScreen::buildSidebar() {
  m_sidebar = new Band(ErpHue::navy);
  m_sidebar->setObjectName(QStringLiteral("sidebar"));
  m_sidebar->setFixedWidth(kExpandedWidth);
  auto *column = new QVBoxLayout(m_sidebar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *header = new ErpBoxButton;
  header->setObjectName(QStringLiteral("sidebarHeader"));
  header->setAccessibleName(QStringLiteral("Dashboard home"));
  header->setFixedHeight(64);
  header->setCursor(Qt::PointingHandCursor);
  // Without a focus policy, a click on the header doesn't take the keyboard from where it is, and
  // Tab skips the header.
  header->setFocusPolicy(Qt::NoFocus);
  auto *headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 16, 0);
  headerRow->setSpacing(10);
  headerRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::science), 26, erpColor(ErpColor::sidebarAccent)));
  m_sidebarHeaderText = new QWidget;
  auto *texts = new QVBoxLayout(m_sidebarHeaderText);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(1);
  m_labName = new ErpTextLabel(QString(), 14, 800, Qt::white);
  m_labName->setObjectName(QStringLiteral("sidebarLabName"));
  texts->addWidget(m_labName);
  texts->addWidget(new ErpTextLabel(QStringLiteral("Pathology Management System"),
                                    ErpText::smallCaption.withColor(ErpColor::sidebarMuted)));
  headerRow->addWidget(m_sidebarHeaderText, 1);
  connect(header, &QPushButton::clicked, this, [this] { navigateTo(ShellPage::dashboard); });
  column->addWidget(header);
  column->addWidget(sidebarHairline());

  auto *scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("sidebarPages"));
  scroll->setAccessibleName(QStringLiteral("Pages"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto *list = new Band(ErpHue::navy);
  list->setObjectName(QStringLiteral("sidebarList"));
  m_entryColumn = new QVBoxLayout(list);
  m_entryColumn->setContentsMargins(10, 12, 10, 12);
  m_entryColumn->setSpacing(4);
  // The stretch fills the space under the entries and keeps them at the top. rebuildSidebarEntries
  // inserts in front of it.
  m_entryColumn->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  // Entry heights depend on the height of the scroll area, so they are fitted again when it is
  // resized. The lambda ignores the number it is given and reads the height itself.
  new ErpResizeWatch(scroll, [this, scroll](int) { fitSidebarEntries(scroll->height()); });

  m_sidebarFooter = new QWidget;
  auto *footerColumn = new QVBoxLayout(m_sidebarFooter);
  footerColumn->setContentsMargins(0, 0, 0, 0);
  footerColumn->setSpacing(0);
  footerColumn->addWidget(sidebarHairline());
  auto *footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(10, 10, 10, 10);
  // This label is set once, at construction; refreshFrame doesn't update it.
  footerRow->addWidget(new ErpTextLabel(m_store.profile().displayLabel, ErpText::cellCaption.withColor(ErpColor::hint)),
                       1);
  auto *signOut = new QToolButton;
  signOut->setObjectName(QStringLiteral("sidebarSignOut"));
  signOut->setIcon(ErpIcons::glyph(ErpGlyph::logout, erpColor(ErpHue::red400)));
  signOut->setToolTip(QStringLiteral("Sign out"));
  signOut->setAccessibleName(QStringLiteral("Sign out"));
  signOut->setAutoRaise(true);
  signOut->setFocusPolicy(Qt::NoFocus);
  connect(signOut, &QToolButton::clicked, this, [this] { Async::startDetached(m_store.logout()); });
  footerRow->addWidget(signOut);
  footerColumn->addLayout(footerRow);
  column->addWidget(m_sidebarFooter);

  m_sidebarAnimation = new QVariantAnimation(this);
  m_sidebarAnimation->setDuration(kSidebarAnimationMs);
  m_sidebarAnimation->setEasingCurve(QEasingCurve::OutCubic);
  // Each step sets a new fixed width, and the row layout gives the page beside the sidebar the
  // rest.
  connect(m_sidebarAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { m_sidebar->setFixedWidth(v.toInt()); });
  return m_sidebar;
}

// Replaces all entries, since their look and contents depend on the selected page and on whether
// the sidebar is collapsed. It must run after either has changed.
void ErpShellScreen::rebuildSidebarEntries() {
  for (QPushButton *entry : m_entries) {
    // The entries are built again: the focus on one moves to its successor,
    // not on along the chain.
    if (entry->hasFocus()) setFocus(Qt::OtherFocusReason);
    // The old entry lives on until the event loop deletes it. Without its name, a lookup by object
    // name can't find it in place of its successor.
    entry->setObjectName(QString());
    entry->hide();
    // Deletion is deferred because this call often comes from the click handler of one of these
    // very entries.
    entry->deleteLater();
  }
  m_entries.clear();
  for (int i = 0; i < kShellPageCount; ++i) {
    const ShellPage page = *shellPageAt(i);
    const QString label = shellPageLabel(page);
    const QString shortcut = shellPageShortcutLabel(page);
    const bool selected = page == m_selectedPage;
    ErpBoxLook look;
    if (selected) {
      look.gradient = {erpColor(ErpColor::primary), erpColor(ErpColor::secondary)};
      look.border = erpColor(ErpColor::sidebarAccent);
    } else {
      look.fill = erpColor(ErpColor::sidebarEntryFill);
      look.border = erpColor(ErpColor::sidebarEntryBorder);
      look.hoverFill = erpColor(ErpColor::sidebarEntryHover);
    }
    auto *entry = new ErpBoxButton(look);
    entry->setObjectName(QStringLiteral("sidebarEntry%1").arg(i));
    entry->setText(label);
    entry->setAccessibleName(label);
    // The current page reads as the checked entry, with its shortcut.
    entry->setCheckable(true);
    entry->setChecked(selected);
    entry->setAccessibleDescription(selected ? QStringLiteral("Current page, ") + shortcut : shortcut);
    entry->setCursor(Qt::PointingHandCursor);
    // Reached by Tab from the frame (a click leaves the focus where it was).
    entry->setFocusPolicy(Qt::TabFocus);
    // The height found by the last fit is used again, so a rebuild doesn't undo what
    // fitSidebarEntries worked out.
    entry->setFixedHeight(m_entryHeight);
    entry->setProperty("selected", selected);
    auto *row = new QHBoxLayout(entry);
    // The icon and the label are centred in whatever height the entry has.
    row->setContentsMargins(m_sidebarCollapsed ? 0 : 12, 0, m_sidebarCollapsed ? 0 : 12, 0);
    row->setSpacing(11);
    const QColor iconColor = selected ? QColor(Qt::white) : erpColor(ErpColor::sidebarMuted);
    auto *icon = new ErpIconView(ErpIcons::glyph(pageGlyph(page)), m_sidebarCollapsed ? 19 : 18, iconColor);
    // The icon lies on top of the button. Letting the mouse through keeps clicks and hovering on
    // the entry itself; the label and the chip below do the same.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_sidebarCollapsed) {
      row->addStretch(1);
      row->addWidget(icon);
      row->addStretch(1);
      // A collapsed entry shows just its icon, so the tooltip carries the name and the shortcut.
      entry->setToolTip(label + QStringLiteral(" (") + shortcut + QStringLiteral(")"));
    } else {
      row->addWidget(icon);
      auto *text =
          new ErpTextLabel(label, 13, selected ? 700 : 600, selected ? QColor(Qt::white) : erpColor(ErpColor::border));
      text->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(text, 1);
      auto *chip = new ErpPillLabel(shortcut, 9.5, 700, selected ? QColor(Qt::white) : erpColor(ErpColor::sidebarMuted),
                                    withAlphaFraction(Qt::white, selected ? 0.18 : 0.07), 4, QMarginsF(5, 1, 5, 1));
      QFont mono = chip->font();
      mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
      chip->setFont(mono);
      chip->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(chip);
    }
    // navigateTo may replace the entry while its own handler is running, so the button is reached
    // through a guard afterwards. Its check has to be set again because a checkable button flips
    // on a click, even when the navigation was ignored.
    QPointer<ErpBoxButton> guard(entry);
    connect(entry, &QPushButton::clicked, this, [this, page, guard] {
      navigateTo(page);
      // A press folded into the one before keeps the entries as they were.
      if (guard) guard->setChecked(page == m_selectedPage);
    });
    // Old entries stay in the column until they are deleted, but take no room as they are hidden.
    // Inserting at i puts the new ones ahead of them and of the stretch, in the order of the page
    // table.
    m_entryColumn->insertWidget(i, entry);
    m_entries.append(entry);
  }
  // Tab goes from the frame down the page table, then on to the top bar.
  QWidget *previous = this;
  // Qt links the tab chain pair by pair, so each entry is placed behind the one before it,
  // beginning with the frame.
  for (QPushButton *entry : std::as_const(m_entries)) {
    QWidget::setTabOrder(previous, entry);
    previous = entry;
  }
}

// Picks the spacing, margins and entry height for the given height of the scroll area. Thirteen
// entries at the roomy setting need 13 * 40 + 12 * 4 + 2 * 12 = 592; from that height up nothing
// is tightened.
void ErpShellScreen::fitSidebarEntries(int height) {
  constexpr int kRoomyHeight = 40, kRoomyGap = 4, kRoomyMargin = 12, kLowest = 30;
  const int count = int(m_entries.size());
  // A resize can arrive before the entries are built. Returning here also avoids a division by
  // zero below.
  if (count == 0) return;
  const auto listHeight = [count](int entry, int gap, int margin) {
    return count * entry + (count - 1) * gap + 2 * margin;
  };
  int entry = kRoomyHeight, gap = kRoomyGap, margin = kRoomyMargin;
  if (listHeight(entry, gap, margin) > height) {
    // Short: tighter spacing first, then lower entries, down to a floor
    // where the list scrolls again.
    gap = 2;
    margin = 6;
    // listHeight with an entry height of 0 is the room that gaps and margins take. For 13 entries
    // that is 24 + 12 = 36, so a height of 500 gives 464 / 13 = 35, rounded down so the total of
    // 491 still fits. A height of 400 would give 28, which is raised to the floor of 30, and the
    // list scrolls.
    entry = std::clamp((height - listHeight(0, gap, margin)) / count, kLowest, kRoomyHeight);
  }
  m_entryColumn->setSpacing(gap);
  m_entryColumn->setContentsMargins(10, margin, 10, margin);
  // Most resizes leave the entry height alone, and then the buttons aren't touched. Otherwise the
  // new height is also stored for the next rebuild.
  if (entry == m_entryHeight) return;
  m_entryHeight = entry;
  for (QPushButton *e : std::as_const(m_entries)) e->setFixedHeight(entry);
}

// The texts go or come at once and the entries are rebuilt in their new form; the width follows
// over the animation. The flag is flipped first because all the later steps read it.
void ErpShellScreen::toggleSidebar() {
  m_sidebarCollapsed = !m_sidebarCollapsed;
  m_sidebarHeaderText->setVisible(!m_sidebarCollapsed);
  m_sidebarFooter->setVisible(!m_sidebarCollapsed);
  rebuildSidebarEntries();
  setSidebarWidth();
}

void ErpShellScreen::setSidebarWidth() {
  // The animation restarts from the width the sidebar has now. Toggled again at 150 while closing,
  // it opens from 150 to 244 without a jump.
  m_sidebarAnimation->stop();
  m_sidebarAnimation->setStartValue(m_sidebar->width());
  m_sidebarAnimation->setEndValue(m_sidebarCollapsed ? kCollapsedWidth : kExpandedWidth);
  m_sidebarAnimation->start();
}

// ---- Top bar ------------------------------------------------------------------

QWidget *ErpShellScreen::buildTopBar() {
  auto *bar = new Band(ErpColor::white, ErpColor::border);
  bar->setObjectName(QStringLiteral("topBar"));
  bar->setFixedHeight(64);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(0);

  auto *toggle = new QToolButton;
  toggle->setObjectName(QStringLiteral("toggleSidebar"));
  toggle->setIcon(ErpIcons::glyph(ErpGlyph::chevronLeft, erpColor(ErpColor::textSecondary)));
  toggle->setToolTip(QStringLiteral("Toggle Sidebar"));
  toggle->setAccessibleName(QStringLiteral("Toggle Sidebar"));
  toggle->setAutoRaise(true);
  toggle->setIconSize(QSize(22, 22));
  connect(toggle, &QToolButton::clicked, this, &ErpShellScreen::toggleSidebar);
  row->addWidget(toggle);
  row->addSpacing(8);

  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("topSearch"));
  m_search->setAccessibleName(QStringLiteral("Search"));
  m_search->setPlaceholderText(QStringLiteral("Search Patient, Test, Report, Invoice..."));
  QAction *searchIcon =
      m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::textMuted)), QLineEdit::LeadingPosition);
  searchIcon->setText(QStringLiteral("Search"));
  // The magnifier only marks the field; it takes no focus and does nothing.
  for (QToolButton *button : m_search->findChildren<QToolButton *>()) button->setFocusPolicy(Qt::NoFocus);
  m_search->setMaximumWidth(360);
  m_search->setMinimumWidth(160);
  m_search->setFixedHeight(38);
  // The search runs on Enter, not while typing, so the page isn't switched in the middle of a
  // word.
  connect(m_search, &QLineEdit::returnPressed, this, [this] { submitSearch(m_search->text()); });
  row->addWidget(m_search, 1);
  row->addSpacing(12);
  row->addStretch(0);

  m_syncPill = chipButton(ErpGlyph::cloudOff, ErpColor::offline, ErpColor::offlineFill, ErpColor::offlineBorder, 14,
                          &m_syncPillText);
  m_syncPill->setObjectName(QStringLiteral("syncPill"));
  m_syncPill->setFixedHeight(30);
  // The task itself is returned, not started detached, so SingleRun is handed the whole run up to
  // the end of the sync.
  SingleRun::attach(m_syncPill, [this] { return runManualSync(); });
  row->addWidget(m_syncPill);
  row->addSpacing(10);

  m_bell = new QToolButton;
  m_bell->setObjectName(QStringLiteral("notificationsBell"));
  m_bell->setIcon(ErpIcons::glyph(ErpGlyph::bell, erpColor(ErpColor::textSecondary)));
  m_bell->setIconSize(QSize(24, 24));
  m_bell->setToolTip(QStringLiteral("Notifications"));
  m_bell->setAccessibleName(QStringLiteral("Notifications"));
  m_bell->setAutoRaise(true);
  m_bell->setFixedSize(36, 36);
  m_badge =
      new ErpPillLabel(QString(), 10, 800, Qt::white, erpColor(ErpColor::countBadge), 8, QMarginsF(4, 0, 4, 0), m_bell);
  m_badge->setObjectName(QStringLiteral("notificationsBadge"));
  m_badge->setAlignment(Qt::AlignCenter);
  m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The badge is a plain child of the bell, outside any layout, so it is placed by hand. Starting
  // at 20 and 16 wide, it ends at 36, flush with the bell's right edge.
  m_badge->setGeometry(20, 0, 16, 16);
  connect(m_bell, &QToolButton::clicked, this, &ErpShellScreen::showNotificationsMenu);
  row->addWidget(m_bell);
  row->addSpacing(10);

  auto *dateChip = new ErpCardFrame;
  dateChip->setObjectName(QStringLiteral("dateChip"));
  dateChip->setRadius(8);
  dateChip->setFill(erpColor(ErpColor::fillSubtle));
  dateChip->setBorder(erpColor(ErpColor::border));
  auto *dateRow = new QHBoxLayout(dateChip);
  dateRow->setContentsMargins(10, 6, 10, 6);
  dateRow->setSpacing(6);
  dateRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::calendar), 15, erpColor(ErpColor::primary)));
  m_date = new ErpTextLabel(QString(), ErpText::chip);
  m_date->setObjectName(QStringLiteral("dateText"));
  dateRow->addWidget(m_date);
  // A chip as tall as the Help chip beside it, centred in the bar.
  dateChip->setFixedHeight(kChipHeight);
  row->addWidget(dateChip, 0, Qt::AlignVCenter);
  row->addSpacing(10);

  ErpTextLabel *helpText = nullptr;
  auto *help = chipButton(ErpGlyph::help, ErpHue::violet700, ErpHue::violet50, ErpHue::violet200, 8, &helpText);
  helpText->setText(QStringLiteral("Help"));
  // The minimum is taken from the text that was just set, so a narrow bar can't cut the word.
  helpText->setMinimumWidth(helpText->sizeHint().width());
  help->setText(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("helpChip"));
  help->setFixedHeight(kChipHeight);
  connect(help, &QPushButton::clicked, this, &ErpShellScreen::showHelpDialog);
  row->addWidget(help, 0, Qt::AlignVCenter);
  row->addSpacing(12);

  m_userButton = new QToolButton;
  m_userButton->setObjectName(QStringLiteral("userMenu"));
  m_userButton->setAccessibleName(QStringLiteral("User menu"));
  m_userButton->setAutoRaise(true);
  m_userButton->setCursor(Qt::PointingHandCursor);
  m_userButton->setFixedHeight(44);
  auto *userRow = new QHBoxLayout(m_userButton);
  userRow->setContentsMargins(4, 0, 4, 0);
  userRow->setSpacing(8);
  m_avatar = new ErpPillLabel(QString(), 14, 800, erpColor(ErpHue::navy), erpColor(ErpColor::primaryBorder), 17,
                              QMarginsF(0, 0, 0, 0));
  m_avatar->setObjectName(QStringLiteral("avatar"));
  m_avatar->setAlignment(Qt::AlignCenter);
  m_avatar->setFixedSize(34, 34);
  userRow->addWidget(m_avatar);
  // Kept as a member because refreshFrame sets its width from the texts it holds.
  m_userNames = new QWidget;
  QWidget *names = m_userNames;
  names->setMaximumWidth(kUserNamesMaxWidth);
  auto *nameColumn = new QVBoxLayout(names);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(0);
  m_userName = new ErpTextLabel(QString(), {12.5, 700, ErpColor::text});
  m_userName->setObjectName(QStringLiteral("userName"));
  m_userRole = new ErpTextLabel(QString(), ErpText::smallCaption);
  m_userRole->setObjectName(QStringLiteral("userRole"));
  nameColumn->addWidget(m_userName);
  nameColumn->addWidget(m_userRole);
  userRow->addWidget(names);
  userRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::chevronDown), 16, erpColor(ErpColor::textMuted)));
  // The search for children is recursive and so reaches the two name labels as well. It has to
  // come after all parts are added, since a part added later would swallow clicks meant for the
  // button.
  for (QWidget *w : m_userButton->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);

  connect(m_userButton, &QToolButton::clicked, this, [this] {
    const UserInfo &user = m_store.session()->user;
    auto *menu = new ErpMenu(this);
    // A new menu is built on each click with the current user's details, and deletes itself when
    // it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("userMenuPopup"));
    auto *header = new QWidgetAction(menu);
    auto *box = new QWidget;
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 8, 12, 8);
    boxColumn->addWidget(new ErpTextLabel(user.name, {13, 800, ErpColor::text}));
    boxColumn->addWidget(new ErpTextLabel(user.email, {12, 500, ErpColor::textMuted}));
    header->setDefaultWidget(box);
    // The header just shows who is signed in. Disabled, it can't be chosen like the actions under
    // it.
    header->setEnabled(false);
    menu->addAction(header);
    menu->addSeparator();
    // The doubled ampersand shows as one, because a single one would mark a shortcut letter. The
    // data string is the key chooseUserMenu compares, so the two places must be changed together.
    menu->addAction(ErpIcons::glyph(ErpGlyph::refresh), QStringLiteral("Sync && Refresh Cloud"))
        ->setData(QStringLiteral("refresh"));
    menu->addAction(ErpIcons::glyph(ErpGlyph::settings), QStringLiteral("Lab Settings"))
        ->setData(QStringLiteral("settings"));
    QAction *signOut =
        menu->addAction(ErpIcons::glyph(ErpGlyph::logout, erpColor(ErpColor::error)), QStringLiteral("Sign out"));
    signOut->setData(QStringLiteral("logout"));
    signOut->setObjectName(QStringLiteral("userMenuSignOut"));
    ErpMenu::setActionColor(signOut, erpColor(ErpColor::error));
    connect(menu, &QMenu::triggered, this, [this](QAction *chosen) {
      const QString value = chosen->data().toString();
      // Dispatch after the menu has closed.
      QTimer::singleShot(0, this, [this, value] { chooseUserMenu(value); });
    });
    // The offset equals the button's fixed height of 44, which opens the menu directly below it.
    menu->popup(m_userButton->mapToGlobal(QPoint(0, 44)));
  });
  row->addWidget(m_userButton);
  return bar;
}

// Acts on the key stored in the chosen action. A key it doesn't know does nothing.
void ErpShellScreen::chooseUserMenu(const QString &value) {
  if (value == QLatin1String("refresh")) {
    Async::startDetached(m_store.syncBootstrap());
  } else if (value == QLatin1String("settings")) {
    navigateTo(ShellPage::settings);
  } else if (value == QLatin1String("logout")) {
    Async::startDetached(m_store.logout());
  }
}

// Starts the same sync as a press on the pill, but detached and without going through SingleRun.
void ErpShellScreen::tapSyncPill() { Async::startDetached(runManualSync()); }

QCoro::Task<> ErpShellScreen::runManualSync() {
  QPointer<ErpShellScreen> self(this);
  // While this flag is set, refreshFrame shows the syncing text whatever the store reports, so
  // store changes during the run don't bring the old text back. The refresh right after it makes
  // the text appear before the wait.
  m_syncing = true;
  refreshFrame();
  // Changes waiting in the queue are sent first. With 0 waiting, the run fetches from the server
  // instead.
  QCoro::Task<> syncing = m_store.pendingQueueCount() == 0 ? m_store.syncBootstrap() : m_store.syncPendingQueue();
  co_await std::move(syncing);
  // The shell may have been deleted during the sync, and then neither the flag nor the labels may
  // be touched.
  if (!self) co_return;
  m_syncing = false;
  refreshFrame();
}

QString ErpShellScreen::syncPillText() const {
  return shellSyncPillText(m_store.isOffline(), m_store.pendingQueueCount());
}

QString ErpShellScreen::dateText() const { return shellDateText(Clock::now().date()); }

// ---- Footer -------------------------------------------------------------------

QWidget *ErpShellScreen::buildFooter() {
  auto *footer = new Band(ErpColor::white, ErpColor::border, Qt::TopEdge);
  footer->setObjectName(QStringLiteral("shellFooter"));
  auto *row = new QHBoxLayout(footer);
  row->setContentsMargins(20, 8, 20, 8);
  row->addWidget(new ErpTextLabel(BuildSettings::productNotice(), ErpText::caption), 1);
  // Left empty here; refreshFrame fills it from the session.
  m_tenant = new ErpTextLabel(QString(), ErpText::captionStrong);
  m_tenant->setObjectName(QStringLiteral("tenantText"));
  row->addWidget(m_tenant);
  return footer;
}

// ---- Refresh from the store -------------------------------------------------

void ErpShellScreen::onStoreChanged() {
  if (!m_alive) return;
  // Alerts are taken up before the session test below, so one that comes along with a sign-out is
  // still queued.
  onStoreAlertChanged();
  // Signed out: the root replaces the shell; until then keep what is shown.
  if (!m_store.session()) return;
  prepareForPages();
  refreshFrame();
}

void ErpShellScreen::prepareForPages() {
  // Made on worker threads while the user is elsewhere, so the first visit
  // to Reports and the first keystroke in Test Entry's picker find them
  // ready; a list that has not changed costs nothing.
  ReportsListIndex::prepare(m_derived, m_store.reports());
  PatientPickerState::prepare(m_derived, m_store.patients());
}

// Copies the store's values into the labels and can be called at any time. Without a session it
// changes nothing, not even the banner.
void ErpShellScreen::refreshFrame() {
  if (!m_store.session()) return;
  const LabSession &session = *m_store.session();
  m_labName->setText(shellLabDisplayName(session.lab.name));
  m_avatar->setText(shellAvatarLetter(session.user.name));
  m_userName->setText(session.user.name);
  m_userRole->setText(shellRoleLabel(session.user.isSuperAdmin, session.user.roles));
  // The button lays its parts out itself, so it takes its width from them:
  // the name and role as wide as they need, up to the limit.
  const int namesWidth = qMin(kUserNamesMaxWidth, qMax(m_userName->sizeHint().width(), m_userRole->sizeHint().width()));
  // The wider of the two texts counts, up to the limit: hints of 80 and 95 give 95, while 160 is
  // held at 125. The width is fixed because the layout inside the button doesn't size the button.
  m_userNames->setFixedWidth(namesWidth);
  // Left margin, avatar, gap, names, gap, arrow and right margin, in that order. With the names at
  // their limit of 125 this comes to 199. A change to the margins, spacing or sizes in buildTopBar
  // has to be made here too.
  m_userButton->setFixedWidth(4 + 34 + 8 + namesWidth + 8 + 16 + 4);
  m_tenant->setText(shellTenantText(session.lab.id, session.lab.code));
  m_date->setText(dateText());
  // A date is never cut: the top bar's minimum width counts all of it.
  m_date->setMinimumWidth(m_date->sizeHint().width());
  const QString pill = m_syncing ? QStringLiteral("Syncing...") : syncPillText();
  m_syncPill->setText(pill);
  m_syncPillText->setText(pill);
  // Measured again after each change of text, so the minimum follows the pill from a long text to
  // a short one.
  m_syncPillText->setMinimumWidth(m_syncPillText->sizeHint().width());
  m_syncPill->setAccessibleName(pill);
  // An empty text means there is nothing to report, and the whole pill goes away.
  m_syncPill->setVisible(!pill.isEmpty());
  const int badge = notificationBadge();
  m_badge->setText(QString::number(badge));
  m_badge->setVisible(badge > 0);
  // The badge is a separate widget on top of the bell, so the count is also put into the bell's
  // accessible name, for example "Notifications, 3".
  m_bell->setAccessibleName(badge > 0 ? QStringLiteral("Notifications, %1").arg(badge)
                                      : QStringLiteral("Notifications"));
  refreshBanner();
}

// ---- Navigation ---------------------------------------------------------------

void ErpShellScreen::navigateTo(ShellPage page) {
  // The common way to a page from the sidebar, the menus and the pages' own callbacks. It also
  // closes what is open above the frame and moves the focus, which the methods that open a page
  // with a patient, a report or a search don't do.
  if (!m_alive || !isVisible()) return;
  const qint64 now = Clock::nowMs();
  // After a request for Reports at 1000 ms, another at 1080 is dropped, while one for a different
  // page goes through at once. The absolute difference keeps a clock that was set far back from
  // blocking the page.
  if (page == m_lastNavigationPage && qAbs(now - m_lastNavigationMs) < kRepeatWindowMs) return;
  // Ignored requests don't move this time on. A key repeating every 50 ms therefore gets through
  // at 0 and again at 150, not just once.
  m_lastNavigationMs = now;
  m_lastNavigationPage = page;
  // Close menus and dialogs open above the frame.
  for (int i = 0; i < kMaxRoutesClosed; ++i) {
    // A popup such as an open menu is closed before a modal window. The loop ends when nothing is
    // left, when the shell's own window is reached, or when a window refuses to close.
    QWidget *top = QApplication::activePopupWidget();
    if (!top) top = QApplication::activeModalWidget();
    if (!top || top == window()) break;
    if (!top->close()) break;
  }
  // Barrier dialogs still showing as direct children of the window are closed as well, whether or
  // not the loop above reached them.
  for (ErpBarrierDialog *dialog : window()->findChildren<ErpBarrierDialog *>(Qt::FindDirectChildrenOnly)) {
    if (dialog->isVisible()) dialog->close();
  }
  // A plain navigation opens Reports with no report chosen. The methods that do open one set
  // m_openReport themselves and don't pass through here.
  m_openReport.reset();
  m_selectedPage = page;
  // A switch made from a focused sidebar entry keeps the keyboard there, on
  // the new page's entry; the frame (whose keys are the shortcuts) gets it
  // otherwise.
  const bool fromSidebar = m_entries.contains(qobject_cast<QPushButton *>(QApplication::focusWidget()));
  // Where the focus was has to be read before this call, because the rebuild moves it off a
  // focused entry to the frame.
  rebuildSidebarEntries();
  buildCurrentScreen();
  // The entries are new objects now, so the focus goes to the one at the page's place in the
  // table. The bounds are tested in case the page has no entry there.
  if (const int index = shellPageIndex(page); fromSidebar && index >= 0 && index < m_entries.size())
    m_entries[index]->setFocus(Qt::TabFocusReason);
  else
    focusShell();
}

void ErpShellScreen::submitSearch(const QString &text) {
  // The query is stored before the page is built, as PatientsScreen gets it at construction or,
  // when already open, through setInitialSearch. The focus isn't moved, so the user can go on
  // typing in the search field.
  m_searchQuery = text.trimmed();
  m_selectedPage = ShellPage::patients;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::newReportFor(const PatientModel &patient) {
  // Stored first, because the Test Entry page is given the patient when it is constructed.
  m_entryPatient = patient;
  m_selectedPage = ShellPage::testEntry;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::entrySaved(const DiagnosticReportModel &report) {
  // The patient is dropped once the report is saved, so the next Test Entry page doesn't start
  // with the same one. The saved report then opens on the Reports page.
  m_entryPatient.reset();
  m_openReport = report;
  m_selectedPage = ShellPage::reports;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::openReportFromDashboard(const DiagnosticReportModel &report) {
  // Set before the page is built, since ReportsScreen receives the report at construction. It
  // stays set until the next navigateTo.
  m_openReport = report;
  m_selectedPage = ShellPage::reports;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::focusShell() {
  // A hidden shell, or one being destroyed, takes no focus.
  if (m_alive && isVisible() && focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
}

// Shows the page for m_selectedPage, either by updating the present one or by replacing it.
// Whatever the page opens with must already be in the members.
void ErpShellScreen::buildCurrentScreen() {
  const ShellPage kind = pageKind(m_selectedPage);
  if (m_page && kind == m_pageKind) {
    // At most one of these casts succeeds. Going from the test master to the test list keeps the
    // same CatalogScreen and just changes its mode; a page of another type is left exactly as it
    // is.
    if (auto *patients = qobject_cast<PatientsScreen *>(m_page)) patients->setInitialSearch(m_searchQuery);
    if (auto *reports = qobject_cast<ReportsScreen *>(m_page)) reports->setInitialReport(m_openReport);
    if (auto *catalog = qobject_cast<CatalogScreen *>(m_page)) catalog->setMode(catalogMode(m_selectedPage));
    return;
  }
  if (m_page) {
    // A page may be switching away from inside its own callback.
    m_page->hide();
    // The old page is hidden at once but deleted from the event loop, so a callback still running
    // inside it can finish.
    m_page->deleteLater();
    m_page = nullptr;
  }
  m_pageKind = kind;
  QWidget *page = nullptr;
  // The choice uses the selected page, not its kind, although the three catalogue pages lead to
  // one class. catalogMode needs the exact page to open it in the right mode.
  switch (m_selectedPage) {
  case ShellPage::dashboard:
    // Pages ask for other pages through these callbacks, so the switching stays in the shell. The
    // lambdas hold the shell's address, which is valid because the shell deletes its page before
    // it goes.
    page = new DashboardScreen(
        m_store, [this](ShellPage to) { navigateTo(to); },
        [this](const DiagnosticReportModel &report) { openReportFromDashboard(report); });
    break;
  case ShellPage::testEntry:
    page = new TestEntryScreen(m_store, m_derived, m_entryPatient,
                               [this](const DiagnosticReportModel &report) { entrySaved(report); });
    break;
  case ShellPage::patients:
    page = new PatientsScreen(m_store, m_derived, m_searchQuery,
                              [this](const PatientModel &patient) { newReportFor(patient); });
    break;
  case ShellPage::reports:
    page = new ReportsScreen(m_store, m_derived, m_openReport, [this] { navigateTo(ShellPage::patients); });
    break;
  case ShellPage::incomeExpense: page = new ExpensesScreen(m_store); break;
  case ShellPage::referralDoctors: page = new DoctorsScreen(m_store); break;
  case ShellPage::testMaster:
  case ShellPage::testCategory:
  case ShellPage::testList: page = new CatalogScreen(m_store, catalogMode(m_selectedPage)); break;
  case ShellPage::sampleTracking: page = new SamplesScreen(m_store, m_derived); break;
  case ShellPage::inventory: page = new InventoryScreen(m_store); break;
  case ShellPage::usersPermission: page = new StaffScreen(m_store); break;
  case ShellPage::settings: page = new SettingsScreen(m_store, [this] { navigateTo(ShellPage::reports); }); break;
  }
  m_page = page;
  // Adding the page to the layout makes it a child of the page area. A replaced page may still be
  // in the same layout for a moment, hidden and taking no room.
  m_pageHost->addWidget(page);
}
