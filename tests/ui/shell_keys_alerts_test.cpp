// Page shortcuts, alert dialogs and the notifications of the shell.
#include "shell_fixture.h"
#include "theme/erp_theme.h"
#include "ui/reports/reports_screen.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// Sends key events, raises alerts through the store's test access and checks the page or dialog
// that results. A key press goes straight to a chosen widget, and the press helper then moves the
// fixture's clock past the 120 ms repeat window, so consecutive presses count as separate ones.
// Alerts are numbered by the store from 1, and the dialog names end in that number, which is how
// the tests tell a shown alert from a skipped one. Dialogs open after the notification returns,
// hence the waits.
class ShellKeys : public ShellFixture {
protected:
  // Sends one key press to the focused widget, as the window system would.
  bool press(QWidget *target, int key, Qt::KeyboardModifiers mods, quint32 scanCode = 0) {
    // The scan code travels beside the Qt key so that a case can describe a key whose symbol
    // differs from its position, such as Shift+3 arriving as a number sign.
    QKeyEvent event(QEvent::KeyPress, key, mods, scanCode, 0, 0);
    QApplication::sendEvent(target, &event);
    advance(200);
    return event.isAccepted();
  }
};

TEST_F(ShellKeys, TextFieldTakesOnlyFunctionKeysAndPlainAlt) {
  ErpShellScreen &s = openShell();
  QLineEdit *search = s.searchField();
  search->setFocus();
  struct Case {
    const char *name;
    int key;
    Qt::KeyboardModifiers mods;
    int expected;
    quint32 scanCode = 0; // evdev code plus 8, as X11 reports it
  };
  // Keypad digits carry the same Qt key as the top row, so Key_7 alone does not tell them apart.
  // The modifier does, and the keypad 7 case without a scan code shows that it is enough by
  // itself.
  const Qt::KeyboardModifiers keypadAlt = Qt::AltModifier | Qt::KeypadModifier;
  // The cases run as one sequence on the same shell, and expected is the page index after the
  // press. A press that must do nothing therefore repeats the previous index: Alt+4 leads to 3,
  // and the four cases after it stay at 3. The last one has an unknown key and reaches index 4
  // through its scan code, 63 + 8 = 71. Reordering the rows changes the numbers they need.
  const Case cases[] = {
      {"Ctrl+3 types nothing else", Qt::Key_3, Qt::ControlModifier, 0},
      {"F3 works in the field", Qt::Key_F3, Qt::NoModifier, 2},
      {"Alt+4 works there", Qt::Key_4, Qt::AltModifier, 3},
      {"Alt+Shift does not", Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier, 3},
      {"Alt+keypad 0 types", Qt::Key_0, keypadAlt, 3, 82 + 8},
      {"Alt+keypad 1 types", Qt::Key_1, keypadAlt, 3, 79 + 8},
      {"Alt+keypad 7 without scan code", Qt::Key_7, keypadAlt, 3},
      {"Ctrl+Alt+F5 arrives as another symbol", Qt::Key_unknown, Qt::ControlModifier | Qt::AltModifier, 4, 63 + 8},
  };
  for (const Case &c : cases) {
    search->setFocus();
    press(search, c.key, c.mods, c.scanCode);
    EXPECT_EQ(shellPageIndex(s.selectedPage()), c.expected) << c.name;
  }
  // Outside a text field Alt+Shift and Ctrl with a digit work, but a keypad
  // digit still opens nothing.
  const Case frameCases[] = {
      {"Alt+Shift+3 by position", Qt::Key_NumberSign, Qt::AltModifier | Qt::ShiftModifier, 2, 0x04 + 8},
      {"Ctrl+6", Qt::Key_6, Qt::ControlModifier, 5},
      {"Ctrl+keypad 2", Qt::Key_2, Qt::ControlModifier | Qt::KeypadModifier, 5, 80 + 8},
      {"Alt+keypad 9 without scan code", Qt::Key_9, keypadAlt, 5},
  };
  // Continues from index 4, where the field cases ended. Alt+Shift+3 moves to 2 by its scan code
  // 12, Ctrl+6 moves to 5, and both keypad presses have to leave it at 5.
  for (const Case &c : frameCases) {
    s.focusFrame()->setFocus();
    press(s.focusFrame(), c.key, c.mods, c.scanCode);
    EXPECT_EQ(shellPageIndex(s.selectedPage()), c.expected) << c.name;
  }
}

