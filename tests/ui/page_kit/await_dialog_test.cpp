/*
 * Checks that awaitDialog shows a dialog and hands its result code to the waiting coroutine,
 * however the dialog ends: finished, deleted while open, or finished and then deleted. Each test
 * starts waitFor, ends the dialog or deletes its parent, and only then runs the task to collect
 * the code.
 */
#include "ui/page_kit/await_dialog.h"

#include "support/test_env.h"

#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
QCoro::Task<int> waitFor(QDialog *dialog, bool &resumed) {
  QCoro::Task<int> shown = awaitDialog(dialog);
  const int code = co_await std::move(shown);
  resumed = true;
  co_return code;
}
} // namespace

TEST(AwaitDialogTest, ResumesWithTheResultThenDeletesTheDialog) {
  // 7 is neither Accepted nor Rejected, so a code of the dialog's own must come through unchanged.
  for (const int code : {int(QDialog::Accepted), int(QDialog::Rejected), 7}) {
    QWidget host;
    auto *dialog = new QDialog(&host);
    QPointer<QDialog> guard(dialog);
    bool resumed = false;
    QCoro::Task<int> waiting = waitFor(dialog, resumed);
    ASSERT_TRUE(dialog->isVisible());
    dialog->done(code);
    EXPECT_EQ(testenv::run(std::move(waiting)), code);
    EXPECT_TRUE(resumed);
    EXPECT_TRUE(testenv::waitUntil([&] { return guard.isNull(); }));
  }
}

TEST(AwaitDialogTest, AWaiterResumesWhenTheOwnerDeletesTheOpenDialog) {
  auto *host = new QWidget;
  auto *dialog = new QDialog(host);
  bool resumed = false;
  QCoro::Task<int> waiting = waitFor(dialog, resumed);
  delete host; // the page goes away with its dialog still open
  EXPECT_EQ(testenv::run(std::move(waiting)), kDialogDestroyed);
  EXPECT_TRUE(resumed);
}

TEST(AwaitDialogTest, AFinishedDialogDeletedBeforeTheResumeStillResumesItsWaiter) {
  auto *host = new QWidget;
  auto *dialog = new QDialog(host);
  bool resumed = false;
  QCoro::Task<int> waiting = waitFor(dialog, resumed);
  dialog->accept();
  delete host; // before the queued resume has run
  // The code from accept() is kept over kDialogDestroyed, because the dialog had finished before
  // it was deleted.
  EXPECT_EQ(testenv::run(std::move(waiting)), int(QDialog::Accepted));
  EXPECT_TRUE(resumed);
}
