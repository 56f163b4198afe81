#pragma once
// ErpBarrierDialog: a dialog drawn as a dimmed layer over the whole main
// window with a white card in its middle. The base of the alerts and of the
// record dialogs.
//
// The layer is a child widget of the main window, not a window of its own: a
// translucent top-level window turns black wherever no compositor blends it
// (plain X, Xvfb), and a child layer looks the same everywhere. Being on top
// of everything else in the window, it takes every click there; Tab stays
// inside it. A click outside the card or Escape dismisses it (result code
// Dismissed); buttons inside end it with accept(), reject() or done(code).
//
// Use: build it with the widget that owns it, lay the content out in card(),
// then `const int result = co_await awaitDialog(dialog)` (which opens it and
// deletes it after the waiter has resumed). The dialog goes when `from` goes,
// which resumes the waiter with kDialogDestroyed.
#include "theme/erp_card_frame.h"

#include <QDialog>
#include <QPointer>

class ErpBarrierDialog : public QDialog {
  Q_OBJECT
public:
  // The result of a click outside the card or Escape; distinct from Accepted,
  // Rejected and kDialogDestroyed.
  static constexpr int Dismissed = -2;

  // Covers the main window of `from` (its window()); lives no longer than `from`.
  explicit ErpBarrierDialog(QWidget *from);

  // The white card in the middle; give it a layout with the content.
  ErpCardFrame *card() const { return m_card; }

  // Ends the dialog with Dismissed.
  void dismiss();
  // Ends once: a second end (a click and Escape in one turn) is ignored, so
  // the waiter sees the first. Build a new dialog to ask again.
  void done(int result) override;

  // Whether a barrier dialog is shown over `window` (keys meant for the window
  // below, such as page shortcuts, are then ignored).
  static bool isShownOver(const QWidget *window);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

private:
  void coverHost();

  QPointer<QWidget> m_host;
  // Focus outside before the dialog opened, given back when it closes.
  QPointer<QWidget> m_focusBefore;
  ErpCardFrame *m_card;
  bool m_finished = false;
};
