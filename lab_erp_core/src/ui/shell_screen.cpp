#include "ui/shell_screen.h"

#include "config/build_settings.h"
#include "models/clock.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "ui/catalog_screen.h"
#include "ui/dashboard_screen.h"
#include "ui/doctors_screen.h"
#include "ui/expenses_screen.h"
#include "ui/inventory_screen.h"
#include "ui/patients_screen.h"
#include "ui/reports/reports_screen.h"
#include "ui/samples_screen.h"
#include "ui/settings_screen.h"
#include "ui/staff_screen.h"
#include "ui/test_entry/test_entry_screen.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWidgetAction>

namespace {

constexpr int kExpandedWidth = 244;
constexpr int kCollapsedWidth = 72;
constexpr int kSidebarAnimationMs = 180;
constexpr qint64 kRepeatWindowMs = 120;
constexpr int kMaxRoutesClosed = 5;
constexpr int kChipHeight = 34;
constexpr int kUserNamesMaxWidth = 125;

QColor argb(quint32 v) { return QColor::fromRgba(v); }

ErpGlyph pageGlyph(int index) {
  static const ErpGlyph glyphs[] = {
      ErpGlyph::home,        ErpGlyph::addCircle, ErpGlyph::people,    ErpGlyph::report, ErpGlyph::receipt,
      ErpGlyph::medicalCase, ErpGlyph::hub,       ErpGlyph::tag,       ErpGlyph::listCheck, ErpGlyph::qrScanner,
      ErpGlyph::box,         ErpGlyph::personGear, ErpGlyph::settings,
  };
  return glyphs[index];
}

// Page kinds: the three catalogue pages share one kind, so moving among them
// keeps the catalogue screen.
int pageKind(int index) {
  if (index >= 6 && index <= 8) return 6;
  if (index < 0 || index >= ErpShellScreen::pageCount()) return -2;
  return index;
}

CatalogViewMode catalogMode(int index) {
  if (index == 6) return CatalogViewMode::master;
  if (index == 7) return CatalogViewMode::category;
  return CatalogViewMode::testList;
}

QFrame *hairline(const QColor &color) {
  auto *line = new QFrame;
  line->setFixedHeight(1);
  line->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(color.name(QColor::HexArgb)));
  return line;
}

} // namespace

// ---- Page table -------------------------------------------------------------

const QList<ErpShellScreen::PageEntry> &ErpShellScreen::pageTable() {
  static const QList<PageEntry> table = {
      {QStringLiteral("Dashboard"), QStringLiteral("Alt+1")},
      {QStringLiteral("Test Entry"), QStringLiteral("Alt+2")},
      {QStringLiteral("Patients"), QStringLiteral("Alt+3")},
      {QStringLiteral("Reports"), QStringLiteral("Alt+4")},
      {QStringLiteral("Income & Expense"), QStringLiteral("Alt+5")},
      {QStringLiteral("Referral Doctors"), QStringLiteral("Alt+6")},
      {QStringLiteral("Test Master"), QStringLiteral("Alt+7")},
      {QStringLiteral("Test Category"), QStringLiteral("Alt+8")},
      {QStringLiteral("Test List"), QStringLiteral("Alt+9")},
      {QStringLiteral("Sample Tracking"), QStringLiteral("Alt+0")},
      {QStringLiteral("Inventory"), QStringLiteral("Alt+I")},
      {QStringLiteral("Users & Permission"), QStringLiteral("Alt+U")},
      {QStringLiteral("Settings"), QStringLiteral("Alt+S")},
  };
  return table;
}

int ErpShellScreen::pageCount() { return int(pageTable().size()); }

QString ErpShellScreen::labDisplayName(const QString &labName) {
  if (labName.toLower().contains(QStringLiteral("pathology"))) return labName;
  return labName + QStringLiteral(" Pathology");
}

QString ErpShellScreen::roleLabel(bool isSuperAdmin, const QStringList &roles) {
  if (isSuperAdmin) return QStringLiteral("Super Admin");
  if (!roles.isEmpty()) return roles.first();
  return QStringLiteral("Administrator");
}

