// The Windows host's Qt adapter gets the program's root widget from
// orvanta::createApplicationRoot(); Linux's main() uses it too.
#include "application_root.h"
#include "qor_lab_erp_app.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

TEST(ApplicationRootTest, TheHostsFactoryMakesTheRootThatOpensOnSignIn) {
  std::unique_ptr<QWidget> root = orvanta::createApplicationRoot();
  auto *app = qobject_cast<QorLabErpApp *>(root.get());
  ASSERT_NE(app, nullptr);
  EXPECT_TRUE(testenv::waitUntil([&] { return app->viewKind() == QorLabErpApp::ViewKind::signIn; }));
  root.reset();
}
