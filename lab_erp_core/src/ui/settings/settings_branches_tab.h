#pragma once
// SettingsBranchesTab: the settings page's tab for branches and workstation sync.
#include "ui/settings/settings_tab.h"

class SettingsBranchesTab : public SettingsTab {
  Q_OBJECT
public:
  SettingsBranchesTab(SettingsScreenState &state, ErpStore &store, std::function<void()> onStateChanged,
         QWidget *parent = nullptr);

  void refresh() override;
};
