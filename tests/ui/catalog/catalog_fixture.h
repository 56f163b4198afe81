#pragma once
// The catalogue page on a signed-in store and the loopback server: the
// catalogue and the categories the server answers, the page in a mode, and
// ways to read the rows shown and to drive the dialogs.
#include "theme/erp_dropdown.h"
#include "ui/catalog/catalog_screen.h"
#include "ui/page_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <QTest>

class CatalogFixture : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
    serveTests(Json::array());
    serveCategories(Json::array());
  }

  // Also ends dialogs that closed, so finding by name never meets a closed one.
  static void settle() {
    PageFixture::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PageFixture::settle();
  }

  void serveTests(const Json &tests) { server.on("GET", "/api/v1/tests", TestServer::json(200, {{"tests", tests}})); }
  void serveCategories(const Json &categories) {
    server.on("GET", "/api/v1/test-master", TestServer::json(200, {{"categories", categories}}));
  }
  static Json numberedTests(int n) {
    Json out = Json::array();
    for (int i = 1; i <= n; ++i)
      out.push_back({{"id", i},
                     {"code", "T" + std::to_string(i)},
                     {"name", "Test " + std::to_string(i)},
                     {"category", "Hematology"},
                     {"price", 100 + i}});
    return out;
  }

  // The page in `mode`, once its list has arrived.
  CatalogScreen &open(CatalogViewMode mode, QSize size = kWindowSize) {
    const size_t before = listRequests();
    // The fetch notifies once its answer is in the store.
    int changes = 0;
    const QMetaObject::Connection counting = QObject::connect(store.get(), &ErpStore::changed, [&] { ++changes; });
    CatalogScreen &page = showPage(new CatalogScreen(*store, mode), size);
    EXPECT_TRUE(testenv::waitUntil([&] { return listRequests() > before && changes > 0; }));
    QObject::disconnect(counting);
    settle();
    settle();
    return page;
  }
  size_t listRequests() const {
    return server.requests("GET", "/api/v1/tests").size() + server.requests("GET", "/api/v1/test-master").size();
  }

  // The texts of the named cells in the rows shown, top to bottom.
  QStringList shownCells(const QString &rowName, const QString &cellName) const {
    QStringList out;
    QList<QWidget *> rows = hostWindow().findChildren<QWidget *>(rowName);
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    for (QWidget *row : rows) {
      if (!row->isVisible()) continue;
      if (auto *label = row->findChild<QLabel *>(cellName)) out << label->text();
    }
    return out;
  }
  QStringList shownCodes() const { return shownCells("catalogTestRow", "catalogTestCode"); }
  // The first visible row's child of that name.
  template <typename T> T *inShownRow(const QString &rowName, int index, const QString &childName) const {
    QList<QWidget *> rows;
    for (QWidget *row : hostWindow().findChildren<QWidget *>(rowName))
      if (row->isVisible()) rows << row;
    std::sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    return index < rows.size() ? rows[index]->findChild<T *>(childName) : nullptr;
  }
  QString shownText(const QString &objectName) const {
    for (QLabel *label : hostWindow().findChildren<QLabel *>(objectName))
      if (label->isVisible()) return label->text();
    return QString();
  }
  bool shownButton(const QString &objectName) const {
    for (QAbstractButton *b : hostWindow().findChildren<QAbstractButton *>(objectName))
      if (b->isVisible()) return true;
    return false;
  }
  void clickShown(const QString &objectName) {
    for (QAbstractButton *b : hostWindow().findChildren<QAbstractButton *>(objectName))
      if (b->isVisible()) {
        ASSERT_TRUE(b->isEnabled()) << objectName.toStdString();
        b->click();
        settle();
        return;
      }
    FAIL() << "no shown button " << objectName.toStdString();
  }

  ErpDropdown<QString> *dropdown(const QString &objectName) const {
    return dynamic_cast<ErpDropdown<QString> *>(find<ErpDropdownBase>(objectName));
  }
  // Chooses the entry whose value is `value`, as a click would.
  void choose(const QString &objectName, const QString &value) {
    ErpDropdown<QString> *box = dropdown(objectName);
    ASSERT_NE(box, nullptr) << objectName.toStdString();
    for (int i = 0; i < int(box->items().size()); ++i)
      if (box->items()[i].value == value) {
        box->activate(i);
        settle();
        return;
      }
    FAIL() << value.toStdString() << " is not offered by " << objectName.toStdString();
  }
  void type(const QString &objectName, const QString &text) {
    auto *edit = find<QLineEdit>(objectName);
    ASSERT_NE(edit, nullptr) << objectName.toStdString();
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Backspace);
    else
      QTest::keyClicks(edit, text);
    settle();
  }

  // The JSON bodies the server saw for one method and path.
  std::vector<Json> bodies(const std::string &method, const std::string &path) const {
    std::vector<Json> out;
    for (const TestServer::Request &r : server.requests(method, path)) out.push_back(r.json());
    return out;
  }
};
