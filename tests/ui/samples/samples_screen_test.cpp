// The Sample Tracking page against the loopback server: counts, tabs and the
// search over mixed-case statuses, each pipeline step's PUT, the tube
// colours, the tile breakpoints, "Patient Required" and the logged body.
#include "theme/erp_components.h"
#include "theme/erp_virtual_rows.h"
#include "ui/page_fixture.h"
#include "ui/samples/log_sample_dialog.h"
#include "ui/samples/sample_row_widget.h"
#include "ui/samples/samples_screen.h"
#include "services/aside_run.h"
#include "support/pool_hold.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Drives the sample tracking page through its real widgets, with a loopback server behind the
// store. The fixture registers the list below, open() shows the page and waits for the rows, and
// the tests then click, type or replace the store's list and read back rows, tiles and recorded
// requests. The five samples cover the four counted stages and a rejected one, with mixed-case
// statuses, different sample types and one sample that has a patient id but no patient record.
Json samplesAnswer() {
  return {{"samples", Json::array({{{"id", 1},
                                    {"barcode", "SMP-001"},
                                    {"status", "Collected"},
                                    {"sample_type", "Blood EDTA"},
                                    {"patient", {{"id", 10}, {"name", "Asha Rao"}}}},
                                   {{"id", 2},
                                    {"barcode", "SMP-002"},
                                    {"status", "dispatched"},
                                    {"sample_type", "Serum Clot (Red)"},
                                    {"patient", {{"id", 11}, {"name", "Vikram"}}}},
                                   {{"id", 3},
                                    {"barcode", "SMP-003"},
                                    {"status", "processing"},
                                    {"sample_type", "Urine Container"},
                                    {"patient_id", 12}},
                                   {{"id", 4},
                                    {"barcode", "SMP-004"},
                                    {"status", "completed"},
                                    {"sample_type", "Swab"},
                                    {"patient", {{"id", 13}, {"name", "Meera"}}}},
                                   {{"id", 5},
                                    {"barcode", "SMP-005"},
                                    {"status", "rejected"},
                                    {"sample_type", "Biopsy jar"},
                                    {"patient", {{"id", 14}, {"name", "Karan"}}}}})}};
}
} // namespace

class SamplesScreenTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    // Registered before open() builds the page, because the waits there need this answer.
    server.on("GET", "/api/v1/samples", TestServer::json(200, samplesAnswer()));
  }
  // Waits for the store first and the rows second, since the rows are made from the store's list.
  // The checks are EXPECT because gtest's ASSERT macros return without a value and can't be used
  // in a function that returns one.
  SamplesScreen &open(QSize size = QSize(1366, 768)) {
    SamplesScreen &page = showPage(new SamplesScreen(*store, derived), size);
    EXPECT_TRUE(testenv::waitUntil([&] { return store->samples().size() == 5; }));
    EXPECT_TRUE(testenv::waitUntil([&] { return rows().size() == 5; }));
    return page;
  }
  // Gives the rows in view, not the whole list, so a test that compares full id lists needs few
  // enough samples to fit the page. The cast is unchecked and relies on the table holding nothing
  // but sample rows.
  QList<SampleRowWidget *> rows() const {
    QList<SampleRowWidget *> out;
    for (QWidget *w : find<ErpVirtualRows>("samplesTable")->rowsInView()) out << static_cast<SampleRowWidget *>(w);
    return out;
  }
  QList<qint64> rowIds() const {
    QList<qint64> ids;
    for (SampleRowWidget *r : rows()) ids << r->row().id;
    return ids;
  }
  // Returns nullptr when the sample is filtered out or scrolled out of view. Fetch the row again
  // after the list changes instead of keeping the pointer.
  SampleRowWidget *rowOf(qint64 id) const {
    for (SampleRowWidget *r : rows())
      if (r->row().id == id) return r;
    return nullptr;
  }
  QString tile(const char *name) const { return find<WebIconKpiCard>(QString::fromLatin1(name))->value(); }
  void chooseTab(const QString &key) {
    find<WebTabStrip>("samplesTabs")->tab(key)->click();
    settle();
  }
};

