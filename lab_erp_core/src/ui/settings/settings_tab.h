#pragma once
// SettingsTab: one tab of the laboratory settings page. Every tab works on the
// page's one SettingsScreenState (owned by SettingsScreen, shared by
// reference) and reads the store while it refreshes.
//
// The rules every tab keeps:
//   - its widgets are built once, in the constructor;
//   - editors are bound to the state's text holders (lineFor, textFor): they
//     write into them as the user types, and nothing more, so typing never
//     rebuilds a field;
//   - a switch, a select or a preset writes its field and calls
//     stateChanged(), after which the page refreshes its header, tiles, tab
//     strip and every tab;
//   - refresh() only sets values from the state and the store. Bound editors
//     are set (refreshEditors) only where their text differs from the holder,
//     which happens only after the page reloaded the print fields, so an
//     editor the user is typing in is never touched.
#include "pages/settings/settings_screen_state.h"

#include <QList>
#include <QWidget>
#include <functional>

class ErpMultilineField;
class StoreView;
class QLineEdit;

class SettingsTab : public QWidget {
  Q_OBJECT
public:
  using Holder = QString SettingsScreenState::*;

  SettingsTab(SettingsScreenState &state, const StoreView &store, std::function<void()> onStateChanged,
              QWidget *parent = nullptr);

  virtual void refresh() = 0;

protected:
  // Tells the page that a field other parts show has changed.
  void stateChanged();

  // A one-line editor showing and editing `holder`; `onEdited` runs after
  // each edit has been written (for edits that also set a field).
  QLineEdit *lineFor(Holder holder, const QString &objectName, const QString &hint,
                     std::function<void(const QString &)> onEdited = {});
  // The same for several lines.
  ErpMultilineField *textFor(Holder holder, const QString &objectName, const QString &hint, int lines);
  // Shows the holders again in the editors whose text differs.
  void refreshEditors();

  SettingsScreenState &m_state;
  const StoreView &m_store;

private:
  std::function<void()> m_onStateChanged;
  QList<std::pair<QLineEdit *, Holder>> m_lines;
  QList<std::pair<ErpMultilineField *, Holder>> m_texts;
};
