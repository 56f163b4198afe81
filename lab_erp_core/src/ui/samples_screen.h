#pragma once
// Sample Tracking page.
#include <QString>
#include <QWidget>

class ErpStore;

class SamplesScreen : public QWidget {
  Q_OBJECT
public:
  explicit SamplesScreen(ErpStore &store, QWidget *parent = nullptr);

  // The pipeline stage the page lists; "all" lists every sample.
  const QString &statusView() const { return m_statusView; }

private:
  ErpStore &m_store;
  QString m_statusView = QStringLiteral("all");
};