// Four tiles count one sample each while the total is 5: the rejected sample has no tile of its
// own and shows up in the total alone.
TEST_F(SamplesScreenTest, CountsTabsAndSearchReadStatusesInLowerCase) {
  open();
  EXPECT_EQ(server.requests("GET", "/api/v1/samples").size(), 1u);
  EXPECT_EQ(tile("samplesTileTotal"), "5");
  EXPECT_EQ(tile("samplesTileCollected"), "1"); // "Collected" with a capital C
  EXPECT_EQ(tile("samplesTileDispatched"), "1");
  EXPECT_EQ(tile("samplesTileProcessing"), "1");
  EXPECT_EQ(tile("samplesTileCompleted"), "1");
  auto *tabs = find<WebTabStrip>("samplesTabs");
  EXPECT_EQ(tabs->tab("all")->countText(), "5");
  EXPECT_EQ(tabs->tab("collected")->countText(), "1");
  // The extra parentheses keep the preprocessor from splitting the braced list at its commas into
  // several macro arguments.
  EXPECT_EQ(rowIds(), (QList<qint64>{1, 2, 3, 4, 5}));
  EXPECT_EQ(find<ErpTextLabel>("webOutlineCardSubtitle")->text(), "5 specimen(s) tracked");

  chooseTab("collected");
  EXPECT_EQ(rowIds(), QList<qint64>{1});
  EXPECT_EQ(rowOf(1)->findChild<QPushButton *>("sampleAdvance")->text(), "Mark Dispatched");
  chooseTab("completed");
  EXPECT_EQ(rowIds(), QList<qint64>{4}); // "rejected" is under "All Samples" only
  chooseTab("all");

  QTest::keyClicks(find<QLineEdit>("sampleSearch"), "rao");
  settle();
  EXPECT_EQ(rowIds(), QList<qint64>{1});
  // setText replaces the "rao" typed before, where keyClicks would add to it. The spaces and
  // capitals show that the search trims and ignores case, since the sample type is "Urine
  // Container".
  find<QLineEdit>("sampleSearch")->setText(QStringLiteral(" URINE "));
  settle();
  EXPECT_EQ(rowIds(), QList<qint64>{3}); // by type, though it has no patient record
  find<QLineEdit>("sampleSearch")->setText(QStringLiteral("nothing like it"));
  settle();
  EXPECT_TRUE(find<QWidget>("samplesEmpty")->isVisible());
  EXPECT_EQ(server.requests("GET", "/api/v1/samples").size(), 1u); // the search asks the server nothing
}

