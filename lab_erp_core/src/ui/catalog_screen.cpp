/*
 * Holds the mode, search box, category filter and page number for the catalogue, and asks the
 * store for the data a mode needs. The constructor and setMode() both end in load(), which starts
 * the fetch and returns at once.
 */
#include "ui/catalog_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "ui/page_placeholder.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// The switch has no default, so a compiler that checks enum switches can point out a new mode; the
// last return serves a value outside the enum.
QString modeTitle(CatalogViewMode mode) {
  switch (mode) {
  case CatalogViewMode::master: return QStringLiteral("Test Master");
  case CatalogViewMode::category: return QStringLiteral("Test Category");
  case CatalogViewMode::testList: return QStringLiteral("Test List");
  }
  return QString();
}
} // namespace

CatalogScreen::CatalogScreen(ErpStore &store, CatalogViewMode mode, QWidget *parent)
    : QWidget(parent), m_store(store), m_mode(mode) {
  setObjectName(QStringLiteral("CatalogScreen"));
  QVBoxLayout *column = PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::science), QStringLiteral("Test Catalogue"),
                                               QStringLiteral("Tests, categories and prices"));
  m_title = new ErpTextLabel(modeTitle(mode), 15, 800, QColor::fromRgba(0xFF0F172A), this);
  m_title->setObjectName(QStringLiteral("catalogMode"));
  m_search = new QLineEdit(this);
  m_search->setAccessibleName(QStringLiteral("Search tests"));
  m_search->setMaximumWidth(360);
  // The placeholder's layout must exist first: title and search go in behind its first item.
  column->insertWidget(1, m_title);
  column->insertWidget(2, m_search);
  load();
}

void CatalogScreen::setMode(CatalogViewMode mode) {
  // Setting the current mode again keeps the search, filter and page and starts no new fetch.
  if (mode == m_mode) return;
  m_mode = mode;
  m_title->setText(modeTitle(mode));
  m_search->clear();
  m_category = QStringLiteral("All");
  m_page = 1;
  load();
}

QString CatalogScreen::searchText() const { return m_search->text(); }
void CatalogScreen::setSearchText(const QString &text) { m_search->setText(text); }

// The master view lists categories; the list and category views work on the
// whole catalogue. Not awaited: the page redraws when the store notifies.
void CatalogScreen::load() {
  // Counts fetches started, not finished.
  ++m_loads;
  if (m_mode == CatalogViewMode::master) Async::startDetached(m_store.fetchTestMaster());
  else Async::startDetached(m_store.fetchTests());
}
