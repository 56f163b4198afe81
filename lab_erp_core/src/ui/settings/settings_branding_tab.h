#pragma once
// SettingsBrandingTab: the settings page's tab for report branding, banner heights, print modes and the A4 preview.
#include "ui/settings/settings_tab.h"

class SettingsBrandingTab : public SettingsTab {
  Q_OBJECT
public:
  SettingsBrandingTab(SettingsScreenState &state, ErpStore &store, std::function<void()> onStateChanged,
         QWidget *parent = nullptr);

  void refresh() override;
};
