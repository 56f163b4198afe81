/*
 * Edits the operating defaults and the number prefixes held in the shared settings state. Plain
 * texts use editors from lineFor(), while the timezone and date format are dropdowns whose choices
 * come from SettingsScreenState. A choice goes to the state first, and the page is told only if
 * the state's method returns true. refresh() brings both kinds of control back in line with the
 * state.
 */
#include "ui/settings/settings_regional_tab.h"

#include "theme/erp_components.h"
#include "ui/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Turns the state's choices into dropdown items in the same order. The stored value and the shown
// label stay separate, and the item's third part is left at its default.
std::vector<ErpDropdownItem<QString>> itemsOf(const QList<SettingsChoice> &choices) {
  std::vector<ErpDropdownItem<QString>> items;
  for (const SettingsChoice &c : choices) items.push_back({c.value, c.label, {}});
  return items;
}

} // namespace

SettingsRegionalTab::SettingsRegionalTab(SettingsScreenState &state, const StoreView &store,
                                         std::function<void()> onStateChanged, QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  using SettingsWidgets::labeledField;
  using S = SettingsScreenState;
  setObjectName(QStringLiteral("settingsRegionalTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(SettingsWidgets::sectionHeader(ErpIcons::glyph(ErpGlyph::globe),
                                                   QStringLiteral("Operating Defaults, Timezone & Number Prefixes")));

  // The dropdown is given the result of shownValue(), worked out from the held timezone and the
  // list of choices. The state is not assigned here, so merely showing the tab does not count as
  // an edit.
  m_timezone = new ErpDropdown<QString>(SettingsWidgets::shownValue(m_state.timezone, itemsOf(S::timezoneChoices())),
                                        QString(), itemsOf(S::timezoneChoices()), [this](const QString &v) {
                                          // The return value decides whether the page hears of it:
                                          // on false nothing is announced and no refresh is asked
                                          // for.
                                          if (m_state.chooseTimezone(v)) stateChanged();
                                        });
  m_timezone->setObjectName(QStringLiteral("settingsTimezone"));
  m_dateFormat =
      new ErpDropdown<QString>(SettingsWidgets::shownValue(m_state.dateFormat, itemsOf(S::dateFormatChoices())),
                               QString(), itemsOf(S::dateFormatChoices()), [this](const QString &v) {
                                 // Follows the same rule as the timezone: the page is told only
                                 // when the state's method returns true.
                                 if (m_state.chooseDateFormat(v)) stateChanged();
                               });
  m_dateFormat->setObjectName(QStringLiteral("settingsDateFormat"));

  auto *defaults = new QHBoxLayout;
  defaults->setSpacing(14);
  // The currency is free text and not a dropdown, so it is read and refreshed with the other
  // editors.
  defaults->addWidget(labeledField(QStringLiteral("BILLING CURRENCY"),
                                   lineFor(&S::currencyCtrl, QStringLiteral("settingsCurrency"),
                                           QStringLiteral("e.g. INR (₹), USD ($)")),
                                   {}, true),
                      1, Qt::AlignTop);
  defaults->addWidget(SettingsWidgets::labeledSelect(
                          QStringLiteral("System Timezone"), m_timezone,
                          QStringLiteral("Used for report dispatch timestamps and audit trails."), {}, {}, true),
                      1, Qt::AlignTop);
  defaults->addWidget(SettingsWidgets::labeledSelect(
                          QStringLiteral("Date Display Format"), m_dateFormat,
                          QStringLiteral("Formatted across patient receipts and NABL reports."), {}, {}, true),
                      1, Qt::AlignTop);
  column->addLayout(defaults);

  column->addSpacing(4);
  column->addWidget(SettingsWidgets::sectionHeader(ErpIcons::glyph(ErpGlyph::tag),
                                                   QStringLiteral("Auto-Generated Identifier Prefixes")));
  auto *prefixes = new QHBoxLayout;
  prefixes->setSpacing(14);
  // The example below each prefix is fixed text. It does not follow what is typed, so a prefix of
  // "LAB-" still shows PID-2026-0001 here.
  prefixes->addWidget(
      labeledField(QStringLiteral("Patient ID Prefix"),
                   lineFor(&S::patientPrefixCtrl, QStringLiteral("settingsPatientPrefix"), QStringLiteral("PID-")),
                   QStringLiteral("Example: PID-2026-0001")),
      1, Qt::AlignTop);
  prefixes->addWidget(
      labeledField(QStringLiteral("Invoice Number Prefix"),
                   lineFor(&S::invoicePrefixCtrl, QStringLiteral("settingsInvoicePrefix"), QStringLiteral("INV-")),
                   QStringLiteral("Example: INV-2026-0001")),
      1, Qt::AlignTop);
  prefixes->addWidget(
      labeledField(QStringLiteral("Sample Tube Barcode Prefix"),
                   lineFor(&S::barcodePrefixCtrl, QStringLiteral("settingsBarcodePrefix"), QStringLiteral("BAR-")),
                   QStringLiteral("Example: BAR-2026-0001")),
      1, Qt::AlignTop);
  column->addLayout(prefixes);
  // Keeps both sections at the top when the tab is taller than its content.
  column->addStretch(1);
}

// Must bring the dropdowns up to date itself, because refreshEditors() is not given them: they are
// created here and not by lineFor().
void SettingsRegionalTab::refresh() {
  refreshEditors();
  // The constructor has to build a list for shownValue() because the dropdown does not exist yet.
  // Here the dropdown's own items serve, so the value is matched against exactly what it offers.
  m_timezone->setValue(SettingsWidgets::shownValue(m_state.timezone, m_timezone->items()));
  m_dateFormat->setValue(SettingsWidgets::shownValue(m_state.dateFormat, m_dateFormat->items()));
}
