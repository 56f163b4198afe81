/*
 * Asks a yes or no question in a record dialog and gives the answer to the awaiting caller as a
 * bool.
 */
#include "ui/page_kit/confirm_dialog.h"

#include "theme/erp_record_dialog.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_record_dialog.h"

#include <QLabel>
#include <QPushButton>

// The texts and the colour are taken by value, so the coroutine frame holds its own copies and a
// caller's temporaries may end early.
QCoro::Task<bool> showConfirmDialog(QWidget *from, QString title, QString message, QString cancelText,
                                    QString confirmText, QColor confirmColor) {
  auto *dialog = new ErpRecordDialog(from, title);
  dialog->setObjectName(QStringLiteral("confirmDialog"));
  auto *text = new QLabel(message);
  text->setObjectName(QStringLiteral("confirmMessage"));
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setFont(ErpTheme::font(13.5));
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, erpColor(ErpColor::textSecondary));
  text->setPalette(palette);
  dialog->setBody(text, 380);
  dialog->addCancelButton(cancelText)->setObjectName(QStringLiteral("confirmCancel"));
  dialog->addSaveButton(confirmText, {}, confirmColor)->setObjectName(QStringLiteral("confirmAccept"));
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> answer = co_await std::move(shown);
  // A dialog closed without an answer counts as false, so callers go ahead only on an explicit
  // confirmation.
  co_return answer.value_or(false);
}