QString ErpShellScreen::avatarLetter(const QString &name) {
  if (name.isEmpty()) return QStringLiteral("A");
  return name.left(1).toUpper();
}

// ---- Creation -----------------------------------------------------------------

ErpShellScreen::ErpShellScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("ErpShellScreen"));
  setAccessibleName(QStringLiteral("ErpShellScreenFocus"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("#ErpShellScreen{background:#F1F5F9;}"));
  m_focusFrame = this;

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(buildSidebar());

  auto *main = new QWidget;
  auto *column = new QVBoxLayout(main);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTopBar());

  m_banner = new QFrame;
  m_banner->setObjectName(QStringLiteral("errorBanner"));
  m_banner->setStyleSheet(QStringLiteral("#errorBanner{background:#FEF2F2;border-bottom:1px solid #FECACA;}"));
  auto *bannerRow = new QHBoxLayout(m_banner);
  bannerRow->setContentsMargins(20, 8, 12, 8);
  m_bannerText = new ErpTextLabel(QString(), 13, 600, argb(0xFFDC2626));
  m_bannerText->setObjectName(QStringLiteral("errorBannerText"));
  auto *dismiss = new QPushButton(QStringLiteral("Dismiss"));
  ErpTheme::setButtonKind(dismiss, ErpButtonKind::text);
  connect(dismiss, &QPushButton::clicked, this, [this] { m_store.clearMessages(); });
  bannerRow->addWidget(m_bannerText, 1);
  bannerRow->addWidget(dismiss);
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
  connect(&m_store, &ErpStore::changed, this, &ErpShellScreen::onStoreChanged);
  // The store's held warnings (an unreadable queue, kept changes) are shown.
  onStoreAlertChanged();
  qApp->installEventFilter(this);

  rebuildSidebarEntries();
  buildCurrentScreen();
  refreshFrame();
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) focusShell();
  });
}

ErpShellScreen::~ErpShellScreen() {
  m_alive = false;
  qApp->removeEventFilter(this);
  // Ends a running drain: its dialog finishes and the drain sees the shell gone.
  for (QDialog *dialog : findChildren<QDialog *>()) {
    dialog->done(0);
    // The drain waiting on an alert resumes through a queued call to that
    // dialog, which would be dropped if the dialog died with the shell; the
    // dialog stays until that call has run, so the waiting frames are freed.
    if (dialog->objectName().startsWith(QLatin1String("erp-global-alert-"))) {
      dialog->setParent(nullptr);
      dialog->deleteLater();
    }
  }
}

void ErpShellScreen::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  focusShell();
}

// ---- Sidebar ------------------------------------------------------------------

