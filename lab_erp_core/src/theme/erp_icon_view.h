/*
 * Keeps the untinted icon and the colour apart, so either can change without the other being
 * passed again. The side given at construction serves as both the fixed size and the size hint.
 */
#pragma once
// A fixed-size square that paints an icon tinted in one colour.
#include <QColor>
#include <QIcon>
#include <QWidget>

class ErpIconView final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpIconView)
public:
  ErpIconView(const QIcon &icon, int size, const QColor &color, QWidget *parent = nullptr);

  void setIcon(const QIcon &icon);
  void setColor(const QColor &color);
  QIcon icon() const { return m_icon; }
  QColor color() const { return m_color; }

  QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QIcon m_icon;
  int m_size;
  QColor m_color;
};
