#pragma once
// Building blocks the settings tabs share: the section header, the labelled
// field with its caption and the labelled select.
#include <QColor>
#include <QIcon>
#include <QString>

class QWidget;

namespace SettingsWidgets {
// A title row: the icon at 17 px in blue and the title in bold.
QWidget *sectionHeader(const QIcon &icon, const QString &title);
// `field` under its label (a red mark when `required`), with the caption under
// it when not empty. The label is the field's accessible name.
QWidget *labeledField(const QString &label, QWidget *field, const QString &caption = {}, bool required = false);
// A select under a one-line label (cut with an ellipsis) that may carry an
// icon at 13 px in `iconColor`, with the caption under it when not empty.
// `select` is a label-less ErpDropdown the caller built.
QWidget *labeledSelect(const QString &label, QWidget *select, const QString &caption, const QIcon &icon = {},
                       const QColor &iconColor = {});
} // namespace SettingsWidgets
