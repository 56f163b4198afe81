#pragma once
// CatalogScreen: the laboratory's test catalogue, one page for the shell's
// "Test Master", "Test Category" and "Test List" pages, kept while the user
// moves among them. It reads the store's lists on every drawing and keeps
// no copy of them; its own state is the view, the search, the category
// filter and the page asked for.
#include "pages/catalog/catalog_screen_state.h"
#include "pages/catalog/catalog_view_mode.h"
#include "pages/page_kit/drawn_value.h"

#include <QWidget>
#include <optional>
#include <qcorotask.h>

class CatalogMasterPanel;
class CatalogTestsPanel;
class ErpStore;
class QStackedWidget;
class RefreshGate;

class CatalogScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogScreen)
public:
  // Starts loading what the view lists, without waiting.
  CatalogScreen(ErpStore &store, CatalogViewMode mode, QWidget *parent = nullptr);

  // A different mode clears the search, resets the category filter and the
  // page number, and loads the data for the new view; the same mode does
  // nothing.
  void setMode(CatalogViewMode mode);
  CatalogViewMode mode() const { return m_state.mode(); }
  const CatalogScreenState &state() const { return m_state; }
  QString searchText() const { return m_state.search(); }
  // As typed into the search box of the view shown.
  void setSearchText(const QString &text);
  void setCategoryFilter(const QString &category);
  QString categoryFilter() const { return m_state.categoryFilter(); }
  int pageNumber() const { return m_state.page(); }
  void previousPage();
  void nextPage();
  int loadCount() const { return m_loads; }

  // The page's operations (also reached through its buttons).
  QCoro::Task<> openTestDialog(std::optional<TestCatalogItem> test);
  QCoro::Task<> openCategoryMasterDialog(std::optional<TestMasterCategoryModel> category);
  QCoro::Task<> toggleTestActive(qint64 testId);
  QCoro::Task<> deleteTest(qint64 testId);
  QCoro::Task<> deleteTestMaster(qint64 categoryId);

  // Draws the view shown from the store's current lists.
  void refresh();

  CatalogMasterPanel *masterPanel() const { return m_master; }
  // The Test Category (true) or Test List (false) panel; built when first shown.
  CatalogTestsPanel *testsPanel(bool testCategoryView) const;

private:
  void loadData();
  void showView();
  CatalogTestsPanel *ensureTestsPanel(bool testCategoryView);
  CatalogMasterPanel *ensureMasterPanel();
  QString currency() const;
  std::optional<TestCatalogItem> testById(qint64 id) const;
  std::optional<TestMasterCategoryModel> categoryById(qint64 id) const;

  ErpStore &m_store;
  CatalogScreenState m_state;
  RefreshGate *m_gate;
  QStackedWidget *m_views;
  CatalogMasterPanel *m_master = nullptr;
  CatalogTestsPanel *m_category = nullptr;
  CatalogTestsPanel *m_testList = nullptr;
  // The paging last shown, which "Previous" and "Next" step from.
  CatalogPageSlice m_shownPaging;
  DrawnValue<CatalogTestsView> m_drawnTests;
  DrawnValue<CatalogMasterView> m_drawnMaster;
  int m_loads = 0;
};
