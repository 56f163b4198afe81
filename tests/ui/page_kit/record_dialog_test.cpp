// The record-dialog frame's three outcomes, the confirmation dialog, and a
// page that goes away under an open dialog.
#include "services/async_util.h"
#include "support/test_env.h"
#include "theme/erp_record_dialog.h"
#include "theme/erp_text_label.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/confirm_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/ui_theme_once.h"
#include "ui/whole_text.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <qcorosignal.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A main window with a page in it, as the shell holds its pages.
struct RecordWindow {
  RecordWindow() {
    shelltest::ensureTheme();
    window.resize(1000, 700);
    // Made before window.show(), the page becomes visible together with the window. A child added
    // to a window already shown has to be shown by itself.
    page = new QWidget(&window);
    page->resize(window.size());
    window.show();
  }
  template <typename T = QWidget> T *find(const QString &name) const { return window.findChild<T *>(name); }
  QWidget window;
  // Owned by the window as its child. A test may delete it to play a page that goes away, which
  // also takes it off the window's child list; the pointer then dangles until it is given a new
  // page.
  QWidget *page;
};

// What the application's event loop does with objects handed to deleteLater
// outside any event handler; a test's bare processEvents never frees them.
void flushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Opens a record dialog for `from` and returns its outcome: true for save, false for cancel,
// nothing when dismissed. The body runs up to its co_await during the call, so the dialog can be
// found as soon as the call returns. `resumed` is held by reference and must outlive the task.
QCoro::Task<std::optional<bool>> openRecord(QWidget *from, bool &resumed) {
  auto *dialog = new ErpRecordDialog(from, QStringLiteral("Record Operational Expense"));
  auto *body = new QLabel(QStringLiteral("body"));
  dialog->setBody(body, 420);
  dialog->addCancelButton();
  dialog->addSaveButton(QStringLiteral("Save Expense"));
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> result = co_await std::move(shown);
  // After the wait the body touches neither `from` nor the dialog, since both may have been
  // deleted by then.
  resumed = true;
  co_return result;
}

} // namespace

TEST(RecordDialogTest, SavedCancelledAndDismissedAreThreeOutcomes) {
  struct Case {
    const char *what;
    std::function<void(RecordWindow &)> act;
    std::optional<bool> expected;
  };
  // The last case clicks the dialog widget itself near its corner, at (5, 5). That spot counts as
  // outside, so it dismisses with nothing, as Escape does, while the Cancel button gives false.
  const Case cases[] = {
      {"save", [](RecordWindow &w) { QTest::mouseClick(w.find<QPushButton>("recordDialogSave"), Qt::LeftButton); },
       true},
      {"cancel", [](RecordWindow &w) { QTest::mouseClick(w.find<QPushButton>("recordDialogCancel"), Qt::LeftButton); },
       false},
      {"escape", [](RecordWindow &w) { QTest::keyClick(w.find<QWidget>("recordDialog"), Qt::Key_Escape); },
       std::nullopt},
      {"click outside",
       [](RecordWindow &w) { QTest::mouseClick(w.find<QWidget>("recordDialog"), Qt::LeftButton, {}, QPoint(5, 5)); },
       std::nullopt},
  };
  for (const Case &c : cases) {
    RecordWindow w;
    bool resumed = false;
    QCoro::Task<std::optional<bool>> waiting = openRecord(w.page, resumed);
    auto *dialog = w.find<ErpRecordDialog>("recordDialog");
    ASSERT_NE(dialog, nullptr) << c.what;
    ASSERT_TRUE(dialog->isVisible()) << c.what;
    // The guard turns null when the dialog is destroyed, which the raw pointer could not show.
    QPointer<ErpRecordDialog> guard(dialog);
    c.act(w);
    EXPECT_EQ(testenv::run(std::move(waiting)), c.expected) << c.what;
    EXPECT_TRUE(resumed) << c.what;
    EXPECT_TRUE(testenv::waitUntil([&] { return guard.isNull(); }))
        << c.what << ": the dialog is deleted after the wait";
  }
}

