#pragma once
// ErpRecordDialog: the frame of every record dialog (add a doctor, record an
// expense, pick a month): a title, a body that scrolls when the window is
// short, and a footer of buttons on the right, on the dimmed barrier.
//
// Three outcomes, told apart by the awaiting page (awaitRecordDialog,
// ui/page_kit/await_record_dialog.h):
//   saved      accept() (the save button, or the dialog after its store call
//              answered true)                              -> true
//   cancelled  reject() (the "Cancel" button)              -> false
//   dismissed  Escape or a click outside the card, or the page that opened it
//              went away                                   -> none
//
//   auto *dialog = new ErpRecordDialog(this, QStringLiteral("Record Operational Expense"));
//   dialog->setBody(form, 420);
//   dialog->addCancelButton();
//   dialog->addSaveButton(QStringLiteral("Save Expense"), {}, erpColor(ErpColor::error));
//   QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
//   const std::optional<bool> saved = co_await std::move(shown);
#include "theme/erp_barrier_dialog.h"
#include "theme/erp_colors.h"

#include <QIcon>
#include <QPointer>
#include <functional>

class ErpTextLabel;
class ErpIconView;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;

class ErpRecordDialog : public ErpBarrierDialog {
  Q_OBJECT
public:
  // plain: dark title on the card; blueBar: white title on a blue band.
  enum class TitleLook { plain, blueBar };

  ErpRecordDialog(QWidget *from, const QString &title, const QIcon &icon = {}, TitleLook look = TitleLook::plain);

  // The widget the dialog was opened from; null once it has gone.
  QWidget *from() const { return m_from; }

  void setTitle(const QString &title, const QIcon &icon = {});
  QString title() const;
  // A smaller line under the title (plain text); hidden while empty.
  void setSubtitle(const QString &subtitle);
  QString subtitle() const;
  // The band of a blueBar title in another colour (a green payment, a dark
  // history).
  void setTitleBarColor(const QColor &color);
  // Takes `body` over; it is `width` wide and scrolls vertically when the
  // window is too short for it.
  void setBody(QWidget *body, int width);
  QWidget *body() const { return m_body; }

  // Footer buttons, added left to right. "Cancel" rejects (false).
  QPushButton *addCancelButton(const QString &text = QStringLiteral("Cancel"));
  // A filled button that accepts (true).
  QPushButton *addSaveButton(const QString &text, const QIcon &icon = {},
                             const QColor &color = erpColor(ErpColor::primary));
  // What the close mark at the end of the title bar answers: "Cancel"'s
  // false, or none as Escape does (for dialogs where every way out is no
  // answer).
  enum class CloseAnswer { cancel, none };
  QToolButton *addTitleCloseButton(CloseAnswer answer = CloseAnswer::cancel);
  // The card's visible box never grows taller than this (the body scrolls
  // instead); 0 leaves only the window's height as the limit.
  void setMaximumCardHeight(int height);
  // A filled button that runs `onClick` (a dialog that calls the store first).
  QPushButton *addActionButton(const QString &text, const QIcon &icon, const QColor &color,
                               std::function<void()> onClick);

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QPushButton *addFooterButton(QPushButton *button);
  void fitBodyHeight();

  QPointer<QWidget> m_from;
  TitleLook m_look;
  QWidget *m_titleBar;
  QHBoxLayout *m_titleRow;
  ErpIconView *m_titleIcon;
  ErpTextLabel *m_title;
  ErpTextLabel *m_subtitle;
  QScrollArea *m_scroll;
  QWidget *m_body = nullptr;
  int m_bodyWidth = 420;
  int m_maxCardHeight = 0;
  QWidget *m_footer;
  QHBoxLayout *m_footerRow;
};
