#pragma once
// The page title bar: icon box, title and subtitle, the home / page crumb and
// the page's actions. At or above the breakpoint (860 px, or 1380 px with 3
// or more actions) it is one row; below it the crumb and actions wrap on a
// second line.
#include <QIcon>
#include <QWidget>
#include <functional>

class ErpFlowLayout;
class QAbstractButton;
class ErpTextLabel;
class QHBoxLayout;
class QVBoxLayout;

class WebPageHeader final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(WebPageHeader)
public:
  // Takes ownership of the `actions`. Without `onHome` the home glyph is inert.
  WebPageHeader(const QIcon &icon, const QString &title, const QString &subtitle, const QString &pageLabel,
                const QList<QWidget *> &actions = {}, std::function<void()> onHome = {}, QWidget *parent = nullptr);

  void setTitle(const QString &title);
  void setSubtitle(const QString &subtitle);
  QString title() const;
  QString subtitle() const;

  int breakpoint() const { return m_actionCount >= 3 ? 1380 : 860; }
  bool isSingleRow() const { return m_singleRow; }
  QAbstractButton *homeButton() const { return m_home; }

private:
  void arrange(int width);

  int m_actionCount;
  bool m_singleRow = false;
  QVBoxLayout *m_column;
  QHBoxLayout *m_line;
  QWidget *m_trail;
  ErpFlowLayout *m_flow;
  ErpTextLabel *m_title;
  ErpTextLabel *m_subtitle;
  QAbstractButton *m_home;
};
