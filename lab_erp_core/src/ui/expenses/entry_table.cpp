/*
 * Lays out entries as fixed-width columns, with a heading built once and row widgets that are
 * replaced as a whole. The constructor sizes the heading from the column list, and buildRow() uses
 * the same widths, gap and side padding, which is what keeps cells under their headings. setRows()
 * compares the new rows with the ones drawn and rebuilds on a difference. A delete click passes
 * the row's id to the callback; the table does not remove the row itself but waits for the next
 * setRows().
 */
#include "ui/expenses/entry_table.h"

#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/status_pill.h"
#include "theme/web_square_action_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int kGap = 14;
constexpr int kSidePad = 16;
constexpr int kActionWidth = 60;

// A row with a hairline under it.
class RowLine : public QWidget {
public:
  using QWidget::QWidget;

protected:
  // Fills the bottom pixel row, so the line stays at the lower edge whatever height wrapped text
  // gives the row.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), erpColor(ErpColor::fill));
  }
};
} // namespace

EntryTable::EntryTable(QList<EntryTableColumn> columns, QColor accent, QColor pill, QString deleteTip,
                       std::function<void(qint64)> onDelete, QWidget *parent)
    : QWidget(parent), m_columns(std::move(columns)), m_accent(accent), m_pill(pill), m_deleteTip(std::move(deleteTip)),
      m_onDelete(std::move(onDelete)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  auto *heading = new RowLine(this);
  heading->setFixedHeight(40);
  auto *headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(kSidePad, 0, kSidePad, 0);
  headingRow->setSpacing(kGap);
  // Adds up the least width that shows all columns. With widths 96, 170, 170, 130, 100 and 110
  // that is 32 of padding, 776 of columns, 84 of gaps and 60 for the action, 952 in all.
  int width = 2 * kSidePad;
  for (const EntryTableColumn &c : m_columns) {
    auto *label = new ErpTextLabel(c.heading.toUpper(), 11.5, 800, erpColor(ErpColor::textMuted));
    label->setFixedWidth(c.width);
    label->setWordWrap(true);
    label->setAlignment((c.kind == EntryTableColumn::Kind::amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    headingRow->addWidget(label);
    width += c.width + kGap;
  }
  auto *action = new ErpTextLabel(QStringLiteral("ACTION"), 11.5, 800, erpColor(ErpColor::textMuted));
  action->setFixedWidth(kActionWidth);
  action->setAlignment(Qt::AlignCenter);
  headingRow->addWidget(action);
  headingRow->addStretch(1);
  column->addWidget(heading);
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  setMinimumWidth(width + kActionWidth);
}

bool EntryTable::setRows(const QList<EntryTableRow> &rows) {
  // The rebuild count lets the first call through even when it brings an empty list, which equals
  // the initial m_rows.
  if (rows == m_rows && m_rebuilds > 0) return false;
  m_rows = rows;
  ++m_rebuilds;
  // takeAt() hands over the layout item but not its widget, so both are disposed of. deleteLater()
  // waits for the event loop, so a rebuild reached from a row's own delete click does not destroy
  // the button while it is still emitting.
  while (QLayoutItem *item = m_rowsColumn->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const EntryTableRow &row : rows) m_rowsColumn->addWidget(buildRow(row));
  return true;
}

QWidget *EntryTable::buildRow(const EntryTableRow &r) {
  auto *row = new RowLine(this);
  row->setObjectName(QStringLiteral("entryRow"));
  row->setProperty("entryId", r.id);
  row->setMinimumHeight(48);
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(kSidePad, 6, kSidePad, 6);
  line->setSpacing(kGap);
  for (int i = 0; i < m_columns.size(); ++i) {
    const EntryTableColumn &c = m_columns[i];
    // value() gives an empty string when the row has fewer cells than there are columns.
    const QString text = r.cells.value(i);
    QWidget *view = nullptr;
    switch (c.kind) {
    case EntryTableColumn::Kind::pill: {
      auto *pill = new StatusPill(text, m_pill);
      pill->setWordWrap(true); // a long category takes a second line
      // The box takes the fixed column width set below, so the pill inside can keep its own size
      // at the left.
      auto *box = new QWidget;
      auto *boxRow = new QHBoxLayout(box);
      boxRow->setContentsMargins(0, 0, 0, 0);
      boxRow->addWidget(pill, 0, Qt::AlignLeft | Qt::AlignVCenter);
      pill->setToolTip(text);
      view = box;
      break;
    }
    case EntryTableColumn::Kind::amount: {
      auto *label = new ErpTextLabel(text, 13, 800, m_accent);
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      view = label;
      break;
    }
    case EntryTableColumn::Kind::strong:
    case EntryTableColumn::Kind::text: {
      const bool strong = c.kind == EntryTableColumn::Kind::strong;
      auto *label =
          new ErpTextLabel(text, 13, strong ? 700 : 500, erpColor(strong ? ErpColor::text : ErpColor::textSecondary));
      label->setToolTip(text);
      label->setWordWrap(true);
      view = label;
      break;
    }
    }
    view->setObjectName(QStringLiteral("entryCell%1").arg(i));
    view->setFixedWidth(c.width);
    line->addWidget(view);
  }
  // The click handler outlives this call, so it keeps a copy of the id and not the reference `r`.
  const qint64 id = r.id;
  auto *remove =
      new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), erpColor(ErpColor::error), m_deleteTip, [this, id] {
        if (m_onDelete) m_onDelete(id);
      });
  remove->setObjectName(QStringLiteral("entryDelete"));
  auto *actionBox = new QWidget;
  actionBox->setFixedWidth(kActionWidth);
  auto *actionRow = new QHBoxLayout(actionBox);
  actionRow->setContentsMargins(0, 0, 0, 0);
  actionRow->addWidget(remove, 0, Qt::AlignCenter);
  line->addWidget(actionBox);
  // Takes up spare width at the right, so a wide window does not spread the fixed columns.
  line->addStretch(1);
  return row;
}
