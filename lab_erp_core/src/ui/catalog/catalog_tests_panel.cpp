/*
 * Lays out one catalogue view and turns user input into callbacks. The constructor builds header,
 * tool row, table, footer and empty text once, then wires search, filter, paging and add to the
 * functions in m_actions; an unset function is skipped. Data comes back the other way through
 * setView(), which pushes a prepared view into the same widgets. Nothing is filtered or paged
 * here: the panel shows the rows, paging and footer text it is handed.
 */
#include "ui/catalog/catalog_tests_panel.h"

#include "theme/erp_data_table_scroll.h"
#include "theme/erp_dropdown.h"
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

namespace {
// The item's value stays the raw option and only its label changes, so picking "All Categories"
// still hands kAll to the filter callback.
std::vector<ErpDropdownItem<QString>> filterItems(const QStringList &options) {
  std::vector<ErpDropdownItem<QString>> items;
  items.reserve(options.size());
  for (const QString &o : options)
    items.push_back({o, o == CatalogScreenState::kAll ? QStringLiteral("All Categories") : o});
  return items;
}
} // namespace

CatalogTestsPanel::CatalogTestsPanel(const WindowsAppProfile &profile, bool testCategoryView,
                                     CatalogTestsPanelActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(testCategoryView ? QStringLiteral("catalogCategoryView") : QStringLiteral("catalogTestListView"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto *header =
      testCategoryView
          ? new WebPageHeader(ErpIcons::glyph(ErpGlyph::tag), QStringLiteral("Test Category"),
                              QStringLiteral("Manage laboratory test categories, tests, codes and prices."),
                              QStringLiteral("Test Category"))
          : new WebPageHeader(ErpIcons::glyph(ErpGlyph::listCheck), QStringLiteral("Test List"),
                              QStringLiteral("Manage laboratory test list, specimens, methodologies, prices, and "
                                             "reference ranges."),
                              QStringLiteral("Test List"));
  header->setObjectName(QStringLiteral("catalogHeader"));
  column->addWidget(header);

  auto *body = new QWidget;
  auto *bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);

  auto *tools = new QHBoxLayout;
  tools->setContentsMargins(16, 16, 16, 16);
  tools->setSpacing(12);
  m_search =
      CatalogPanelParts::searchBox(QStringLiteral("Search test (name / code)..."), QStringLiteral("catalogSearch"));
  // textEdited fires for typing but not for setText() or clear(), so clearSearch() empties the box
  // without calling the search callback.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (m_actions.search) m_actions.search(text);
  });
  tools->addWidget(m_search, 3, Qt::AlignBottom);
  m_filter = new ErpDropdown<QString>(CatalogScreenState::kAll,
                                      testCategoryView ? QStringLiteral("Filter Test Master")
                                                       : QStringLiteral("Filter Category"),
                                      filterItems({CatalogScreenState::kAll}), [this](const QString &category) {
                                        if (m_actions.filter) m_actions.filter(category);
                                      });
  m_filter->setObjectName(QStringLiteral("catalogFilter"));
  // Must list the same options the dropdown was just built with, as setView() compares against it
  // to decide whether to replace the items.
  m_filterOptions = {CatalogScreenState::kAll};
  tools->addWidget(m_filter, 2, Qt::AlignBottom);
  bodyColumn->addLayout(tools);
  bodyColumn->addWidget(CatalogPanelParts::divider());

  // Table and footer share one parent, so setView() can swap both for the empty text with a single
  // call.
  auto *tablePage = new QWidget;
  m_tablePage = tablePage;
  auto *tableColumn = new QVBoxLayout(tablePage);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  tableColumn->setSpacing(0);
  // Takes the row actions from the member, since the constructor's parameter has already been
  // moved from.
  m_table = new CatalogTestsTable(testCategoryView, m_actions.rows);
  tableColumn->addWidget(new ErpDataTableScroll(m_table));
  m_footer = new CatalogPaginationFooter(
      [this] {
        if (m_actions.previous) m_actions.previous();
      },
      [this] {
        if (m_actions.next) m_actions.next();
      });
  tableColumn->addWidget(m_footer);
  bodyColumn->addWidget(tablePage);
  m_empty = CatalogPanelParts::emptyText(QStringLiteral("No diagnostic tests match this filter."),
                                         QStringLiteral("catalogEmpty"));
  m_empty->hide();
  bodyColumn->addWidget(m_empty);

  QPushButton *add = CatalogPanelParts::addButton(QStringLiteral("Add New Test"), erpColor(ErpColor::primary),
                                                  QStringLiteral("catalogAddTest"));
  connect(add, &QPushButton::clicked, this, [this] {
    if (m_actions.add) m_actions.add();
  });
  auto *card = new WebBlueCard(profile, ErpIcons::glyph(testCategoryView ? ErpGlyph::tag : ErpGlyph::listCheck),
                               testCategoryView ? QStringLiteral("Test Category List") : QStringLiteral("Test List"),
                               body, {add}, false, QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("catalogCard"));
  column->addWidget(card);
  column->addStretch(1);
}

// The dropdown's items are replaced only when the options differ, so a search that leaves them
// alone does not touch the list. Items go in before the value, because the chosen filter may exist
// only in the new options. Rows are passed on even when empty, which makes the table hide the rows
// it showed before.
void CatalogTestsPanel::setView(const CatalogTestsView &view, const QString &filter) {
  if (view.filterOptions != m_filterOptions) {
    m_filterOptions = view.filterOptions;
    m_filter->setItems(filterItems(m_filterOptions));
  }
  m_filter->setValue(filter);
  const bool empty = view.rows.isEmpty();
  m_tablePage->setVisible(!empty);
  m_empty->setVisible(empty);
  m_table->setRows(view.rows);
  m_footer->setPaging(view.paging, view.footerText);
}

void CatalogTestsPanel::clearSearch() { m_search->clear(); }

// isHidden() reads the label's own flag, so the answer holds even while the panel itself is not on
// screen; isVisible() would be false then.
bool CatalogTestsPanel::showsEmptyText() const { return !m_empty->isHidden(); }
