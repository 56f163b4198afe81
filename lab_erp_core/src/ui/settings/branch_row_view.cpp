/*
 * Shows one branch as an icon, two lines of text and a pill. The constructor lays out the widgets
 * empty and then calls setRow, which fills them and can be called again to show another branch in
 * the same widgets.
 */
#include "ui/settings/branch_row_view.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_colors.h"
#include "theme/status_pill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {} // namespace

BranchRowView::BranchRowView(const BranchesTabValues::Row &row, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("branchRow"));
  auto *line = new QHBoxLayout(this);
  line->setContentsMargins(4, 8, 4, 8);
  line->setSpacing(12);
  m_icon = new ErpIconView(QIcon(), 22, erpColor(ErpColor::primary));
  line->addWidget(m_icon, 0, Qt::AlignVCenter);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  m_title = new ErpTextLabel(QString(), ErpText::cellStrong);
  m_title->setObjectName(QStringLiteral("branchRowTitle"));
  m_subtitle = new ErpTextLabel(QString(), ErpText::caption);
  m_subtitle->setObjectName(QStringLiteral("branchRowSubtitle"));
  // Without the zero minimum a long name could force the row wider instead of shrinking.
  for (ErpTextLabel *l : {m_title, m_subtitle}) l->setMinimumWidth(0);
  texts->addWidget(m_title);
  texts->addWidget(m_subtitle);
  line->addLayout(texts, 1);
  m_tag = new StatusPill(QString(), erpColor(ErpColor::primary));
  m_tag->setObjectName(QStringLiteral("branchRowTag"));
  line->addWidget(m_tag, 0, Qt::AlignVCenter);
  // Comes last because setRow writes to the icon, both labels and the pill.
  setRow(row);
}

// isMain picks both the icon and the pill colour: home with success, or box with primary. The
// pill's text comes from the row itself.
void BranchRowView::setRow(const BranchesTabValues::Row &row) {
  m_row = row;
  m_icon->setIcon(ErpIcons::glyph(row.isMain ? ErpGlyph::home : ErpGlyph::box));
  m_title->setText(row.title);
  m_subtitle->setText(row.subtitle);
  m_tag->setStatus(row.tag, erpColor(row.isMain ? ErpColor::success : ErpColor::primary));
}
