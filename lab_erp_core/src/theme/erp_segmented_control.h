#pragma once
// A row of joined segments of which one is selected (a two-way commission
// type, a view switch). It shows the owner's selected key and reports a tap
// on another segment through `onChanged`; a tap on the selected segment
// reports nothing. Each segment is a checkable button whose accessible name
// is its label.
#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

struct ErpSegment {
  QString key;
  QString label;
  QIcon icon = {};
};

class ErpSegmentButton;

class ErpSegmentedControl final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpSegmentedControl)
public:
  ErpSegmentedControl(const QList<ErpSegment> &segments, const QString &selectedKey,
                      std::function<void(const QString &key)> onChanged, int height = 32, QWidget *parent = nullptr);

  void setSelectedKey(const QString &key);
  QString selectedKey() const { return m_selectedKey; }
  // The button of a segment (for tests and object names), or null.
  QAbstractButton *segment(const QString &key) const;
  void setAccent(const QColor &color);

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  friend class ErpSegmentButton;
  void tapped(const QString &key);

  QList<ErpSegmentButton *> m_buttons;
  QString m_selectedKey;
  std::function<void(const QString &)> m_onChanged;
  QColor m_accent;
};