QWidget *ErpShellScreen::buildSidebar() {
  m_sidebar = new QWidget;
  m_sidebar->setObjectName(QStringLiteral("sidebar"));
  m_sidebar->setAttribute(Qt::WA_StyledBackground, true);
  m_sidebar->setStyleSheet(QStringLiteral("#sidebar{background:#0B2247;}"));
  m_sidebar->setFixedWidth(kExpandedWidth);
  auto *column = new QVBoxLayout(m_sidebar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *header = new QPushButton;
  header->setObjectName(QStringLiteral("sidebarHeader"));
  header->setAccessibleName(QStringLiteral("Dashboard home"));
  header->setFixedHeight(64);
  header->setCursor(Qt::PointingHandCursor);
  header->setFocusPolicy(Qt::NoFocus);
  header->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
  auto *headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 16, 0);
  headerRow->setSpacing(10);
  headerRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::science), 26, argb(0xFF7DD3FC)));
  m_sidebarHeaderText = new QWidget;
  auto *texts = new QVBoxLayout(m_sidebarHeaderText);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(1);
  m_labName = new ErpTextLabel(QString(), 14, 800, Qt::white);
  m_labName->setObjectName(QStringLiteral("sidebarLabName"));
  texts->addWidget(m_labName);
  texts->addWidget(new ErpTextLabel(QStringLiteral("Pathology Management System"), 10.5, 500, argb(0xFF93C5FD)));
  headerRow->addWidget(m_sidebarHeaderText, 1);
  for (int i = 0; i < headerRow->count(); ++i) {
    if (QWidget *w = headerRow->itemAt(i)->widget()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  connect(header, &QPushButton::clicked, this, [this] { navigateTo(0); });
  column->addWidget(header);
  column->addWidget(hairline(QColor(255, 255, 255, 24)));

  auto *scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("sidebarPages"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  auto *list = new QWidget;
  list->setObjectName(QStringLiteral("sidebarList"));
  list->setStyleSheet(QStringLiteral("#sidebarList{background:#0B2247;}"));
  m_entryColumn = new QVBoxLayout(list);
  m_entryColumn->setContentsMargins(10, 12, 10, 12);
  m_entryColumn->setSpacing(4);
  m_entryColumn->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);

  m_sidebarFooter = new QWidget;
  auto *footerColumn = new QVBoxLayout(m_sidebarFooter);
  footerColumn->setContentsMargins(0, 0, 0, 0);
  footerColumn->setSpacing(0);
  footerColumn->addWidget(hairline(QColor(255, 255, 255, 24)));
  auto *footerRow = new QHBoxLayout;
  footerRow->setContentsMargins(10, 10, 10, 10);
  footerRow->addWidget(new ErpTextLabel(m_store.profile().displayLabel, 11, 500, argb(0xFF94A3B8)), 1);
  auto *signOut = new QToolButton;
  signOut->setObjectName(QStringLiteral("sidebarSignOut"));
  signOut->setIcon(ErpIcons::glyph(ErpGlyph::logout, argb(0xFFF87171)));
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
  connect(m_sidebarAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant &v) { m_sidebar->setFixedWidth(v.toInt()); });
  return m_sidebar;
}

void ErpShellScreen::rebuildSidebarEntries() {
  for (QPushButton *entry : m_entries) {
    entry->setObjectName(QString());
    entry->hide();
    entry->deleteLater();
  }
  m_entries.clear();
  const QList<PageEntry> &table = pageTable();
  for (int i = 0; i < table.size(); ++i) {
    const bool selected = i == m_selectedIndex;
    auto *entry = new QPushButton;
    entry->setObjectName(QStringLiteral("sidebarEntry%1").arg(i));
    entry->setAccessibleName(table[i].label);
    entry->setCursor(Qt::PointingHandCursor);
    entry->setFocusPolicy(Qt::NoFocus);
    entry->setMinimumHeight(40);
    entry->setProperty("selected", selected);
    entry->setStyleSheet(
        selected ? QStringLiteral("QPushButton{border-radius:8px;border:1px solid #7DD3FC;"
                                  "background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #0066FF,stop:1 #0284C7);}")
                 : QStringLiteral("QPushButton{border-radius:8px;border:1px solid rgba(255,255,255,0.06);"
                                  "background:rgba(2,6,23,0.28);}"
                                  "QPushButton:hover{background:rgba(255,255,255,0.08);}"));
    auto *row = new QHBoxLayout(entry);
    row->setContentsMargins(m_sidebarCollapsed ? 0 : 12, 9, m_sidebarCollapsed ? 0 : 12, 9);
    row->setSpacing(11);
    const QColor iconColor = selected ? QColor(Qt::white) : argb(0xFF93C5FD);
    auto *icon = new ErpIconView(ErpIcons::glyph(pageGlyph(i)), m_sidebarCollapsed ? 19 : 18, iconColor);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_sidebarCollapsed) {
      row->addStretch(1);
      row->addWidget(icon);
      row->addStretch(1);
      entry->setToolTip(table[i].label + QStringLiteral(" (") + table[i].shortcutLabel + QStringLiteral(")"));
    } else {
      row->addWidget(icon);
      auto *label = new ErpTextLabel(table[i].label, 13, selected ? 700 : 600,
                                     selected ? QColor(Qt::white) : argb(0xFFE2E8F0));
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(label, 1);
      auto *chip = new ErpPillLabel(table[i].shortcutLabel, 9.5, 700, selected ? QColor(Qt::white) : argb(0xFF93C5FD),
                                    QColor(255, 255, 255, selected ? 46 : 18), 4, QMarginsF(5, 1, 5, 1));
      QFont mono = chip->font();
      mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
      chip->setFont(mono);
      chip->setAttribute(Qt::WA_TransparentForMouseEvents);
      row->addWidget(chip);
    }
    connect(entry, &QPushButton::clicked, this, [this, i] { navigateTo(i); });
    m_entryColumn->insertWidget(i, entry);
    m_entries.append(entry);
  }
}

