#include "theme/erp_await_record_dialog.h"

#include "theme/erp_record_dialog.h"
#include "theme/erp_await_dialog.h"

#include <QPointer>

QCoro::Task<std::optional<bool>> awaitRecordDialog(ErpRecordDialog *dialog) {
  // The page, not the dialog: a page going away may first end its dialogs
  // with a plain "rejected", which must not read as the user's "Cancel".
  QPointer<QWidget> from(dialog->from());
  QCoro::Task<int> shown = awaitDialog(dialog);
  const int code = co_await std::move(shown);
  if (!from) co_return std::nullopt;
  if (code == QDialog::Accepted) co_return true;
  if (code == QDialog::Rejected) co_return false;
  co_return std::nullopt;
}
