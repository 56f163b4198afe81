#pragma once
// Field builders the two entry dialogs share: a labelled text box and a
// labelled choice that write straight into a form value.
#include <QString>
#include <QStringList>

class QWidget;

namespace EntryFormFields {
// A text box that writes every edit into `*target` (seeded from it).
QWidget *text(const QString &label, const QString &hint, QString *target, const QString &objectName,
              bool numeric = false);
// A drop-down of `choices` that writes the choice into `*target`.
QWidget *choice(const QString &label, const QStringList &choices, QString *target, const QString &objectName);
} // namespace EntryFormFields
