#pragma once
// SettingsScreen: the "Settings" page. The header with the tenant code and
// the save button, four summary tiles, and the configuration card with six
// tabs over the page's one SettingsScreenState and a save bar.
//
// The state is seeded from the signed-in lab when the page opens; the page
// then loads the settings quietly and, on every store notification, lets the
// state reload its print-layout and regional fields (until the user edits one
// of them) before it shows everything again.
#include "pages/page_kit/drawn_value.h"
#include "pages/settings/settings_overview.h"
#include "pages/settings/settings_screen_state.h"

#include <QWidget>
#include <functional>
#include <qcorotask.h>

class SingleRun;
class ErpStore;
class ErpTextLabel;
class QPushButton;
class RefreshGate;
class SettingsTab;
class WebLeftBorderKpiCard;
class WebPageHeader;
class WebResponsiveGrid;
class WebTabStrip;

class SettingsScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SettingsScreen)
public:
  // Starts loading the lab's settings without waiting.
  SettingsScreen(ErpStore &store, std::function<void()> onOpenReports, QWidget *parent = nullptr);

  const SettingsScreenState &state() const { return m_state; }
  SettingsScreenState &state() { return m_state; }
  void setActiveTab(const QString &key);
  // Shows the state and the store again (the page's rebuild).
  void refresh();
  // Sends the settings map as it stands; the store raises the outcome's alert.
  QCoro::Task<> saveSettings();

  QPushButton *reportsDirectoryButton() const { return m_reports; }
  SettingsTab *tab(const QString &key) const;
  RefreshGate *refreshGate() const { return m_gate; }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void onStoreNotified();
  QWidget *buildHeader();
  QWidget *buildTiles();
  QWidget *buildCard();
  QWidget *buildSaveBar();
  const LabInfo *lab() const;

  ErpStore &m_store;
  std::function<void()> m_onOpenReports;
  SettingsScreenState m_state;
  RefreshGate *m_gate = nullptr;

  WebPageHeader *m_header = nullptr;
  ErpTextLabel *m_code = nullptr;
  QPushButton *m_reports = nullptr;
  QPushButton *m_save = nullptr;
  QPushButton *m_saveBarButton = nullptr;
  SingleRun *m_saveRun = nullptr;
  WebResponsiveGrid *m_tilesGrid = nullptr;
  QList<WebLeftBorderKpiCard *> m_tiles;
  WebTabStrip *m_tabStrip = nullptr;
  QList<std::pair<QString, SettingsTab *>> m_tabs;
  DrawnValue<QList<SettingsTabLabel>> m_drawnTabs;
};
