#pragma once
// Sample Tracking page.
#include <QWidget>

class ErpStore;

class SamplesScreen : public QWidget {
  Q_OBJECT
public:
  explicit SamplesScreen(ErpStore &store, QWidget *parent = nullptr);

private:
  ErpStore &m_store;
};
