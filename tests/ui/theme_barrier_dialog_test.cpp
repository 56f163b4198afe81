// The dimmed dialog layer: how it ends, what it covers, where keys go, and
// that it is drawn inside the window (dimmed, never black).
#include "theme/erp_barrier_dialog.h"
#include "theme_fixture.h"
#include "ui/page_kit/await_dialog.h"
#include "support/test_env.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window with a field, a page widget inside it and a barrier dialog opened
// from that page with an OK button and a field in its card.
struct Scene {
  // The pointers below own nothing. The widgets belong to the window through their Qt parents and
  // go with it at the latest; the dialog is already deleted once it has ended.
  QWidget window;
  QLineEdit *outside = nullptr;
  QWidget *page = nullptr;
  ErpBarrierDialog *dialog = nullptr;
  QPushButton *ok = nullptr;
  QLineEdit *inside = nullptr;

  Scene() {
    themetest::ensureTheme();
    window.setObjectName(QStringLiteral("window"));
    auto *column = new QVBoxLayout(&window);
    outside = new QLineEdit;
    column->addWidget(outside);
    page = new QWidget;
    column->addWidget(page, 1);
    window.resize(800, 600);
    window.show();
    window.activateWindow();
    // Keyboard focus is given only inside an active window, so this must come before setFocus()
    // and the key tests.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    outside->setFocus();
    // The page is named as the opener, but nothing is shown yet; awaitDialog() does that.
    dialog = new ErpBarrierDialog(page);
    auto *card = new QVBoxLayout(dialog->card());
    card->setContentsMargins(24, 24, 24, 24);
    inside = new QLineEdit;
    inside->setObjectName(QStringLiteral("inside"));
    card->addWidget(inside);
    ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    card->addWidget(ok);
  }
};

// Passes on the dialog's result and notes that the waiter was resumed. The task starts running
// when called, so the dialog is visible on return. resumed is held by reference and must outlive
// the task.
QCoro::Task<int> waitFor(QDialog *dialog, bool &resumed) {
  QCoro::Task<int> shown = awaitDialog(dialog);
  const int code = co_await std::move(shown);
  resumed = true;
  co_return code;
}

} // namespace

