#pragma once
// A status pill that is also a button: a tap (or Space while focused) runs
// its action. The test tables' "ACTIVE" / "INACTIVE" pill switches a test's
// active flag this way, and stays reachable by keyboard.
#include <QAbstractButton>

class StatusPill;

class CatalogPillButton final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogPillButton)
public:
  explicit CatalogPillButton(QWidget *parent = nullptr);

  void setStatus(const QString &label, const QColor &color);
  StatusPill *pill() const { return m_pill; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  StatusPill *m_pill;
};
