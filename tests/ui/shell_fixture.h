#pragma once
// A signed-in store on the loopback server and a shown shell around it, with
// a clock the test moves by hand.
#include "models/clock.h"
#include "support/store_fixture.h"
#include "ui/shell_screen.h"
#include "ui_theme_once.h"

#include <QApplication>
#include <memory>

class ShellFixture : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    nowMs = QDateTime(QDate(2026, 12, 14), QTime(10, 0)).toMSecsSinceEpoch();
    Clock::setForTesting([this] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
    signIn();
  }
  void TearDown() override {
    shell.reset();
    Clock::reset();
    StoreFixture::TearDown();
  }
  ErpShellScreen &openShell() {
    shell = std::make_unique<ErpShellScreen>(*store);
    shell->resize(1366, 768);
    shell->show();
    QApplication::processEvents();
    return *shell;
  }
  void advance(qint64 ms) { nowMs += ms; }
  template <typename T> T *page() const { return qobject_cast<T *>(shell->currentPage()); }

  qint64 nowMs = 0;
  std::unique_ptr<ErpShellScreen> shell;
};
