#pragma once
// ErpDateRangePicker: one calendar bounded by a first and a last date on
// which the first click picks the start and the second the end (a second
// click before the start swaps them); the days between are tinted. "Apply"
// gives the range once both ends are set; "Cancel" or dismissing gives nothing.
#include "theme/erp_record_dialog.h"

#include <QDate>
#include <optional>
#include <qcorotask.h>
#include <utility>

class ErpTextLabel;
class QCalendarWidget;
class QPushButton;

struct ErpDateRange {
  QDate start;
  QDate end;
  bool operator==(const ErpDateRange &) const = default;
};

class ErpDateRangePicker final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpDateRangePicker)
public:
  ErpDateRangePicker(QWidget *from, const ErpDateRange &initial, const QDate &first, const QDate &last,
                     const QString &title = QStringLiteral("Select Date Range"));

  static QCoro::Task<std::optional<ErpDateRange>> pick(QWidget *from, ErpDateRange initial, QDate first, QDate last,
                                                       QString title = QStringLiteral("Select Date Range"));

  QCalendarWidget *calendar() const { return m_calendar; }
  // A click on a day, as the calendar reports it.
  void clickDay(const QDate &date);
  std::optional<ErpDateRange> chosen() const;

private:
  void refresh();

  QCalendarWidget *m_calendar;
  ErpTextLabel *m_summary;
  QPushButton *m_apply = nullptr;
  QDate m_start;
  QDate m_end;
  ErpDateRange m_painted;
};
