// The reports table's columns at the widths the lab's screens leave it: a
// wide table keeps every row action on one line; at about 970 px (a 1920 px
// screen at 150 %) the actions take two lines in their column, so none is
// out of view, each keeps its label, and the header titles still stand over
// their cells.
#include "ui/reports/report_row_widget.h"
#include "ui/reports/reports_strip_button.h"
#include "ui/reports/reports_table.h"
#include "ui/ui_theme_once.h"

#include <QApplication>
#include <QLayout>
#include <memory>
#include <gtest/gtest.h>

namespace {

// Checks how the reports table shares its width among six columns and where the row buttons land
// as a result. One test calls the width arithmetic directly, without a widget; the other shows a
// real table at several widths and compares button, cell and header rectangles in the table's
// coordinates. Its three rows differ in which optional buttons they allow, so strips of six, five
// and four buttons are measured. The long names and two test chips press on the text columns while
// this happens.
ReportRow rowWithActions(qint64 id, bool collect, bool remove) {
  ReportRow row;
  row.reportId = id;
  row.reportNumber = QStringLiteral("DEMO-261217-%1").arg(id, 5, 10, QLatin1Char('0'));
  row.dateText = QStringLiteral("17 Dec 2026, 05:53 AM");
  row.branchName = QStringLiteral("Main Branch");
  row.patientName = QStringLiteral("Venkatalakshmi Subramaniam Raghunathan");
  row.uhid = QStringLiteral("DEMO-P00005");
  row.ageGender = QStringLiteral("8 Years / Female");
  row.referrer = QStringLiteral("Ref: Dr. Venkataraman Subrahmanyam Iyer");
  row.testChips = {QStringLiteral("Hemoglobin (Hb)"), QStringLiteral("Packed Cell Volume (PCV)")};
  row.analytesText = QStringLiteral("2 Analytes");
  row.stageText = QStringLiteral("Sample In");
  row.netText = QStringLiteral("₹16800.00");
  row.paymentText = QStringLiteral("Due ₹16800");
  row.canCollect = collect;
  row.canDelete = remove;
  row.whatsAppTooltip = QStringLiteral("Send on WhatsApp");
  return row;
}

// The order of both lists matters: the buttons are gathered documents first, then the others, and
// the parameterised test takes index 3 as the start of the second line.
const char *const kDocuments[] = {"reportFindings", "reportPrint", "reportBill"};
const char *const kOthers[] = {"reportCollect", "reportWhatsApp", "reportDelete"};

// The widget must be a descendant of the table, as mapTo requires. Sharing one coordinate system
// lets header titles and row cells be compared although they have different parents.
QRect inTable(const QWidget *w, const QWidget *table) { return QRect(w->mapTo(table, QPoint(0, 0)), w->size()); }

// Finds a title by its "text" property, so the label's class doesn't matter. A title that isn't
// there gives nullptr, but the header widget itself must exist, since it is used unchecked.
const QWidget *headerTitle(const ReportsTable &table, const QString &text) {
  for (const QWidget *w : table.findChild<QWidget *>(QStringLiteral("reportsTableHeader"))->findChildren<QWidget *>())
    if (w->property("text").toString() == text) return w;
  return nullptr;
}

class ReportsTableLayoutTest : public ::testing::TestWithParam<int> {
protected:
  void SetUp() override {
    shelltest::ensureTheme();
    table = std::make_unique<ReportsTable>(ReportRowActions{});
    table->setRows({rowWithActions(5, true, true), rowWithActions(4, false, true), rowWithActions(3, false, false)});
  }
  // The height is asked for the same width, since rows with two lines of actions may need more of
  // it. Events are run and the layout activated before returning, so that geometry read afterwards
  // is settled.
  void showAt(int width) {
    table->resize(width, table->heightForWidth(width));
    table->show();
    QApplication::processEvents();
    table->layout()->activate();
  }
  std::unique_ptr<ReportsTable> table;
};

} // namespace

TEST(ReportsTableColumns, TheActionsTakeTwoLinesOnlyWhereTheirShareCannotHoldOne) {
  const int oneLine = ReportRowWidget::actionsOneLineWidth();
  const int twoLines = ReportRowWidget::actionsTwoLineWidth();
  ASSERT_LT(twoLines, oneLine);
  // Rounds up to the smallest inner width whose share holds one line. With a share of 15 and a
  // line of 200 px, for example, it gives 1334: 1334 * 15 / 100 is 200, while 1333 gives 199.
  const int threshold = (oneLine * 100 + ReportRowWidget::kColumnShares[5] - 1) / ReportRowWidget::kColumnShares[5];
  // Both sides of the switch are tried one pixel apart, with one width well above it and one fixed
  // width.
  for (const int inner : {threshold + 200, threshold, threshold - 1, 848}) {
    const std::array<int, 6> w = ReportRowWidget::columnWidths(inner);
    int sum = 0;
    for (int c : w) sum += c;
    // Integer division loses pixels, so the sum shows that the remainder is handed out and the
    // columns fill the row exactly.
    EXPECT_EQ(sum, inner) << "inner " << inner;
    EXPECT_EQ(w[5], inner >= threshold ? inner * ReportRowWidget::kColumnShares[5] / 100 : twoLines)
        << "inner " << inner;
    // The text columns keep the shares' proportions among themselves.
    EXPECT_NEAR(double(w[0]) / w[2], 1.0, 0.02) << "inner " << inner;
    EXPECT_NEAR(double(w[3]) / w[0], 11.0 / 15.0, 0.02) << "inner " << inner;
  }
  // Giving the actions two lines widens every text column, never narrows one.
  const std::array<int, 6> above = ReportRowWidget::columnWidths(threshold);
  // The row is one pixel narrower here, yet the actions column drops from at least the one-line
  // width to the two-line width, and the five text columns share what that frees.
  const std::array<int, 6> below = ReportRowWidget::columnWidths(threshold - 1);
  for (int i = 0; i < 5; ++i) EXPECT_GT(below[i], above[i]) << "column " << i;
}

