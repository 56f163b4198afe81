/*
 * Dresses the inherited frame with the profile's radius and fixed colours, then lays the child out
 * so that `padding` adds to the frame's own shadow and border margins.
 */
#include "theme/erp_card.h"

#include "theme/erp_colors.h"

#include <QVBoxLayout>

ErpCard::ErpCard(QWidget *child, const WindowsAppProfile &profile, const QMargins &padding, QWidget *parent)
    : ErpCardFrame(parent), m_child(child) {
  setRadius(profile.cardRadius);
  setFill(Qt::white);
  setBorder(erpColor(ErpColor::border));
  setShadow({withAlphaFraction(Qt::black, 0.03), 3, 10});
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(padding);
  layout->setSpacing(0);
  if (child) layout->addWidget(child);
}