TEST(ErpBarrierDialogTest, EndsWithItsResultAndIsDeletedAfterTheWaiterResumed) {
  struct Case {
    const char *name;
    std::function<void(Scene &)> act;
    int expected;
  };
  // The key goes to whatever has the focus, as a real one would, and the point (5, 5) lies in the
  // corner, far from the centred card. A plain reject() is expected as Rejected, the other two
  // ways of closing without a choice as Dismissed.
  const Case cases[] = {
      {"Escape", [](Scene &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
       ErpBarrierDialog::Dismissed},
      {"click on the dimmed layer", [](Scene &s) { QTest::mouseClick(s.dialog, Qt::LeftButton, {}, QPoint(5, 5)); },
       ErpBarrierDialog::Dismissed},
      {"button in the card", [](Scene &s) { QTest::mouseClick(s.ok, Qt::LeftButton); }, int(QDialog::Accepted)},
      {"reject()", [](Scene &s) { s.dialog->reject(); }, int(QDialog::Rejected)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // s.dialog dangles once the dialog is deleted; the QPointer turns null instead and can still
    // be asked.
    QPointer<ErpBarrierDialog> guard(s.dialog);
    bool resumed = false;
    QCoro::Task<int> waiting = waitFor(s.dialog, resumed);
    ASSERT_TRUE(s.dialog->isVisible());
    c.act(s);
    EXPECT_EQ(testenv::run(std::move(waiting)), c.expected);
    EXPECT_TRUE(resumed);
    // The deletion may come after the waiter has resumed, so it is waited for and not checked at
    // once.
    EXPECT_TRUE(testenv::waitUntil([&] { return guard.isNull(); }));
  }
}

TEST(ErpBarrierDialogTest, AClickOnTheCardOutsideAnyControlKeepsItOpen) {
  Scene s;
  QCoro::Task<int> waiting = awaitDialog(s.dialog);
  // The click is sent to the dialog itself and not to the card, so the dialog has to tell the two
  // apart by position.
  const QRect card = s.dialog->card()->geometry();
  // The card's padding, just inside its top-left corner.
  QTest::mouseClick(s.dialog, Qt::LeftButton, {}, card.topLeft() + QPoint(30, 30));
  QApplication::processEvents();
  EXPECT_TRUE(s.dialog->isVisible());
  // The dialog must be ended by hand here, or the run() below would never get a result.
  s.dialog->accept();
  EXPECT_EQ(testenv::run(std::move(waiting)), int(QDialog::Accepted));
}

TEST(ErpBarrierDialogTest, IsALayerOfTheMainWindowCoveringItAsItResizes) {
  Scene s;
  QCoro::Task<int> waiting = awaitDialog(s.dialog);
  EXPECT_FALSE(s.dialog->isWindow());
  // The dialog was created with the page as its opener, yet its parent is the whole window, which
  // is what lets it cover the field outside the page.
  EXPECT_EQ(s.dialog->parentWidget(), &s.window);
  EXPECT_EQ(s.dialog->geometry(), s.window.rect());
  EXPECT_TRUE(ErpBarrierDialog::isShownOver(&s.window));
  s.window.resize(1000, 700);
  QApplication::processEvents();
  EXPECT_EQ(s.dialog->geometry(), QRect(0, 0, 1000, 700));
  // The card stays in the middle.
  EXPECT_EQ(s.dialog->card()->geometry().center(), QRect(0, 0, 1000, 700).center());
  s.dialog->dismiss();
  testenv::run(std::move(waiting));
  EXPECT_FALSE(ErpBarrierDialog::isShownOver(&s.window));
}

TEST(ErpBarrierDialogTest, KeysStayInsideTheDialogAndFocusReturnsWhenItCloses) {
  Scene s;
  s.window.activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(s.outside->hasFocus());
  QCoro::Task<int> waiting = awaitDialog(s.dialog);
  QApplication::processEvents();
  ASSERT_TRUE(s.dialog->isAncestorOf(QApplication::focusWidget()));
  // The card has two controls, so five Tabs run past the last one and must wrap round without
  // reaching the field outside.
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(s.dialog->isAncestorOf(QApplication::focusWidget())) << "after Tab " << i;
  }
  s.dialog->accept();
  testenv::run(std::move(waiting));
  EXPECT_TRUE(s.outside->hasFocus());
}

TEST(ErpBarrierDialogTest, GoesWithThePageThatOpenedItAndResumesItsWaiter) {
  Scene s;
  QPointer<ErpBarrierDialog> guard(s.dialog);
  bool resumed = false;
  QCoro::Task<int> waiting = waitFor(s.dialog, resumed);
  // The dialog is a child of the window and not of the page, so Qt's ownership alone would leave
  // it open. It has to follow its opener, and the waiter gets kDialogDestroyed instead of hanging.
  delete s.page;
  EXPECT_EQ(testenv::run(std::move(waiting)), kDialogDestroyed);
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(testenv::waitUntil([&] { return guard.isNull(); }));
}

TEST(ErpBarrierDialogTest, DimsTheWindowBehindTheCardInsteadOfBlackingItOut) {
  Scene s;
  s.window.setAutoFillBackground(true);
  QPalette palette = s.window.palette();
  palette.setColor(QPalette::Window, Qt::white);
  s.window.setPalette(palette);
  QCoro::Task<int> waiting = awaitDialog(s.dialog);
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  const QImage image = s.window.grab().toImage();
  // Black at 138/255 leaves 255 - 138 = 117 of white's 255. A corner drawn black would give 0 and
  // an undimmed one 255, both far outside the tolerance of 3.
  const QColor corner = image.pixelColor(image.width() - 4, image.height() - 4);
  // White under 138/255 of black.
  EXPECT_NEAR(corner.red(), 117, 3);
  EXPECT_EQ(corner.red(), corner.blue());
  const ErpCardFrame *frame = s.dialog->card();
  // Moves the box from the frame's coordinates to the dialog's, which match the window's because
  // the dialog covers it from (0, 0). The offset (12, 8) stays within the 24 pixel margin, so no
  // control lies under the point.
  const QPointF padding = frame->boxRect().translated(frame->pos()).topLeft() + QPointF(12, 8);
  const QColor card = image.pixelColor(padding.toPoint());
  EXPECT_EQ(card, QColor(Qt::white));
  s.dialog->dismiss();
  testenv::run(std::move(waiting));
}
