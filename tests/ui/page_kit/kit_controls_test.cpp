// The kit's controls show their owner's value and report the user's wish;
// the notice host; the busy spinner; the multi-line field.
#include "support/test_env.h"
#include "theme/erp_avatar_circle.h"
#include "theme/erp_busy_spinner.h"
#include "theme/erp_choice_chip.h"
#include "theme/erp_multiline_field.h"
#include "theme/erp_notice_host.h"
#include "theme/erp_segmented_control.h"
#include "theme/erp_toggle_switch.h"
#include "ui/ui_theme_once.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

class KitControls : public ::testing::Test {
protected:
  void SetUp() override { shelltest::ensureTheme(); }
};

// A tap reports what the user asked for; the control keeps showing the
// owner's value until the owner passes it back.
TEST_F(KitControls, SwitchChipAndSegmentsReportTapsAndShowOnlyTheOwnersValue) {
  QWidget host;
  auto *column = new QVBoxLayout(&host);
  QList<bool> switchWishes;
  auto *toggle = new ErpToggleSwitch(true, [&](bool on) { switchWishes << on; });
  int chipTaps = 0;
  auto *chip = new ErpChoiceChip(QStringLiteral("Today"), true, [&] { ++chipTaps; });
  QStringList segmentWishes;
  auto *segments =
      new ErpSegmentedControl({{QStringLiteral("percentage"), QStringLiteral("% Percentage")},
                               {QStringLiteral("fixed_per_test"), QStringLiteral("₹ Fixed / Test")}},
                              QStringLiteral("percentage"), [&](const QString &key) { segmentWishes << key; });
  column->addWidget(toggle);
  column->addWidget(chip);
  column->addWidget(segments);
  host.show();

  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(switchWishes, QList<bool>{false});
  EXPECT_TRUE(toggle->isOn()) << "the switch must wait for its owner";
  toggle->setOn(false);
  QTest::mouseClick(toggle, Qt::LeftButton);
  EXPECT_EQ(switchWishes, (QList<bool>{false, true}));

  // A selected chip still reports its tap (a filter chosen again reloads).
  QTest::mouseClick(chip, Qt::LeftButton);
  EXPECT_EQ(chipTaps, 1);
  EXPECT_TRUE(chip->isSelected());

  // The selected segment reports nothing; the other one reports its key.
  QTest::mouseClick(segments->segment(QStringLiteral("percentage")), Qt::LeftButton);
  EXPECT_TRUE(segmentWishes.isEmpty());
  QTest::mouseClick(segments->segment(QStringLiteral("fixed_per_test")), Qt::LeftButton);
  EXPECT_EQ(segmentWishes, QStringList{QStringLiteral("fixed_per_test")});
  EXPECT_TRUE(segments->segment(QStringLiteral("percentage"))->isChecked());
  segments->setSelectedKey(QStringLiteral("fixed_per_test"));
  EXPECT_TRUE(segments->segment(QStringLiteral("fixed_per_test"))->isChecked());
  EXPECT_FALSE(segments->segment(QStringLiteral("percentage"))->isChecked());

  // The small switch is the regular one at 80 %.
  ErpToggleSwitch small(false, {}, ErpToggleSwitch::Size::small);
  EXPECT_EQ(small.sizeHint(), QSize(qRound(40 * 0.8) + 4, qRound(22 * 0.8) + 4));
  EXPECT_EQ(toggle->sizeHint(), QSize(44, 26));
}

TEST_F(KitControls, MultilineFieldReportsTypingButNotItsOwnSetText) {
  ErpMultilineField field(QStringLiteral("Bank Account / UPI Details for Payouts"), QStringLiteral("e.g. name@upi"));
  QStringList edits;
  QObject::connect(&field, &ErpMultilineField::edited, [&](const QString &text) { edits << text; });
  field.setText(QStringLiteral("seeded"));
  EXPECT_TRUE(edits.isEmpty());
  field.show();
  field.edit()->setFocus();
  field.edit()->moveCursor(QTextCursor::End);
  QTest::keyClicks(field.edit(), QStringLiteral("!"));
  EXPECT_EQ(edits, QStringList{QStringLiteral("seeded!")});
  EXPECT_EQ(field.edit()->accessibleName(), QStringLiteral("Bank Account / UPI Details for Payouts"));
}

