#pragma once
// A field with its label above (and a red " *" when required), the input
// stretched to the full width 5 px below. The label becomes the input's
// accessible name unless it already has one.
#include <QWidget>

class ErpTextLabel;

class ErpLabeledField final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpLabeledField)
public:
  // Takes ownership of `child`.
  ErpLabeledField(const QString &label, bool required, QWidget *child, QWidget *parent = nullptr);

  QWidget *child() const { return m_child; }
  QString label() const;
  bool hasRequiredMark() const { return m_mark != nullptr; }

private:
  ErpTextLabel *m_label;
  ErpTextLabel *m_mark = nullptr;
  QWidget *m_child;
};
