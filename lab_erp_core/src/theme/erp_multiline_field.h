#pragma once
// A labelled text box of several lines (payout details, notes). The label sits
// on the outline like a text field's floating label; the hint shows while the
// box is empty. `edited` fires only for the user's typing, never for
// setText, so an owner can write its state from it without echo.
#include <QPlainTextEdit>
#include <QWidget>

class ErpMultilineField final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpMultilineField)
public:
  // `lines`: the visible lines; longer text scrolls inside the box.
  ErpMultilineField(const QString &label, const QString &hint = QString(), int lines = 2, QWidget *parent = nullptr);

  QPlainTextEdit *edit() const { return m_edit; }
  QString text() const { return m_edit->toPlainText(); }
  void setText(const QString &text);
  QString label() const { return m_label; }

signals:
  void edited(const QString &text);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  QString m_label;
  QPlainTextEdit *m_edit;
  QWidget *m_overlay;
  bool m_settingText = false;
};
