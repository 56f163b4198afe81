#pragma once
// A rounded chip that can be selected (period filters, month chips). It shows
// the owner's selected state and reports every tap, also on a selected chip
// (a filter chosen again reloads). It is a checkable button whose checked
// state is the shown selection, so screen readers announce it.
#include <QAbstractButton>
#include <QIcon>
#include <functional>

class ErpChoiceChip final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpChoiceChip)
public:
  ErpChoiceChip(const QString &label, bool selected, std::function<void()> onTap = {}, const QIcon &icon = {},
                QWidget *parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return isChecked(); }
  void setLabel(const QString &label);
  // The colour of the selected chip (blue unless set).
  void setAccent(const QColor &color);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void paintEvent(QPaintEvent *event) override;
  void nextCheckState() override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  QFont labelFont() const;

  std::function<void()> m_onTap;
  QColor m_accent;
  bool m_hover = false;
};
