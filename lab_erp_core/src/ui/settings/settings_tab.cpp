/*
 * Gives the settings tabs editors that write each user edit straight into the shared state, and a
 * refresh that copies the state back into them.
 */
#include "ui/settings/settings_tab.h"

#include "theme/erp_multiline_field.h"

#include <QLineEdit>

SettingsTab::SettingsTab(SettingsScreenState &state, const StoreView &store, std::function<void()> onStateChanged,
                         QWidget *parent)
    : QWidget(parent), m_state(state), m_store(store), m_onStateChanged(std::move(onStateChanged)) {}

void SettingsTab::stateChanged() {
  if (m_onStateChanged) m_onStateChanged();
}

QLineEdit *SettingsTab::lineFor(Holder holder, const QString &objectName, const QString &hint,
                                std::function<void(const QString &)> onEdited) {
  auto *edit = new QLineEdit;
  edit->setObjectName(objectName);
  edit->setPlaceholderText(hint);
  edit->setText(m_state.*holder);
  // textEdited fires for the user's typing but not for setText(), so a refresh does not count as
  // an edit. The optional onEdited runs after the field is stored and can read the new value.
  connect(edit, &QLineEdit::textEdited, this, [this, holder, onEdited](const QString &text) {
    m_state.*holder = text;
    if (onEdited) onEdited(text);
  });
  m_lines.append({edit, holder});
  return edit;
}

ErpMultilineField *SettingsTab::textFor(Holder holder, const QString &objectName, const QString &hint, int lines) {
  auto *box = new ErpMultilineField(QString(), hint, lines);
  box->setObjectName(objectName);
  box->setText(m_state.*holder);
  connect(box, &ErpMultilineField::edited, this, [this, holder](const QString &text) { m_state.*holder = text; });
  m_texts.append({box, holder});
  return box;
}

void SettingsTab::refreshEditors() {
  // Equal text is left alone because setText() would move the cursor to the end while the user is
  // typing in the middle.
  for (const auto &[edit, holder] : m_lines)
    if (edit->text() != m_state.*holder) edit->setText(m_state.*holder);
  for (const auto &[box, holder] : m_texts)
    if (box->text() != m_state.*holder) box->setText(m_state.*holder);
}
