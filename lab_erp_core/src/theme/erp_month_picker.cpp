/*
 * Lets the user choose a year and a month in a dialog and hands the result to a coroutine. The
 * arrows and chips go through setYear and setMonth, which change the two working numbers and then
 * call refresh to bring the label and chips in line. pick opens the dialog, suspends until it is
 * answered and reads the date from it only if it was applied and still exists.
 */
#include "theme/erp_month_picker.h"

#include "theme/erp_choice_chip.h"
#include "models/clock.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/erp_await_record_dialog.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Index 0 is January, so month m is found at m - 1. The list is built on the first call and the
// reference stays valid afterwards.
const QStringList &ErpMonthPicker::monthLabels() {
  static const QStringList labels{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                  QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                  QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                  QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
  return labels;
}

// Only the year and month of `initial` are kept: 17 May 2024 starts at 2024 and 5. An invalid date
// starts at January of the current year.
ErpMonthPicker::ErpMonthPicker(QWidget *from, const QDate &initial, const QString &title)
    : ErpRecordDialog(from, title, ErpIcons::glyph(ErpGlyph::calendar)),
      m_year(initial.isValid() ? initial.year() : Clock::now().date().year()),
      m_month(initial.isValid() ? initial.month() : 1) {
  setObjectName(QStringLiteral("monthPicker"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 6, 0, 0);
  column->setSpacing(14);
  auto *yearRow = new QHBoxLayout;
  auto arrow = [this](ErpGlyph glyph, const QString &name, const QString &tip, int step) {
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(ErpIcons::glyph(glyph, erpColor(ErpColor::text)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // `step` is captured by value because the click comes after the constructor has returned;
    // m_year is read at the click, so repeated clicks add up.
    connect(button, &QToolButton::clicked, this, [this, step] { setYear(m_year + step); });
    return button;
  };
  yearRow->addWidget(
      arrow(ErpGlyph::chevronLeft, QStringLiteral("monthPickerPrevious"), QStringLiteral("Previous year"), -1));
  m_yearLabel = new ErpTextLabel(QString(), 16, 800, erpColor(ErpColor::text));
  m_yearLabel->setObjectName(QStringLiteral("monthPickerYear"));
  m_yearLabel->setAlignment(Qt::AlignCenter);
  yearRow->addWidget(m_yearLabel, 1);
  yearRow->addWidget(arrow(ErpGlyph::chevronRight, QStringLiteral("monthPickerNext"), QStringLiteral("Next year"), 1));
  column->addLayout(yearRow);
  auto *grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(8);
  for (int m = 1; m <= 12; ++m) {
    auto *chip = new ErpChoiceChip(monthLabels()[m - 1], false, [this, m] { setMonth(m); });
    chip->setObjectName(QStringLiteral("monthChip%1").arg(m));
    chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chips << chip;
    // Four chips to a row: month 7 lands in row 6 / 4 = 1, column 6 % 4 = 2.
    grid->addWidget(chip, (m - 1) / 4, (m - 1) % 4);
  }
  column->addLayout(grid);
  setBody(body, 320);
  addCancelButton()->setObjectName(QStringLiteral("monthPickerCancel"));
  addSaveButton(QStringLiteral("Apply Month"))->setObjectName(QStringLiteral("monthPickerApply"));
  // The label was created empty and the chips unselected, so this first call must follow the
  // creation of both.
  refresh();
}

void ErpMonthPicker::setYear(int year) {
  m_year = year;
  refresh();
}

void ErpMonthPicker::setMonth(int month) {
  // A number outside 1 to 12 is ignored, which keeps one chip selected and the month usable in
  // chosen().
  if (month < 1 || month > 12) return;
  m_month = month;
  refresh();
}

void ErpMonthPicker::refresh() {
  m_yearLabel->setText(QString::number(m_year));
  for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setSelected(i + 1 == m_month);
}

// `initial` and `title` come by value so that the coroutine holds its own copies while suspended.
QCoro::Task<std::optional<QDate>> ErpMonthPicker::pick(QWidget *from, QDate initial, QString title) {
  auto *dialog = new ErpMonthPicker(from, initial, title);
  // The dialog can be destroyed during the wait; the guard then turns null and is tested before
  // the date is read.
  QPointer<ErpMonthPicker> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> applied = co_await std::move(shown);
  if (!applied.value_or(false) || !guard) co_return std::nullopt;
  co_return guard->chosen();
}
