/*
 * Declares the page widget, which keeps the store it reads by reference.
 */
#pragma once
// Referral Doctors page.
#include <QWidget>

class ErpStore;

class DoctorsScreen : public QWidget {
  Q_OBJECT
public:
  explicit DoctorsScreen(ErpStore &store, QWidget *parent = nullptr);

private:
  ErpStore &m_store;
};
