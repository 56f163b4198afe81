#pragma once
// A push button drawn as a rounded box (a fill or a left-to-right gradient,
// a hairline border, another fill under the pointer) around content laid out
// by its owner: give it a layout with icons and labels, which then pass
// clicks through to the button. Its text is not drawn; set it anyway, it is
// the button's accessible name.
#include <QColor>
#include <QList>
#include <QPushButton>

struct ErpBoxLook {
  QColor fill = Qt::transparent;
  QColor hoverFill;       // the fill under the pointer; none keeps `fill`
  QList<QColor> gradient; // left to right, in place of `fill` when given
  QColor border = Qt::transparent;
  double radius = 8;
  // A radius of half the height (a pill), whatever the height.
  bool pill = false;
  bool operator==(const ErpBoxLook &) const = default;
};

class ErpBoxButton final : public QPushButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpBoxButton)
public:
  explicit ErpBoxButton(const ErpBoxLook &look = ErpBoxLook(), QWidget *parent = nullptr);

  void setLook(const ErpBoxLook &look);
  const ErpBoxLook &look() const { return m_look; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  ErpBoxLook m_look;
};
