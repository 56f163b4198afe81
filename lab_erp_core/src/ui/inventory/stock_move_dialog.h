#pragma once
// The stock movement dialog for one item, in (receipt) or out (usage). It
// records through the store itself and closes only when the store answers
// true while it is still open; a quantity that is not a number above 0 does
// nothing, and a refusal leaves it open with what was typed. While a call
// runs the record button is disabled and further presses do nothing.
#include "pages/inventory/stock_move_form_state.h"
#include "theme/erp_record_dialog.h"

#include <qcorotask.h>

class ErpStore;

class StockMoveDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StockMoveDialog)
public:
  StockMoveDialog(QWidget *from, ErpStore &store, const InventoryItemModel &item, bool stockIn);
  const StockMoveFormState &form() const { return m_form; }

private:
  QCoro::Task<> record();

  ErpStore &m_store;
  StockMoveFormState m_form;
};
