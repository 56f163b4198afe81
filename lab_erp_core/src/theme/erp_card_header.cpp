/*
 * Builds the row once, in the constructor; later changes to the title go through the label that
 * title() hands out.
 */
#include "theme/erp_card_header.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_text_label.h"

#include <QHBoxLayout>

ErpCardHeader::ErpCardHeader(ErpGlyph glyph, int glyphSize, int gap, const QString &title, QWidget *trailing,
                             QWidget *parent)
    : QWidget(parent) {
  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(gap);
  layout->addWidget(new ErpIconView(ErpIcons::glyph(glyph), glyphSize, erpColor(ErpColor::primary)));
  m_title = new ErpTextLabel(title, ErpText::cardTitle);
  // The stretch hands spare width to the title, which pushes `trailing` to the right edge.
  layout->addWidget(m_title, 1);
  if (trailing) layout->addWidget(trailing);
}