void ErpShellScreen::toggleSidebar() {
  m_sidebarCollapsed = !m_sidebarCollapsed;
  m_sidebarHeaderText->setVisible(!m_sidebarCollapsed);
  m_sidebarFooter->setVisible(!m_sidebarCollapsed);
  rebuildSidebarEntries();
  setSidebarWidth();
}

void ErpShellScreen::setSidebarWidth() {
  m_sidebarAnimation->stop();
  m_sidebarAnimation->setStartValue(m_sidebar->width());
  m_sidebarAnimation->setEndValue(m_sidebarCollapsed ? kCollapsedWidth : kExpandedWidth);
  m_sidebarAnimation->start();
}

// ---- Top bar ------------------------------------------------------------------

QWidget *ErpShellScreen::buildTopBar() {
  auto *bar = new QWidget;
  bar->setObjectName(QStringLiteral("topBar"));
  bar->setAttribute(Qt::WA_StyledBackground, true);
  bar->setStyleSheet(QStringLiteral("#topBar{background:white;border-bottom:1px solid #E2E8F0;}"));
  bar->setFixedHeight(64);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(0);

  auto *toggle = new QToolButton;
  toggle->setObjectName(QStringLiteral("toggleSidebar"));
  toggle->setIcon(ErpIcons::glyph(ErpGlyph::chevronLeft, argb(0xFF334155)));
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
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, argb(0xFF64748B)), QLineEdit::LeadingPosition);
  m_search->setMaximumWidth(360);
  m_search->setMinimumWidth(160);
  m_search->setFixedHeight(38);
  connect(m_search, &QLineEdit::returnPressed, this, [this] { submitSearch(m_search->text()); });
  row->addWidget(m_search, 1);
  row->addSpacing(12);
  row->addStretch(0);

  m_syncPill = new QPushButton;
  m_syncPill->setObjectName(QStringLiteral("syncPill"));
  m_syncPill->setIcon(ErpIcons::glyph(ErpGlyph::cloudOff, argb(0xFFB45309)));
  m_syncPill->setCursor(Qt::PointingHandCursor);
  m_syncPill->setStyleSheet(QStringLiteral("QPushButton{background:#FEF3C7;color:#B45309;border:1px solid #FCD34D;"
                                           "border-radius:14px;padding:4px 12px;font-weight:700;min-height:20px;}"));
  connect(m_syncPill, &QPushButton::clicked, this, &ErpShellScreen::tapSyncPill);
  row->addWidget(m_syncPill);
  row->addSpacing(10);

  m_bell = new QToolButton;
  m_bell->setObjectName(QStringLiteral("notificationsBell"));
  m_bell->setIcon(ErpIcons::glyph(ErpGlyph::bell, argb(0xFF334155)));
  m_bell->setIconSize(QSize(24, 24));
  m_bell->setToolTip(QStringLiteral("Notifications"));
  m_bell->setAccessibleName(QStringLiteral("Notifications"));
  m_bell->setAutoRaise(true);
  m_bell->setFixedSize(36, 36);
  m_badge = new ErpPillLabel(QString(), 10, 800, Qt::white, argb(0xFFEF4444), 8, QMarginsF(4, 0, 4, 0), m_bell);
  m_badge->setObjectName(QStringLiteral("notificationsBadge"));
  m_badge->setAlignment(Qt::AlignCenter);
  m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_badge->setGeometry(20, 0, 16, 16);
  connect(m_bell, &QToolButton::clicked, this, &ErpShellScreen::showNotificationsMenu);
  row->addWidget(m_bell);
  row->addSpacing(10);

  auto *dateChip = new QWidget;
  dateChip->setObjectName(QStringLiteral("dateChip"));
  dateChip->setAttribute(Qt::WA_StyledBackground, true);
  dateChip->setStyleSheet(
      QStringLiteral("#dateChip{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:8px;}"));
  auto *dateRow = new QHBoxLayout(dateChip);
  dateRow->setContentsMargins(10, 6, 10, 6);
  dateRow->setSpacing(6);
  dateRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::calendar), 15, argb(0xFF0066FF)));
  m_date = new ErpTextLabel(QString(), 12, 700, argb(0xFF334155));
  m_date->setObjectName(QStringLiteral("dateText"));
  dateRow->addWidget(m_date);
  // A chip as tall as the Help chip beside it, centred in the bar.
  dateChip->setFixedHeight(kChipHeight);
  row->addWidget(dateChip, 0, Qt::AlignVCenter);
  row->addSpacing(10);

  auto *help = new QPushButton(ErpIcons::glyph(ErpGlyph::help, argb(0xFF6D28D9)), QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("helpChip"));
  help->setCursor(Qt::PointingHandCursor);
  help->setStyleSheet(QStringLiteral("QPushButton{background:#F5F3FF;color:#6D28D9;border:1px solid #DDD6FE;"
                                     "border-radius:8px;padding:6px 12px;font-weight:700;}"));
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
  m_avatar = new ErpPillLabel(QString(), 14, 800, argb(0xFF0B2247), argb(0xFFBFDBFE), 17, QMarginsF(0, 0, 0, 0));
  m_avatar->setObjectName(QStringLiteral("avatar"));
  m_avatar->setAlignment(Qt::AlignCenter);
  m_avatar->setFixedSize(34, 34);
  userRow->addWidget(m_avatar);
  m_userNames = new QWidget;
  QWidget *names = m_userNames;
  names->setMaximumWidth(kUserNamesMaxWidth);
  auto *nameColumn = new QVBoxLayout(names);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(0);
  m_userName = new ErpTextLabel(QString(), 12.5, 700, argb(0xFF0F172A));
  m_userName->setObjectName(QStringLiteral("userName"));
  m_userRole = new ErpTextLabel(QString(), 10.5, 500, argb(0xFF64748B));
  m_userRole->setObjectName(QStringLiteral("userRole"));
  nameColumn->addWidget(m_userName);
  nameColumn->addWidget(m_userRole);
  userRow->addWidget(names);
  userRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::chevronDown), 16, argb(0xFF64748B)));
  for (QWidget *w : m_userButton->findChildren<QWidget *>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);

  connect(m_userButton, &QToolButton::clicked, this, [this] {
    const UserInfo &user = m_store.session()->user;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("userMenuPopup"));
    auto *header = new QWidgetAction(menu);
    auto *box = new QWidget;
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(12, 8, 12, 8);
    boxColumn->addWidget(new ErpTextLabel(user.name, 13, 800, argb(0xFF0F172A)));
    boxColumn->addWidget(new ErpTextLabel(user.email, 12, 500, argb(0xFF64748B)));
    header->setDefaultWidget(box);
    header->setEnabled(false);
    menu->addAction(header);
    menu->addSeparator();
    menu->addAction(ErpIcons::glyph(ErpGlyph::refresh), QStringLiteral("Sync && Refresh Cloud"))
        ->setData(QStringLiteral("refresh"));
    menu->addAction(ErpIcons::glyph(ErpGlyph::settings), QStringLiteral("Lab Settings"))
        ->setData(QStringLiteral("settings"));
    menu->addAction(ErpIcons::glyph(ErpGlyph::logout, argb(0xFFDC2626)), QStringLiteral("Sign out"))
        ->setData(QStringLiteral("logout"));
    connect(menu, &QMenu::triggered, this, [this](QAction *chosen) {
      const QString value = chosen->data().toString();
      // Dispatch after the menu has closed.
      QTimer::singleShot(0, this, [this, value] { chooseUserMenu(value); });
    });
    menu->popup(m_userButton->mapToGlobal(QPoint(0, 44)));
  });
  row->addWidget(m_userButton);
  return bar;
}

