#pragma once
// SettingsRegionalTab: billing currency, timezone, date format and the
// prefixes of the numbers the lab generates.
#include "ui/settings/settings_tab.h"

template <typename T> class ErpDropdown;

class SettingsRegionalTab final : public SettingsTab {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SettingsRegionalTab)
public:
  SettingsRegionalTab(SettingsScreenState &state, const StoreView &store, std::function<void()> onStateChanged,
                      QWidget *parent = nullptr);

  void refresh() override;
  ErpDropdown<QString> *timezoneSelect() const { return m_timezone; }
  ErpDropdown<QString> *dateFormatSelect() const { return m_dateFormat; }

private:
  ErpDropdown<QString> *m_timezone = nullptr;
  ErpDropdown<QString> *m_dateFormat = nullptr;
};
