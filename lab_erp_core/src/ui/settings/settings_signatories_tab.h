#pragma once
// SettingsSignatoriesTab: the three signatory blocks printed at the foot of
// a report (left, centre, right) and the three report notes. Nothing here
// locks the print fields, and store refreshes never reload these fields: they
// keep the user's edits until the page is left.
#include "ui/settings/settings_tab.h"

class ErpToggleSwitch;
class QCheckBox;

class SettingsSignatoriesTab final : public SettingsTab {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SettingsSignatoriesTab)
public:
  SettingsSignatoriesTab(SettingsScreenState &state, const StoreView &store, std::function<void()> onStateChanged,
                         QWidget *parent = nullptr);

  void refresh() override;

  // Inverts "Always display Name / Title from Settings" (a tap on its row).
  void toggleUseSettingsName();

private:
  struct Block {
    QString title;
    bool SettingsScreenState::*enabled;
    Holder note; // null: no greeting note
    Holder signature;
    Holder name;
    Holder qualification;
    bool settingsNameOption;
    QString key; // object names: "sig1"...
  };
  QWidget *buildSignatoryCard(const Block &block);
  QWidget *buildNoteField(const QString &label, bool SettingsScreenState::*enabled, Holder holder, const QString &hint,
                          int maxLines, const QString &key);
  ErpToggleSwitch *switchFor(bool SettingsScreenState::*field, const QString &objectName,
                             const QString &accessibleName);

  QList<std::pair<ErpToggleSwitch *, bool SettingsScreenState::*>> m_switches;
  QCheckBox *m_useSettingsName = nullptr;
};