// A list that arrives whole while a search is typed has its search texts
// made on a worker: the page goes on counting, showing and searching the
// list it has (a key typed meanwhile included), then shows the new list's
// counts and matches for what the box holds by then.
TEST_F(SamplesScreenTest, AWholeListArrivingWhileASearchIsTypedIsShownOnceItsTextsAreMade) {
  SamplesScreen &page = open();
  QTest::keyClicks(find<QLineEdit>("sampleSearch"), "rao");
  settle();
  ASSERT_EQ(rowIds(), QList<qint64>{1});
  // With the limit at 0, even this two-sample list goes to the worker; otherwise a short list
  // could be handled at once and the waiting state would never be seen.
  page.setTextsAtOnceUpTo(0); // every new list's texts are made aside
  {
    // Keeps the worker pool occupied until the end of the block, so the checks inside meet the old
    // list every time instead of racing the worker.
    PoolHold hold(*Async::asidePool());
    ErpStoreTestAccess::setSamples(
        *store, {SampleTrackingModel::fromJson({{"id", 6},
                                                {"barcode", "SMP-006"},
                                                {"status", "collected"},
                                                {"patient", {{"id", 15}, {"name", "Kiran Rao"}}}}),
                 SampleTrackingModel::fromJson({{"id", 7}, {"barcode", "LAB-7"}, {"status", "completed"}})});
    // The list is put in place before the notification, so the page finds the new samples when it
    // is told to look.
    ErpStoreTestAccess::notify(*store);
    settle();
    EXPECT_EQ(rowIds(), QList<qint64>{1});
    // "smp-00" is in all five old barcodes, which proves that the old list is still searched. In
    // the new list it matches SMP-006 but not LAB-7.
    find<QLineEdit>("sampleSearch")->setText(QStringLiteral("smp-00"));
    settle();
    EXPECT_EQ(rowIds(), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(tile("samplesTileTotal"), "5");
  }
  ASSERT_TRUE(testenv::waitUntil([this] { return rowIds() == QList<qint64>{6}; }));
  // The tiles count the whole list and not the matches: the total is 2 although the search leaves
  // one row.
  EXPECT_EQ(tile("samplesTileTotal"), "2");
  EXPECT_EQ(tile("samplesTileCompleted"), "1");
  EXPECT_EQ(find<WebTabStrip>("samplesTabs")->tab("all")->countText(), "2");
}

// With nothing searched, a list that arrives whole is counted on the worker
// with its texts: the rows and the tiles stay those of the list shown until
// then, and the counts taken with the texts are those of the rows shown.
TEST_F(SamplesScreenTest, AWholeListArrivingIsShownWithTheCountsMadeBesideItsTexts) {
  SamplesScreen &page = open();
  page.setTextsAtOnceUpTo(0);
  {
    PoolHold hold(*Async::asidePool());
    // One collected, one completed and one rejected sample, so the new counts should be 3 in
    // total, 1 collected, 0 dispatched and 1 completed.
    ErpStoreTestAccess::setSamples(
        *store, {SampleTrackingModel::fromJson({{"id", 6}, {"barcode", "SMP-006"}, {"status", "Collected"}}),
                 SampleTrackingModel::fromJson({{"id", 7}, {"barcode", "LAB-7"}, {"status", "completed"}}),
                 SampleTrackingModel::fromJson({{"id", 8}, {"barcode", "LAB-8"}, {"status", "rejected"}})});
    ErpStoreTestAccess::notify(*store);
    settle();
    EXPECT_EQ(rowIds(), (QList<qint64>{1, 2, 3, 4, 5}));
    // The old total must stay along with the old rows; a 3 above five rows would mean that the
    // counts had got ahead of the list.
    EXPECT_EQ(tile("samplesTileTotal"), "5");
    EXPECT_EQ(tile("samplesTileCompleted"), "1");
  }
  ASSERT_TRUE(testenv::waitUntil([this] { return rowIds() == QList<qint64>{6, 7, 8}; }));
  EXPECT_EQ(tile("samplesTileTotal"), "3");
  EXPECT_EQ(tile("samplesTileCollected"), "1");
  // The old list had one dispatched sample, so a 0 shows that the count was made anew and not
  // carried over.
  EXPECT_EQ(tile("samplesTileDispatched"), "0");
  EXPECT_EQ(tile("samplesTileCompleted"), "1");
  EXPECT_EQ(find<WebTabStrip>("samplesTabs")->tab("all")->countText(), "3");
  // Filtering after the swap works on the new list, and the capital in "Collected" still falls
  // under the lower-case tab key.
  chooseTab("collected");
  EXPECT_EQ(rowIds(), QList<qint64>{6});
}

TEST_F(SamplesScreenTest, EachPipelineStepSendsItsPutAndTheCellsShowTheStage) {
  // Each sample has its own status path, so one sample's request can't be mistaken for another's.
  // The answer is the same for all three, as the test looks at what is sent and not at the stage
  // that comes back.
  for (int id : {1, 2, 3})
    server.on("PUT", "/api/v1/samples/" + std::to_string(id) + "/status",
              TestServer::json(200, {{"sample", {{"id", id}, {"barcode", "X"}, {"status", "completed"}}}}));
  open();
  // Logged offline: no patient record, so the patient's id.
  EXPECT_EQ(rowOf(3)->findChild<ErpTextLabel *>("samplePatient")->text(), "Patient #12");
  struct Case {
    qint64 id;
    const char *button;
    const char *pill;
    const char *sent;
  };
  // The pill names the stage the sample is in, while the button and the sent status name the next
  // one: a "COLLECTED" sample offers "Mark Dispatched" and sends "dispatched".
  const Case cases[] = {{1, "Mark Dispatched", "COLLECTED", "dispatched"},
                        {2, "Start Processing", "DISPATCHED", "processing"},
                        {3, "Mark Completed", "IN PROGRESS", "completed"}};
  for (const Case &c : cases) {
    // Looked up anew on each turn, because the answer to the previous turn changes the store's
    // list and may change the rows with it.
    SampleRowWidget *row = rowOf(c.id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<StatusPill *>("sampleStage")->text(), c.pill);
    auto *button = row->findChild<QPushButton *>("sampleAdvance");
    ASSERT_TRUE(button->isVisible()) << c.id;
    EXPECT_EQ(button->text(), c.button);
    button->click();
    const std::string path = "/api/v1/samples/" + std::to_string(c.id) + "/status";
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", path).empty(); })) << path;
    EXPECT_EQ(Json::parse(server.requests("PUT", path)[0].body), (Json{{"status", c.sent}}));
  }
  // Past the pipeline: the green "Completed" text and no button.
  for (qint64 id : {4, 5}) {
    // Sample 5 is rejected, yet its action cell shows the same finished text as sample 4; the
    // stage pill is what tells the two apart.
    SampleRowWidget *row = rowOf(id);
    EXPECT_FALSE(row->findChild<QWidget *>("sampleAdvance")->isVisible()) << id;
    EXPECT_TRUE(row->findChild<QWidget *>("sampleCompleted")->isVisible()) << id;
  }
  EXPECT_EQ(rowOf(4)->findChild<StatusPill *>("sampleStage")->text(), "COMPLETED");
  EXPECT_EQ(rowOf(5)->findChild<StatusPill *>("sampleStage")->text(), "REJECTED");
  EXPECT_EQ(rowOf(5)->findChild<StatusPill *>("sampleStage")->pillColor(), erpColor(ErpColor::warning));
}

// Pressed twice before the server answers, a stage is sent once: the second
// press would otherwise send the same next stage again.
TEST_F(SamplesScreenTest, AnAdvancePressedTwiceWhileItsUpdateRunsSendsOneStep) {
  using namespace std::chrono_literals;
  // The 150 ms delay keeps the first update unanswered while the second press arrives. With an
  // instant answer the row could already be at the next stage, and the second press would be a
  // proper new step.
  server.on("PUT", "/api/v1/samples/1/status",
            TestServer::json(200, {{"sample", {{"id", 1}, {"barcode", "SMP-001"}, {"status", "dispatched"}}}})
                .delayed(150ms));
  open();
  auto *button = rowOf(1)->findChild<QPushButton *>("sampleAdvance");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseDClick(button, Qt::LeftButton); // the second press of a double click
  QTest::mouseRelease(button, Qt::LeftButton);
  ASSERT_TRUE(testenv::waitUntil([&] { return store->samples().first().status == "dispatched"; }));
  // Gives a wrongly sent second request the chance to go out before the requests are counted.
  settle();
  const auto puts = server.requests("PUT", "/api/v1/samples/1/status");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts[0].json(), (Json{{"status", "dispatched"}}));
}

