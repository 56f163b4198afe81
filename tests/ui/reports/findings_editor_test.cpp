// The findings editor typed into with real keystrokes: derived values and
// flags appear as the user types, fills, clearing, saving, removing a line,
// adding tests and the detail answer, against the real store and the
// loopback server.
#include "pages/reports/findings_editor_state.h"
#include "support/findings_builders.h"
#include "support/store_fixture.h"
#include "theme/erp_colors.h"
#include "ui/reports/add_test_dialog.h"
#include "ui/reports/findings_editor_view.h"
#include "services/async_util.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_record_dialog.h"
#include "ui/ui_theme_once.h"
#include "services/api_client.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The view works on the `state` that the fixture owns, so a test can compare what is on screen
// with what the editor holds. `open` puts a report into both the store and the view, and the
// helpers then find lines by name through `state.openReport`.
class FindingsEditorTest : public StoreFixture {
protected:
  // The theme is set before a view exists, because the colour test compares drawn pixels with the
  // theme's colours.
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    signIn();
  }
  void TearDown() override {
    // The view goes first, as it refers to the store and the state. What it had already started
    // can still be running, which the wait below covers.
    view.reset();
    // Requests the editor started in the background (a detail request after
    // a reopen) end before the store goes.
    testenv::waitUntil([&] { return std::as_const(*store).api().requestsInFlight() == 0; });
    StoreFixture::TearDown();
  }

  // The report goes into the store as well as the view, since a save, a removal or an added test
  // works on the store's copy. The wait for an exposed window matters for the focus and the pixel
  // checks. The ASSERT leaves this helper only, and the test goes on.
  void open(const DiagnosticReportModel &report, QSize size = QSize(1366, 768)) {
    ErpStoreTestAccess::setReports(*store, {report});
    view = std::make_unique<FindingsEditorView>(*store, state, FindingsEditorActions{});
    view->resize(size);
    view->show();
    view->openReport(report);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  // Takes the first line with that name, so names have to be unique in a report. It needs an open
  // report. An unknown name is recorded as a failure and gives -1.
  qint64 idOf(const QString &name) const {
    for (const auto &l : state.openReport->items)
      if (l.testName == name) return l.id;
    ADD_FAILURE() << "no line " << name.toStdString();
    return -1;
  }
  // Found anew by id on each call, so the result stays right when a reopened report has replaced
  // its fields.
  QLineEdit *field(const QString &name) const { return view->resultField(idOf(name)); }
  QString shown(const QString &name) const { return field(name)->text(); }
  // Replaces what the field holds by typing `text` key by key.
  void type(const QString &name, const QString &text) {
    QLineEdit *f = field(name);
    f->setFocus();
    f->selectAll();
    if (text.isEmpty())
      QTest::keyClick(f, Qt::Key_Backspace);
    else
      QTest::keyClicks(f, text);
  }
  // Dialogs are drawn over the editor's window, as its children.
  template <typename T> T *dialogNamed(const QString &name) {
    // Waits for a visible widget and skips hidden ones, because a closed dialog can remain a child
    // of the view until it is deleted. If none appears in time the result is nullptr, so callers
    // assert on it.
    T *found = nullptr;
    testenv::waitUntil([&] {
      for (T *w : view->findChildren<T *>(name))
        if (w->isVisible()) found = w;
      return found != nullptr;
    });
    return found;
  }
  // The shape the tests give to each successful answer that carries a report.
  static Json answerWith(const DiagnosticReportModel &report) { return {{"report", report.toJson()}}; }

  FindingsEditorState state;
  // Declared after `state`, so it is destroyed before the state it refers to.
  std::unique_ptr<FindingsEditorView> view;
};