TEST_F(ShellKeys, NoShortcutWhileDialogOpenAndOnePressSwitchesOnce) {
  ErpShellScreen &s = openShell();
  s.showHelpDialog();
  QApplication::processEvents();
  auto *help = s.findChild<QDialog *>(QStringLiteral("erp-help"));
  ASSERT_TRUE(help && help->isVisible());
  EXPECT_EQ(help->findChildren<QLabel *>(QStringLiteral("helpShortcutKey")).size(), 13);
  // Sent to the dialog, where the focus would be, and the page behind must not change.
  press(help, Qt::Key_F2, Qt::NoModifier);
  EXPECT_EQ(s.selectedPage(), ShellPage::dashboard);
  help->close();
  QApplication::processEvents();

  s.openReportFromDashboard(DiagnosticReportModel{});
  ReportsScreen *reports = qobject_cast<ReportsScreen *>(s.currentPage());
  ASSERT_NE(reports, nullptr);
  // One press is delivered to the shell more than once; it switches once.
  QKeyEvent first(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
  // Sent directly and not through press, which would move the clock by 200 ms. This first F4 is
  // applied although no time has passed since the report was opened, so opening a report from the
  // dashboard does not start the repeat window.
  QApplication::sendEvent(s.focusFrame(), &first);
  EXPECT_FALSE(reports->editorReport().has_value());
  reports->openEditor(DiagnosticReportModel{});
  // A second event at the same clock time stands for the repeated delivery. If it were applied, it
  // would clear the editor just opened, as the first one did.
  QKeyEvent again(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
  QApplication::sendEvent(s.focusFrame(), &again);
  EXPECT_TRUE(reports->editorReport().has_value());
}

TEST_F(ShellFixture, AlertSlotShowsOnlyNewestAndNothingFromBefore) {
  // Takes id 1 before a shell exists. The shell must treat it as old, so the first dialog to
  // appear further down is number 2.
  ErpStoreTestAccess::emitAlert(*store, QStringLiteral("Signed In"), QString());
  ErpStoreTestAccess::notify(*store);
  ErpShellScreen &s = openShell();
  QApplication::processEvents();
  EXPECT_EQ(s.findChildren<QDialog *>().size(), 0);

  ErpStoreTestAccess::emitAlert(*store, QStringLiteral("First"), QStringLiteral("m1"));
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return s.findChild<QDialog *>(QStringLiteral("erp-global-alert-2")); }));
  // These take ids 3, 4 and 5 while dialog 2 is still open. The waiting slot holds one alert and a
  // newer one replaces it, so closing 2 leads straight to 5, titled "Next 2", and 3 and 4 never
  // get a dialog.
  for (int i = 0; i < 3; ++i) {
    ErpStoreTestAccess::emitAlert(*store, QStringLiteral("Next %1").arg(i), QString(), true, true);
    ErpStoreTestAccess::notify(*store);
  }
  ErpStoreTestAccess::notify(*store); // a notification without a new alert opens nothing
  s.findChild<QDialog *>(QStringLiteral("erp-global-alert-2"))
      ->findChild<QPushButton *>(QStringLiteral("alertOk"))
      ->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return s.findChild<QDialog *>(QStringLiteral("erp-global-alert-5")); }));
  QDialog *last = s.findChild<QDialog *>(QStringLiteral("erp-global-alert-5"));
  EXPECT_EQ(last->findChild<QLabel *>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Next 2"));
  EXPECT_EQ(ErpTheme::buttonFill(last->findChild<QPushButton *>(QStringLiteral("alertOk"))), QColor(0xFFDC2626));
  EXPECT_EQ(s.findChild<QDialog *>(QStringLiteral("erp-global-alert-3")), nullptr);
  EXPECT_EQ(s.findChild<QDialog *>(QStringLiteral("erp-global-alert-4")), nullptr);
  last->findChild<QPushButton *>(QStringLiteral("alertOk"))->click();
  QApplication::processEvents();
  QApplication::processEvents();
  // Looks at visibility and not at existence, because a closed dialog can remain a child of the
  // shell until its deletion is handled.
  for (QDialog *d : s.findChildren<QDialog *>()) EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
}

// Warnings raised before any shell existed (an unreadable queue at start,
// changes kept by a replay) wait in the store and are each shown once.
TEST_F(ShellFixture, WarningsHeldBeforeTheShellAreShownOnceEach) {
  ErpStoreTestAccess::holdAlert(*store, QStringLiteral("Offline Queue Unreadable"), QStringLiteral("kept aside"));
  ErpStoreTestAccess::holdAlert(*store, QStringLiteral("Queued Changes Refused"), QStringLiteral("403"));
  ErpStoreTestAccess::emitAlert(*store, QStringLiteral("Signed In"), QString()); // from before: never shown
  ErpShellScreen &s = openShell();
  // The held warnings have ids 1 and 2, and the ordinary alert emitted after them has 3. Each
  // warning is waited for and confirmed in turn. Number 3 is older than the shell and not held, so
  // it must have no dialog at the end.
  for (const qint64 id : {1, 2}) {
    const QString name = QStringLiteral("erp-global-alert-%1").arg(id);
    ASSERT_TRUE(testenv::waitUntil([&] {
      return s.findChild<QDialog *>(name) && s.findChild<QDialog *>(name)->isVisible();
    })) << name.toStdString();
    s.findChild<QDialog *>(name)->findChild<QPushButton *>(QStringLiteral("alertOk"))->click();
    QApplication::processEvents();
  }
  // A later notification must not bring the confirmed warnings back.
  ErpStoreTestAccess::notify(*store);
  QApplication::processEvents();
  QApplication::processEvents();
  for (QDialog *d : s.findChildren<QDialog *>()) EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
  EXPECT_EQ(s.findChild<QDialog *>(QStringLiteral("erp-global-alert-3")), nullptr);
  EXPECT_FALSE(store->hasHeldAlerts());
}

