#pragma once
// Building blocks the settings tabs share: the section header, the labelled
// field with its caption and the labelled select.
#include "theme/erp_dropdown.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <vector>

class QWidget;

namespace SettingsWidgets {
// A title row: the icon at 17 px in blue and the title in bold.
QWidget *sectionHeader(const QIcon &icon, const QString &title);
// `field` under its label (a red mark when `required`), with the caption under
// it when not empty. The label is the field's accessible name.
QWidget *labeledField(const QString &label, QWidget *field, const QString &caption = {}, bool required = false);
// A select under a one-line label (cut with an ellipsis) that may carry an
// icon at 13 px in `iconColor`, with the caption under it when not empty.
// `select` is a label-less ErpDropdown the caller built. `required` adds the
// red mark after the label (a mark only: nothing is enforced).
QWidget *labeledSelect(const QString &label, QWidget *select, const QString &caption, const QIcon &icon = {},
                       const QColor &iconColor = {}, bool required = false);
// What a select shows: `value` when it is one of the items' values, else the
// first item's value.
template <typename T> std::optional<T> shownValue(const T &value, const std::vector<ErpDropdownItem<T>> &items) {
  for (const ErpDropdownItem<T> &item : items)
    if (item.value == value) return value;
  if (items.empty()) return std::nullopt;
  return items.front().value;
}
} // namespace SettingsWidgets
