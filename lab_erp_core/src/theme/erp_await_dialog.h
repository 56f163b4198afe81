#pragma once
// awaitDialog: shows a dialog with open() and waits until it finishes or is
// destroyed, then deletes it.
//
// Why one helper: QCoro resumes a signal await through a queued call whose
// context is the sender, so a dialog deleted before that call runs would leave
// its coroutine suspended for ever. Here the coroutine is resumed through a
// queued call on the application object, and the dialog is deleted (later)
// only after the coroutine has resumed. A dialog destroyed while open, for
// example with the page that owns it, resumes its waiter with
// kDialogDestroyed.
#include <QDialog>
#include <qcorotask.h>

inline constexpr int kDialogDestroyed = -1;

// The dialog's result code (QDialog::Accepted, QDialog::Rejected or any code
// given to done()), or kDialogDestroyed.
QCoro::Task<int> awaitDialog(QDialog *dialog);