TEST_F(SamplesScreenTest, TubePillsTakeTheTubeColour) {
  open();
  struct Case {
    qint64 id;
    QRgb color;
  };
  // The colours are 0xAARRGGBB with full opacity. The ids stand for the sample types of the list
  // above, so this also checks how a free text such as "Blood EDTA" or "Biopsy jar" is sorted to a
  // tube.
  for (const Case &c :
       {Case{1, 0xFF7C3AED}, Case{2, 0xFFDC2626}, Case{3, 0xFFD97706}, Case{4, 0xFF0891B2}, Case{5, 0xFF334155}})
    EXPECT_EQ(rowOf(c.id)->findChild<ErpPillLabel *>("sampleTube")->fill(), QColor::fromRgba(c.color)) << c.id;
  // No sample in the list has a blue or grey tube, so these two are asked of the colour function
  // directly.
  EXPECT_EQ(SampleRowWidget::tubeColor(SampleTube::blue), QColor::fromRgba(0xFF2563EB));
  EXPECT_EQ(SampleRowWidget::tubeColor(SampleTube::grey), QColor::fromRgba(0xFF4B5563));
}

TEST_F(SamplesScreenTest, TilesStandInFiveTwoOrOneColumns) {
  SamplesScreen &page = open(QSize(1366, 768));
  EXPECT_EQ(page.tileColumns(), 5);
  // The tiles' width at a 700 px page is under 980 but above 600.
  resizeHost(QSize(700, 768));
  EXPECT_EQ(page.tileColumns(), 2);
  // Five tiles in two columns need three rows, 2 + 2 + 1.
  EXPECT_EQ(find<WebResponsiveGrid>("samplesTiles")->rowCount(), 3);
  resizeHost(QSize(560, 768));
  EXPECT_EQ(page.tileColumns(), 1);
}

