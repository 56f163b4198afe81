#pragma once
// ErpShellScreen: the main window after sign-in. A dark sidebar with the page
// table, a top bar (sidebar toggle, search, sync pill, notifications, date,
// help, user menu), the error banner, one page at a time and a footer. It
// owns the choice of page and the values pages hand to each other, the page
// shortcuts (one application-wide event filter) and the store's alert dialogs.
//
// Split by concern:
//   shell_screen.cpp     frame, page table, navigation
//   shell_shortcuts.cpp  keyboard shortcuts
//   shell_alerts.cpp     alert dialogs, error banner, notifications, help
#include "models/patient_records.h"
#include "pages/page_kit/derived_lists.h"
#include "pages/shell/shell_page.h"
#include "services/store/erp_alert_event.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <qcorotask.h>

class ErpStore;
class ErpTextLabel;
class QDialog;
class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QVariantAnimation;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class ErpShellScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpShellScreen)
public:
  explicit ErpShellScreen(ErpStore &store, QWidget *parent = nullptr);
  ~ErpShellScreen() override;

  // The USB HID usage of the key the event came from (0 when unknown); a
  // keypad digit gets its keypad usage from the scan code or the keypad flag.
  static int physicalUsage(const QKeyEvent &event);

  ShellPage selectedPage() const { return m_selectedPage; }
  bool sidebarCollapsed() const { return m_sidebarCollapsed; }
  const std::optional<PatientModel> &entryPatient() const { return m_entryPatient; }
  const std::optional<DiagnosticReportModel> &openReport() const { return m_openReport; }
  const QString &searchQuery() const { return m_searchQuery; }
  QWidget *currentPage() const { return m_page; }
  QLineEdit *searchField() const { return m_search; }
  QWidget *focusFrame() const { return m_focusFrame; }
  int notificationBadge() const;
  QString syncPillText() const; // empty while the pill is hidden
  QString dateText() const;

  // The guarded switch used by the sidebar, menus, pages and keys.
  void navigateTo(ShellPage page);
  // The direct switches.
  void submitSearch(const QString &text);
  void newReportFor(const PatientModel &patient);
  void entrySaved(const DiagnosticReportModel &report);
  void openReportFromDashboard(const DiagnosticReportModel &report);
  void toggleSidebar();
  void tapSyncPill();
  // The pill's sync, finishing with it: the pill reads "Syncing..." and takes
  // no second press until then.
  QCoro::Task<> runManualSync();
  bool isSyncing() const { return m_syncing; }
  void chooseUserMenu(const QString &value);

  void showNotificationsMenu();
  void showHelpDialog();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  // Frame (shell_screen.cpp).
  QWidget *buildSidebar();
  QWidget *buildTopBar();
  QWidget *buildFooter();
  void rebuildSidebarEntries();
  void refreshFrame();
  // Starts what pages not yet shown will ask of the store's current lists.
  void prepareForPages();
  void buildCurrentScreen();
  void setSidebarWidth();
  void focusShell();
  void onStoreChanged();

  // Keyboard (shell_shortcuts.cpp).
  bool handleKeyEvent(QKeyEvent *event);

  // Alerts (shell_alerts.cpp).
  void onStoreAlertChanged();
  QCoro::Task<> drainAlertQueue();
  QCoro::Task<> showGlobalAlertDialog(ErpAlertEvent alert);
  void refreshBanner();
  // Sets the entries' height and spacing so that the page list fits `height`.
  void fitSidebarEntries(int height);

  ErpStore &m_store;
  // What the pages work out from the store's lists, kept for the pages the
  // shell builds over this store (each visit builds its page anew).
  DerivedLists m_derived;
  ShellPage m_selectedPage = ShellPage::dashboard;
  bool m_sidebarCollapsed = false;
  bool m_syncing = false;
  std::optional<PatientModel> m_entryPatient;
  std::optional<DiagnosticReportModel> m_openReport;
  QString m_searchQuery;
  qint64 m_lastAlertId = 0;
  bool m_alertDialogOpen = false;
  std::optional<ErpAlertEvent> m_pendingAlert;
  // Warnings the store held until a shell was up; each shown once, first.
  QList<ErpAlertEvent> m_heldAlerts;
  qint64 m_lastNavigationMs = 0;
  std::optional<ShellPage> m_lastNavigationPage;
  bool m_alive = true;

  // Widgets.
  QWidget *m_focusFrame = nullptr;
  QWidget *m_sidebar = nullptr;
  QVariantAnimation *m_sidebarAnimation = nullptr;
  QWidget *m_sidebarHeaderText = nullptr;
  ErpTextLabel *m_labName = nullptr;
  QVBoxLayout *m_entryColumn = nullptr;
  QList<QPushButton *> m_entries;
  // The entries' height: 40 px, less when the window is too short to list
  // every page at that height (a laptop at 150 % has about 640 px).
  int m_entryHeight = 40;
  QWidget *m_sidebarFooter = nullptr;
  QLineEdit *m_search = nullptr;
  QPushButton *m_syncPill = nullptr;
  ErpTextLabel *m_syncPillText = nullptr;
  QToolButton *m_bell = nullptr;
  ErpTextLabel *m_badge = nullptr;
  ErpTextLabel *m_date = nullptr;
  QToolButton *m_userButton = nullptr;
  ErpTextLabel *m_avatar = nullptr;
  ErpTextLabel *m_userName = nullptr;
  ErpTextLabel *m_userRole = nullptr;
  QWidget *m_userNames = nullptr;
  QWidget *m_banner = nullptr;
  ErpTextLabel *m_bannerText = nullptr;
  QVBoxLayout *m_pageHost = nullptr;
  QWidget *m_page = nullptr;
  std::optional<ShellPage> m_pageKind;
  ErpTextLabel *m_tenant = nullptr;
};