// Each case types all inputs of its panel first and then compares, as one derived value can need
// several inputs. The panels share one open report, so they mustn't disturb each other.
TEST_F(FindingsEditorTest, DerivedValuesAppearAsTheUserTypes) {
  struct Case {
    const char *panel;
    QList<std::pair<QString, QString>> typed;
    QList<std::pair<QString, QString>> derived;
  } cases[] = {
      {"blood count",
       {{"Hemoglobin (Hb)", "14.5"},
        {"Total RBC Count", "4.85"},
        {"Total WBC Count (TLC)", "7200"},
        {"Neutrophils", "60"},
        {"Lymphocytes", "31"},
        {"Eosinophils", "3"},
        {"Monocytes", "5"}},
       {{"Packed Cell Volume (PCV)", "43.5"},
        {"Mean Corpuscular Volume (MCV)", "89.7"},
        {"Mean Corpuscular Hemoglobin (MCH)", "29.9"},
        {"MCHC", "33.3"},
        {"Basophils", "1"},
        {"Absolute Neutrophils (ANC)", "4320"},
        {"Absolute Lymphocytes (ALC)", "2232"},
        {"Absolute Eosinophils (AEC)", "216"},
        {"Absolute Monocytes (AMC)", "360"},
        {"Absolute Basophils (ABC)", "72"}}},
      {"lipids",
       {{"Total Cholesterol", "165"}, {"Triglycerides", "115"}, {"HDL Cholesterol (Good)", "46"}},
       {{"VLDL Cholesterol", "23"}, {"Total Cholesterol / HDL Ratio", "3.6"}}},
      {"liver",
       {{"Bilirubin Total", "0.8"},
        {"Bilirubin Direct (Conjugated)", "0.2"},
        {"Total Protein", "7.2"},
        {"Serum Albumin", "4.2"}},
       {{"Bilirubin Indirect (Unconjugated)", "0.60"},
        {"Serum Globulin", "3.00"},
        {"Albumin / Globulin Ratio (A:G)", "1.40"}}},
      {"kidney", {{"Blood Urea", "26"}}, {{"Blood Urea Nitrogen (BUN)", "12.1"}}},
      {"HbA1c", {{"HbA1c (Glycated Hemoglobin)", "5.4"}}, {{"Estimated Average Glucose (eAG)", "108"}}},
  };
  open(findingsbuild::fullPanel(5));
  // For the blood count, PCV is 3 x 14.5 = 43.5, MCV 43.5 x 10 / 4.85 = 89.7 and MCH 14.5 x 10 /
  // 4.85 = 29.9. Basophils are what is left of 100 after 60, 31, 3 and 5, which is 1. The absolute
  // counts are percentages of 7200: 60 % gives 4320.
  for (const auto &c : cases) {
    for (const auto &[name, text] : c.typed) type(name, text);
    for (const auto &[name, text] : c.derived) EXPECT_EQ(shown(name), text) << c.panel << ": " << name.toStdString();
  }
  // Values follow every keystroke, not only the last one.
  QLineEdit *hb = field("Hemoglobin (Hb)");
  // With the text selected, the "1" replaces it and gives PCV 3 x 1 = 3.0; the "6" makes it 16 and
  // gives 48.0.
  hb->selectAll();
  QTest::keyClick(hb, Qt::Key_1);
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "3.0");
  QTest::keyClick(hb, Qt::Key_6);
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "48.0");
  // MCHC rests on the derived PCV: 16 x 100 / 48 = 33.3. One keystroke therefore has to pass
  // through two rules.
  EXPECT_EQ(shown("MCHC"), "33.3");
  // What was typed also went into the body a save would send.
  EXPECT_EQ(state.resultText(idOf("Packed Cell Volume (PCV)")), "48.0");
}

// Mend: a derived value goes as soon as its input stops being a number its
// rule takes. Typed key by key, "1e309" passes "1e30", whose PCV used to stay
// on screen and in the saved findings beside an Hb it does not follow from.
TEST_F(FindingsEditorTest, ADerivedValueGoesWhenItsInputStopsBeingANumber) {
  server.on("PUT", "/api/v1/reports/5/results", TestServer::json(200, answerWith(findingsbuild::fullPanel(5))));
  open(findingsbuild::fullPanel(5));
  const qint64 pcv = idOf("Packed Cell Volume (PCV)");
  // Still a finite number, so the rule takes it. The long result is 3 x 1e30 written out without
  // an exponent, with the digits a double really holds.
  type("Hemoglobin (Hb)", "1e30");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "3000000000000000341128851226624.0");
  EXPECT_EQ(view->drawnLook(pcv), FindingsValueLook::abnormal);
  // One more digit makes 1e309, above the largest double of about 1.8e308. The input is no longer
  // a usable number, though its text stays as typed.
  QTest::keyClick(field("Hemoglobin (Hb)"), Qt::Key_9);
  EXPECT_EQ(shown("Hemoglobin (Hb)"), "1e309");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "");
  EXPECT_EQ(view->drawnLook(pcv), FindingsValueLook::empty);
  // A good value brings the PCV back, so clearing it didn't switch the rule off.
  type("Hemoglobin (Hb)", "14");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "42.0");
  // -5 is a number but not one the rule takes, so the PCV of 42.0 has to go rather than stay or
  // turn negative.
  type("Hemoglobin (Hb)", "-5");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "");

  view->saveButton()->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("PUT", "/api/v1/reports/5/results").size() == 1; }));
  // Results stand in line order: index 0 is Hb and index 2 is PCV, with the RBC count between
  // them.
  const Json sent = server.requests("PUT", "/api/v1/reports/5/results")[0].json()["results"];
  // The refused input is itself sent as typed; just the value derived from it is left empty.
  EXPECT_EQ(sent[0]["result_value"], "-5");
  EXPECT_EQ(sent[2]["result_value"], "") << "no PCV is saved without an Hb it follows from";
  EXPECT_EQ(sent[2]["is_abnormal"], false);
}

