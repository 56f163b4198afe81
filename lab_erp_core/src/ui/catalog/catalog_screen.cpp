/*
 * Runs the catalogue page by turning user actions into changes of m_state or calls to the store,
 * then drawing the result. A view change goes through showView(), which builds the panel if
 * needed, and loadData(), which starts a fetch. refresh() combines m_state with the store's lists,
 * passes the view to the current panel and records its paging for the next page step. The dialog
 * and row operations are coroutines that leave redrawing to the store's notification.
 */
#include "ui/catalog/catalog_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_page_column.h"
#include "ui/catalog/catalog_category_dialog.h"
#include "ui/catalog/catalog_master_panel.h"
#include "ui/catalog/catalog_test_dialog.h"
#include "ui/catalog/catalog_tests_panel.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"

#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

CatalogScreen::CatalogScreen(ErpStore &store, CatalogViewMode mode, QWidget *parent)
    : QWidget(parent), m_store(store), m_state(mode) {
  setObjectName(QStringLiteral("CatalogScreen"));
  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("catalog"));
  m_views = new QStackedWidget;
  column->addWidget(m_views);
  column->addStretch(1);

  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  // The stack must exist by now, because showView() adds the first panel to it and draws that
  // panel from whatever the store already holds; the fetch comes after.
  showView();
  loadData();
}

CatalogTestsPanel *CatalogScreen::testsPanel(bool testCategoryView) const {
  return testCategoryView ? m_category : m_testList;
}

CatalogTestsPanel *CatalogScreen::ensureTestsPanel(bool testCategoryView) {
  // A reference to the member pointer, so the assignment below stores the new panel in m_category
  // or m_testList and the next call returns it.
  CatalogTestsPanel *&panel = testCategoryView ? m_category : m_testList;
  if (panel) return panel;
  CatalogTestsPanelActions actions;
  actions.search = [this](const QString &text) { setSearchText(text); };
  actions.filter = [this](const QString &category) { setCategoryFilter(category); };
  actions.previous = [this] { previousPage(); };
  actions.next = [this] { nextPage(); };
  actions.add = [this] { Async::startDetached(openTestDialog(std::nullopt)); };
  actions.rows.toggleActive = SingleRun::perRecord([this](qint64 id) { return toggleTestActive(id); });
  actions.rows.edit = [this](qint64 id) {
    // The row hands over only an id, so the test is looked up at the moment of the click. If the
    // store no longer lists it, no dialog opens.
    if (std::optional<TestCatalogItem> test = testById(id)) Async::startDetached(openTestDialog(*test));
  };
  actions.rows.remove = SingleRun::perRecord([this](qint64 id) { return deleteTest(id); });
  panel = new CatalogTestsPanel(m_store.profile(), testCategoryView, std::move(actions));
  m_views->addWidget(panel);
  return panel;
}

CatalogMasterPanel *CatalogScreen::ensureMasterPanel() {
  if (m_master) return m_master;
  CatalogMasterPanelActions actions;
  actions.search = [this](const QString &text) { setSearchText(text); };
  actions.previous = [this] { previousPage(); };
  actions.next = [this] { nextPage(); };
  actions.add = [this] { Async::startDetached(openCategoryMasterDialog(std::nullopt)); };
  actions.rows.edit = [this](qint64 id) {
    if (std::optional<TestMasterCategoryModel> category = categoryById(id))
      Async::startDetached(openCategoryMasterDialog(*category));
  };
  actions.rows.remove = SingleRun::perRecord([this](qint64 id) { return deleteTestMaster(id); });
  m_master = new CatalogMasterPanel(m_store.profile(), std::move(actions));
  m_views->addWidget(m_master);
  return m_master;
}

// Each view has its own search box; the one shown starts empty, like the
// state's search after a mode change.
void CatalogScreen::showView() {
  QWidget *panel = nullptr;
  if (m_state.showsMaster()) {
    CatalogMasterPanel *master = ensureMasterPanel();
    master->clearSearch();
    panel = master;
  } else {
    CatalogTestsPanel *tests = ensureTestsPanel(m_state.isTestCategoryView());
    tests->clearSearch();
    panel = tests;
  }
  m_views->setCurrentWidget(panel);
  // Test Category and Test List share m_drawnTests. Without the reset, a view equal to the last
  // one drawn could be taken as already shown, although it went to the other panel.
  m_drawnTests.reset();
  m_drawnMaster.reset();
  refresh();
}

void CatalogScreen::setMode(CatalogViewMode mode) {
  // Leaves early for the mode already shown, so choosing the same page again neither clears the
  // search nor starts a fetch.
  if (!m_state.setMode(mode)) return;
  showView();
  loadData();
}

void CatalogScreen::setSearchText(const QString &text) {
  m_state.setSearch(text);
  QLineEdit *box =
      m_state.showsMaster() ? m_master->searchBox() : testsPanel(m_state.isTestCategoryView())->searchBox();
  // When the text comes from typing, the box already holds it; setting it again would move the
  // cursor to the end. Only a search set from code needs the write.
  if (box->text() != text) box->setText(text);
  refresh();
}

