#pragma once
// An on/off switch: a rounded track with a round thumb. It shows the value
// its owner passes and reports a tap through `onChanged` with the value asked
// for; it does not flip by itself, so a switch whose change the store refused
// stays where it was until the owner passes a new value.
//
// It is a checkable button (isChecked() is the shown value), so screen
// readers announce it as a switch that is on or off.
#include <QAbstractButton>
#include <functional>

class ErpToggleSwitch final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpToggleSwitch)
public:
  // `small` draws the switch at 80 % (table rows).
  enum class Size { regular, small };

  explicit ErpToggleSwitch(bool on, std::function<void(bool on)> onChanged = {}, Size size = Size::regular,
                           QWidget *parent = nullptr);

  void setOn(bool on);
  bool isOn() const { return isChecked(); }
  void setAccent(const QColor &color);
  Size switchSize() const { return m_size; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent *event) override;
  void nextCheckState() override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  double scale() const { return m_size == Size::small ? 0.8 : 1.0; }

  std::function<void(bool)> m_onChanged;
  Size m_size;
  QColor m_accent;
  bool m_hover = false;
};
