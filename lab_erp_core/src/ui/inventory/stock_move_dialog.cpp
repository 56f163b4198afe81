/*
 * Collects the quantity, batch and reason of one stock movement and sends them to the store. The
 * fields are bound to strings inside m_form, and record() builds the request from that form, so
 * the widgets are not read back. The button starts record() through SingleRun, and a true answer
 * closes the dialog.
 */
#include "ui/inventory/stock_move_dialog.h"

#include "services/store/erp_store.h"
#include "theme/erp_bound_text_field.h"
#include "theme/erp_text_field.h"
#include "theme/erp_colors.h"
#include "ui/inventory/inventory_glyphs.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/single_run.h"

#include <QPushButton>
#include <QVBoxLayout>

// The base class is built before m_form, so it first gets an empty title; the real one comes from
// the form and is set in the body.
StockMoveDialog::StockMoveDialog(QWidget *from, ErpStore &store, const InventoryItemModel &item, bool stockIn)
    : ErpRecordDialog(from, QString(), stockIn ? InventoryGlyphs::plus() : InventoryGlyphs::minus()), m_store(store),
      m_form(StockMoveFormState::forItem(item, stockIn)) {
  setObjectName(QStringLiteral("stockMoveDialog"));
  setTitle(m_form.title(), stockIn ? InventoryGlyphs::plus() : InventoryGlyphs::minus());
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(14);
  column->addWidget(ErpBoundTextField::create(m_form.quantityLabel(), QStringLiteral("e.g. 2.5"), &m_form.quantity,
                                              QStringLiteral("stockMoveQuantity"), true));
  column->addWidget(ErpBoundTextField::create(QStringLiteral("Batch / Lot Number"), QStringLiteral("Optional"),
                                              &m_form.batch, QStringLiteral("stockMoveBatch")));
  column->addWidget(ErpBoundTextField::create(QStringLiteral("Reason / Audit Notes"), QString(), &m_form.reason,
                                              QStringLiteral("stockMoveReason")));
  setBody(body, 360);
  addCancelButton()->setObjectName(QStringLiteral("stockMoveCancel"));
  const QColor white = erpColor(ErpColor::white);
  QPushButton *recordButton =
      addActionButton(m_form.recordText(), stockIn ? InventoryGlyphs::plus(white) : InventoryGlyphs::minus(white),
                      erpColor(stockIn ? ErpColor::success : ErpColor::warning), {});
  recordButton->setObjectName(QStringLiteral("stockMoveRecord"));
  // One movement per press: a double click or a held Enter records it once.
  SingleRun::attach(recordButton, [this] { return record(); });
}

QCoro::Task<> StockMoveDialog::record() {
  const std::optional<Json> body = m_form.body();
  if (!body) co_return; // 0, blank or not a number: nothing happens
  // Taken before the await, because the dialog can be destroyed while the store works. Afterwards
  // self is tested first, so no member is touched once the dialog is gone. The request body is a
  // local of the coroutine and lives until the call has ended.
  PageAlive self(this);
  QCoro::Task<bool> call = m_store.recordStockMovement(*body, m_form.stockIn);
  const bool recorded = co_await std::move(call);
  if (!self || !recorded) co_return; // closed meanwhile, or refused: stays as typed
  accept();
}
