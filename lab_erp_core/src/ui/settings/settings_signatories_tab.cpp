#include "ui/settings/settings_signatories_tab.h"

#include "theme/erp_components.h"

#include <QVBoxLayout>

SettingsSignatoriesTab::SettingsSignatoriesTab(SettingsScreenState &state, ErpStore &store, std::function<void()> onStateChanged,
         QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  setObjectName(QStringLiteral("settingsSignatoriesTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new ErpTextLabel(QStringLiteral("This tab will be available in an upcoming update."), ErpText::caption));
  column->addStretch(1);
}

void SettingsSignatoriesTab::refresh() {}
