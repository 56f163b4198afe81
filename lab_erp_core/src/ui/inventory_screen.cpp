/*
 * Fills the page with a placeholder of glyph, title and subtitle, and starts the store's inventory
 * fetch without waiting for it to finish.
 */
#include "ui/inventory_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

InventoryScreen::InventoryScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("InventoryScreen"));
  PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::flask), QStringLiteral("Inventory"), QStringLiteral("Reagent stock and movements"));
  Async::startDetached(m_store.fetchInventory());
}
