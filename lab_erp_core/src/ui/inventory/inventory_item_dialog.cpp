/*
 * Collects a new stock item in a form and creates it through the store. The text fields are handed
 * pointers into m_form, and save() turns that state into a request body when the button is
 * pressed. The dialog accepts itself only after the store call has returned true; otherwise it
 * stays as it is.
 */
#include "ui/inventory/inventory_item_dialog.h"

#include "services/store/erp_store.h"
#include "theme/erp_bound_text_field.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_field.h"
#include "theme/erp_colors.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/single_run.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

InventoryItemDialog::InventoryItemDialog(QWidget *from, ErpStore &store)
    : ErpRecordDialog(from, QStringLiteral("Add Reagent / Consumable Item"), ErpIcons::glyph(ErpGlyph::box)),
      m_store(store) {
  setObjectName(QStringLiteral("inventoryItemDialog"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(14);
  using ErpBoundTextField::create;
  column->addWidget(create(QStringLiteral("Reagent / Item Name *"), QStringLiteral("e.g. CBC Reagent Kit"),
                           &m_form.name, QStringLiteral("inventoryItemName")));
  // Code, category and unit share the row in equal parts, since each cell has stretch 1.
  auto *codeRow = new QHBoxLayout;
  codeRow->setSpacing(10);
  codeRow->addWidget(create(QStringLiteral("Item Code"), QStringLiteral("Optional"), &m_form.itemCode,
                            QStringLiteral("inventoryItemCode")),
                     1);
  codeRow->addWidget(
      create(QStringLiteral("Category"), QString(), &m_form.category, QStringLiteral("inventoryItemCategory")), 1);
  codeRow->addWidget(create(QStringLiteral("Unit"), QString(), &m_form.unit, QStringLiteral("inventoryItemUnit")), 1);
  column->addLayout(codeRow);
  auto *stockRow = new QHBoxLayout;
  stockRow->setSpacing(10);
  stockRow->addWidget(create(QStringLiteral("Opening Stock"), QString(), &m_form.openingStock,
                             QStringLiteral("inventoryItemStock"), true),
                      1);
  stockRow->addWidget(create(QStringLiteral("Min Alert Stock"), QString(), &m_form.minAlertStock,
                             QStringLiteral("inventoryItemMinAlert"), true),
                      1);
  stockRow->addWidget(create(QStringLiteral("Storage Temp"), QString(), &m_form.storageTemperature,
                             QStringLiteral("inventoryItemTemp")),
                      1);
  column->addLayout(stockRow);
  column->addWidget(create(QStringLiteral("Supplier Name"), QStringLiteral("Optional"), &m_form.supplierName,
                           QStringLiteral("inventoryItemSupplier")));
  setBody(body, 460);
  addCancelButton()->setObjectName(QStringLiteral("inventoryItemCancel"));
  // The button gets an empty handler here because SingleRun attaches the real one below; giving it
  // save() in both places would create the item twice.
  QPushButton *saveButton =
      addActionButton(QStringLiteral("Save Item"), ErpIcons::glyph(ErpGlyph::check, erpColor(ErpColor::white)),
                      erpColor(ErpColor::primary), {});
  saveButton->setObjectName(QStringLiteral("inventoryItemSave"));
  SingleRun::attach(saveButton, [this] { return save(); }); // one item per press
}

// Runs from the press to the store's answer; the dialog may be closed in between, so members are
// used freely only before the await.
QCoro::Task<> InventoryItemDialog::save() {
  // The body is a local copy taken before the call, so typing while the store works does not
  // change what is sent.
  const std::optional<Json> body = m_form.body();
  if (!body) co_return; // a blank name: nothing happens
  // The guard has to exist before the await, because it is what tells afterwards whether the
  // dialog survived.
  PageAlive self(this);
  QCoro::Task<bool> call = m_store.createInventoryItem(*body);
  const bool saved = co_await std::move(call);
  // Both values live in the coroutine's own frame and can be read even if the dialog is gone;
  // accept() cannot, so the test comes first.
  if (!self || !saved) co_return;
  accept();
}
