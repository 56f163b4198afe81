#pragma once
// ErpDatePicker: a calendar bounded by a first and a last date. "OK" gives
// the chosen date; "Cancel" or dismissing gives nothing. The initial date is
// moved into the range when it lies outside it.
#include "theme/erp_record_dialog.h"

#include <QDate>
#include <optional>
#include <qcorotask.h>

class QCalendarWidget;

class ErpDatePicker final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpDatePicker)
public:
  ErpDatePicker(QWidget *from, const QDate &initial, const QDate &first, const QDate &last,
                const QString &title = QStringLiteral("Select Date"));

  static QCoro::Task<std::optional<QDate>> pick(QWidget *from, QDate initial, QDate first, QDate last,
                                                QString title = QStringLiteral("Select Date"));

  QCalendarWidget *calendar() const { return m_calendar; }
  QDate chosen() const;

  // `date` moved into [first, last] (an invalid bound does not limit).
  static QDate clamp(const QDate &date, const QDate &first, const QDate &last);

private:
  QCalendarWidget *m_calendar;
};
