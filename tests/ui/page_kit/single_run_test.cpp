// Buttons that send a change run once at a time: a double click, Enter
// pressed twice or a held Enter on a dialog's button, while the loopback
// server takes its time to answer, send exactly one request; the button is
// disabled meanwhile and comes back with the focus when the answer is in.
#include "ui/page_fixture.h"

#include "models/inventory_records.h"
#include "services/async_util.h"
#include "theme/erp_record_dialog.h"
#include "ui/doctors/doctor_form_dialog.h"
#include "ui/inventory/inventory_item_dialog.h"
#include "ui/inventory/stock_move_dialog.h"
#include "ui/page_kit/await_record_dialog.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

InventoryItemModel reagent() {
  return InventoryItemModel::fromJson(
      {{"id", 11}, {"name", "CBC Reagent"}, {"unit", "Kits"}, {"current_stock", 5}, {"min_alert_stock", 5}});
}

// The three gestures that press a button twice before its first press has
// been answered.
struct Gesture {
  const char *name;
  std::function<void(QAbstractButton *)> press;
};

void pressEnter(QAbstractButton *button, bool autoRepeat) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
  QCoreApplication::sendEvent(button, &press);
}

const Gesture kGestures[] = {
    // As a window system delivers one: press, release, then the second press
    // as a double click, and its release.
    {"double click",
     [](QAbstractButton *b) {
       QTest::mouseClick(b, Qt::LeftButton);
       QTest::mouseDClick(b, Qt::LeftButton);
       QTest::mouseRelease(b, Qt::LeftButton);
     }},
    {"Enter twice",
     [](QAbstractButton *b) {
       b->setFocus();
       QTest::keyClick(b, Qt::Key_Return);
       QTest::keyClick(b, Qt::Key_Return);
     }},
    {"held Enter",
     [](QAbstractButton *b) {
       b->setFocus();
       pressEnter(b, false);
       pressEnter(b, true);
       pressEnter(b, true);
       QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
       QCoreApplication::sendEvent(b, &release);
     }},
};

} // namespace

class SingleRunTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    server.on("GET", "/api/v1/inventory",
              TestServer::json(200, {{"items", Json::array()}, {"stock_logs", Json::array()}}));
    server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
    server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
    page = new QWidget;
    showWidget(page, QSize(1366, 768));
    hostWindow().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&hostWindow()));
  }
  void type(const char *objectName, const QString &text) {
    auto *edit = find<QLineEdit>(QString::fromUtf8(objectName));
    ASSERT_NE(edit, nullptr) << objectName;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  QWidget *page = nullptr;
};

TEST_F(SingleRunTest, ADialogsButtonPressedTwiceWhileItsCallRunsSendsOnce) {
  struct Case {
    const char *what;
    const char *path;   // the one POST the press sends
    const char *button; // object name
    std::function<void()> open;
  };
  const auto recordDialog = [](ErpRecordDialog *dialog) { Async::startDetached(awaitRecordDialog(dialog)); };
  const Case cases[] = {
      {"Record Receipt", "/api/v1/inventory/stock-in", "stockMoveRecord",
       [&] { recordDialog(new StockMoveDialog(page, *store, reagent(), true)); }},
      {"Record Usage", "/api/v1/inventory/stock-out", "stockMoveRecord",
       [&] { recordDialog(new StockMoveDialog(page, *store, reagent(), false)); }},
      {"Save Item", "/api/v1/inventory/items", "inventoryItemSave",
       [&] {
         recordDialog(new InventoryItemDialog(page, *store));
         type("inventoryItemNameEdit", QStringLiteral("Lipid Profile Kit"));
       }},
      {"Save Doctor", "/api/v1/doctors", "doctorSave",
       [&] {
         Async::startDetached(showDoctorFormDialog(page, *store, std::nullopt));
         type("doctorNameEdit", QStringLiteral("Dr. Asha Rao"));
       }},
  };
  for (const Case &c : cases) {
    server.on("POST", c.path, TestServer::json(200, {{"message", "Saved."}, {"doctor", {{"id", 31}}}}).delayed(150ms));
    for (const Gesture &g : kGestures) {
      SCOPED_TRACE(std::string(c.what) + ", " + g.name);
      server.clearRequests();
      c.open();
      settle();
      auto *button = find<QPushButton>(QString::fromUtf8(c.button));
      ASSERT_NE(button, nullptr);
      g.press(button);
      EXPECT_FALSE(button->isEnabled()) << "disabled while the call runs";
      ASSERT_TRUE(testenv::waitUntil([&] { return find<QPushButton>(QString::fromUtf8(c.button)) == nullptr; }))
          << "the dialog closes once the answer is in";
      settle();
      EXPECT_EQ(server.requests("POST", c.path).size(), 1u);
    }
  }
}

// A refused call leaves the dialog open: the button comes back, with the
// focus when it had it, and a press then sends again.
TEST_F(SingleRunTest, TheButtonComesBackWithItsFocusAfterARefusal) {
  server.on("POST", "/api/v1/inventory/stock-in",
            TestServer::json(422, {{"message", "Quantity refused"}}).delayed(100ms));
  Async::startDetached(awaitRecordDialog(new StockMoveDialog(page, *store, reagent(), true)));
  settle();
  auto *record = find<QPushButton>(QStringLiteral("stockMoveRecord"));
  ASSERT_NE(record, nullptr);
  record->setFocus();
  QTest::keyClick(record, Qt::Key_Return);
  EXPECT_FALSE(record->isEnabled());
  ASSERT_TRUE(testenv::waitUntil([&] { return record->isEnabled(); }));
  EXPECT_TRUE(record->hasFocus());
  EXPECT_EQ(server.requests("POST", "/api/v1/inventory/stock-in").size(), 1u);
  QTest::keyClick(record, Qt::Key_Return);
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("POST", "/api/v1/inventory/stock-in").size() == 2u; }));
  ASSERT_TRUE(testenv::waitUntil([&] { return record->isEnabled(); }));
  find<QPushButton>(QStringLiteral("stockMoveCancel"))->click();
}
