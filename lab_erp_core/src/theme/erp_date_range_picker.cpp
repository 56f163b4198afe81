/*
 * Lets the user mark a first and a last day on a single calendar. Each click goes through
 * clickDay(), which updates the two ends, and refresh() then redraws the tint, the summary line
 * and the state of the Apply button from them. pick() wraps the dialog in a coroutine and returns
 * the range only when it was applied.
 */
#include "theme/erp_date_range_picker.h"

#include "theme/erp_date_picker.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/erp_await_record_dialog.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

ErpDateRangePicker::ErpDateRangePicker(QWidget *from, const ErpDateRange &initial, const QDate &first,
                                       const QDate &last, const QString &title)
    : ErpRecordDialog(from, title, ErpIcons::glyph(ErpGlyph::calendar)) {
  setObjectName(QStringLiteral("dateRangePicker"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(10);
  m_summary = new ErpTextLabel(QString(), 13, 700, erpColor(ErpColor::text));
  m_summary->setObjectName(QStringLiteral("dateRangeSummary"));
  column->addWidget(m_summary);
  m_calendar = new QCalendarWidget;
  m_calendar->setObjectName(QStringLiteral("dateRangeCalendar"));
  m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  if (first.isValid()) m_calendar->setMinimumDate(first);
  if (last.isValid()) m_calendar->setMaximumDate(last);
  column->addWidget(m_calendar);
  setBody(body, 340);
  addCancelButton()->setObjectName(QStringLiteral("dateRangeCancel"));
  m_apply = addSaveButton(QStringLiteral("Apply"));
  m_apply->setObjectName(QStringLiteral("dateRangeApply"));
  // A starting range is used only when both ends are valid; otherwise the dialog opens with
  // nothing picked. Reversed ends are put in order first, then each is bounded: 2024-02-20 to
  // 2024-03-10 with a first date of 2024-03-01 becomes 2024-03-01 to 2024-03-10.
  if (initial.start.isValid() && initial.end.isValid()) {
    m_start = ErpDatePicker::clamp(qMin(initial.start, initial.end), first, last);
    m_end = ErpDatePicker::clamp(qMax(initial.start, initial.end), first, last);
    m_calendar->setSelectedDate(m_end);
  }
  connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) { clickDay(date); });
  // Has to come after the summary, calendar and Apply button exist, since it updates all three.
  refresh();
}

void ErpDateRangePicker::clickDay(const QDate &date) {
  if (!date.isValid()) return;
  // Without a start, or with a complete range, the click begins a new range. Clicking the 10th and
  // then the 5th gives 5 to 10; a further click on the 7th drops that and leaves the 7th as the
  // start. Clicking the same day twice gives a one-day range.
  if (!m_start.isValid() || m_end.isValid()) {
    m_start = date;
    m_end = QDate();
  } else if (date < m_start) {
    m_end = m_start;
    m_start = date;
  } else {
    m_end = date;
  }
  refresh();
}

std::optional<ErpDateRange> ErpDateRangePicker::chosen() const {
  // A half-picked range counts as no range, which is also what keeps Apply disabled.
  if (!m_start.isValid() || !m_end.isValid()) return std::nullopt;
  return ErpDateRange{m_start, m_end};
}

void ErpDateRangePicker::refresh() {
  // Clear the days painted last time, then tint the new range.
  if (m_painted.start.isValid()) {
    const QDate to = m_painted.end.isValid() ? m_painted.end : m_painted.start;
    // An empty format removes the day's own formatting. The calendar keeps formats per date, so
    // without this step days of the previous range would stay tinted.
    for (QDate d = m_painted.start; d <= to; d = d.addDays(1)) m_calendar->setDateTextFormat(d, QTextCharFormat());
  }
  QTextCharFormat inside;
  inside.setBackground(withAlphaFraction(erpColor(ErpColor::primary), 0.15));
  QTextCharFormat end = inside;
  end.setBackground(erpColor(ErpColor::primary));
  end.setForeground(erpColor(ErpColor::white));
  if (m_start.isValid()) {
    // With only a start picked, the range is that single day, painted as an end.
    const QDate to = m_end.isValid() ? m_end : m_start;
    for (QDate d = m_start; d <= to; d = d.addDays(1)) m_calendar->setDateTextFormat(d, inside);
    // The ends are painted after the loop because a later format replaces the earlier one: for 5
    // to 8, all four days get the light tint, then 5 and 8 turn solid.
    m_calendar->setDateTextFormat(m_start, end);
    m_calendar->setDateTextFormat(to, end);
  }
  // Remembers what was painted, so the next refresh knows which days to clear after the ends have
  // changed.
  m_painted = {m_start, m_end};
  const QString format = QStringLiteral("yyyy-MM-dd");
  if (!m_start.isValid())
    m_summary->setText(QStringLiteral("Pick the first day"));
  else if (!m_end.isValid())
    m_summary->setText(m_start.toString(format) + QStringLiteral(" – pick the last day"));
  else
    m_summary->setText(m_start.toString(format) + QStringLiteral(" – ") + m_end.toString(format));
  if (m_apply) m_apply->setEnabled(chosen().has_value());
}

QCoro::Task<std::optional<ErpDateRange>> ErpDateRangePicker::pick(QWidget *from, ErpDateRange initial, QDate first,
                                                                  QDate last, QString title) {
  auto *dialog = new ErpDateRangePicker(from, initial, first, last, title);
  QPointer<ErpDateRangePicker> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> applied = co_await std::move(shown);
  // Cancel, dismissal and a dialog destroyed during the wait all give nothing.
  if (!applied.value_or(false) || !guard) co_return std::nullopt;
  co_return guard->chosen();
}