// PCV and Basophils keep what the user types, while MCV is calculated again over it. The order of
// typing matters: a value counts as hand-typed from the moment it is entered.
TEST_F(FindingsEditorTest, HandTypedPcvStaysAndOtherDerivedLinesAreRecalculated) {
  open(findingsbuild::fullPanel(5));
  type("Hemoglobin (Hb)", "15");
  type("Total RBC Count", "5");
  // Replaces the derived 45.0. From here the next Hb of 14 must not write its 42.0 over it.
  type("Packed Cell Volume (PCV)", "47");
  type("Hemoglobin (Hb)", "14");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "47");
  // 47 x 10 / 5 = 94.0; with the PCV that follows from Hb it would be 84.0.
  EXPECT_EQ(shown("Mean Corpuscular Volume (MCV)"), "94.0"); // from the typed PCV
  // MCV doesn't accept a typed value while its inputs are there: the 80 gives way to 94.0.
  type("Mean Corpuscular Volume (MCV)", "80");
  EXPECT_EQ(shown("Mean Corpuscular Volume (MCV)"), "94.0");
  type("Packed Cell Volume (PCV)", "");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "42.0"); // back to 3 x Hb on the same keystroke
  // Typed before the other four, so each of them has a chance to overwrite it. They leave 100 - 60
  // - 30 - 3 - 4 = 3.
  type("Basophils", "2");
  type("Neutrophils", "60");
  type("Lymphocytes", "30");
  type("Eosinophils", "3");
  type("Monocytes", "4");
  EXPECT_EQ(shown("Basophils"), "2"); // typed by hand: not the 3 the others leave
}

// The flag shows in four places: the look the view reports, the checkbox, the text colour and the
// drawn background. Each step checks them together, since they could drift apart.
TEST_F(FindingsEditorTest, FlagsAndColoursFollowTheValue) {
  open(findingsbuild::fullPanel(5));
  const qint64 hb = idOf("Hemoglobin (Hb)");
  auto *box = view->lineRow(hb)->findChild<QCheckBox *>(QStringLiteral("abnormalBox"));
  struct Step {
    const char *text;
    FindingsValueLook look;
    QRgb fill, ink;
  } steps[] = {
      {"17.6", FindingsValueLook::abnormal, ErpColor::abnormalFill, ErpColor::abnormalText},
      {"15", FindingsValueLook::normal, ErpColor::resultFill, ErpColor::resultText},
      {"", FindingsValueLook::empty, ErpColor::white, ErpColor::text},
  };
  // The empty step comes last, so it also shows that clearing removes the colours of the value
  // before it.
  for (const auto &step : steps) {
    type("Hemoglobin (Hb)", step.text);
    EXPECT_EQ(view->drawnLook(hb), step.look) << step.text;
    EXPECT_EQ(box->isChecked(), step.look == FindingsValueLook::abnormal) << step.text;
    QLineEdit *f = field("Hemoglobin (Hb)");
    EXPECT_EQ(f->palette().color(QPalette::Text), QColor::fromRgba(step.ink)) << step.text;
    // The field's parent is drawn and one pixel near the left edge, at half height, is compared:
    // the fill has to be really painted, not just set in a palette.
    const QImage shot = f->parentWidget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(5, shot.height() / 2), QColor::fromRgba(step.fill)) << step.text;
  }
  // The derived PCV is flagged against its own range.
  type("Hemoglobin (Hb)", "18");
  // 3 x 18 = 54, above the upper limit of 50.
  EXPECT_EQ(view->drawnLook(idOf("Packed Cell Volume (PCV)")), FindingsValueLook::abnormal);
  // A hand-set mark: only the mark changes, until the value is typed again.
  type("Hemoglobin (Hb)", "15");
  // 15 is in range, so the mark comes from the click alone. The text isn't touched.
  box->click();
  EXPECT_TRUE(state.isAbnormal(hb));
  EXPECT_EQ(view->drawnLook(hb), FindingsValueLook::abnormal);
  // The caret stands at the end after typing, so the "0" makes 150. That is out of range by
  // itself, so the box stays ticked.
  QTest::keyClicks(field("Hemoglobin (Hb)"), "0"); // 150
  EXPECT_TRUE(box->isChecked());
  // 14 is normal, and typing it lets the value decide again, so the hand-set mark doesn't last.
  type("Hemoglobin (Hb)", "14");
  EXPECT_FALSE(box->isChecked());
}

