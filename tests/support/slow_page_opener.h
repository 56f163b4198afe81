#pragma once
// A recording hand-off that answers an opening only when it is let go: on
// its own after three seconds, or at once when the test fires `release`.
// It stands in for a browser or viewer that is slow to take a page. Beside
// it, what the print feedback tests ask of a button that opens a page.
#include "support/fake_handoff.h"
#include "support/test_env.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_notice_host.h"

#include <QAbstractButton>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

class SlowPageOpener : public FakeHandoff {
public:
  SlowPageOpener() { release.setSingleShot(true); }
  QCoro::Task<bool> openTargetChecked(QString target) override {
    calls << FakeHandoffCall{QStringLiteral("openTarget"), QString(), {target}, std::chrono::milliseconds(0)};
    opening = true;
    release.start(3000);
    co_await qCoro(&release, &QTimer::timeout);
    opening = false;
    co_return openSucceeds;
  }
  QTimer release;
  bool opening = false;
};

// A button that writes a page and hands it to the system, and what the user
// is told of it.
struct PrintedPage {
  const char *button;
  const char *file; // below the documents folder
  const char *opened;
  const char *refusedTitle;
  QString path() const {
    return QDir::toNativeSeparators(testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP/") +
                                    QString::fromLatin1(file));
  }
};

// Presses `button` and checks its busy state while the page is with the
// opener: the ring turns, `whileOpening` runs (what else holds then), nothing
// is told yet, and the ring goes when the opener lets go.
inline void pressAndSeeBusyUntilOpened(QAbstractButton *button, SlowPageOpener &opener, const ErpNoticeHost &notices,
                                       const std::function<void()> &whileOpening = {}) {
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled());
  button->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return opener.opening; }, 5000)) << "the page went to the opener";
  auto *ring = button->findChild<ErpButtonBusyRing *>();
  ASSERT_NE(ring, nullptr) << "the pressed button turns its ring";
  EXPECT_TRUE(ring->isBusy());
  if (whileOpening) whileOpening();
  QTest::qWait(50);
  EXPECT_TRUE(opener.opening);
  EXPECT_NE(button->findChild<ErpButtonBusyRing *>(), nullptr) << "still busy while the page opens";
  EXPECT_FALSE(notices.isShowingNotice()) << "nothing is told before the end";
  opener.release.start(0); // the opener is done
  ASSERT_TRUE(testenv::waitUntil([&] { return button->isEnabled(); }, 5000));
  EXPECT_EQ(button->findChild<ErpButtonBusyRing *>(), nullptr) << "the ring goes with the end";
}
