#pragma once
// showConfirmDialog: asks a yes/no question on the record-dialog frame
// (deleting a doctor, a report, a test line). True only when the confirm
// button was pressed; "Cancel", Escape, a click outside and a page that went
// away all give false. The message is shown as plain text, so a name in it
// is never read as markup.
#include "theme/erp_colors.h"

#include <QColor>
#include <QString>
#include <qcorotask.h>

class QWidget;

QCoro::Task<bool> showConfirmDialog(QWidget *from, QString title, QString message, QString cancelText,
                                    QString confirmText, QColor confirmColor = erpColor(ErpColor::error));
