#pragma once
// The "Add Reagent / Consumable Item" dialog. It saves through the store
// itself and closes only when the store answers true while it is still open;
// a blank name does nothing, and a refusal leaves it open with what was typed.
// While a call runs the save button is disabled and further presses do nothing.
#include "pages/inventory/inventory_item_form_state.h"
#include "theme/erp_record_dialog.h"

#include <qcorotask.h>

class ErpStore;

class InventoryItemDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(InventoryItemDialog)
public:
  InventoryItemDialog(QWidget *from, ErpStore &store);
  const InventoryItemFormState &form() const { return m_form; }

private:
  QCoro::Task<> save();

  ErpStore &m_store;
  InventoryItemFormState m_form;
};
