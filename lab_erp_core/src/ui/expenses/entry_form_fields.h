#pragma once
// Field builders the two entry dialogs share: a labelled text box and a
// labelled choice that write straight into a form value, the line that says
// why an entry cannot be saved, and the save that closes a dialog only once
// the store has kept its entry.
#include "models/json.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <qcorotask.h>

class ErpRecordDialog;
class ErpTextLabel;
class QPushButton;
class QWidget;

namespace EntryFormFields {
// A text box that writes every edit into `*target` (seeded from it).
QWidget *text(const QString &label, const QString &hint, QString *target, const QString &objectName,
              bool numeric = false);
// A drop-down of `choices` that writes the choice into `*target`.
QWidget *choice(const QString &label, const QStringList &choices, QString *target, const QString &objectName);
// A line in the error colour, hidden while it says nothing.
ErpTextLabel *problemLine(const QString &objectName);

// The entry dialogs' save. With a `problem` (an amount that is no number)
// the line says it and nothing is sent. Without a `body` (a blank title) the
// dialog closes and nothing is sent. Otherwise `keep` hands the body to the
// store with `button` disabled (a second press does nothing), and the dialog
// closes only when the store kept the entry (online, or queued offline): a
// refusal leaves it open with what was typed. A dialog dismissed meanwhile
// is left alone; the save ends in the store.
QCoro::Task<> saveThenClose(ErpRecordDialog *dialog, QPushButton *button, ErpTextLabel *problemLine,
                            std::optional<QString> problem, std::optional<Json> body,
                            std::function<QCoro::Task<bool>(Json)> keep);
} // namespace EntryFormFields