void CatalogScreen::setCategoryFilter(const QString &category) {
  m_state.setCategoryFilter(category);
  refresh();
}

void CatalogScreen::previousPage() {
  // Tests the paging on screen rather than the page asked for, so a call made from code at the
  // first page changes nothing, just like the disabled button.
  if (!m_shownPaging.canGoPrevious()) return;
  m_state.previousPage(m_shownPaging);
  refresh();
}

void CatalogScreen::nextPage() {
  if (!m_shownPaging.canGoNext()) return;
  m_state.nextPage(m_shownPaging);
  refresh();
}

// Not awaited: the page is drawn again when the store notifies.
void CatalogScreen::loadData() {
  // Counts fetches started, whether or not they succeed.
  ++m_loads;
  if (m_state.showsMaster())
    Async::startDetached(m_store.fetchTestMaster());
  else
    Async::startDetached(m_store.fetchTests());
}

QString CatalogScreen::currency() const {
  // With no session there is no lab to ask, so prices fall back to the rupee sign.
  return m_store.session() ? m_store.session()->lab.currencySymbol() : QStringLiteral("₹");
}

// Relies on showView() having built the panel for the current mode, since the panel pointers are
// used without a null test. The panel is touched only when the computed view differs from the one
// last drawn, while the paging is copied every time.
void CatalogScreen::refresh() {
  if (m_state.showsMaster()) {
    if (m_drawnMaster.update(m_state.masterView(m_store.testMasterCategories())))
      m_master->setView(m_drawnMaster.value());
    m_shownPaging = m_drawnMaster.value().paging;
    return;
  }
  if (m_drawnTests.update(m_state.testsView(m_store.tests(), currency())))
    testsPanel(m_state.isTestCategoryView())->setView(m_drawnTests.value(), m_state.categoryFilter());
  m_shownPaging = m_drawnTests.value().paging;
}

// Returns a copy, so the result stays valid if the store replaces its list while a dialog is open.
std::optional<TestCatalogItem> CatalogScreen::testById(qint64 id) const {
  for (const TestCatalogItem &t : m_store.tests())
    if (t.id == id) return t;
  return std::nullopt;
}

std::optional<TestMasterCategoryModel> CatalogScreen::categoryById(qint64 id) const {
  for (const TestMasterCategoryModel &c : m_store.testMasterCategories())
    if (c.id == id) return c;
  return std::nullopt;
}

// Opens the editor for a copy of the given test, or for a new one when given nullopt, and saves
// after a positive answer. The argument is taken by value because the caller's variable is gone
// while this coroutine waits.
QCoro::Task<> CatalogScreen::openTestDialog(std::optional<TestCatalogItem> test) {
  PageAlive page(this);
  auto *dialog = new CatalogTestDialog(
      CatalogTestEditorState::open(test, m_state.isTestCategoryView(), m_store.testMasterCategories(), m_store.tests()),
      this);
  // awaitRecordDialog deletes the dialog only after this coroutine has resumed.
  QPointer<CatalogTestDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> answer = co_await std::move(shown);
  // The page may be destroyed while the dialog is open, and the dialog is its child, so both are
  // tested before any member is used. A dialog closed without an answer gives nullopt, which
  // counts as false.
  if (!page || !guard || !answer.value_or(false)) co_return;
  // A copy, because the dialog may be deleted while the save below is awaited.
  const CatalogTestEditorState state = guard->state();
  if (!state.canSend()) co_return;
  // The store raises the outcome's alert and notifies; nothing more to do here.
  QCoro::Task<bool> call = m_store.saveTest(state.body(), state.testId());
  co_await std::move(call);
}

QCoro::Task<> CatalogScreen::openCategoryMasterDialog(std::optional<TestMasterCategoryModel> category) {
  PageAlive page(this);
  auto *dialog = new CatalogCategoryDialog(CatalogCategoryDialogState::forCategory(category), this);
  QPointer<CatalogCategoryDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> answer = co_await std::move(shown);
  // The same three tests as in openTestDialog(): page gone, dialog gone, or no positive answer.
  if (!page || !guard || !answer.value_or(false)) co_return;
  const CatalogCategoryDialogState state = guard->state();
  if (!state.canSend()) co_return;
  QCoro::Task<bool> call = m_store.saveTestMaster(state.body(), state.categoryId);
  co_await std::move(call);
}

// The store's bool result is dropped here, and nothing of the page is used after the await, so no
// PageAlive is held. The two delete operations follow the same pattern.
QCoro::Task<> CatalogScreen::toggleTestActive(qint64 testId) {
  QCoro::Task<bool> call = m_store.toggleTestActive(testId);
  co_await std::move(call);
}

QCoro::Task<> CatalogScreen::deleteTest(qint64 testId) {
  QCoro::Task<bool> call = m_store.deleteTest(testId);
  co_await std::move(call);
}

QCoro::Task<> CatalogScreen::deleteTestMaster(qint64 categoryId) {
  QCoro::Task<bool> call = m_store.deleteTestMaster(categoryId);
  co_await std::move(call);
}
