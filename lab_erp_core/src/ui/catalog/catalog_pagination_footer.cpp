/*
 * Shows the state of a CatalogPageSlice and hands clicks back through the two callbacks given at
 * construction. It keeps no page number of its own: setPaging() copies the slice's answers into
 * the widgets, so it has to be called again once a click has changed the page. A resize moves the
 * same text and controls between a one-line and a two-line grid.
 */
#include "ui/catalog/catalog_pagination_footer.h"

#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

namespace {
// Pixels of the footer's own width: 520 still gives one line, 519 gives two.
constexpr int kSingleLineWidth = 520;

QPushButton *pageButton(const QString &text, const QString &objectName, std::function<void()> onClick,
                        QWidget *parent) {
  auto *button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoDefault(false);
  button->setFixedHeight(32);
  button->setFont(ErpTheme::font(12.5, 600));
  ErpTheme::setButtonKind(button, ErpButtonKind::outlined);
  QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
    // Calling an empty std::function would throw, so a button made without a callback does
    // nothing.
    if (onClick) onClick();
  });
  return button;
}
} // namespace

CatalogPaginationFooter::CatalogPaginationFooter(std::function<void()> onPrevious, std::function<void()> onNext,
                                                 QWidget *parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("catalogFooter"));
  m_grid = new QGridLayout(this);
  m_grid->setContentsMargins(16, 12, 16, 14);
  m_grid->setHorizontalSpacing(12);
  m_grid->setVerticalSpacing(10);
  m_text = new ErpTextLabel(QString(), ErpText::captionStrong.withColor(ErpColor::textMuted), this);
  m_text->setObjectName(QStringLiteral("catalogFooterText"));

  m_controls = new QWidget(this);
  auto *row = new QHBoxLayout(m_controls);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  m_previous =
      pageButton(QStringLiteral("Previous"), QStringLiteral("catalogPrevious"), std::move(onPrevious), m_controls);
  m_page = new ErpPillLabel(QString(), 12.5, 700, erpColor(ErpColor::white), erpColor(ErpColor::primary), 8,
                            QMarginsF(12, 7, 12, 7), m_controls);
  m_page->setObjectName(QStringLiteral("catalogPageLabel"));
  m_next = pageButton(QStringLiteral("Next"), QStringLiteral("catalogNext"), std::move(onNext), m_controls);
  row->addWidget(m_previous);
  row->addWidget(m_page);
  row->addWidget(m_next);
  // Gives both widgets a cell before the first resize event, which calls arrange() again only if
  // the width asks for two lines.
  arrange(true);
}

void CatalogPaginationFooter::setPaging(const CatalogPageSlice &slice, const QString &text) {
  // The widgets below are filled even when the footer is hidden, so text() and pageLabel() follow
  // the latest slice.
  setVisible(slice.hasFooter());
  m_text->setText(text);
  m_controls->setVisible(slice.hasControls());
  m_page->setText(slice.pageLabel());
  m_previous->setEnabled(slice.canGoPrevious());
  m_next->setEnabled(slice.canGoNext());
}

QString CatalogPaginationFooter::text() const { return m_text->text(); }
QString CatalogPaginationFooter::pageLabel() const { return m_page->text(); }

void CatalogPaginationFooter::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  const bool single = event->size().width() >= kSingleLineWidth;
  // The grid is rebuilt only when the width crosses the limit, not on every step of a drag.
  if (single != m_singleLine) arrange(single);
}

void CatalogPaginationFooter::arrange(bool singleLine) {
  m_singleLine = singleLine;
  // Taking a widget out of the grid neither deletes it nor changes its parent; it only frees the
  // old cell before the widget is added again.
  m_grid->removeWidget(m_text);
  m_grid->removeWidget(m_controls);
  m_grid->addWidget(m_text, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
  if (singleLine) {
    m_grid->addWidget(m_controls, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setColumnStretch(0, 1);
  } else {
    m_grid->addWidget(m_controls, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
  }
}