void ErpShellScreen::chooseUserMenu(const QString &value) {
  if (value == QLatin1String("refresh")) {
    Async::startDetached(m_store.syncBootstrap());
  } else if (value == QLatin1String("settings")) {
    navigateTo(12);
  } else if (value == QLatin1String("logout")) {
    Async::startDetached(m_store.logout());
  }
}

void ErpShellScreen::tapSyncPill() {
  if (m_store.pendingQueueCount() == 0) {
    Async::startDetached(m_store.syncBootstrap());
  } else {
    Async::startDetached(m_store.syncPendingQueue());
  }
}

QString ErpShellScreen::syncPillText() const {
  if (!m_store.isOffline() && m_store.pendingQueueCount() == 0) return QString();
  if (m_store.pendingQueueCount() == 0) return QStringLiteral("Offline");
  return QStringLiteral("Sync %1 Queued").arg(m_store.pendingQueueCount());
}

QString ErpShellScreen::dateText() const {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(Clock::now().date(), QStringLiteral("dd MMM yyyy"));
}

// ---- Footer -------------------------------------------------------------------

QWidget *ErpShellScreen::buildFooter() {
  auto *footer = new QWidget;
  footer->setObjectName(QStringLiteral("shellFooter"));
  footer->setAttribute(Qt::WA_StyledBackground, true);
  footer->setStyleSheet(QStringLiteral("#shellFooter{background:white;border-top:1px solid #E2E8F0;}"));
  auto *row = new QHBoxLayout(footer);
  row->setContentsMargins(20, 8, 20, 8);
  row->addWidget(new ErpTextLabel(BuildSettings::productNotice(), 11.5, 500, argb(0xFF64748B)), 1);
  m_tenant = new ErpTextLabel(QString(), 11.5, 600, argb(0xFF64748B));
  m_tenant->setObjectName(QStringLiteral("tenantText"));
  row->addWidget(m_tenant);
  return footer;
}

