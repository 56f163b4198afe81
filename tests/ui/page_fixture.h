#pragma once
// The fixture of page tests: a signed-in store on the loopback server, the
// page under test shown in a top-level host window of a chosen size (the
// program's own window size unless told), and the clock fixed at 14 Dec 2026
// 10:00, moved only by advance().
//
//   TEST_F(PageFixture, ...) {
//     server.on("GET", "/api/v1/doctors", TestServer::json(200, ...));
//     auto &page = showPage(new DoctorsScreen(*store));
//     click("doctorAdd");
//     ...
//   }
#include "models/clock.h"
#include "support/store_fixture.h"
#include "ui_theme_once.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSize>
#include <QWidget>
#include <memory>

class PageFixture : public StoreFixture {
protected:
  // The program's own window size.
  static constexpr QSize kWindowSize{1360, 840};

  void SetUp() override;
  void TearDown() override;

  // Shows `page` (taken over) filling a top-level host of `size`; dialogs the
  // page opens over its window cover the host.
  template <typename Page> Page &showPage(Page *page, QSize size = kWindowSize) {
    showWidget(page, size);
    return *page;
  }
  void showWidget(QWidget *page, QSize size = kWindowSize);
  QWidget &hostWindow() const { return *m_host; }
  // Resizes the host and lets the layouts settle.
  void resizeHost(QSize size);
  // Lets posted events (layouts, coalesced refreshes) run a few rounds.
  static void settle();

  // The named child of the host (dialogs over the page included), or null.
  template <typename T = QWidget> T *find(const QString &objectName) const {
    return m_host ? m_host->findChild<T *>(objectName) : nullptr;
  }
  // Clicks the named button; fails the test when it is missing or disabled.
  void click(const QString &objectName);

  // Writes the host as build/screenshots/<name>.png and returns the path.
  QString screenshot(const QString &name);

  void advance(qint64 ms) { nowMs += ms; }
  qint64 nowMs = 0;

private:
  std::unique_ptr<QWidget> m_host;
};
