/*
 * Lays out the category list page once and then only feeds it values. User actions leave through
 * the callbacks in m_actions, an empty one being ignored; nothing here filters or pages by itself.
 * The owner answers with setView, which shows either the table with its footer or the empty text.
 * The search box is not part of that view, so a refresh does not disturb what is being typed.
 */
#include "ui/catalog/catalog_master_panel.h"

#include "theme/erp_data_table_scroll.h"
#include "theme/erp_icons.h"
#include "theme/erp_colors.h"
#include "theme/web_blue_card.h"
#include "theme/web_page_header.h"
#include "ui/catalog/catalog_pagination_footer.h"
#include "ui/catalog/catalog_panel_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CatalogMasterPanel::CatalogMasterPanel(const WindowsAppProfile &profile, CatalogMasterPanelActions actions,
                                       QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("catalogMasterView"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  auto *header =
      new WebPageHeader(ErpIcons::glyph(ErpGlyph::hub), QStringLiteral("Test Master"),
                        QStringLiteral("Manage laboratory diagnostic departments & root test master categories"),
                        QStringLiteral("Test Master"));
  header->setObjectName(QStringLiteral("catalogHeader"));
  column->addWidget(header);

  auto *body = new QWidget;
  auto *bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  auto *tools = new QHBoxLayout;
  tools->setContentsMargins(16, 16, 16, 16);
  m_search = CatalogPanelParts::searchBox(QStringLiteral("Search category..."), QStringLiteral("catalogMasterSearch"));
  m_search->setMaximumWidth(340);
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (m_actions.search) m_actions.search(text);
  });
  tools->addWidget(m_search, 1);
  tools->addStretch(0);
  bodyColumn->addLayout(tools);
  bodyColumn->addWidget(CatalogPanelParts::divider());

  // Table and footer share one page so that both are hidden together when there are no rows.
  m_tablePage = new QWidget;
  auto *tableColumn = new QVBoxLayout(m_tablePage);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  tableColumn->setSpacing(0);
  m_table = new CatalogMasterTable(m_actions.rows);
  tableColumn->addWidget(new ErpDataTableScroll(m_table));
  m_footer = new CatalogPaginationFooter(
      [this] {
        if (m_actions.previous) m_actions.previous();
      },
      [this] {
        if (m_actions.next) m_actions.next();
      });
  tableColumn->addWidget(m_footer);
  bodyColumn->addWidget(m_tablePage);
  m_empty = CatalogPanelParts::emptyText(QStringLiteral("No Test Master categories found."),
                                         QStringLiteral("catalogMasterEmpty"));
  // Hidden until the first setView decides; until then the table page shows its heading without
  // rows.
  m_empty->hide();
  bodyColumn->addWidget(m_empty);

  QPushButton *add = CatalogPanelParts::addButton(QStringLiteral("Add New Category"), erpColor(ErpColor::success),
                                                  QStringLiteral("catalogAddCategory"));
  connect(add, &QPushButton::clicked, this, [this] {
    if (m_actions.add) m_actions.add();
  });
  auto *card = new WebBlueCard(profile, ErpIcons::glyph(ErpGlyph::hub), QStringLiteral("Test Master List"), body, {add},
                               false, QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("catalogMasterCard"));
  column->addWidget(card);
  // Takes the spare height, so a short list leaves the card near the top under the header.
  column->addStretch(1);
}

void CatalogMasterPanel::setView(const CatalogMasterView &view) {
  const bool empty = view.rows.isEmpty();
  m_tablePage->setVisible(!empty);
  m_empty->setVisible(empty);
  // Passed on even when empty, so the table puts its old rows away and does not keep stale ones.
  m_table->setRows(view.rows);
  m_footer->setPaging(view.paging, view.footerText);
}

// clear() emits no textEdited, so the search callback does not run; the caller has to reset its
// own query.
void CatalogMasterPanel::clearSearch() { m_search->clear(); }

// Reads the text's own hidden flag, so the answer holds even while the panel is not on screen.
bool CatalogMasterPanel::showsEmptyText() const { return !m_empty->isHidden(); }
