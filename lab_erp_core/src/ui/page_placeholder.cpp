/*
 * Fills a page that has no layout yet with a title bar and a fixed note, packed to the top by a
 * closing stretch; a control sits right under the note only if inserted before that stretch.
 */
#include "ui/page_placeholder.h"

#include "theme/erp_components.h"

#include <QVBoxLayout>

namespace PagePlaceholder {

QVBoxLayout *build(QWidget *page, const QIcon &icon, const QString &title, const QString &subtitle) {
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  column->addWidget(new WebPageHeader(icon, title, subtitle, title));
  auto *note = new ErpTextLabel(QStringLiteral("This page will be available in an upcoming update."), 13, 500,
                                QColor::fromRgba(0xFF64748B));
  note->setObjectName(QStringLiteral("placeholderNote"));
  column->addWidget(note);
  column->addStretch(1);
  return column;
}

} // namespace PagePlaceholder
