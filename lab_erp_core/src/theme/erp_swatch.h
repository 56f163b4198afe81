#pragma once
// A small rounded square of one colour: legend keys and chart dots.
#include <QColor>
#include <QWidget>

class ErpSwatch final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpSwatch)
public:
  ErpSwatch(const QColor &color, int size, double radius, QWidget *parent = nullptr);
  void setColor(const QColor &color);
  QColor color() const { return m_color; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor m_color;
  double m_radius;
};
