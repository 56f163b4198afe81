#pragma once
// The bottom notice of the window: one line of text with an optional icon and
// one optional action, shown for a while (6 s, 3 s) or until dismissed. The
// shell installs one host; pages show notices through the static show(),
// which finds the host through the page's window, so no page keeps a pointer
// to the shell.
//
//   ErpNotice notice{QStringLiteral("Exported 12 report(s) to ") + path};
//   notice.actionText = QStringLiteral("Open");
//   notice.action = [path] { ... };            // capture a QPointer, not `this`
//   notice.duration = std::nullopt;            // stays until dismissed
//   ErpNoticeHost::show(this, std::move(notice));
//
// A new notice replaces the one shown. The action runs once and closes the
// notice; the × closes it without running the action.
#include "theme/erp_colors.h"

#include <QColor>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

class ErpIconView;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

struct ErpNotice {
  QString text;
  // Shown for this long; none: until dismissed or its action is used.
  std::optional<std::chrono::milliseconds> duration = std::chrono::milliseconds(4000);
  QIcon icon = {};
  // The notice's fill; dark slate unless set (green for a success, red for a failure).
  QColor color = erpColor(ErpColor::text);
  std::optional<QString> actionText = std::nullopt;
  // The action's text colour; the light blue of the dark notice unless set
  // (white reads better on a green or red fill).
  std::optional<QColor> actionColor = std::nullopt;
  std::function<void()> action = {};
};

class ErpNoticeHost final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpNoticeHost)
public:
  // Lays itself over the bottom of `window` (usually the shell).
  explicit ErpNoticeHost(QWidget *window);

  // Shows `notice` on the host of `from`'s window. False when that window has
  // no host (nothing is shown).
  static bool show(QWidget *from, ErpNotice notice);
  // The host in `from`'s window, or null.
  static ErpNoticeHost *find(QWidget *from);

  void showNotice(ErpNotice notice);
  void dismiss();
  bool isShowingNotice() const { return m_notice.has_value(); }
  QString noticeText() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void place();
  void runAction();

  QPointer<QWidget> m_window;
  std::optional<ErpNotice> m_notice;
  ErpIconView *m_icon;
  QLabel *m_text;
  QPushButton *m_action;
  QToolButton *m_close;
  QTimer *m_timer;
};
