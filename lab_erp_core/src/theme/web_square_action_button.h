#pragma once
// A 28 px square coloured row-action button with a white glyph and a tooltip
// (also its accessible name). Without a callback it is inert.
#include <QAbstractButton>
#include <functional>

class WebSquareActionButton final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebSquareActionButton)
public:
  WebSquareActionButton(const QIcon &icon, const QColor &color, const QString &tooltip,
                        std::function<void()> onTap = {}, QWidget *parent = nullptr);

  QSize sizeHint() const override { return QSize(28, 28); }
  QColor color() const { return m_color; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  QColor m_color;
  std::function<void()> m_onTap;
  bool m_hover = false;
};