TEST(RecordDialogTest, APageClosedUnderItsOpenDialogResumesItsWaiterWithNothing) {
  RecordWindow w;
  bool resumed = false;
  QCoro::Task<std::optional<bool>> waiting = openRecord(w.page, resumed);
  QPointer<ErpRecordDialog> dialog = w.find<ErpRecordDialog>("recordDialog");
  ASSERT_TRUE(dialog);
  delete w.page; // the shell moves to another page
  flushDeferredDeletes();
  // A waiter whose page has gone gets the same empty result as a dismissal, so false keeps meaning
  // that the user chose Cancel.
  EXPECT_EQ(testenv::run(std::move(waiting)), std::nullopt);
  EXPECT_TRUE(resumed);
  EXPECT_TRUE(testenv::waitUntil([&] { return dialog.isNull(); }));
  // The name must be free again before the second half, or find could return the first dialog.
  ASSERT_TRUE(testenv::waitUntil([&] { return w.find("recordDialog") == nullptr; }));

  // A page ending its dialog with a plain "rejected" as it goes is not a "Cancel".
  w.page = new QWidget(&w.window);
  resumed = false;
  QCoro::Task<std::optional<bool>> second = openRecord(w.page, resumed);
  auto *open = w.find<ErpRecordDialog>("recordDialog");
  ASSERT_NE(open, nullptr);
  // No event-loop turn lies between the end of the dialog and the deletion of the page.
  open->done(QDialog::Rejected);
  delete w.page;
  flushDeferredDeletes();
  EXPECT_EQ(testenv::run(std::move(second)), std::nullopt);
}

TEST(RecordDialogTest, ConfirmationIsTrueOnlyForItsConfirmButtonAndShowsPlainText) {
  struct Case {
    const char *what;
    // Null in the escape case, which sends a key instead; the button is looked up only when
    // `escape` is false.
    const char *button;
    bool escape;
    bool expected;
  };
  const Case cases[] = {{"confirm", "confirmAccept", false, true},
                        {"cancel", "confirmCancel", false, false},
                        {"escape", nullptr, true, false}};
  for (const Case &c : cases) {
    RecordWindow w;
    QCoro::Task<bool> asked = showConfirmDialog(w.page, QStringLiteral("Delete Referral Doctor"),
                                                QStringLiteral("Remove doctor [<b>Dr. X</b>] from referral list?"),
                                                QStringLiteral("Cancel"), QStringLiteral("Delete Doctor"));
    auto *message = w.find<QLabel>("confirmMessage");
    ASSERT_NE(message, nullptr) << c.what;
    // Plain text keeps the <b> in a doctor's name as characters. The check of text() alone would
    // not prove it, since QLabel returns the same string under either format.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), QStringLiteral("Remove doctor [<b>Dr. X</b>] from referral list?"));
    EXPECT_EQ(w.find<QPushButton>("confirmAccept")->text(), QStringLiteral("Delete Doctor"));
    if (c.escape)
      QTest::keyClick(w.find<QWidget>("confirmDialog"), Qt::Key_Escape);
    else
      QTest::mouseClick(w.find<QPushButton>(c.button), Qt::LeftButton);
    // Escape gives false just as Cancel does: unlike a record dialog, a confirmation has no third
    // outcome.
    EXPECT_EQ(testenv::run(std::move(asked)), c.expected) << c.what;
  }
}

