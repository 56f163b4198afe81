// The findings editor from the keyboard alone, with real key presses on
// whatever holds the focus: Tab and Enter in a result go to the next line's
// result in the order shown (the line's helpers stay behind Shift+Tab), the
// last result leads on to the notes, the signatory, the stage and "Save
// Findings"; and every control says what it is for.
#include "support/findings_builders.h"
#include "support/store_fixture.h"
#include "ui/accessible_names.h"
#include "ui/reports/findings_editor_view.h"
#include "ui/ui_theme_once.h"
#include "services/api_client.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {

class FindingsKeyboardTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    signIn();
  }
  void TearDown() override {
    view.reset();
    testenv::waitUntil([&] { return std::as_const(*store).api().requestsInFlight() == 0; });
    StoreFixture::TearDown();
  }
  // Two panels whose lines come interleaved: the editor shows them by panel.
  static DiagnosticReportModel mixedReport() {
    using findingsbuild::line;
    return findingsbuild::report(5, {line(1, {"Hemoglobin (Hb)", "Haematology", "13.5 - 17.5", "g/dL"}),
                                     line(101, {"Bilirubin Total", "Liver Function Test", "0.3 - 1.2", "mg/dL"}),
                                     line(2, {"Total RBC Count", "Haematology", "4.5 - 5.5", "mill/cumm"}),
                                     line(102, {"Total Protein", "Liver Function Test", "6.0 - 8.3", "g/dL"})});
  }
  void open(const DiagnosticReportModel &report) {
    ErpStoreTestAccess::setReports(*store, {report});
    view = std::make_unique<FindingsEditorView>(*store, state, FindingsEditorActions{});
    view->resize(1366, 768);
    view->show();
    view->openReport(report);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    QApplication::processEvents();
  }
  static QWidget *focused() { return QApplication::focusWidget(); }
  static QString focusedName() {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(focused());
    return a ? a->text(QAccessible::Name) : QString();
  }
  static void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), Qt::Key(key), mods);
    QApplication::processEvents();
  }

  FindingsEditorState state;
  std::unique_ptr<FindingsEditorView> view;
};

TEST_F(FindingsKeyboardTest, TabAndEnterWalkTheValuesInTheirOrderOnScreenThenSave) {
  server.on("PUT", "/api/v1/reports/5/results", TestServer::json(200, {{"report", mixedReport().toJson()}}));
  open(mixedReport());
  view->resultField(1)->setFocus(Qt::TabFocusReason);

  // Panel by panel, as drawn: Hb, RBC, then Bilirubin, Protein; Tab and
  // Enter alike, the helpers skipped.
  const struct {
    const char *name;
    const char *value;
    int key;
  } walk[] = {{"Hemoglobin (Hb) result value", "14.2", Qt::Key_Tab},
              {"Total RBC Count result value", "4.9", Qt::Key_Return},
              {"Bilirubin Total result value", "0.8", Qt::Key_Enter},
              {"Total Protein result value", "7.1", Qt::Key_Tab}};
  for (const auto &step : walk) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(focusedName(), QString::fromUtf8(step.name));
    QTest::keyClicks(focused(), QString::fromUtf8(step.value));
    press(step.key);
  }
  // After the last value: the notes, the signatory, the stage, the save.
  EXPECT_EQ(focused()->objectName(), QStringLiteral("clinicalNotes"));
  QTest::keyClicks(focused(), QStringLiteral("Fasting sample."));
  press(Qt::Key_Tab);
  EXPECT_EQ(focused()->objectName(), QStringLiteral("signatoryField"));
  press(Qt::Key_Tab);
  // The stage selector's box (a combo box reads its value as its name here;
  // the selector around it carries the label).
  ASSERT_NE(focused()->parentWidget(), nullptr);
  EXPECT_EQ(focused()->parentWidget()->objectName(), QStringLiteral("reportStage"));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(focused()->parentWidget())->text(QAccessible::Name),
            QStringLiteral("Report Stage"));
  press(Qt::Key_Tab);
  ASSERT_EQ(focused()->objectName(), QStringLiteral("saveFindings"));
  press(Qt::Key_Return);
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("PUT", "/api/v1/reports/5/results").size() == 1; }));
  const Json sent = server.requests("PUT", "/api/v1/reports/5/results")[0].json();
  QStringList values;
  for (const Json &r : sent["results"]) values << QString::fromStdString(r["result_value"].get<std::string>());
  EXPECT_EQ(values, (QStringList{"14.2", "0.8", "4.9", "7.1"})) << "each value on its own line";
  EXPECT_EQ(sent["clinical_notes"], "Fasting sample.");
}