TEST_F(ShellFixture, AlertClosesOnAClickOutsideItOrEscapeButNotOnAClickInside) {
  ErpShellScreen &s = openShell();
  const auto raise = [&](const QString &title) -> QDialog * {
    ErpStoreTestAccess::emitAlert(*store, title, QStringLiteral("m"));
    ErpStoreTestAccess::notify(*store);
    // Takes the id from the store, so the helper works for however many alerts came before. It
    // returns null if the dialog does not become visible in time.
    const QString name = QStringLiteral("erp-global-alert-%1").arg(store->lastAlert()->id);
    if (!testenv::waitUntil([&] {
          auto *d = s.findChild<QDialog *>(name);
          return d && d->isVisible();
        }))
      return nullptr;
    return s.findChild<QDialog *>(name);
  };
  // Held in a QPointer because closing may delete the dialog while the test still waits on it. The
  // wait below accepts either a hidden dialog or one that is gone.
  QPointer<QDialog> first = raise(QStringLiteral("Saved"));
  ASSERT_NE(first, nullptr);
  // The barrier is a layer covering the whole window; the card sits in its middle.
  EXPECT_FALSE(first->isWindow());
  EXPECT_EQ(first->geometry(), s.rect());
  QWidget *card = first->findChild<QWidget *>(QStringLiteral("alertCard"));
  ASSERT_NE(card, nullptr);
  // Middle of the card and 8 pixels below its top edge: inside the card, so the alert must stay.
  // The next click, at 4,4 in the corner of the layer, lands outside it and closes the alert.
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
  QApplication::processEvents();
  EXPECT_TRUE(first->isVisible());
  QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(testenv::waitUntil([&] { return !first || !first->isVisible(); }));

  QPointer<QDialog> second = raise(QStringLiteral("Again"));
  ASSERT_NE(second, nullptr);
  // Counts how often the dialog reports its end. Escape and the extra reject are two closes of one
  // dialog, and code waiting for the signal must hear of it once.
  QSignalSpy finished(second.data(), &QDialog::finished);
  QTest::keyClick(second, Qt::Key_Escape);
  second->reject(); // a second close before the drain has resumed
  EXPECT_TRUE(testenv::waitUntil([&] { return !second || !second->isVisible(); }));
  EXPECT_EQ(finished.count(), 1);
}

TEST_F(ShellFixture, NotificationsBadgeDialogAndBanner) {
  DashboardData d;
  d.pendingReportsCount = 4;
  d.lowStockCount = 2;
  ErpStoreTestAccess::setDashboard(*store, d);
  ErpShellScreen &s = openShell();
  // Two, for the two kinds of alert present, and not the sum of 4 and 2.
  EXPECT_EQ(s.notificationBadge(), 2);
  s.showNotificationsMenu();
  QDialog *menu = s.findChild<QDialog *>(QStringLiteral("erp-notifications"));
  ASSERT_NE(menu, nullptr);
  const QList<QPushButton *> links = menu->findChildren<QPushButton *>(QStringLiteral("notificationLink"));
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[0]->text(), QStringLiteral("4 Diagnostic report(s) pending results"));
  EXPECT_EQ(links[1]->text(), QStringLiteral("2 Low reagent stock alert(s)"));
  links[1]->click();
  EXPECT_EQ(s.selectedPage(), ShellPage::inventory);

  ErpStoreTestAccess::setDashboard(*store, DashboardData{});
  // The badge follows new dashboard data in the shell that is already open.
  EXPECT_EQ(s.notificationBadge(), 0);
  s.showNotificationsMenu();
  QApplication::processEvents();
  auto *clear = s.findChild<QLabel *>(QStringLiteral("notificationsClear"));
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->text(), QStringLiteral("All lab operations are up to date"));
  for (QDialog *d : s.findChildren<QDialog *>(QStringLiteral("erp-notifications"))) d->close();

  ErpStoreTestAccess::setErrorMessage(*store, QStringLiteral("Server said no"));
  ErpStoreTestAccess::notify(*store);
  auto *banner = s.findChild<QWidget *>(QStringLiteral("errorBanner"));
  ASSERT_TRUE(testenv::waitUntil([&] { return banner->isVisible(); }));
  EXPECT_EQ(s.findChild<QLabel *>(QStringLiteral("errorBannerText"))->text(), QStringLiteral("Server said no"));
  store->clearMessages();
  // Checked without a wait, so clearing the messages has to hide the banner before the call
  // returns.
  EXPECT_FALSE(banner->isVisible());
}
