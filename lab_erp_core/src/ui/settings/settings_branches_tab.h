#pragma once
// SettingsBranchesTab: the lab's branches and collection centres, the
// workstation this installation works from, and the two cloud sync buttons.
// The tab holds no state of its own: everything comes from the store at each
// refresh, and all work (sync, upload, creating a branch) is the store's.
#include "pages/settings/branches_tab_values.h"
#include "ui/settings/settings_tab.h"

#include <qcorotask.h>

class BranchRowView;
class ErpStore;
class ErpTextLabel;
class QPushButton;
class QVBoxLayout;
class StatusPill;

class SettingsBranchesTab final : public SettingsTab {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SettingsBranchesTab)
public:
  SettingsBranchesTab(SettingsScreenState &state, ErpStore &store, std::function<void()> onStateChanged,
                      QWidget *parent = nullptr);

  void refresh() override;

  // Opens "Add Collection Center / Branch" and, after "Create Branch" with a
  // name, hands the branch body to the store.
  QCoro::Task<> addBranchDialog();

private:
  // The store whose operations the tab runs (the view it reads is m_store).
  ErpStore &m_operations;
  ErpTextLabel *m_title;
  QPushButton *m_upload;
  QList<StatusPill *> m_pills;
  QWidget *m_rowsBox;
  QVBoxLayout *m_rowsLayout;
  ErpTextLabel *m_empty;
  QList<BranchesTabValues::Row> m_drawnRows;
  bool m_first = true;
};