TEST_F(FindingsKeyboardTest, TheLineHelpersAreBehindShiftTabAndEveryControlIsNamed) {
  open(mixedReport());
  // Shift+Tab from the second value walks back through the first line's
  // helpers: remove, remarks, Abnormal, fill normal, then its value.
  view->resultField(2)->setFocus(Qt::TabFocusReason);
  QStringList back;
  for (int i = 0; i < 5; ++i) {
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    back << focusedName();
  }
  EXPECT_EQ(back,
            (QStringList{"Remove Hemoglobin (Hb) from Report", "Hemoglobin (Hb) remarks", "Hemoglobin (Hb) abnormal",
                         "Insert normal value for Hemoglobin (Hb)", "Hemoglobin (Hb) result value"}));

  const a11y::ControlCount count = a11y::countControls(view.get());
  EXPECT_GT(count.interactive, 20);
  EXPECT_EQ(count.unnamed, QStringList());
}

// Enter goes from one typed value to the next and passes over the lines the
// editor works out (MCV, MCH, MCHC), which nobody types; the PCV, which a lab
// may measure, is a typed line. Tab still stops on the worked-out lines, where
// a value may be typed over.
TEST_F(FindingsKeyboardTest, EnterPassesOverTheWorkedOutLinesAndTabStopsThere) {
  using findingsbuild::line;
  const DiagnosticReportModel cbc = findingsbuild::report(
      6, {line(1, {"Hemoglobin (Hb)", "Haematology", "13.5 - 17.5", "g/dL"}),
          line(2, {"Total RBC Count", "Haematology", "4.5 - 5.5", "mill/cumm"}),
          line(3, {"Packed Cell Volume (PCV)", "Haematology", "40 - 50", "%"}),
          line(4, {"MCV", "Haematology", "83 - 101", "fL"}), line(5, {"MCH", "Haematology", "27 - 32", "pg"}),
          line(6, {"MCHC", "Haematology", "31.5 - 34.5", "g/dL"}),
          line(7, {"Total WBC Count", "Haematology", "4000 - 11000", "cumm"})});
  open(cbc);
  view->resultField(1)->setFocus(Qt::TabFocusReason);
  const struct {
    const char *value;
    const char *next;
  } walk[] = {{"14.5", "Total RBC Count result value"},
              {"4.8", "Packed Cell Volume (PCV) result value"},
              {"43.5", "Total WBC Count result value"},
              {"7200", nullptr}};
  for (const auto &step : walk) {
    QTest::keyClicks(focused(), QString::fromUtf8(step.value));
    press(Qt::Key_Return);
    if (step.next) {
      EXPECT_EQ(focusedName(), QString::fromUtf8(step.next)) << "after " << step.value;
    }
  }
  EXPECT_EQ(focused()->objectName(), QStringLiteral("clinicalNotes"));
  // The worked-out values came in on their own.
  EXPECT_FALSE(view->resultField(4)->text().isEmpty());
  EXPECT_FALSE(view->resultField(6)->text().isEmpty());
  // Tab from the PCV stops on the MCV.
  view->resultField(3)->setFocus(Qt::TabFocusReason);
  press(Qt::Key_Tab);
  EXPECT_EQ(focusedName(), QStringLiteral("MCV result value"));
}

} // namespace
