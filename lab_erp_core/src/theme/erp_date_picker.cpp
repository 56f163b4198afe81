/*
 * Asks for one date in a modal-style record dialog built around a calendar. pick() creates the
 * dialog, waits for it to close and reads the selected day only if it was accepted. The same
 * bounds limit both the calendar and the starting day.
 */
#include "theme/erp_date_picker.h"

#include "models/clock.h"
#include "theme/erp_icons.h"
#include "theme/erp_colors.h"
#include "theme/erp_await_record_dialog.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>

QDate ErpDatePicker::clamp(const QDate &date, const QDate &first, const QDate &last) {
  // An invalid date becomes today before the bounds apply. With bounds 2024-03-01 to 2024-03-31,
  // 2024-04-05 gives 2024-03-31 and 2024-02-10 gives 2024-03-01.
  QDate d = date.isValid() ? date : Clock::now().date();
  if (first.isValid() && d < first) d = first;
  if (last.isValid() && d > last) d = last;
  return d;
}

ErpDatePicker::ErpDatePicker(QWidget *from, const QDate &initial, const QDate &first, const QDate &last,
                             const QString &title)
    : ErpRecordDialog(from, title, ErpIcons::glyph(ErpGlyph::calendar)) {
  setObjectName(QStringLiteral("datePicker"));
  m_calendar = new QCalendarWidget;
  m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
  m_calendar->setGridVisible(false);
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  if (first.isValid()) m_calendar->setMinimumDate(first);
  if (last.isValid()) m_calendar->setMaximumDate(last);
  m_calendar->setSelectedDate(clamp(initial, first, last));
  setBody(m_calendar, 320);
  addCancelButton()->setObjectName(QStringLiteral("datePickerCancel"));
  addSaveButton(QStringLiteral("OK"))->setObjectName(QStringLiteral("datePickerOk"));
  // A double click picks at once.
  connect(m_calendar, &QCalendarWidget::activated, this, [this] { accept(); });
}

QDate ErpDatePicker::chosen() const { return m_calendar->selectedDate(); }

// The dates and the title are taken by value because the coroutine outlives the caller's
// expression, and references could dangle once it suspends.
QCoro::Task<std::optional<QDate>> ErpDatePicker::pick(QWidget *from, QDate initial, QDate first, QDate last,
                                                      QString title) {
  auto *dialog = new ErpDatePicker(from, initial, first, last, title);
  QPointer<ErpDatePicker> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> picked = co_await std::move(shown);
  // A dismissal without an answer counts as a cancel, and a dialog destroyed during the wait has
  // no calendar left to read.
  if (!picked.value_or(false) || !guard) co_return std::nullopt;
  co_return guard->chosen();
}
