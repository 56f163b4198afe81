// The catalogue page loads what its view shows: categories for the master
// view, the whole catalogue for the list and category views, again on each
// switch among its three pages.
#include "ui/shell_fixture.h"

#include "ui/catalog/catalog_screen.h"

class CatalogPage : public ShellFixture {
protected:
  void SetUp() override {
    ShellFixture::SetUp();
    server.setFallback([](const TestServer::Request &) { return TestServer::json(200, Json::object()); });
    server.on("GET", "/api/v1/test-master",
              TestServer::json(200, {{"categories", Json::array({{{"id", 3}, {"name", "Serology"}}})}}));
    server.on("GET", "/api/v1/tests", TestServer::json(200, {{"tests", Json::array({{{"id", 5}, {"name", "CBC"}}})}}));
  }
  // The catalogue requests the server saw, in order.
  QStringList catalogueRequests() const {
    QStringList out;
    for (const TestServer::Request &r : server.requests())
      if (r.method == "GET" && (r.path == "/api/v1/tests" || r.path == "/api/v1/test-master"))
        out << QString::fromStdString("GET " + r.path.substr(7));
    return out;
  }
};

TEST_F(CatalogPage, EachViewLoadsItsListFromTheServer) {
  ErpShellScreen &s = openShell();
  server.clearRequests();
  s.navigateTo(ShellPage::testMaster);
  ASSERT_TRUE(testenv::waitUntil([this] { return store->testMasterCategories().size() == 1; }));
  EXPECT_EQ(catalogueRequests(), (QStringList{"GET /test-master"}));

  advance(500);
  s.navigateTo(ShellPage::testList);
  ASSERT_TRUE(testenv::waitUntil([this] { return store->tests().size() == 1; }));
  EXPECT_EQ(catalogueRequests(), (QStringList{"GET /test-master", "GET /tests"}));
  EXPECT_EQ(server.requests("GET", "/api/v1/tests").back().rawQuery, "all=1");

  advance(500);
  s.navigateTo(ShellPage::testCategory); // the category view works on the catalogue too
  ASSERT_TRUE(testenv::waitUntil([this] { return catalogueRequests().size() == 3; }));
  EXPECT_EQ(catalogueRequests().last(), QStringLiteral("GET /tests"));
  EXPECT_EQ(page<CatalogScreen>()->mode(), CatalogViewMode::category);
}
