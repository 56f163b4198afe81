/*
 * Signs a store in against the loopback server, with the time held at 14 December 2026, 10:00, and
 * lets a test open one entry page on it. Input goes through the page's real widgets, found by
 * object name, and reports the page announces as saved collect in a list. A test prepares the
 * store and the routes, calls open(), then acts; the other helpers use the page and must not run
 * before it.
 */
#pragma once
// A signed-in store on the loopback server with the clock fixed, and the
// test entry page shown on its own.
#include "models/clock.h"
#include "support/store_fixture.h"
#include "ui/entry/entry_screen.h"
#include "ui/ui_theme_once.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

class TestEntryFixture : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    Clock::setForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); });
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
    signIn();
  }
  // The page refers to the store, so it goes first, and objects waiting in deleteLater() are
  // destroyed while the store still exists. Only then are the clock and the base fixture reset.
  void TearDown() override {
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clock::reset();
    StoreFixture::TearDown();
  }

  // Without a patient the form starts unlinked. The event pass lets the first layout and show take
  // effect before the caller looks at visibility or clicks.
  TestEntryScreen &open(std::optional<PatientModel> patient = std::nullopt, QSize size = QSize(1366, 768)) {
    page = std::make_unique<TestEntryScreen>(*store, derived, std::move(patient),
                                             [this](const DiagnosticReportModel &r) { saved.append(r); });
    page->resize(size);
    page->show();
    QApplication::processEvents();
    return *page;
  }
  template <typename T = QWidget> T *find(const QString &name) const { return page->findChild<T *>(name); }
  QLineEdit *edit(const QString &name) const { return find<QLineEdit>(name); }
  // Types as a person does: focus, then key presses.
  void type(const QString &name, const QString &text) {
    QLineEdit *e = edit(name);
    e->setFocus();
    QTest::keyClicks(e, text);
  }
  void click(const QString &name) {
    auto *b = find<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
  }
  void saveScreenshot(QWidget &w, const QString &name) {
    const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
  }

  std::unique_ptr<TestEntryScreen> page;
  QList<DiagnosticReportModel> saved;
};
