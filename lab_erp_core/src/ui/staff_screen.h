/*
 * A plain page widget holding a reference to a store that must outlive it.
 */
#pragma once
// Users & Permission page.
#include <QWidget>

class ErpStore;

class StaffScreen : public QWidget {
  Q_OBJECT
public:
  explicit StaffScreen(ErpStore &store, QWidget *parent = nullptr);

private:
  ErpStore &m_store;
};
