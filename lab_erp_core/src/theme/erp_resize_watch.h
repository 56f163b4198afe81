#pragma once
// Runs a callback whenever a widget is resized; the width-dependent
// components use it to switch their arrangement at a breakpoint.
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>

class ErpResizeWatch : public QObject {
public:
  ErpResizeWatch(QWidget *watched, std::function<void(int width)> onWidth)
      : QObject(watched), m_onWidth(std::move(onWidth)) {
    watched->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *obj, QEvent *event) override {
    if (event->type() == QEvent::Resize) m_onWidth(static_cast<QWidget *>(obj)->width());
    return false;
  }

private:
  std::function<void(int)> m_onWidth;
};