// The fixture's store has no patients unless a test sets them. The alert is read straight after
// the click without waiting, so it has to be raised within the click itself.
TEST_F(SamplesScreenTest, WithoutPatientsCollectingWarnsAndOpensNothing) {
  open();
  click("samplesCollect");
  ASSERT_TRUE(store->lastAlert().has_value());
  EXPECT_EQ(store->lastAlert()->title, "Patient Required");
  EXPECT_EQ(store->lastAlert()->message, "Register a patient first before logging a sample.");
  EXPECT_TRUE(store->lastAlert()->isWarning);
  EXPECT_EQ(find<QWidget>("logSampleDialog"), nullptr);
  EXPECT_TRUE(server.requests("POST", "/api/v1/samples").empty());
}

TEST_F(SamplesScreenTest, LoggingSendsTheChosenPatientTubeAndEmptyNotes) {
  // Set before "samplesCollect" is clicked; with no patients the click would raise the "Patient
  // Required" alert and open no dialog.
  ErpStoreTestAccess::setPatients(*store,
                                  {PatientModel::fromJson({{"id", 21}, {"patient_id", "QOR-P21"}, {"name", "Asha"}}),
                                   PatientModel::fromJson({{"id", 22}, {"patient_id", "QOR-P22"}, {"name", "Ravi"}})});
  server.on("POST", "/api/v1/samples",
            TestServer::json(201, {{"sample", {{"id", 30}, {"barcode", "SMP-030"}, {"status", "collected"}}}}));
  open();
  click("samplesCollect");
  auto *dialog = find<LogSampleDialog>("logSampleDialog");
  ASSERT_NE(dialog, nullptr);
  auto *patient = find<ErpDropdown<qint64>>("logSamplePatient");
  EXPECT_EQ(patient->shownText(), "Asha (QOR-P21)");
  // Indexes count from zero, so 1 is Ravi. The request must then carry the record id 22 and not
  // the shown number QOR-P22.
  patient->activate(1);
  find<ErpDropdown<QString>>("logSampleTube")->activate(4);
  EXPECT_EQ(find<ErpDropdown<QString>>("logSampleTube")->shownText(), "Urine Container");
  click("logSampleSave");
  ASSERT_TRUE(testenv::waitUntil([this] { return !server.requests("POST", "/api/v1/samples").empty(); }));
  EXPECT_EQ(Json::parse(server.requests("POST", "/api/v1/samples")[0].body),
            Json::parse(R"({"patient_id":22,"sample_type":"Urine Container","notes":""})"));
  // The five loaded samples and the created one make six, without a second list being served.
  ASSERT_TRUE(testenv::waitUntil([this] { return store->samples().size() == 6; }));
  settle();
  // The new sample goes to the top of the list, not to the end.
  EXPECT_EQ(rowIds().first(), 30);
}

// Takes pictures at three sizes and asserts nothing about them; open() still fails the test if the
// list doesn't load.
TEST_F(SamplesScreenTest, Screenshots) {
  open(QSize(1366, 768));
  screenshot(QStringLiteral("samples_page_1366x768"));
  resizeHost(QSize(1360, 840));
  screenshot(QStringLiteral("samples_page_1360x840"));
  resizeHost(QSize(700, 840));
  screenshot(QStringLiteral("samples_page_700x840"));
}
