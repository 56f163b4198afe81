/*
 * Counts the controls of a window by a depth-first walk of its QAccessible tree, starting at the
 * interface of the root widget. One result and one set of visited objects go by reference through
 * the whole recursion, so every level adds to the same counts. A node's role decides whether it
 * counts, and one with a blank name is also written out as text for a failure message.
 */
#include "accessible_names.h"

#include <QAccessible>
#include <QObject>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QSet>
#include <QWidget>

namespace {

bool isInteractive(QAccessible::Role role) {
  switch (role) {
  case QAccessible::Button:
  case QAccessible::CheckBox:
  case QAccessible::RadioButton:
  case QAccessible::ComboBox:
  case QAccessible::EditableText:
  case QAccessible::SpinBox:
  case QAccessible::Slider:
  case QAccessible::Dial:
  case QAccessible::PageTab:
  case QAccessible::ButtonMenu:
  case QAccessible::ButtonDropDown:
  case QAccessible::Link:
  case QAccessible::List:
  case QAccessible::Table:
  case QAccessible::Tree: return true;
  default: return false;
  }
}

QString describe(QAccessibleInterface *a) {
  QObject *o = a->object();
  QString text = qAccessibleRoleString(a->role());
  if (o)
    text += QLatin1Char(' ') + QString::fromUtf8(o->metaObject()->className()) + QLatin1Char('#') + o->objectName();
  for (QObject *up = o ? o->parent() : nullptr; up; up = up->parent()) {
    if (!up->objectName().isEmpty()) {
      text += QStringLiteral(" in ") + QString::fromUtf8(up->metaObject()->className()) + QLatin1Char('#') +
              up->objectName();
      break;
    }
  }
  return text;
}

void walk(QAccessibleInterface *a, a11y::ControlCount &count, QSet<QObject *> &seen, int depth) {
  // Nodes without a QObject never enter the set of seen objects, so the depth limit is what ends a
  // loop among them.
  if (!a || !a->isValid() || depth > 200) return;
  if (QObject *o = a->object()) {
    if (seen.contains(o)) return;
    seen.insert(o);
  }
  const QAccessible::State state = a->state();
  // An invisible node ends its whole branch: its children are not looked at either.
  if (state.invisible) return;
  if (isInteractive(a->role())) {
    ++count.interactive;
    if (a->text(QAccessible::Name).trimmed().isEmpty()) count.unnamed << describe(a);
    if (qobject_cast<QPlainTextEdit *>(a->object()) || qobject_cast<QTextEdit *>(a->object()))
      count.multiline << a->text(QAccessible::Name);
  }
  // A list's items are its own rows, read through the list.
  if (a->role() == QAccessible::List || a->role() == QAccessible::Table || a->role() == QAccessible::Tree) return;
  for (int i = 0; i < a->childCount(); ++i) walk(a->child(i), count, seen, depth + 1);
}

} // namespace

namespace a11y {

ControlCount countControls(QWidget *root) {
  ControlCount count;
  QSet<QObject *> seen;
  walk(QAccessible::queryAccessibleInterface(root), count, seen, 0);
  return count;
}

} // namespace a11y
