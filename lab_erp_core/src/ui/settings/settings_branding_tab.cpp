#include "ui/settings/settings_branding_tab.h"

#include "theme/erp_components.h"

#include <QVBoxLayout>

SettingsBrandingTab::SettingsBrandingTab(SettingsScreenState &state, ErpStore &store, std::function<void()> onStateChanged,
         QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  setObjectName(QStringLiteral("settingsBrandingTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ErpTextLabel(QStringLiteral("This tab will be available in an upcoming update."), ErpText::caption));
  column->addStretch(1);
}

void SettingsBrandingTab::refresh() {}
