#pragma once
// One line of the profit-and-loss statement: the label on the left in
// near-black, the value on the right in its colour; both larger (and the
// label heavier) when emphasised.
#include <QWidget>

class ErpTextLabel;

class PnlRowView final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PnlRowView)
public:
  explicit PnlRowView(QWidget *parent = nullptr);

  void set(const QString &label, const QString &value, const QColor &valueColor, bool emphasised);
  QString label() const;
  QString value() const;
  QColor valueColor() const;

private:
  ErpTextLabel *m_label;
  ErpTextLabel *m_value;
  bool m_emphasised = false;
};
