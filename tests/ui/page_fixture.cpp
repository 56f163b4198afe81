/*
 * Hosts one page at a time in a bare window, with a signed-in store and a fixed clock. Tests show
 * a page, act on it by object name and let the event loop settle before they look.
 */
#include "page_fixture.h"

#include <QDir>
#include <QVBoxLayout>

void PageFixture::SetUp() {
  StoreFixture::SetUp();
  shelltest::ensureTheme();
  nowMs = QDateTime(QDate(2026, 12, 14), QTime(10, 0)).toMSecsSinceEpoch();
  // The time is read from nowMs on each call, so a test can move the clock by changing it.
  Clock::setForTesting([this] { return QDateTime::fromMSecsSinceEpoch(nowMs); });
  signIn();
}

void PageFixture::TearDown() {
  // The page holds the store by reference: it goes first.
  m_host.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Clock::reset();
  StoreFixture::TearDown();
}

void PageFixture::showWidget(QWidget *page, QSize size) {
  m_host.reset();
  m_host = std::make_unique<QWidget>();
  m_host->setObjectName(QStringLiteral("pageHost"));
  auto *column = new QVBoxLayout(m_host.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(page);
  m_host->resize(size);
  m_host->show();
  settle();
}

void PageFixture::resizeHost(QSize size) {
  m_host->resize(size);
  settle();
}

void PageFixture::settle() {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
}

void PageFixture::click(const QString &objectName) {
  auto *button = find<QAbstractButton>(objectName);
  ASSERT_NE(button, nullptr) << "no button " << objectName.toStdString();
  // Qt ignores click() on a disabled button, so without this check the test would go on as if it
  // had been pressed.
  ASSERT_TRUE(button->isEnabled()) << objectName.toStdString() << " is disabled";
  button->click();
  settle();
}

QString PageFixture::screenshot(const QString &name) {
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
  settle();
  EXPECT_TRUE(m_host->grab().save(path)) << path.toStdString();
  return path;
}