// ---- Refresh from the store -------------------------------------------------

void ErpShellScreen::onStoreChanged() {
  if (!m_alive) return;
  onStoreAlertChanged();
  // Signed out: the root replaces the shell; until then keep what is shown.
  if (!m_store.session()) return;
  refreshFrame();
}

void ErpShellScreen::refreshFrame() {
  if (!m_store.session()) return;
  const LabSession &session = *m_store.session();
  m_labName->setText(labDisplayName(session.lab.name));
  m_avatar->setText(avatarLetter(session.user.name));
  m_userName->setText(session.user.name);
  m_userRole->setText(roleLabel(session.user.isSuperAdmin, session.user.roles));
  // The button lays its parts out itself, so it takes its width from them:
  // the name and role as wide as they need, up to the limit.
  const int namesWidth = qMin(kUserNamesMaxWidth, qMax(m_userName->sizeHint().width(), m_userRole->sizeHint().width()));
  m_userNames->setFixedWidth(namesWidth);
  m_userButton->setFixedWidth(4 + 34 + 8 + namesWidth + 8 + 16 + 4);
  m_tenant->setText(QStringLiteral("Tenant: #%1 • Code: %2").arg(session.lab.id).arg(session.lab.code));
  m_date->setText(dateText());
  const QString pill = syncPillText();
  m_syncPill->setText(pill);
  m_syncPill->setVisible(!pill.isEmpty());
  const int badge = notificationBadge();
  m_badge->setText(QString::number(badge));
  m_badge->setVisible(badge > 0);
  refreshBanner();
}

