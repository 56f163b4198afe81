/*
 * Shows the tests as a heading row over a pool of reusable row widgets. Heading and rows take
 * widths and alignment from the same column table, which is what keeps them lined up though each
 * row has its own layout. setRows() compares the new rows with the last ones and refills only what
 * changed. Clicks travel back through the action callbacks with the id the row holds at that
 * moment.
 */
#include "ui/catalog/catalog_tests_table.h"

#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_colors.h"
#include "theme/status_pill.h"
#include "theme/web_square_action_button.h"
#include "ui/catalog/catalog_colors.h"
#include "ui/catalog/catalog_pill_button.h"
#include "ui/catalog/catalog_table_cells.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The values index kTestWidths, so a new column needs its width at the same position there. The
// width sum in the table's constructor runs from the first enumerator to the last.
enum TestColumn {
  testColNumber,
  testColCode,
  testColName,
  testColCategory,
  testColSample,
  testColRange,
  testColPrice,
  testColStatus,
  testColActions
};
// 0: the name column takes what is left. The widths hold their headings and
// the demo catalogue's values whole; the nine columns fit the card on a
// 1366 px screen and on a 1920 px one at 150 %, a long name over more lines.
constexpr int kTestWidths[] = {32, 76, 0, 150, 128, 96, 84, 80, 66};
// Applied to the name cell in heading and rows alike and counted in the table's minimum width, so
// the stretching column cannot be squeezed away.
constexpr int kTestNameMinimum = 128;

// Used for headings and cells both, so a heading sits on the same side as the values under it.
Qt::Alignment testAlignOf(TestColumn c) {
  switch (c) {
  case testColPrice: return Qt::AlignRight;
  case testColStatus: return Qt::AlignHCenter;
  case testColActions: return Qt::AlignRight;
  default: return Qt::AlignLeft;
  }
}
} // namespace

