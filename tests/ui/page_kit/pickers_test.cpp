// The month, date and date-range pickers: what each gives back, and nothing
// when cancelled.
#include "support/test_env.h"
#include "theme/erp_choice_chip.h"
#include "theme/erp_date_field.h"
#include "theme/erp_date_picker.h"
#include "theme/erp_date_range_picker.h"
#include "theme/erp_month_picker.h"
#include "ui/ui_theme_once.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// A shown host window for the pickers to open over. Its find searches the window's descendants by
// object name, which is how the tests reach a picker they hold no pointer to.
struct Window {
  Window() {
    shelltest::ensureTheme();
    window.resize(1000, 700);
    window.show();
  }
  template <typename T = QWidget> T *find(const QString &name) const { return window.findChild<T *>(name); }
  void click(const QString &name) const {
    auto *b = find<QAbstractButton>(name);
    // ASSERT_NE returns from click only, so with a missing button the calling test still runs on,
    // with the failure recorded.
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
  }
  QWidget window;
};
} // namespace

TEST(PickersTest, MonthPickerMovesTheYearFreelyAndGivesTheFirstDayOfTheMonth) {
  Window w;
  // The picker is already open when pick returns; the task keeps the answer until testenv::run
  // collects it further down.
  QCoro::Task<std::optional<QDate>> picked = ErpMonthPicker::pick(&w.window, QDate(2020, 1, 20));
  auto *picker = w.find<ErpMonthPicker>("monthPicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(w.find<ErpChoiceChip>("monthChip1")->isSelected());
  // Two steps back from 2020 give 2018. With chip 3 chosen the result is 2018-03-01: the day 20 of
  // the initial date plays no part.
  w.click("monthPickerPrevious");
  w.click("monthPickerPrevious");
  EXPECT_EQ(picker->year(), 2018) << "no lower limit";
  w.click("monthChip3");
  EXPECT_TRUE(w.find<ErpChoiceChip>("monthChip3")->isSelected());
  EXPECT_FALSE(w.find<ErpChoiceChip>("monthChip1")->isSelected());
  w.click("monthPickerApply");
  EXPECT_EQ(testenv::run(std::move(picked)), QDate(2018, 3, 1));
  // The first picker must be gone before the next one opens, because both use the same object
  // names and find could return the old one's buttons.
  ASSERT_TRUE(testenv::waitUntil([&] { return w.find("monthPicker") == nullptr; }));

  QCoro::Task<std::optional<QDate>> cancelled = ErpMonthPicker::pick(&w.window, QDate(2025, 3, 1));
  w.click("monthPickerCancel");
  EXPECT_EQ(testenv::run(std::move(cancelled)), std::nullopt);
}

TEST(PickersTest, DatePickerStaysInsideItsRange) {
  EXPECT_EQ(ErpDatePicker::clamp(QDate(2019, 5, 1), QDate(2020, 1, 1), QDate(2027, 12, 14)), QDate(2020, 1, 1));
  EXPECT_EQ(ErpDatePicker::clamp(QDate(2030, 5, 1), QDate(2020, 1, 1), QDate(2027, 12, 14)), QDate(2027, 12, 14));
  // A null maximum sets no upper limit here, so the date comes back as it was.
  EXPECT_EQ(ErpDatePicker::clamp(QDate(2025, 3, 5), QDate(2020, 1, 1), QDate()), QDate(2025, 3, 5));
  Window w;
  QCoro::Task<std::optional<QDate>> picked =
      ErpDatePicker::pick(&w.window, QDate(2025, 3, 5), QDate(2020, 1, 1), QDate(2027, 12, 14));
  auto *calendar = w.find<QCalendarWidget>("datePickerCalendar");
  ASSERT_NE(calendar, nullptr);
  EXPECT_EQ(calendar->selectedDate(), QDate(2025, 3, 5));
  EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
  EXPECT_EQ(calendar->maximumDate(), QDate(2027, 12, 14));
  calendar->setSelectedDate(QDate(2031, 1, 1)); // beyond the range: refused
  // QCalendarWidget moves a date outside its range to the nearer bound, so 2031-01-01 becomes the
  // maximum; the earlier selection, 2025-03-05, is not kept.
  EXPECT_EQ(calendar->selectedDate(), QDate(2027, 12, 14));
  calendar->setSelectedDate(QDate(2025, 3, 6));
  w.click("datePickerOk");
  EXPECT_EQ(testenv::run(std::move(picked)), QDate(2025, 3, 6));
}

TEST(PickersTest, DateRangePickerTakesTwoClicksInEitherOrder) {
  Window w;
  QCoro::Task<std::optional<ErpDateRange>> picked =
      ErpDateRangePicker::pick(&w.window, {QDate(2025, 2, 1), QDate(2025, 2, 8)}, QDate(2020, 1, 1), QDate(2027, 1, 1));
  auto *picker = w.find<ErpDateRangePicker>("dateRangePicker");
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->chosen(), (ErpDateRange{QDate(2025, 2, 1), QDate(2025, 2, 8)}));
  // The first click starts a new range and drops the old one. Until a second day is clicked
  // chosen() is empty and Apply is disabled, so half a range cannot be handed back.
  picker->clickDay(QDate(2025, 3, 15));
  EXPECT_EQ(picker->chosen(), std::nullopt);
  EXPECT_FALSE(w.find<QPushButton>("dateRangeApply")->isEnabled());
  picker->clickDay(QDate(2025, 3, 1)); // before the start: the two swap
  EXPECT_EQ(picker->chosen(), (ErpDateRange{QDate(2025, 3, 1), QDate(2025, 3, 15)}));
  w.click("dateRangeApply");
  EXPECT_EQ(testenv::run(std::move(picked)), (ErpDateRange{QDate(2025, 3, 1), QDate(2025, 3, 15)}));
}

TEST(PickersTest, DateFieldReportsThePickedDateAndShowsTheOwnersDate) {
  Window w;
  QList<QDate> picked;
  auto *field = new ErpDateField(
      QStringLiteral("Date"), QDate(2025, 3, 5), QDate(2020, 1, 1), QDate(2027, 1, 1),
      [&](const QDate &d) { picked << d; }, &w.window);
  field->show();
  EXPECT_EQ(field->text(), "2025-03-05");
  // A click on the field's line edit opens the date picker over the window, where the calendar is
  // then found by name.
  QTest::mouseClick(field->findChild<QLineEdit *>("dateFieldEdit"), Qt::LeftButton);
  auto *calendar = w.find<QCalendarWidget>("datePickerCalendar");
  ASSERT_NE(calendar, nullptr);
  calendar->setSelectedDate(QDate(2025, 4, 1));
  w.click("datePickerOk");
  // The picked date may reach the callback only after an event-loop turn, so the test waits for it
  // instead of expecting it straight after the click.
  ASSERT_TRUE(testenv::waitUntil([&] { return !picked.isEmpty(); }));
  EXPECT_EQ(picked, QList<QDate>{QDate(2025, 4, 1)});
  EXPECT_EQ(field->text(), "2025-03-05") << "the owner passes the new date back";
  field->setDate(QDate(2025, 4, 1));
  EXPECT_EQ(field->text(), "2025-04-01");
}