// ---- Navigation ---------------------------------------------------------------

void ErpShellScreen::navigateTo(int index) {
  if (!m_alive || !isVisible()) return;
  const qint64 now = Clock::nowMs();
  if (index == m_lastNavigationIndex && qAbs(now - m_lastNavigationMs) < kRepeatWindowMs) return;
  m_lastNavigationMs = now;
  m_lastNavigationIndex = index;
  // Close menus and dialogs open above the frame.
  for (int i = 0; i < kMaxRoutesClosed; ++i) {
    QWidget *top = QApplication::activePopupWidget();
    if (!top) top = QApplication::activeModalWidget();
    if (!top || top == window()) break;
    if (!top->close()) break;
  }
  m_openReport.reset();
  m_selectedIndex = index;
  rebuildSidebarEntries();
  buildCurrentScreen();
  focusShell();
}

void ErpShellScreen::submitSearch(const QString &text) {
  m_searchQuery = text.trimmed();
  m_selectedIndex = 2;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::newReportFor(const PatientModel &patient) {
  m_entryPatient = patient;
  m_selectedIndex = 1;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::entrySaved(const DiagnosticReportModel &report) {
  m_entryPatient.reset();
  m_openReport = report;
  m_selectedIndex = 3;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::openReportFromDashboard(const DiagnosticReportModel &report) {
  m_openReport = report;
  m_selectedIndex = 3;
  rebuildSidebarEntries();
  buildCurrentScreen();
}

void ErpShellScreen::focusShell() {
  if (m_alive && isVisible() && focusPolicy() != Qt::NoFocus) setFocus(Qt::OtherFocusReason);
}

void ErpShellScreen::buildCurrentScreen() {
  const int kind = pageKind(m_selectedIndex);
  if (m_page && kind == m_pageKind) {
    if (auto *patients = qobject_cast<PatientsScreen *>(m_page)) patients->setInitialSearch(m_searchQuery);
    if (auto *reports = qobject_cast<ReportsScreen *>(m_page)) reports->setInitialReport(m_openReport);
    if (auto *catalog = qobject_cast<CatalogScreen *>(m_page)) catalog->setMode(catalogMode(m_selectedIndex));
    return;
  }
  if (m_page) {
    // A page may be switching away from inside its own callback.
    m_page->hide();
    m_page->deleteLater();
    m_page = nullptr;
  }
  m_pageKind = kind;
  QWidget *page = nullptr;
  switch (m_selectedIndex) {
  case 0:
    page = new DashboardScreen(
        m_store, [this](int index) { navigateTo(index); },
        [this](const DiagnosticReportModel &report) { openReportFromDashboard(report); });
    break;
  case 1:
    page = new TestEntryScreen(m_store, m_entryPatient,
                               [this](const DiagnosticReportModel &report) { entrySaved(report); });
    break;
  case 2:
    page = new PatientsScreen(m_store, m_searchQuery, [this](const PatientModel &patient) { newReportFor(patient); });
    break;
  case 3: page = new ReportsScreen(m_store, m_openReport, [this] { navigateTo(2); }); break;
  case 4: page = new ExpensesScreen(m_store); break;
  case 5: page = new DoctorsScreen(m_store); break;
  case 6:
  case 7:
  case 8: page = new CatalogScreen(m_store, catalogMode(m_selectedIndex)); break;
  case 9: page = new SamplesScreen(m_store); break;
  case 10: page = new InventoryScreen(m_store); break;
  case 11: page = new StaffScreen(m_store); break;
  case 12: page = new SettingsScreen(m_store, [this] { navigateTo(3); }); break;
  default:
    page = new QWidget;
    page->setFixedSize(0, 0);
    break;
  }
  m_page = page;
  m_pageHost->addWidget(page);
}
