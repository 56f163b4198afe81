/*
 * Builds the centred message label and returns it without a parent, so the caller's layout has to
 * adopt it.
 */
#include "theme/erp_empty_state.h"

#include "theme/erp_text_label.h"

ErpTextLabel *erpEmptyStateLabel(const QString &text, const QString &objectName) {
  auto *label = new ErpTextLabel(text, ErpText::emptyState);
  label->setObjectName(objectName);
  label->setAlignment(Qt::AlignCenter);
  label->setContentsMargins(24, 36, 24, 36);
  return label;
}
