/*
 * Stacks an accent strip, a header, a divider and the body in one column; the strip and divider
 * are gaps in the layout that paintInside fills. When there are actions, a resize watch on the
 * header calls arrange, which switches the header between a row and a stack. Without actions no
 * watch is installed and the header stays stacked.
 */
#include "theme/web_outline_card.h"

#include "theme/erp_flow_layout.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_resize_watch.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QBoxLayout>
#include <QPainter>

WebOutlineCard::WebOutlineCard(const WindowsAppProfile &profile, const QIcon &icon, const QString &title,
                               const QString &subtitle, const QList<QWidget *> &actions, QWidget *body,
                               const QMargins &bodyPadding, const QColor &accentColor, QWidget *parent)
    : ErpCardFrame(parent), m_accent(accentColor), m_body(body) {
  setRadius(profile.cardRadius);
  setBorder(erpColor(ErpColor::border));
  setShadow({withAlphaFraction(Qt::black, 0.03), 2, 8});

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // This gap and the strip height in paintInside must change together.
  column->addSpacing(3); // the accent strip

  m_header = new QWidget(this);
  m_header->setObjectName(QStringLiteral("webOutlineCardHeader"));
  m_headerLayout = new QVBoxLayout(m_header);
  m_headerLayout->setContentsMargins(16, 12, 16, 10);
  m_headerLayout->setSpacing(8);

  m_titleBlock = new QWidget(m_header);
  auto *titleRow = new QHBoxLayout(m_titleBlock);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(8);
  titleRow->addWidget(new ErpIconView(icon, 18, m_accent, m_titleBlock), 0, Qt::AlignVCenter);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(0);
  m_title = new ErpTextLabel(title, 15, 800, erpColor(ErpColor::text), m_titleBlock);
  m_title->setObjectName(QStringLiteral("webOutlineCardTitle"));
  // The subtitle line keeps its height also when empty.
  m_subtitle = new ErpTextLabel(subtitle, 12, 400, erpColor(ErpColor::textMuted), m_titleBlock);
  m_subtitle->setObjectName(QStringLiteral("webOutlineCardSubtitle"));
  m_subtitle->setMinimumHeight(QFontMetrics(m_subtitle->font()).height());
  // Ignored width lets the card become narrower than its title or subtitle.
  for (auto *l : {m_title, m_subtitle}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  texts->addWidget(m_title);
  texts->addWidget(m_subtitle);
  titleRow->addLayout(texts, 1);
  m_headerLayout->addWidget(m_titleBlock);

  if (!actions.isEmpty()) {
    m_actions = new QWidget(m_header);
    m_actions->setObjectName(QStringLiteral("webOutlineCardActions"));
    auto *flow = new ErpFlowLayout(8, 6, m_actions);
    for (QWidget *a : actions) flow->addWidget(a);
    m_headerLayout->addWidget(m_actions);
    // Installed after m_actions is set, because arrange uses it without a null check.
    new ErpResizeWatch(m_header, [this](int w) { arrange(w); });
  }
  column->addWidget(m_header);
  column->addSpacing(1); // the divider

  auto *bodyBox = new QVBoxLayout;
  bodyBox->setContentsMargins(bodyPadding);
  // A null body leaves just the padding, and body() then returns null.
  if (body) bodyBox->addWidget(body);
  column->addLayout(bodyBox, 1);
}

// With 16 px of padding on each side, a header of 712 px has exactly 680 inside and goes to one
// row; at 711 it stays stacked. Returning when nothing changed avoids a relayout on every resize
// step. The initial false matches the vertical layout built in the constructor.
void WebOutlineCard::arrange(int headerWidth) {
  QMargins m = m_headerLayout->contentsMargins();
  bool beside = headerWidth - m.left() - m.right() >= kActionsBesideWidth;
  if (beside == m_beside) return;
  m_beside = beside;
  m_headerLayout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  m_headerLayout->setStretchFactor(m_titleBlock, beside ? 1 : 0);
  static_cast<ErpFlowLayout *>(m_actions->layout())->setAlignRight(beside);
  // Beside the title the actions are centred vertically; when stacked, the empty alignment lets
  // them fill the full width again.
  m_headerLayout->setAlignment(m_actions, beside ? Qt::AlignVCenter : Qt::Alignment());
}

void WebOutlineCard::setTitle(const QString &title) { m_title->setText(title); }

void WebOutlineCard::setSubtitle(const QString &subtitle) { m_subtitle->setText(subtitle); }

void WebOutlineCard::paintInside(QPainter &p, const QRectF &box) {
  p.fillRect(QRectF(box.left(), box.top() + 1, box.width(), 3), m_accent);
  // QRect::bottom() is the last row inside the header, so one more is the gap reserved for the
  // divider: a header at y 3 and 50 high ends at 52, and the line falls on 53. Reading the
  // geometry on each paint keeps it in place when the actions wrap.
  QRect h = m_header->geometry();
  p.fillRect(QRectF(box.left(), h.bottom() + 1, box.width(), 1), erpColor(ErpColor::border));
}