// One row; it keeps its widgets and takes new values in place.
class CatalogTestRowWidget : public CatalogTableRow {
public:
  // Adds the cells in the order headings() lists them; a different order would put values under
  // the wrong heading. In the category view the sample and range labels are not made and their
  // pointers stay null.
  CatalogTestRowWidget(bool testCategoryView, const CatalogTestsTableActions &actions, QWidget *parent)
      : CatalogTableRow(parent) {
    setObjectName(QStringLiteral("catalogTestRow"));
    // Taller when a long name or category takes a further line.
    setMinimumHeight(CatalogTableCells::kRowHeight);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(CatalogTableCells::kSidePad, 0, CatalogTableCells::kSidePad, 0);
    line->setSpacing(CatalogTableCells::kGap);
    // A width of 0 in kTestWidths gives the cell stretch 1, so the name takes the spare width; the
    // others get stretch 0.
    auto add = [&](TestColumn c, QWidget *content) {
      QWidget *box = CatalogTableCells::cell(kTestWidths[c], content, testAlignOf(c));
      if (c == testColName) box->setMinimumWidth(kTestNameMinimum);
      line->addWidget(box, kTestWidths[c] == 0 ? 1 : 0);
    };
    m_number = new ErpTextLabel(QString(), ErpText::cellSecondary.withColor(ErpColor::textMuted));
    m_number->setObjectName(QStringLiteral("catalogTestNumber"));
    add(testColNumber, m_number);
    m_code = new ErpTextLabel(QString(), ErpText::cell.withWeight(800));
    m_code->setObjectName(QStringLiteral("catalogTestCode"));
    add(testColCode, m_code);
    m_name = new ErpTextLabel(QString(), ErpText::cell.withWeight(600));
    m_name->setObjectName(QStringLiteral("catalogTestName"));
    m_name->setWordWrap(true);
    add(testColName, m_name);
    m_category = new StatusPill(QString(), erpColor(ErpColor::primary));
    m_category->setObjectName(QStringLiteral("catalogTestCategory"));
    m_category->setWordWrap(true);
    add(testColCategory, m_category);
    if (!testCategoryView) {
      m_sample = new ErpTextLabel(QString(), ErpText::cellSecondary);
      m_sample->setObjectName(QStringLiteral("catalogTestSample"));
      add(testColSample, m_sample);
      m_range = new ErpTextLabel(QString(), ErpText::cellSecondary);
      m_range->setObjectName(QStringLiteral("catalogTestRange"));
      add(testColRange, m_range);
    }
    m_price = new ErpTextLabel(QString(), ErpText::cellStrong);
    m_price->setObjectName(QStringLiteral("catalogTestPrice"));
    m_price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    add(testColPrice, m_price);
    m_status = new CatalogPillButton;
    m_status->setObjectName(QStringLiteral("catalogTestStatus"));
    // The handler reads m_id when clicked, not when connected, so a reused row acts on the test it
    // shows now. The pill is not changed here; its look follows from the next setRow().
    QObject::connect(m_status, &QAbstractButton::clicked, this, [this, toggle = actions.toggleActive] {
      if (toggle) toggle(m_id);
    });
    add(testColStatus, m_status);

    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    // Edit and delete also look up m_id at click time; an unset callback makes the click do
    // nothing.
    auto *edit = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::edit), erpColor(ErpColor::primary),
                                           QStringLiteral("Edit Test"), [this, onEdit = actions.edit] {
                                             if (onEdit) onEdit(m_id);
                                           });
    edit->setObjectName(QStringLiteral("catalogTestEdit"));
    auto *remove = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), erpColor(ErpColor::error),
                                             QStringLiteral("Delete Test"), [this, onRemove = actions.remove] {
                                               if (onRemove) onRemove(m_id);
                                             });
    remove->setObjectName(QStringLiteral("catalogTestDelete"));
    buttonRow->addWidget(edit);
    buttonRow->addWidget(remove);
    add(testColActions, buttons);
  }

  // Replaces every value the row shows along with the id its buttons use, so display and actions
  // stay on the same test. The tooltips carry the full text of the cells that may be short of
  // room.
  void setRow(const CatalogTestRow &r) {
    m_id = r.id;
    setProperty("testId", r.id);
    m_number->setText(r.number);
    m_code->setText(r.code);
    m_name->setText(r.name);
    m_name->setToolTip(r.name);
    m_category->setStatus(r.category, CatalogColors::forTone(r.tone));
    m_category->setToolTip(r.category);
    // One test covers both labels, as sample and range are made together or not at all.
    if (m_sample) {
      m_sample->setText(r.sample);
      m_sample->setToolTip(r.sample);
      m_range->setText(r.normalRange);
      m_range->setToolTip(r.normalRange);
    }
    m_price->setText(r.price);
    m_status->setStatus(CatalogColors::statusText(r.isActive), CatalogColors::status(r.isActive));
  }

private:
  // Stays 0 until the first setRow(); setRows() fills a new row before it shows it.
  qint64 m_id = 0;
  ErpTextLabel *m_number;
  ErpTextLabel *m_code;
  ErpTextLabel *m_name;
  StatusPill *m_category;
  ErpTextLabel *m_sample = nullptr;
  ErpTextLabel *m_range = nullptr;
  ErpTextLabel *m_price;
  CatalogPillButton *m_status;
};