TEST_F(FindingsEditorTest, FillsAndTheLightningButton) {
  // Two lines are prepared: one without a default, which the fill has to skip, and an Hb that
  // already has a value, which it has to keep.
  auto report = findingsbuild::fullPanel(5);
  auto widal = findingsbuild::line(900, {"Salmonella Typhi O", "Serology", "0 - 80", ""});
  widal.testCode = QStringLiteral("WIDAL-O");
  report.items.push_back(widal);
  report.items[0].resultValue = QStringLiteral("12");
  open(report);
  auto *fill = view->findChild<QPushButton *>(QStringLiteral("fillNormalDefaults"));
  // isVisibleTo asks whether the button would show if its row did, so the answer doesn't depend on
  // the row's own state on screen.
  EXPECT_FALSE(
      view->lineRow(900)->findChild<QToolButton *>(QStringLiteral("fillNormal"))->isVisibleTo(view->lineRow(900)));
  auto *bolt = view->lineRow(idOf("Total RBC Count"))->findChild<QToolButton *>(QStringLiteral("fillNormal"));
  ASSERT_TRUE(bolt->isVisibleTo(view.get()));
  EXPECT_EQ(bolt->toolTip(), "Insert normal: 4.85");
  // Filling by button has to set off the same calculations as typing.
  bolt->click();
  EXPECT_EQ(shown("Total RBC Count"), "4.85");
  EXPECT_EQ(shown("Mean Corpuscular Hemoglobin (MCH)"), "24.7"); // 12 x 10 / 4.85

  // Marks the PCV as hand-typed, so it no longer follows Hb, whose 12 would give 36.0.
  type("Packed Cell Volume (PCV)", "38"); // by hand: the fill leaves it
  fill->click();
  // All but Hb, PCV, RBC (filled), MCV, MCH, MCHC (derived from them) and the
  // Widal line, which has no default.
  EXPECT_EQ(fill->text(), QString::number(int(report.items.size()) - 7) + " Defaults Loaded!");
  // Lines that hold a value keep it, even one that isn't the default.
  EXPECT_EQ(shown("Hemoglobin (Hb)"), "12");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "38");
  EXPECT_EQ(shown("Salmonella Typhi O"), "");
  EXPECT_EQ(shown("Serum Albumin"), "4.2");
  EXPECT_EQ(view->drawnLook(idOf("Packed Cell Volume (PCV)")), FindingsValueLook::abnormal); // 38 against 40 - 50
  // Filled values are judged against their ranges as typed ones are.
  EXPECT_EQ(view->drawnLook(idOf("Serum Albumin")), FindingsValueLook::normal);
}

// Cancelled first, then confirmed, to show that the values go with the confirmation and not with
// the click on "Clear".
TEST_F(FindingsEditorTest, ClearAsksAndKeepsRemarksAndNotes) {
  open(findingsbuild::fullPanel(5));
  type("Hemoglobin (Hb)", "18");
  QTest::keyClicks(view->remarksField(idOf("Hemoglobin (Hb)")), "Repeat");
  auto *clear = view->findChild<QPushButton *>(QStringLiteral("clearUnsaved"));

  clear->click();
  // A QPointer turns null when the dialog is deleted, so the wait below can test it without
  // touching freed memory.
  QPointer<ErpRecordDialog> dialog = dialogNamed<ErpRecordDialog>(QStringLiteral("confirmDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), "Clear Result Inputs?");
  EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("confirmMessage"))->text(),
            "Clear all unsubmitted result inputs?");
  EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->text(), "Clear All");
  dialog->findChild<QPushButton *>(QStringLiteral("confirmCancel"))->click();
  // Hidden and deleted both count as closed, as either can be seen first.
  ASSERT_TRUE(testenv::waitUntil([&] { return !dialog || !dialog->isVisible(); }));
  // Gives anything started by the closed dialog a turn before the value is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(shown("Hemoglobin (Hb)"), "18");

  clear->click();
  dialog = dialogNamed<ErpRecordDialog>(QStringLiteral("confirmDialog"));
  ASSERT_TRUE(dialog);
  dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return shown("Hemoglobin (Hb)").isEmpty(); }));
  // The derived value goes with its input, and so does the flag that 18 had set.
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "");
  EXPECT_FALSE(state.isAbnormal(idOf("Hemoglobin (Hb)")));
  EXPECT_EQ(view->remarksField(idOf("Hemoglobin (Hb)"))->text(), "Repeat");
}

