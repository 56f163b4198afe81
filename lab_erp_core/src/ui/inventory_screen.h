#pragma once
// Inventory page.
#include <QString>
#include <QWidget>

class ErpStore;

class InventoryScreen : public QWidget {
  Q_OBJECT
public:
  explicit InventoryScreen(ErpStore &store, QWidget *parent = nullptr);

  // Which list the page shows: "items" (stock items) or "logs" (movements).
  const QString &view() const { return m_view; }

private:
  ErpStore &m_store;
  QString m_view = QStringLiteral("items");
};
