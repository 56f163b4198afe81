#pragma once
// SettingsComplianceTab: accreditation and tax numbers, and the letterhead's
// motto and footer disclaimer texts.
#include "ui/settings/settings_tab.h"

class SettingsComplianceTab final : public SettingsTab {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SettingsComplianceTab)
public:
  SettingsComplianceTab(SettingsScreenState &state, const StoreView &store, std::function<void()> onStateChanged,
                        QWidget *parent = nullptr);

  void refresh() override;
};
