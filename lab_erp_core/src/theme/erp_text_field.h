#pragma once
// A text box with the theme's label: inside the box (13, weight 500, slate)
// while it is empty and unfocused, floating on the outline (12, weight 700,
// blue) once it has focus or text. The hint shows only while the label floats.
// Icons and buttons go on the inner line edit (QLineEdit::addAction).
#include <QLineEdit>
#include <QWidget>

class ErpTextField final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpTextField)
public:
  explicit ErpTextField(const QString &label, const QString &hint = QString(), QWidget *parent = nullptr);

  QLineEdit *edit() const { return m_edit; }
  QString text() const { return m_edit->text(); }
  void setText(const QString &text) { m_edit->setText(text); }
  QString label() const { return m_label; }
  bool labelFloats() const;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void refresh();

  QString m_label;
  QString m_hint;
  QLineEdit *m_edit;
  QWidget *m_overlay;
};
