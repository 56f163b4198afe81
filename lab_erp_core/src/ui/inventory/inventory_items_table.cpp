/*
 * Draws the stock items as rows of fixed-width cells, each with two buttons that report a
 * movement. One column list serves both the heading and the cells, which keeps them aligned.
 * setRows() hands the new values to the base table along with buildRow() as the way to make a row
 * widget. A button press goes out through the callback given at construction, carrying the item's
 * id and the direction, so the table itself never changes stock.
 */
#include "ui/inventory/inventory_items_table.h"

#include "theme/erp_fixed_columns.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/status_pill.h"
#include "theme/web_square_action_button.h"
#include "ui/inventory/inventory_glyphs.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Built once on first use and shared by reference. The widths add up to 840 px (88 + 156 + 196 +
// 110 + 86 + 88 + 116), so widening one column uses up room from the window budget described
// below.
const QList<ErpFixedColumn> &columns() {
  static const QList<ErpFixedColumn> list{
      // The category pill is one line and gets the room of a long one
      // ("Blood Collection Consumables"); code and name wrap instead, so the
      // row fits a 1280 px wide window (1920 px at 150 %) with the movement
      // buttons in view and no sideways scroll.
      {QStringLiteral("Code"), 88, Qt::AlignLeft},
      {QStringLiteral("Reagent / Supply Name"), 156, Qt::AlignLeft},
      {QStringLiteral("Category"), 196, Qt::AlignLeft},
      {QStringLiteral("Current Stock"), 110, Qt::AlignLeft},
      {QStringLiteral("Temp"), 86, Qt::AlignLeft},
      {QStringLiteral("Status"), 88, Qt::AlignLeft},
      {QStringLiteral("Quick Movement"), 116, Qt::AlignLeft},
  };
  return list;
}
// These are indexes into columns() and must keep its order: colMove is 6, the seventh entry.
// Moving a column means changing both lists and the order of the addWidget() calls in buildRow().
enum Column { colCode, colName, colCategory, colStock, colTemp, colStatus, colMove };

// The font is taken by value, so size and weight are kept and only the families change; Qt tries
// them in the order listed.
QFont monospaced(QFont font) {
  font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
  return font;
}
} // namespace

InventoryItemsTable::InventoryItemsTable(std::function<void(qint64, bool)> move, QWidget *parent)
    : ErpFixedColumnsTable(columns(), QStringLiteral("inventoryItemsHeading"), parent), m_move(std::move(move)) {
  setObjectName(QStringLiteral("inventoryItemsTable"));
}

// m_rows goes in next to the new rows so that the base can compare the two; rows() reports the
// same list.
bool InventoryItemsTable::setRows(const QList<InventoryItemRow> &rows) {
  return showRows(m_rows, rows, [this](const InventoryItemRow &r) { return buildRow(r); });
}

QWidget *InventoryItemsTable::buildRow(const InventoryItemRow &r) {
  QHBoxLayout *line = nullptr;
  QWidget *row = ErpFixedColumns::row(QStringLiteral("inventoryItemRow"), 52, &line);
  // The id is stored on the widget too, so a row can be matched to its item from outside.
  row->setProperty("itemId", r.id);
  const QList<ErpFixedColumn> &cols = columns();

  auto *code = new ErpTextLabel(r.code, ErpText::cellStrong.withColor(ErpColor::textSecondary));
  code->setFont(monospaced(code->font()));
  code->setObjectName(QStringLiteral("inventoryCode"));
  // The full text is repeated as a tooltip, here and in the cells below, for values too long for
  // the column.
  code->setToolTip(r.code);
  code->setWordWrap(true);
  line->addWidget(ErpFixedColumns::cell(cols[colCode], code));

  auto *name = new ErpTextLabel(r.name, ErpText::cellStrong);
  name->setObjectName(QStringLiteral("inventoryName"));
  name->setToolTip(r.name);
  name->setWordWrap(true);
  line->addWidget(ErpFixedColumns::cell(cols[colName], name));

  auto *category = new StatusPill(r.category, erpColor(ErpHue::indigo600));
  category->setObjectName(QStringLiteral("inventoryCategory"));
  category->setToolTip(r.category);
  line->addWidget(ErpFixedColumns::cell(cols[colCategory], category));

  // The same low flag colours the stock figure and the status pill further down, so both turn to
  // the error colour together.
  auto *stock = new ErpTextLabel(r.stock, ErpText::cellStrong.withColor(r.low ? ErpColor::error : ErpColor::text));
  stock->setObjectName(QStringLiteral("inventoryStock"));
  stock->setToolTip(r.stock);
  line->addWidget(ErpFixedColumns::cell(cols[colStock], stock));

  auto *temperature = new ErpTextLabel(r.temperature, ErpText::cellSecondary);
  temperature->setObjectName(QStringLiteral("inventoryTemp"));
  temperature->setToolTip(r.temperature);
  // "Room temperature (15-25 °C)" takes two lines in its narrow column.
  temperature->setWordWrap(true);
  line->addWidget(ErpFixedColumns::cell(cols[colTemp], temperature));

  auto *status = new StatusPill(r.status, erpColor(r.low ? ErpColor::error : ErpColor::success));
  status->setObjectName(QStringLiteral("inventoryStatus"));
  line->addWidget(ErpFixedColumns::cell(cols[colStatus], status));

  // The id is copied because the click handlers run long after this call, when the reference r may
  // no longer be valid.
  const qint64 id = r.id;
  auto *buttons = new QWidget;
  auto *buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(6);
  auto *in = new WebSquareActionButton(InventoryGlyphs::plus(), erpColor(ErpColor::success), QStringLiteral("Stock In"),
                                       [this, id] {
                                         // Calling an empty std::function throws, so a table built
                                         // without a callback simply ignores the press.
                                         if (m_move) m_move(id, true);
                                       });
  in->setObjectName(QStringLiteral("inventoryRowStockIn"));
  auto *out = new WebSquareActionButton(InventoryGlyphs::minus(), erpColor(ErpColor::warning),
                                        QStringLiteral("Stock Out"), [this, id] {
                                          if (m_move) m_move(id, false);
                                        });
  out->setObjectName(QStringLiteral("inventoryRowStockOut"));
  buttonRow->addWidget(in);
  buttonRow->addWidget(out);
  buttonRow->addStretch(1);
  line->addWidget(ErpFixedColumns::cell(cols[colMove], buttons));
  // The stretch takes the spare width at the end of the row; without it a wide window could spread
  // the fixed cells apart.
  line->addStretch(1);
  return row;
}
