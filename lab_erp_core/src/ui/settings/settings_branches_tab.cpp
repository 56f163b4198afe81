#include "ui/settings/settings_branches_tab.h"

#include "theme/erp_components.h"

#include <QVBoxLayout>

SettingsBranchesTab::SettingsBranchesTab(SettingsScreenState &state, ErpStore &store, std::function<void()> onStateChanged,
         QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  setObjectName(QStringLiteral("settingsBranchesTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ErpTextLabel(QStringLiteral("This tab will be available in an upcoming update."), ErpText::caption));
  column->addStretch(1);
}

void SettingsBranchesTab::refresh() {}
