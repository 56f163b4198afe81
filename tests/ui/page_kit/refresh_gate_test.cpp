// Store notifications reach a page as one refresh per event-loop turn, only
// while signed in, and never after the page has gone.
#include "ui/page_kit/refresh_gate.h"

#include "support/store_fixture.h"

#include <QPointer>
#include <QWidget>

TEST_F(StoreFixture, RefreshGateRunsOncePerTurnWhileSignedInAndNotAfterThePage) {
  signIn();
  auto page = std::make_unique<QWidget>();
  int refreshes = 0;
  auto *gate = new RefreshGate(*store, page.get(), [&] { ++refreshes; });

  for (int i = 0; i < 5; ++i) ErpStoreTestAccess::notify(*store);
  EXPECT_EQ(refreshes, 0) << "a refresh runs after the turn, not inside the notification";
  EXPECT_TRUE(gate->isPending());
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 1);

  ErpStoreTestAccess::notify(*store);
  gate->flush();
  EXPECT_EQ(refreshes, 2);
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 2);

  ErpStoreTestAccess::setSession(*store, std::nullopt);
  ErpStoreTestAccess::notify(*store);
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 2) << "signed out: the root replaces the page";

  signIn();
  ErpStoreTestAccess::notify(*store);
  page.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(refreshes, 2);
}