CatalogTestsTable::CatalogTestsTable(bool testCategoryView, CatalogTestsTableActions actions, QWidget *parent)
    : QWidget(parent), m_testCategoryView(testCategoryView), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("catalogTestsTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_heading = new CatalogTableRow(this, true);
  m_heading->setObjectName(QStringLiteral("catalogTestsHeading"));
  m_heading->setFixedHeight(40);
  auto *line = new QHBoxLayout(m_heading);
  line->setContentsMargins(CatalogTableCells::kSidePad, 0, CatalogTableCells::kSidePad, 0);
  line->setSpacing(CatalogTableCells::kGap);
  // The column is found from the heading's text, so the strings here and in headings() must match
  // exactly. "#" has no branch and keeps the default, testColNumber; any other unmatched heading
  // would get that column's 32 px too.
  for (const QString &text : headings()) {
    TestColumn c = testColNumber;
    if (text == QStringLiteral("Test Code"))
      c = testColCode;
    else if (text == QStringLiteral("Test Name"))
      c = testColName;
    else if (text == QStringLiteral("Category") || text == QStringLiteral("Test Master"))
      c = testColCategory;
    else if (text == QStringLiteral("Sample"))
      c = testColSample;
    else if (text == QStringLiteral("Normal Range"))
      c = testColRange;
    else if (text == QStringLiteral("Price (₹)"))
      c = testColPrice;
    else if (text == QStringLiteral("Status"))
      c = testColStatus;
    else if (text == QStringLiteral("Actions"))
      c = testColActions;
    QWidget *box =
        CatalogTableCells::cell(kTestWidths[c], CatalogTableCells::heading(text, testAlignOf(c)), testAlignOf(c));
    if (c == testColName) box->setMinimumWidth(kTestNameMinimum);
    line->addWidget(box, kTestWidths[c] == 0 ? 1 : 0);
  }
  column->addWidget(m_heading);
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setContentsMargins(0, 0, 0, 0);
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);

  // Starts from the name column, whose entry in kTestWidths is 0, and adds the columns this view
  // shows. The full view comes to 128 + 712 = 840 px with eight gaps, the category view to 128 +
  // 488 = 616 px with six, each plus the two side pads.
  int width = 2 * CatalogTableCells::kSidePad + kTestNameMinimum;
  int columns = 1;
  for (int c = testColNumber; c <= testColActions; ++c) {
    // Skips the name, counted already, and the two columns the category view leaves out, so
    // neither their widths nor their gaps are reserved.
    if (c == testColName || (testCategoryView && (c == testColSample || c == testColRange))) continue;
    width += kTestWidths[c];
    ++columns;
  }
  setMinimumWidth(width + CatalogTableCells::kGap * (columns - 1));
}

QSize CatalogTestsTable::sizeHint() const {
  // As wide as its columns need: the name column wraps into what is left
  // rather than widening the table past the card.
  return QSize(minimumWidth(), QWidget::sizeHint().height());
}

// The order must follow the order in which the row widget adds its cells, and the texts must match
// the lookup in the constructor.
QStringList CatalogTestsTable::headings() const {
  // The price heading keeps the rupee sign whatever the lab's currency.
  if (m_testCategoryView)
    return {QStringLiteral("#"),           QStringLiteral("Test Code"), QStringLiteral("Test Name"),
            QStringLiteral("Test Master"), QStringLiteral("Price (₹)"), QStringLiteral("Status"),
            QStringLiteral("Actions")};
  return {QStringLiteral("#"),         QStringLiteral("Test Code"), QStringLiteral("Test Name"),
          QStringLiteral("Category"),  QStringLiteral("Sample"),    QStringLiteral("Normal Range"),
          QStringLiteral("Price (₹)"), QStringLiteral("Status"),    QStringLiteral("Actions")};
}

// The pool grows to the longest list seen and does not shrink; surplus rows are hidden. After 15
// rows and then 3, rows 3 to 14 stay as hidden widgets, and a later list of 15 fills and shows
// them without making new ones.
void CatalogTestsTable::setRows(const QList<CatalogTestRow> &rows) {
  while (m_rowWidgets.size() < rows.size()) {
    auto *row = new CatalogTestRowWidget(m_testCategoryView, m_actions, this);
    m_rowsColumn->addWidget(row);
    m_rowWidgets << row;
  }
  for (int i = 0; i < m_rowWidgets.size(); ++i) {
    CatalogTestRowWidget *row = m_rowWidgets[i];
    const bool used = i < rows.size();
    // A row is filled when it had no values last time, when its values differ, or when it is
    // coming back from hidden. Otherwise its labels are left untouched.
    if (used && (i >= m_rows.size() || !(m_rows[i] == rows[i]) || row->isHidden())) row->setRow(rows[i]);
    row->setVisible(used);
  }
  // Stored last, because the loop above needs the previous rows to compare with.
  m_rows = rows;
}
