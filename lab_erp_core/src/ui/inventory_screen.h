#pragma once
// Inventory page.
#include <QWidget>

class ErpStore;

class InventoryScreen : public QWidget {
  Q_OBJECT
public:
  explicit InventoryScreen(ErpStore &store, QWidget *parent = nullptr);

private:
  ErpStore &m_store;
};