TEST_P(ReportsTableLayoutTest, EveryActionIsInViewWithItsLabelAndTheTitlesStandOverTheirCells) {
  const int width = GetParam();
  showAt(width);
  const bool twoLines =
      ReportRowWidget::columnWidths(width - 2 * 16 - 5 * 12)[5] < ReportRowWidget::actionsOneLineWidth();
  const QRect whole = table->rect().adjusted(16, 0, -16, 0);
  ASSERT_EQ(table->rowWidgets().size(), 3);
  for (ReportRowWidget *row : table->rowWidgets()) {
    SCOPED_TRACE(row->row().reportNumber.toStdString());
    QList<const QWidget *> shown;
    for (const char *name : kDocuments) shown << row->findChild<QWidget *>(QString::fromLatin1(name));
    for (const char *name : kOthers)
      if (auto *b = row->findChild<QWidget *>(QString::fromLatin1(name)); b && b->isVisible()) shown << b;
    // Three documents and WhatsApp are expected in every row, plus the permitted ones: six buttons
    // for report 5, five for report 4 and four for report 3.
    ASSERT_EQ(shown.size(), 3 + int(row->row().canCollect) + int(row->row().canDelete) + 1);
    const int firstTop = inTable(shown.first(), table.get()).top();
    for (int i = 0; i < shown.size(); ++i) {
      const auto *b = static_cast<const ReportsStripButton *>(shown[i]);
      SCOPED_TRACE(b->objectName().toStdString());
      const QRect r = inTable(b, table.get());
      EXPECT_TRUE(whole.contains(r)) << "button at " << r.x() << "+" << r.width() << " in a " << width << " px table";
      EXPECT_TRUE(QRect(row->mapTo(table.get(), QPoint(0, 0)), row->size()).contains(r)) << "out of its row";
      EXPECT_GE(b->width(), b->sizeHint().width()) << "squeezed: its label would go";
      const bool secondLine = i >= 3;
      // Reads both ways: on one line no button may have another top, and on two lines the buttons
      // from index 3 on must differ while the first three must not.
      EXPECT_EQ(r.top() != firstTop, twoLines && secondLine);
      if (i > 0 && inTable(shown[i - 1], table.get()).top() == r.top()) {
        // QRect::right() is the last pixel inside, so a button at 100 that is 50 px wide ends at
        // 149 and its neighbour must start at 150.
        EXPECT_EQ(inTable(shown[i - 1], table.get()).right() + 1, r.left()) << "not joined to the one before";
      }
    }
    // The strip, and on two lines each line, ends at the column's right edge, under "ACTIONS".
    const QWidget *actions = headerTitle(*table, QStringLiteral("ACTIONS"));
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(inTable(shown.last(), table.get()).right(), inTable(actions, table.get()).right());
    if (twoLines) {
      // Index 2 is the last document button and so the end of the first line.
      EXPECT_EQ(inTable(shown[2], table.get()).right(), inTable(actions, table.get()).right());
    }
    // The first and fifth columns start under their titles.
    auto *number = row->findChild<QWidget *>(QStringLiteral("reportNumber"));
    EXPECT_EQ(inTable(number, table.get()).left(),
              inTable(headerTitle(*table, QStringLiteral("REPORT ACCESSION #")), table.get()).left());
    EXPECT_GE(number->width(), number->sizeHint().width()) << "the report number is cut";
    EXPECT_EQ(inTable(row->findChild<QWidget *>(QStringLiteral("reportNet")), table.get()).left(),
              inTable(headerTitle(*table, QStringLiteral("FINANCIAL STATUS")), table.get()).left());
  }
}

// 1366x768 and 1536x864 leave the table 1,058 and 1,228 px; 1920x1080 at
// 150 % about 970, and the table never goes below its minimum.
INSTANTIATE_TEST_SUITE_P(Widths, ReportsTableLayoutTest,
                         ::testing::Values(ReportsTable::kMinimumWidth, 970, 1058, 1228));