// The answer differs from what was typed so that its arrival can be seen: it has no remarks, and
// its status is one the editor shows as another stage.
TEST_F(FindingsEditorTest, SaveSendsTheFindingsAndReopensFromTheAnswer) {
  auto report = findingsbuild::report(5, {findingsbuild::line(7, {"Hemoglobin (Hb)", "CBC", "13.5 - 17.5", ""}),
                                          findingsbuild::line(8, {"Packed Cell Volume (PCV)", "CBC", "40 - 50", ""})});
  report.clinicalNotes = QStringLiteral("Sample ok");
  // A copy with the results filled in. The remark typed later is missing from it, so an empty
  // remarks field proves that the editor took the answer over.
  auto saved = report;
  saved.status = QStringLiteral("sample_collected");
  saved.items[0].resultValue = QStringLiteral("12");
  saved.items[0].isAbnormal = true;
  saved.items[1].resultValue = QStringLiteral("36.0");
  // The delay leaves time to see the save button disabled.
  server.on("PUT", "/api/v1/reports/5/results", TestServer::json(200, answerWith(saved)).delayed(300ms));
  open(report);
  type("Hemoglobin (Hb)", "12");
  // The trailing space is deliberate: remarks are sent as typed, not trimmed.
  QTest::keyClicks(view->remarksField(7), "Low ");
  auto *signatory = view->findChild<QLineEdit *>(QStringLiteral("signatoryField"));
  // Selected first, so the typed name replaces whatever the field holds.
  signatory->selectAll();
  QTest::keyClicks(signatory, "Dr. Mehta");
  view->saveButton()->click();
  // First off, then on again. Waiting for "enabled" alone could end before the save has begun.
  ASSERT_TRUE(testenv::waitUntil([&] { return !view->saveButton()->isEnabled(); }));
  ASSERT_TRUE(testenv::waitUntil([&] { return view->saveButton()->isEnabled(); }));
  ASSERT_TRUE(testenv::waitUntil([&] { return state.stage == "completed" && state.remarksTexts.value(7).isEmpty(); }));

  const auto puts = server.requests("PUT", "/api/v1/reports/5/results");
  ASSERT_EQ(puts.size(), 1u);
  // The PCV of 36.0 was never typed: it is 3 x 12, and below 40, so it goes out flagged. Each
  // line's id is sent under two keys.
  const Json expected = Json::parse(R"({
    "status": "in_progress", "clinical_notes": "Sample ok", "verified_by_name": "Dr. Mehta",
    "results": [
      {"id": 7, "item_id": 7, "result_value": "12", "is_abnormal": true, "remarks": "Low "},
      {"id": 8, "item_id": 8, "result_value": "36.0", "is_abnormal": true, "remarks": ""}]})");
  EXPECT_EQ(puts[0].json(), expected);
  // Reopened from the saved copy: its values, and "completed" for a
  // sample_collected status.
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "36.0");
  EXPECT_EQ(view->remarksField(7)->text(), "");
}

// Two ways the button is switched off: by the store being busy with other work, and by the
// editor's own save.
TEST_F(FindingsEditorTest, SaveWhileBusyIsDisabledAndARefusalKeepsTypedValues) {
  server.on("PUT", "/api/v1/reports/5/results", TestServer::json(422, {{"message", "Locked"}}));
  open(findingsbuild::fullPanel(5));
  // Setting the flag alone changes nothing on screen; the view looks at it when it is notified.
  ErpStoreTestAccess::setBusy(*store, true);
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return !view->saveButton()->isEnabled(); }));
  ErpStoreTestAccess::setBusy(*store, false);
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return view->saveButton()->isEnabled(); }));
  type("Hemoglobin (Hb)", "14");
  view->saveButton()->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("PUT", "/api/v1/reports/5/results").size() == 1; }));
  // The button has to come back after a refusal, or the user couldn't try again.
  ASSERT_TRUE(testenv::waitUntil([&] { return view->saveButton()->isEnabled(); }));
  // The view isn't reopened on a refusal, so the typed value and the one derived from it are still
  // there.
  EXPECT_EQ(shown("Hemoglobin (Hb)"), "14");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "42.0");
}