TEST_F(KitControls, AvatarInitials) {
  struct Case {
    const char *name;
    const char *initial;
  };
  const Case cases[] = {{"asha", "A"}, {"  ravi kumar", "R"}, {"", "U"},
                        {"   ", "U"},  {"<b>x</b>", "<"},     {"\xF0\x9D\x90\x80lpha", "\xF0\x9D\x90\x80"}};
  for (const Case &c : cases)
    EXPECT_EQ(ErpAvatarCircle::initialOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.name;
}

TEST_F(KitControls, SpinnerTurnsOnlyWhileShown) {
  QWidget host;
  auto *spinner = new ErpBusySpinner(24, Qt::blue, &host);
  EXPECT_FALSE(spinner->isTurning());
  host.show();
  ASSERT_TRUE(spinner->isTurning());
  const int first = spinner->angle();
  EXPECT_TRUE(testenv::waitUntil([&] { return spinner->angle() != first; }, 2000));
  host.hide();
  EXPECT_FALSE(spinner->isTurning());
}

TEST_F(KitControls, NoticeHostShowsOneNoticeAtATimeForItsDurationOrUntilDismissed) {
  QWidget window;
  window.resize(1000, 700);
  auto *host = new ErpNoticeHost(&window);
  auto *page = new QWidget(&window);
  auto *deep = new QWidget(page);
  window.show();

  // Found through the window from any widget in it; a timed notice goes by itself.
  ErpNotice timed{QStringLiteral("Report message & link copied to clipboard!"), 30ms};
  ASSERT_TRUE(ErpNoticeHost::show(deep, timed));
  EXPECT_TRUE(host->isVisible());
  EXPECT_EQ(host->findChild<QLabel *>(QStringLiteral("erpNoticeText"))->text(), timed.text);
  EXPECT_EQ(host->findChild<QLabel *>(QStringLiteral("erpNoticeText"))->textFormat(), Qt::PlainText);
  EXPECT_FALSE(host->findChild<QPushButton *>(QStringLiteral("erpNoticeAction"))->isVisible());
  EXPECT_TRUE(testenv::waitUntil([&] { return !host->isVisible(); }, 2000));
  // Placed at the bottom, inside the window.
  EXPECT_LE(host->geometry().bottom(), window.height());

  // Until dismissed: the action runs once and closes the notice.
  int opened = 0;
  ErpNotice sticky{QStringLiteral("Exported 3 report(s) to /tmp/x.csv"), std::nullopt};
  sticky.actionText = QStringLiteral("Open");
  sticky.action = [&] { ++opened; };
  ASSERT_TRUE(ErpNoticeHost::show(page, sticky));
  QTest::qWait(60);
  EXPECT_TRUE(host->isShowingNotice());
  auto *action = host->findChild<QPushButton *>(QStringLiteral("erpNoticeAction"));
  ASSERT_TRUE(action->isVisible());
  EXPECT_EQ(action->text(), QStringLiteral("Open"));
  QTest::mouseClick(action, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(host->isShowingNotice());

  // A new notice replaces the shown one; × closes it without its action.
  ASSERT_TRUE(ErpNoticeHost::show(page, sticky));
  ASSERT_TRUE(ErpNoticeHost::show(page, ErpNotice{QStringLiteral("second"), std::nullopt}));
  EXPECT_EQ(host->noticeText(), QStringLiteral("second"));
  QTest::mouseClick(host->findChild<QToolButton *>(QStringLiteral("erpNoticeClose")), Qt::LeftButton);
  EXPECT_FALSE(host->isShowingNotice());
  EXPECT_EQ(opened, 1);

  // A window without a host shows nothing.
  QWidget lonely;
  EXPECT_FALSE(ErpNoticeHost::show(&lonely, timed));
}
