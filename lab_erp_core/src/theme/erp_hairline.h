#pragma once
// A one-pixel line across its width (or down its height): dividers between
// a card's header and body, under a top bar, above a footer.
#include <QColor>
#include <QWidget>

class ErpHairline final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpHairline)
public:
  explicit ErpHairline(const QColor &color, Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
  QColor color() const { return m_color; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor m_color;
};