// The report has a negative id and is marked as pending, so the server doesn't know it yet and no
// request may be sent for it.
TEST_F(FindingsEditorTest, FindingsOfAReportMadeOfflineAreQueuedAndTheLocalCopyShown) {
  auto report = findingsbuild::fullPanel(-3);
  report.isLocalPending = true;
  open(report);
  type("Hemoglobin (Hb)", "14");
  view->saveButton()->click();
  // Reopened from the store's local copy, which holds the typed values.
  ASSERT_TRUE(testenv::waitUntil(
      [&] { return state.openReport->items[0].resultValue == std::optional<QString>(QStringLiteral("14")); }));
  // The save is one entry in the queue, whatever the number of lines.
  EXPECT_EQ(store->pendingQueueCount(), 1);
  EXPECT_TRUE(requestLines().filter("/reports").isEmpty()); // no detail request, no PUT
  // Shown from the stored copy, so the typed value and the PCV derived from it (3 x 14) were both
  // written there.
  EXPECT_EQ(shown("Hemoglobin (Hb)"), "14");
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "42.0");
}

// Hb is typed but not saved before the removal, to show what becomes of unsaved values.
TEST_F(FindingsEditorTest, RemovingALineAsksThenReopensFromTheStoresCopy) {
  auto report = findingsbuild::fullPanel(5);
  auto after = report;
  // Index 1 is the RBC count, whose line id is 2, the id in the request path and in the row
  // lookups below.
  after.items.removeAt(1);
  server.on("DELETE", "/api/v1/reports/5/items/2", TestServer::json(200, answerWith(after)));
  open(report);
  type("Hemoglobin (Hb)", "14");
  auto *remove = view->lineRow(2)->findChild<QToolButton *>(QStringLiteral("removeLine"));
  EXPECT_EQ(remove->toolTip(), "Remove Total RBC Count from Report");

  remove->click();
  auto *dialog = dialogNamed<ErpRecordDialog>(QStringLiteral("confirmDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), "Remove Investigation Parameter");
  EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("confirmMessage"))->text(),
            "Are you sure you want to remove 'Total RBC Count' from report #REP-00005?");
  EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->text(), "Remove");
  dialog->findChild<QPushButton *>(QStringLiteral("confirmAccept"))->click();
  // lineRow gives nullptr for a line the open report no longer has.
  ASSERT_TRUE(testenv::waitUntil([&] { return view->lineRow(2) == nullptr; }));
  EXPECT_EQ(requestLines().filter("DELETE").size(), 1);
  EXPECT_EQ(shown("Hemoglobin (Hb)"), ""); // unsaved values give way to the stored copy
}

