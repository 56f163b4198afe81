/*
 * The constructor does all the work: it stacks a label row over the caller's input and ties the
 * two together for keyboard focus and screen readers.
 */
#include "theme/erp_labeled_field.h"

#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ErpLabeledField::ErpLabeledField(const QString &label, bool required, QWidget *child, QWidget *parent)
    : QWidget(parent), m_child(child) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto *line = new QHBoxLayout;
  line->setSpacing(0);
  m_label = new ErpTextLabel(label, 12, 700, erpColor(ErpColor::textSecondary), this);
  m_label->setObjectName(QStringLiteral("fieldLabel"));
  m_label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  line->addWidget(m_label, 0);
  if (required) {
    m_mark = new ErpTextLabel(QStringLiteral(" *"), 12, 800, erpColor(ErpColor::error), this);
    m_mark->setObjectName(QStringLiteral("requiredMark"));
    m_mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(m_mark, 0);
  }
  // Takes the leftover width, so the mark stays right behind the label instead of drifting apart
  // from it.
  line->addStretch(1);
  column->addLayout(line);
  // A null input leaves just the label row. Otherwise addWidget makes this field the parent of
  // `child`, which is how ownership passes.
  if (child) {
    column->addWidget(child);
    m_label->setBuddy(child);
    if (child->accessibleName().isEmpty()) child->setAccessibleName(label);
    // Composite inputs (drop-downs) take focus through an inner widget.
    if (QWidget *proxy = child->focusProxy(); proxy && proxy->accessibleName().isEmpty())
      proxy->setAccessibleName(label);
  }
}

QString ErpLabeledField::label() const { return m_label->text(); }
