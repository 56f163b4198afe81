/*
 * Lays out a card as a title bar above a padded body. The bar widget holds the icon, title and
 * actions, while its coloured background is drawn by paintInside() on the card itself, which reads
 * the bar's laid-out geometry. The bar's height therefore follows its content, and the fill
 * follows the bar.
 */
#include "theme/web_blue_card.h"

#include "theme/erp_flow_layout.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

WebBlueCard::WebBlueCard(const WindowsAppProfile &profile, const QIcon &icon, const QString &title, QWidget *body,
                         const QList<QWidget *> &actions, bool gradient, const QMargins &bodyPadding, QWidget *parent)
    : ErpCardFrame(parent), m_body(body), m_gradient(gradient) {
  setRadius(profile.cardRadius);
  setBorder(erpColor(ErpColor::border));
  setShadow({withAlphaFraction(Qt::black, 0.04), 2, 8});

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_bar = new QWidget(this);
  m_bar->setObjectName(QStringLiteral("webBlueCardBar"));
  auto *bar = new QHBoxLayout(m_bar);
  bar->setContentsMargins(16, 12, 16, 12);
  bar->setSpacing(0);
  bar->addWidget(new ErpIconView(icon, 17, Qt::white, m_bar));
  bar->addSpacing(8);
  m_title = new ErpTextLabel(title, 14, 700, Qt::white, m_bar);
  m_title->setObjectName(QStringLiteral("webBlueCardTitle"));
  // Ignoring the title's own width keeps a long title from widening the card; it takes the space
  // the actions leave.
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  bar->addWidget(m_title, 1);
  // The gap and holder are added only with actions, so otherwise the title runs to the bar's right
  // margin.
  if (!actions.isEmpty()) {
    bar->addSpacing(8);
    auto *holder = new QWidget(m_bar);
    auto *flow = new ErpFlowLayout(8, 6, holder);
    flow->setAlignRight(true);
    for (QWidget *a : actions) flow->addWidget(a);
    bar->addWidget(holder, 0);
  }
  column->addWidget(m_bar);

  auto *bodyBox = new QVBoxLayout;
  bodyBox->setContentsMargins(bodyPadding);
  if (body) bodyBox->addWidget(body);
  column->addLayout(bodyBox, 1);
}

void WebBlueCard::setTitle(const QString &title) { m_title->setText(title); }

QString WebBlueCard::title() const { return m_title->text(); }

void WebBlueCard::paintInside(QPainter &p, const QRectF &box) {
  // QRect::bottom() is the last pixel row inside, hence the + 1: a bar 44 high at y 0 has bottom
  // 43, and with the box starting at 1 the fill is 43 high.
  QRectF bar(box.left(), box.top(), box.width(), m_bar->geometry().bottom() + 1 - box.top());
  if (m_gradient) {
    // Both ends lie on the top edge, so the colour changes from left to right.
    QLinearGradient g(bar.topLeft(), bar.topRight());
    g.setColorAt(0, erpColor(ErpHue::cardBlueTop));
    g.setColorAt(1, erpColor(ErpHue::cardBlueBottom));
    p.fillRect(bar, g);
  } else {
    p.fillRect(bar, erpColor(ErpColor::primary));
  }
}
