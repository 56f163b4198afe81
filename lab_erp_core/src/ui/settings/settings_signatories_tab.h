#pragma once
// SettingsSignatoriesTab: the settings page's tab for report signatories and footer notes.
#include "ui/settings/settings_tab.h"

class SettingsSignatoriesTab : public SettingsTab {
  Q_OBJECT
public:
  SettingsSignatoriesTab(SettingsScreenState &state, ErpStore &store, std::function<void()> onStateChanged,
         QWidget *parent = nullptr);

  void refresh() override;
};
