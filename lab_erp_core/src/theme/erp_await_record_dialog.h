#pragma once
// awaitRecordDialog: opens a record dialog and waits for its outcome.
//   true   saved (the dialog accepted)
//   false  "Cancel"
//   none   dismissed (Escape, a click outside), or the page it was opened
//          from went away meanwhile
// The dialog is deleted after the waiter has resumed (awaitDialog). After the
// wait, check the page is still there before touching it (PageAlive).
#include <optional>
#include <qcorotask.h>

class ErpRecordDialog;

QCoro::Task<std::optional<bool>> awaitRecordDialog(ErpRecordDialog *dialog);
