#pragma once
// SettingsIdentityTab: the lab's official name and contact details, and the
// signed-in administrator's profile card.
#include "ui/settings/settings_tab.h"

class ErpTextLabel;
class StatusPill;

class SettingsIdentityTab final : public SettingsTab {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SettingsIdentityTab)
public:
  SettingsIdentityTab(SettingsScreenState &state, const StoreView &store, std::function<void()> onStateChanged,
                      QWidget *parent = nullptr);

  void refresh() override;

private:
  QWidget *buildProfileCard();

  ErpTextLabel *m_userName = nullptr;
  ErpTextLabel *m_userEmail = nullptr;
  StatusPill *m_userRole = nullptr;
};
