#pragma once
// ErpMonthPicker: a year with previous and next buttons and the twelve month
// chips; "Apply Month" gives the first day of the chosen month, "Cancel" or
// dismissing gives nothing. The year moves by one with no limit.
//
//   QCoro::Task<std::optional<QDate>> picked = ErpMonthPicker::pick(this, current);
//   const std::optional<QDate> month = co_await std::move(picked);
#include "theme/erp_record_dialog.h"

#include <QDate>
#include <optional>
#include <qcorotask.h>

class ErpChoiceChip;
class ErpTextLabel;

class ErpMonthPicker final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpMonthPicker)
public:
  ErpMonthPicker(QWidget *from, const QDate &initial, const QString &title = QStringLiteral("Select Month"));

  static QCoro::Task<std::optional<QDate>> pick(QWidget *from, QDate initial,
                                                QString title = QStringLiteral("Select Month"));

  int year() const { return m_year; }
  int month() const { return m_month; }
  // The first day of the working month.
  QDate chosen() const { return QDate(m_year, m_month, 1); }
  void setYear(int year);
  void setMonth(int month);

  // "Jan" to "Dec".
  static const QStringList &monthLabels();

private:
  void refresh();

  int m_year;
  int m_month;
  ErpTextLabel *m_yearLabel;
  QList<ErpChoiceChip *> m_chips;
};
