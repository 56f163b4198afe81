#pragma once
// A white band of tabs that scrolls sideways when wider than its space: then
// an arrow at each end (and the mouse wheel over the strip) moves it, and the
// selected tab is always brought wholly into view.
// The strip never changes its own selection: a tap (also on the selected tab)
// reports the key, and the owner passes a new selectedKey.
#include <QAbstractButton>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

struct WebTabItem {
  QString key;
  QString label;
  QIcon icon;
  std::optional<qint64> count;
};

class QScrollArea;
class ErpTableScrollArrow;

class WebTab final : public QAbstractButton {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebTab)
public:
  WebTab(const WebTabItem &item, bool selected, QWidget *parent = nullptr);

  const WebTabItem &item() const { return m_item; }
  void setSelected(bool selected);
  bool isSelected() const { return m_selected; }
  bool hasCountPill() const { return m_item.count.has_value(); }
  QString countText() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  QFont labelFont() const;
  QFont countFont() const;
  QSize pillSize() const;

  WebTabItem m_item;
  bool m_selected;
  bool m_hover = false;
};

class WebTabStrip final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebTabStrip)
public:
  WebTabStrip(const QList<WebTabItem> &tabs, const QString &selectedKey,
              std::function<void(const QString &key)> onChanged, QWidget *parent = nullptr);

  void setSelectedKey(const QString &key);
  QString selectedKey() const { return m_selectedKey; }
  // Replaces the tabs (for counts that change).
  void setTabs(const QList<WebTabItem> &tabs);
  QList<WebTab *> tabs() const { return m_tabs; }
  WebTab *tab(const QString &key) const;
  // True while the tabs are wider than the strip (the arrows show).
  bool overflows() const;
  ErpTableScrollArrow *leftArrow() const { return m_left; }
  ErpTableScrollArrow *rightArrow() const { return m_right; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void rebuild(const QList<WebTabItem> &tabs);
  void scrollBy(int delta);
  void syncArrows();
  // Scrolls the selected tab wholly into view once the layout has settled.
  void revealSelected();

  QScrollArea *m_scroll;
  ErpTableScrollArrow *m_left;
  ErpTableScrollArrow *m_right;
  QWidget *m_row;
  QList<WebTab *> m_tabs;
  QString m_selectedKey;
  std::function<void(const QString &)> m_onChanged;
};