// A long message, a confirmation's or a prompt's, is drawn whole over as many
// lines as it needs; the dialog grows to hold them.
TEST(RecordDialogTest, LongMessagesAreDrawnWholeOnAsManyLinesAsTheyNeed) {
  // The blank line forces a break and the second paragraph is far too long for one line, so both
  // the text's own breaks and word wrap are put to use.
  const QString text = QStringLiteral(
      "You entered \"50\" in \"Approved By (Name)\" while Discount Amount is 0.\n\nDid you mean to apply "
      "\u20b950 as the Discount Amount? The bill is printed with the amount you confirm here, and the referral "
      "doctor's share is worked out from it.");
  struct Case {
    const char *what;
    // Opens the dialog and returns its message label, which belongs to the dialog, so that one set
    // of checks serves both kinds.
    std::function<QLabel *(RecordWindow &)> open;
  };
  const Case cases[] = {
      {"confirmation",
       [&](RecordWindow &w) -> QLabel * {
         // The answer does not matter here, so the task is detached. The label can be looked up at
         // once because the dialog is open when the call returns.
         Async::startDetached(showConfirmDialog(w.page, QStringLiteral("Delete Report"), text, QStringLiteral("Cancel"),
                                                QStringLiteral("Delete")));
         return w.find<QLabel>("confirmMessage");
       }},
      {"prompt",
       [&](RecordWindow &w) -> QLabel * {
         auto *dialog = new ErpRecordDialog(w.page, QStringLiteral("Apply Discount Amount?"));
         auto *message = new ErpTextLabel(text, ErpText::body);
         message->setObjectName(QStringLiteral("promptMessage"));
         // Without word wrap a QLabel breaks only at the text's own newlines, which gives three
         // lines here and not the five expected below.
         message->setWordWrap(true);
         dialog->setBody(message, 400);
         dialog->addCancelButton();
         dialog->addSaveButton(QStringLiteral("Apply"));
         Async::startDetached(awaitRecordDialog(dialog));
         return message;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RecordWindow w;
    QLabel *message = c.open(w);
    ASSERT_NE(message, nullptr);
    // Several rounds, because one layout pass can post another: the height of wrapped text depends
    // on the width it was given, and the dialog grows after that.
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    EXPECT_GE(testenv::wrappedLineCount(*message), 5);
    EXPECT_TRUE(testenv::showsWholeText(message));
    // Each case opens only one of the two names. Rejecting it ends the detached wait, and the
    // rounds below let that coroutine finish before the window is destroyed.
    for (const char *name : {"recordDialog", "confirmDialog"})
      if (auto *dialog = w.find<QDialog>(name)) dialog->reject();
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
    flushDeferredDeletes();
  }
}

namespace {
// A page operation in the recommended shape: it waits for a dialog, then
// touches its page only while the page is still shown.
struct CountingPage : QWidget {
  using QWidget::QWidget;
  // Counts the operations that got past the guard, with the page still there and the answer yes.
  int carriedOn = 0;
  QCoro::Task<> askThenCount(bool *ended) {
    // Made before the wait, while `this` is surely valid. It lives in the coroutine frame and not
    // in the page, so it can still be asked after the page is deleted.
    PageAlive<CountingPage> page(this);
    QCoro::Task<bool> asked =
        showConfirmDialog(this, QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("No"), QStringLiteral("Yes"));
    const bool yes = co_await std::move(asked);
    *ended = true;
    // `ended` is written ahead of this guard because it belongs to the caller; carriedOn is a
    // member of the page and may be touched only behind it.
    if (!page || !yes) co_return;
    ++carriedOn;
  }
};

// The 1 ms timer makes the coroutine suspend once, so the exception comes from a later event-loop
// turn, after startDetached has returned, and not during the call itself.
QCoro::Task<> throwsAfterAWait() {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(1);
  co_await qCoro(&timer, &QTimer::timeout);
  throw std::runtime_error("late failure");
}
} // namespace

TEST(RecordDialogTest, DetachedPageWorkSurvivesItsPageAndItsOwnExceptions) {
  RecordWindow w;
  auto *page = new CountingPage(&w.window);
  page->show();
  bool ended = false;
  Async::startDetached(page->askThenCount(&ended));
  ASSERT_NE(w.find<QWidget>("confirmDialog"), nullptr);
  delete page; // left while the question was open
  flushDeferredDeletes();
  // Deleting the page must still end the wait: the coroutine resumes, sets `ended` and returns at
  // its guard.
  EXPECT_TRUE(testenv::waitUntil([&] { return ended; }));

  // Nobody awaits this task; its exception must not end the program.
  bool after = false;
  Async::startDetached(throwsAfterAWait());
  // 20 ms leaves the failure due after 1 ms time to be thrown first, so `after` turning true shows
  // that the event loop kept running past it.
  QTimer::singleShot(20, [&] { after = true; });
  EXPECT_TRUE(testenv::waitUntil([&] { return after; }));
}