// Ticks are set under one filter, kept under the next and sent together. The catalogue holds one
// test already in the report and one inactive test, which are treated differently: the first is
// shown disabled, the second is left out.
TEST_F(FindingsEditorTest, AddTestSendsTheTickedIdsInOrderAfterFilterChanges) {
  Json catalogue = Json::array();
  const char *names[][3] = {{"Lipid Profile", "LIPID", "Biochemistry"},
                            {"Thyroid Profile", "TFT", "Biochemistry"},
                            {"Urine Routine", "URINE", "Clinical Pathology"},
                            {"Hemoglobin (Hb)", "HB", "Haematology"},
                            {"Dengue NS1", "DENGUE", "Serology"}};
  // The ids run from 31 to 35. The last one, i = 4, is the inactive test.
  for (int i = 0; i < 5; ++i)
    catalogue.push_back({{"id", 31 + i},
                         {"name", names[i][0]},
                         {"code", names[i][1]},
                         {"category", names[i][2]},
                         {"price", 250},
                         {"is_active", i != 4}});
  server.on("GET", "/api/v1/tests", TestServer::json(200, {{"tests", catalogue}}));
  auto report = findingsbuild::report(5, findingsbuild::lines(findingsbuild::cbcSpecs(), 1));
  auto added = report;
  // The answer adds a line with id 77, whose row is the sign that the report was reopened.
  added.items.push_back(findingsbuild::line(77, {"Lipid Profile", "Biochemistry", "", ""}));
  server.on("POST", "/api/v1/reports/5/add-tests", TestServer::json(200, answerWith(added)));
  open(report);
  type("Hemoglobin (Hb)", "14");

  // Started without waiting, since the dialog stays open until the user ends it and the test has
  // to be that user.
  Async::startDetached(view->openAddTestDialog());
  auto *dialog = dialogNamed<AddTestDialog>(QStringLiteral("addTestDialog"));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(requestLines().filter("GET /tests").size(), 1);
  // Asked anew on each use, because the rows are replaced after each change and older pointers go
  // bad.
  const auto rows = [&] { return dialog->findChildren<QWidget *>(QStringLiteral("addTestRow")); };
  const auto rowOf = [&](qint64 id) -> QWidget * {
    for (QWidget *r : rows())
      if (r->property("testId").toLongLong() == id) return r;
    return nullptr;
  };
  // Rows are rebuilt on every change and the old ones deleted later.
  const auto settle = [&] {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  EXPECT_EQ(rows().size(), 4); // the inactive test is not offered
  EXPECT_FALSE(rowOf(34)->isEnabled());
  EXPECT_TRUE(rowOf(34)->findChild<QWidget *>(QStringLiteral("alreadyInReport")));
  settle();

  for (auto *chip : dialog->findChildren<QPushButton *>(QStringLiteral("categoryChip")))
    if (chip->text() == "Biochemistry") chip->click();
  settle();
  // Just the two Biochemistry tests, 31 and 32, pass the chip.
  EXPECT_EQ(rows().size(), 2);
  // 32 is ticked before 31, against the catalogue's order, so the request can show which order is
  // kept.
  QTest::mouseClick(rowOf(32), Qt::LeftButton);
  settle();
  // This one goes through the checkbox and the one before through the row itself: both must tick.
  rowOf(31)->findChild<QCheckBox *>(QStringLiteral("addTestCheck"))->click();
  settle();
  for (auto *chip : dialog->findChildren<QPushButton *>(QStringLiteral("categoryChip")))
    if (chip->text() == "All") chip->click();
  settle();
  QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("addTestSearch")), "urine");
  settle();
  ASSERT_EQ(rows().size(), 1);
  QTest::mouseClick(rowOf(33), Qt::LeftButton);
  settle();
  auto *add = dialog->findChild<QPushButton *>(QStringLiteral("addTestConfirm"));
  // Three, though the search now shows one row: ticks on rows that the filter hides still count.
  EXPECT_EQ(add->text(), "Add to Report (3)");
  add->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return view->lineRow(77) != nullptr; }));
  const auto posts = server.requests("POST", "/api/v1/reports/5/add-tests");
  ASSERT_EQ(posts.size(), 1u);
  // The order of ticking, 32, 31, 33, and not the order of the list.
  EXPECT_EQ(posts[0].json(), Json::parse(R"({"test_ids": [32, 31, 33]})"));
  // The report was opened again from the answer, which has no Hb value, so the unsaved 14 is gone.
  EXPECT_EQ(shown("Hemoglobin (Hb)"), "");

  // A cached catalogue is used as it is.
  Async::startDetached(view->openAddTestDialog());
  dialog = dialogNamed<AddTestDialog>(QStringLiteral("addTestDialog"));
  ASSERT_TRUE(dialog);
  // The count is still the one from the first dialog, so the second sent no request.
  EXPECT_EQ(requestLines().filter("GET /tests").size(), 1);
  // Ends the second dialog, so none is open when the view is released.
  dialog->findChild<QPushButton *>(QStringLiteral("addTestCancel"))->click();
}

// Values in the editor win over the answer's, while new lines and the newer notes are taken in.
// The field with the focus must not be rebuilt, or the user would lose the caret in the middle of
// a number.
TEST_F(FindingsEditorTest, TheDetailAnswerMergesWithoutTouchingTheFieldBeingTyped) {
  auto report = findingsbuild::fullPanel(5);
  auto newer = report;
  newer.items[0].resultValue = QStringLiteral("9.9");
  newer.items[1].resultValue = QStringLiteral("4.4");
  newer.items.push_back(findingsbuild::line(500, {"ESR (Westergren)", "Haematology", "0 - 20", "mm/hr"}));
  newer.clinicalNotes = QStringLiteral("Newer notes");
  // Delayed so that the typing below is done before the answer arrives.
  server.on("GET", "/api/v1/reports/5", TestServer::json(200, answerWith(newer)).delayed(400ms));
  open(report);
  type("Hemoglobin (Hb)", "14.5");
  QLineEdit *hb = field("Hemoglobin (Hb)");
  // Puts the caret between "14" and ".5", a place it wouldn't return to by chance.
  hb->setCursorPosition(2);
  // The added line's row shows that the merge has happened.
  ASSERT_TRUE(testenv::waitUntil([&] { return view->lineRow(500) != nullptr; }));
  QCoreApplication::processEvents();
  // The same object as before, not a new field with the same text.
  EXPECT_EQ(field("Hemoglobin (Hb)"), hb);
  EXPECT_TRUE(hb->hasFocus());
  EXPECT_EQ(hb->text(), "14.5");
  EXPECT_EQ(hb->cursorPosition(), 2);
  EXPECT_EQ(shown("Total RBC Count"), ""); // its value as the editor held it
  EXPECT_EQ(view->findChild<QPlainTextEdit *>(QStringLiteral("clinicalNotes"))->toPlainText(), "Newer notes");
  // Typed at the kept caret: "14", "1", ".5" give 141.5, and 3 x 141.5 = 424.5. At the end of the
  // text it would have been 14.51.
  QTest::keyClicks(hb, "1"); // 141.5: the editor is live after the merge
  EXPECT_EQ(shown("Packed Cell Volume (PCV)"), "424.5");
}

// The store notifies often and for many reasons, so a notification mustn't disturb the field in
// use, and neither may the parameter filter.
TEST_F(FindingsEditorTest, AStoreNotificationKeepsFocusCaretAndSelection) {
  open(findingsbuild::fullPanel(5));
  type("Neutrophils", "62");
  QLineEdit *f = field("Neutrophils");
  // Selects just the "6" of "62". A field that was filled again would lose this selection.
  f->setSelection(0, 1);
  // Several in a row, followed by two turns of the event loop, so that updates put off to a later
  // turn also run before the checks.
  for (int i = 0; i < 3; ++i) ErpStoreTestAccess::notify(*store);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(field("Neutrophils"), f);
  EXPECT_TRUE(f->hasFocus());
  EXPECT_EQ(f->selectedText(), "6");
  // A filter change re-arranges the rows but keeps their editors.
  auto *filter = view->findChild<QLineEdit *>(QStringLiteral("paramFilter"));
  // Matches no line, so the notice appears and the counter falls to 0.
  QTest::keyClicks(filter, "zzz");
  EXPECT_TRUE(view->findChild<QWidget *>(QStringLiteral("noParameterMatch"))->isVisible());
  EXPECT_EQ(view->findChild<ErpPillLabel *>(QStringLiteral("analytesActive"))->text(), "0 Analytes Active");
  filter->clear();
  QTest::keyClicks(filter, "neutro");
  // The row was hidden by the first filter and shown again by the second, with its editor and the
  // typed value intact.
  EXPECT_EQ(field("Neutrophils"), f);
  EXPECT_EQ(f->text(), "62");
  // "neutro" is no part of "Lymphocytes", so that row stays hidden.
  EXPECT_TRUE(view->lineRow(idOf("Neutrophils"))->isVisible());
  EXPECT_FALSE(view->lineRow(idOf("Lymphocytes"))->isVisible());
}

// Makes pictures at two window sizes to be looked at; the one check is that each file could be
// saved.
TEST_F(FindingsEditorTest, Screenshots) {
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  auto report = findingsbuild::report(5, findingsbuild::lines(findingsbuild::cbcSpecs(), 1));
  // Total and paid amount differ, and the first line gets a code, method and sample type, so that
  // these details have something to show.
  report.totalAmount = 1499.5;
  report.paidAmount = 1000;
  report.items[0].testCode = QStringLiteral("CBC-HB");
  report.items[0].method = QStringLiteral("Cyanmethemoglobin");
  report.items[0].sampleType = QStringLiteral("Blood EDTA");
  for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
    // A fresh state for each size, so that the second picture doesn't start with the first one's
    // values.
    state = FindingsEditorState();
    open(report, size);
    type("Hemoglobin (Hb)", "11.2");
    type("Total RBC Count", "4.6");
    type("Total WBC Count (TLC)", "8400");
    type("Neutrophils", "64");
    type("Lymphocytes", "28");
    type("Eosinophils", "3");
    type("Monocytes", "4");
    // Lets pending layout and repaint work finish before the picture is taken.
    QCoreApplication::processEvents();
    const QString path = dir + QStringLiteral("/findings_editor_%1x%2.png").arg(size.width()).arg(size.height());
    EXPECT_TRUE(view->grab().save(path));
    // Released before the next round replaces the state the view refers to.
    view.reset();
  }
}

} // namespace
