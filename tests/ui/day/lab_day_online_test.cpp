// A working day at the lab with the server answering, driven only through the
// program's widgets: the receptionist signs in and finds the lab's figures on
// the dashboard, and the rest of the day follows.
#include "ui/day/lab_day_fixture.h"

#include "config/build_settings.h"
#include "models/clock.h"
#include "models/number_text.h"
#include "models/records.h"
#include "services/print/print_service.h"
#include "theme/web_kpi_cards.h"
#include "pages/doctors/doctors_screen_state.h"
#include "pages/settings/settings_screen_state.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_text_field.h"
#include "ui/dashboard_screen.h"
#include "ui/reports/findings_editor_view.h"
#include "ui/reports/report_row_widget.h"
#include "ui/reports/reports_screen.h"
#include "ui/shell_screen.h"
#include "ui/entry/entry_screen.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QTest>
#include <iostream>

namespace {

// Goes through asInt, so a count becomes plain digits with no decimal part, the form in which the
// dashboard tiles show it.
QString whole(const Json &v) { return QString::number(asInt(v)); }

// findChildren searches the whole tree under the page and keeps the order of the child lists, so
// comparing the result with an expected list checks each tile's place as well as its value.
QStringList tileValues(QWidget *page) {
  QStringList out;
  for (auto *tile : page->findChildren<WebGradientKpiCard *>()) out << tile->value();
  return out;
}

// A file that can't be opened reads as an empty string. The contains() checks made on the result
// then fail with their own message.
QString readText(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The newest file in `folder` whose name ends with `suffix`.
QString newestFile(const QString &folder, const QString &suffix) {
  // QDir::Time sorts with the most recently modified file first, so the first name that fits the
  // suffix is the newest one. A folder that doesn't exist gives an empty list.
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
  for (const QFileInfo &f : files)
    if (f.fileName().endsWith(suffix)) return f.absoluteFilePath();
  // An empty path means that nothing fits yet. Callers test for it, and the voucher step polls on
  // it until the file appears.
  return QString();
}

} // namespace

// Deriving from the fixture gives the test and its helper the same application, server and widget
// lookups. The one helper added here is used for each test picked in step 2.
class LabDayOnline : public LabDayFixture {
protected:
  // Ticks the test's row in the test entry list, found by typing its code
  // into the search box as the receptionist does.
  void pickTest(const QString &code, const QString &rowText) {
    auto *search = need<QLineEdit>(QStringLiteral("entryTestSearch"));
    typeInto(search, code, true);
    auto *list = need<QListView>(QStringLiteral("entryTestList"));
    ASSERT_NE(list, nullptr);
    QModelIndex row;
    // The list is read again on each poll, because the rows that fit the typed code may not be
    // there at once. The row text must match exactly, since a code can leave several rows in the
    // list. ASSERT needs a void function, and its failure ends this helper only, not the calling
    // test.
    ASSERT_TRUE(waitFor([&] {
      for (int i = 0; i < list->model()->rowCount(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        if (index.data(Qt::DisplayRole).toString() == rowText) row = index;
      }
      return row.isValid();
    })) << "no row "
        << rowText.toStdString();
    // A row outside the visible area has no usable rectangle to click, so it is scrolled into view
    // and events are settled before visualRect is asked for its position.
    list->scrollTo(row);
    settle();
    // Item views take mouse events on their viewport, and visualRect is in viewport coordinates,
    // so the click goes there and not to the list widget itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
    settle();
    // Reads the check state back through the model, which proves that the click ticked this row
    // and not a neighbour. The index is not persistent, so it has to be used before the model's
    // rows change.
    EXPECT_EQ(row.data(Qt::CheckStateRole).toInt(), int(Qt::Checked)) << rowText.toStdString();
  }
};

// One long test on purpose of its data: each step works on what the earlier ones left, so the
// steps can't be reordered or run alone. ASSERT guards what later lines dereference or depend on,
// while EXPECT records a wrong value and lets the day go on. The server is read directly in
// places, so that the screens are compared with a second source.
TEST_F(LabDayOnline, AWorkingDayThroughThePages) {
  QElapsedTimer run;
  run.start();
  // std::endl flushes the line at once, so if the run hangs or crashes the output still shows the
  // last step reached.
  const auto step = [&](int n) { std::cout << "[ day ] step " << n << " at " << run.elapsed() << " ms" << std::endl; };

  step(1);
  // 1. Sign in; the dashboard shows the lab's own figures.
  startApp();
  ASSERT_EQ(app().viewKind(), QorLabErpApp::ViewKind::signIn);
  screenshot(1, QStringLiteral("sign_in"));
  signIn();
  // The session is needed beyond this step: step 8 dereferences it to read the lab's settings.
  ASSERT_TRUE(store().session());
  // The expected figures come straight from the server and not from the program's own state, so a
  // dashboard that misreads the answer can't agree with itself.
  const Json kpis = jsonAt(serverGet(QStringLiteral("/dashboard")), "kpis");
  // Without seeded data the figures could all be zero, and a dashboard that had loaded nothing
  // might then match them.
  ASSERT_GT(asInt(jsonAt(kpis, "patient_count")), 0) << "the demo lab is seeded";
  // The order is that of the tiles on the page: patients, tests performed, reports ready, today's
  // revenue. The revenue carries the rupee sign and is rounded to no decimals.
  const QStringList expectedTiles{whole(jsonAt(kpis, "patient_count")), whole(jsonAt(kpis, "tests_performed_count")),
                                  whole(jsonAt(kpis, "reports_ready_count")),
                                  QStringLiteral("₹") + NumberText::fixed(asDouble(jsonAt(kpis, "today_revenue")), 0)};
  ASSERT_NE(qobject_cast<DashboardScreen *>(currentPage()), nullptr) << "the shell opens on the dashboard";
  // The tiles are read again on each poll, since the page can be on screen before its figures have
  // arrived.
  EXPECT_TRUE(waitFor([&] { return tileValues(currentPage()) == expectedTiles; }))
      << tileValues(currentPage()).join(QStringLiteral(", ")).toStdString() << " vs "
      << expectedTiles.join(QStringLiteral(", ")).toStdString();
  EXPECT_EQ(shell()->findChild<QLabel *>(QStringLiteral("tenantText"))->text(),
            QStringLiteral("Tenant: #1 • Code: DEMO"));
  screenshot(1, QStringLiteral("dashboard"));

  step(2);
  // 2. Test Entry: a new patient referred by a doctor added on the spot,
  //    three tests (one a complete blood count), a discount and a part
  //    payment; saved with the bill printed, the Reports page opens on it.
  const QString patientName = QStringLiteral("Kiran Patil");
  const QString doctorName = QStringLiteral("Dr. Nisha Kulkarni");
  goTo(ShellPage::testEntry);
  ASSERT_NE(qobject_cast<TestEntryScreen *>(currentPage()), nullptr);
  typeInto(need(QStringLiteral("entryMobile")), QStringLiteral("9812345678"));
  typeInto(need(QStringLiteral("entryPatientName")), patientName);
  // Only the number is entered. The unit and the gender are left as they are, so the "Years" and
  // "Male" expected in step 9 come from defaults.
  typeInto(need(QStringLiteral("entryAgeYears")), QStringLiteral("42"), true);

  click(QStringLiteral("entryAddReferral"));
  QDialog *doctorForm = openDialogNamed(QStringLiteral("doctorFormDialog"));
  ASSERT_NE(doctorForm, nullptr);
  typeInto(need(QStringLiteral("doctorNameEdit")), doctorName);
  typeInto(need(QStringLiteral("doctorSpecializationEdit")), QStringLiteral("Pathologist"));
  typeInto(need(QStringLiteral("doctorClinicEdit")), QStringLiteral("Kulkarni Clinic"));
  // This percentage decides the money in step 6: 10 % of the 800 left after the discount gives the
  // commission of 80.
  typeInto(need(QStringLiteral("doctorPctEdit")), QStringLiteral("10"), true);
  typeInto(need(QStringLiteral("doctorPhoneEdit")), QStringLiteral("9811122233"));
  screenshot(2, QStringLiteral("doctor_form"));
  click(QStringLiteral("doctorSave"));
  // dismissAlert gives back the alert's title, so one line both checks the outcome and clears the
  // alert out of the way of the next click.
  EXPECT_EQ(dismissAlert(), QStringLiteral("Doctor Added"));
  // The doctor is added from within the entry form and has to end up selected there, or the report
  // would have no referrer and step 6 no commission to find. The check uses contains, so the box
  // may show more than the name.
  auto *referral = need<ErpDropdownBase>(QStringLiteral("entryReferredBy"));
  EXPECT_TRUE(waitFor([&] { return referral->shownText().contains(doctorName); }))
      << "the new doctor is the referrer: " << referral->shownText().toStdString();

  // The code goes into the search box and the full row text picks the row. The two differ, so both
  // have to agree with the server's test catalogue.
  pickTest(QStringLiteral("CBC"), QStringLiteral("Complete Blood Count (CBC)"));
  pickTest(QStringLiteral("FBS"), QStringLiteral("Blood Sugar Fasting (FBS)"));
  pickTest(QStringLiteral("TSH"), QStringLiteral("Thyroid Stimulating Hormone (TSH)"));
  // The gross total is the sum of the three catalogue prices. The amounts that follow build on it:
  // 850 less the discount of 50 is 800 payable, and 800 less the 300 paid leaves 500 due.
  EXPECT_EQ(need<QLabel>(QStringLiteral("entryGrossTotal"))->text(), QStringLiteral("₹850.00"));
  typeInto(need(QStringLiteral("entryDiscount")), QStringLiteral("50"), true);
  typeInto(need(QStringLiteral("entryDiscountReason")), QStringLiteral("Senior citizen"));
  EXPECT_EQ(need<QLabel>(QStringLiteral("entryNetPayable"))->text(), QStringLiteral("₹800.00"));
  typeInto(need(QStringLiteral("entryPaid")), QStringLiteral("300"), true);
  EXPECT_EQ(need<QLabel>(QStringLiteral("entryPaymentStatusLabel"))->text(), QStringLiteral("BALANCE DUE"));
  EXPECT_EQ(need<QLabel>(QStringLiteral("entryPaymentStatusAmount"))->text(), QStringLiteral("₹500.00"));
  screenshot(2, QStringLiteral("test_entry"));

  // One click saves the entry, writes the bill and leads to the Reports page, and the checks below
  // follow that order.
  click(QStringLiteral("entrySavePrintBill"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Test Entry Saved"));
  // The page has to change before currentPage() is read, otherwise the cast would be tried on the
  // entry page and give null.
  ASSERT_TRUE(waitFor([&] { return shell()->selectedPage() == ShellPage::reports; }));
  auto *reports = qobject_cast<ReportsScreen *>(currentPage());
  ASSERT_NE(reports, nullptr);
  // The page can be showing before its report has loaded. The optional must hold a value before
  // the next line dereferences it.
  ASSERT_TRUE(waitFor([&] { return reports->editorReport().has_value(); })) << "the new report is open";
  // A copy, so it keeps the amounts as first saved while the editor's report changes later. Its id
  // and report number identify this report in all the later steps.
  const DiagnosticReportModel saved = *reports->editorReport();
  EXPECT_EQ(saved.patient ? saved.patient->name : QString(), patientName);
  EXPECT_DOUBLE_EQ(saved.totalAmount, 850);
  EXPECT_DOUBLE_EQ(saved.discountAmount, 50);
  EXPECT_DOUBLE_EQ(saved.paidAmount, 300);
  // Worked out from the three amounts above: 850 - 50 - 300 = 500, the same figure the entry form
  // showed before saving.
  EXPECT_DOUBLE_EQ(saved.balanceDue(), 500);
  const QString bill = newestFile(documentsFolder() + QStringLiteral("/Bills"), QStringLiteral(".html"));
  ASSERT_FALSE(bill.isEmpty()) << "the bill was written";
  const QString billText = readText(bill);
  // The saved report number is among the parts, which ties the file to this entry and not merely
  // to some bill in the folder.
  for (const QString &part :
       {patientName, saved.reportNumber, QStringLiteral("Complete Blood Count"), QStringLiteral("Blood Sugar Fasting"),
        QStringLiteral("Thyroid Stimulating Hormone"), doctorName})
    EXPECT_TRUE(billText.contains(part)) << "the bill shows " << part.toStdString();
  screenshot(2, QStringLiteral("reports_opened"));

  step(3);
  // 3. Findings: the CBC's measured values typed key by key; the red-cell
  //    indices, basophils and absolute counts follow, and values outside
  //    their ranges are marked; saved as completed, then verified.
  FindingsEditorView *editor = reports->findingsEditor();
  ASSERT_NE(editor, nullptr);
  // The editor addresses its rows by line id, while the tables below use test names, so this
  // translates one into the other. It returns a value, which rules out ASSERT inside it;
  // ADD_FAILURE records the unknown name instead.
  const auto lineId = [&](const QString &name) -> qint64 {
    for (const DiagnosticReportItemModel &line : reports->editorReport()->items)
      if (line.testName == name) return line.id;
    ADD_FAILURE() << "no line " << name.toStdString();
    return 0;
  };
  const auto valueOf = [&](const QString &name) { return editor->resultField(lineId(name))->text(); };
  // Reads the tick box the user sees in the line's row, not the model's flag. A row without such a
  // box counts as not flagged.
  const auto flagged = [&](const QString &name) {
    auto *box = editor->lineRow(lineId(name))->findChild<QCheckBox *>(QStringLiteral("abnormalBox"));
    return box && box->isChecked();
  };
  // The four percentages add up to 72 + 20 + 4 + 3 = 99, which leaves 1 for the basophils.
  // Hemoglobin, red cells and the white cell count feed the other derived lines.
  const QList<std::pair<QString, QString>> typed = {
      {QStringLiteral("Hemoglobin (Hb)"), QStringLiteral("11.2")},
      {QStringLiteral("Total RBC Count"), QStringLiteral("4.2")},
      {QStringLiteral("Total WBC Count (TLC)"), QStringLiteral("12500")},
      {QStringLiteral("Neutrophils"), QStringLiteral("72")},
      {QStringLiteral("Lymphocytes"), QStringLiteral("20")},
      {QStringLiteral("Eosinophils"), QStringLiteral("4")},
      {QStringLiteral("Monocytes"), QStringLiteral("3")},
      {QStringLiteral("Platelet Count"), QStringLiteral("2.5")},
      {QStringLiteral("Blood Sugar Fasting"), QStringLiteral("132")},
      {QStringLiteral("Thyroid Stimulating Hormone"), QStringLiteral("2.1")},
  };
  // The field is found anew by id for each value, so the loop doesn't depend on the order in which
  // the editor lays out its lines.
  for (const auto &[name, value] : typed) typeInto(editor->resultField(lineId(name)), value);
  // Derived as the lab's rules have it: PCV 3 x Hb, MCV PCV x 10 / RBC,
  // MCH Hb x 10 / RBC, MCHC Hb x 100 / PCV, basophils the rest of 100 %,
  // absolute counts percentage x TLC / 100.
  const QList<std::pair<QString, QString>> derived = {
      {QStringLiteral("Packed Cell Volume (PCV)"), QStringLiteral("33.6")},
      {QStringLiteral("Mean Corpuscular Volume (MCV)"), QStringLiteral("80.0")},
      {QStringLiteral("Mean Corpuscular Hemoglobin (MCH)"), QStringLiteral("26.7")},
      {QStringLiteral("MCHC"), QStringLiteral("33.3")},
      {QStringLiteral("Basophils"), QStringLiteral("1")},
      {QStringLiteral("Absolute Neutrophils (ANC)"), QStringLiteral("9000")},
      {QStringLiteral("Absolute Lymphocytes (ALC)"), QStringLiteral("2500")},
  };
  // There is no waiting here: the derived fields must already be filled in when the typing has
  // returned.
  for (const auto &[name, value] : derived) EXPECT_EQ(valueOf(name), value) << name.toStdString();
  // Four of these are derived lines, so the marking has to cover calculated values as well as
  // typed ones. The same list is held against the server's flags in step 9.
  const QStringList outOfRange = {QStringLiteral("Hemoglobin (Hb)"),
                                  QStringLiteral("Total RBC Count"),
                                  QStringLiteral("Packed Cell Volume (PCV)"),
                                  QStringLiteral("Mean Corpuscular Volume (MCV)"),
                                  QStringLiteral("Mean Corpuscular Hemoglobin (MCH)"),
                                  QStringLiteral("Total WBC Count (TLC)"),
                                  QStringLiteral("Absolute Neutrophils (ANC)"),
                                  QStringLiteral("Blood Sugar Fasting")};
  // Goes through the report's lines and not through the list, so a normal value that is marked
  // fails just as an abnormal one that isn't.
  for (const DiagnosticReportItemModel &line : reports->editorReport()->items)
    EXPECT_EQ(flagged(line.testName), outOfRange.contains(line.testName)) << line.testName.toStdString();
  screenshot(3, QStringLiteral("findings_typed"));

  // This sentence is followed further: it must show up in the PDF's text and in the report the
  // server holds.
  auto *notes = need<QPlainTextEdit>(QStringLiteral("clinicalNotes"));
  typeInto(notes, QStringLiteral("Mild anaemia with neutrophilic leucocytosis."));
  // The first save is made without touching the stage box, and the report becomes completed.
  // Verifying takes the explicit choice of a stage and a second save.
  click(QStringLiteral("saveFindings"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Findings Saved"));
  // The alert alone doesn't show that the editor has the new status, so the report is polled. The
  // optional is tested first because the editor may briefly hold no report while it reloads.
  ASSERT_TRUE(waitFor(
      [&] { return reports->editorReport() && reports->editorReport()->status == QStringLiteral("completed"); }));
  choose(need(QStringLiteral("reportStage")), QStringLiteral("Verified & Finalized"));
  click(QStringLiteral("saveFindings"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Findings Saved"));
  ASSERT_TRUE(waitFor(
      [&] { return reports->editorReport() && reports->editorReport()->status == QStringLiteral("verified"); }));
  // Read again after both saves, so a value that was rounded, reformatted or recalculated on its
  // way to the server and back would show here.
  for (const auto &[name, value] : typed) EXPECT_EQ(valueOf(name), value) << "after saving: " << name.toStdString();
  for (const auto &[name, value] : derived) EXPECT_EQ(valueOf(name), value) << "after saving: " << name.toStdString();
  screenshot(3, QStringLiteral("findings_verified"));

  step(4);
  // 4. The A4 report as a PDF (the headless browser where there is one, the
  //    program's own writer otherwise): its text names the patient, the
  //    results and their flags, and its QR code holds the verify link. Then
  //    the messaging link, byte for byte.
  const DiagnosticReportModel verified = *reports->editorReport();
  ASSERT_TRUE(verified.qrCodeToken.has_value());
  // One link serves three checks below: the QR code on the page, the report line of the message
  // and, with "/pdf" added, its download line.
  const QString verifyLink = server.baseUrl() + QStringLiteral("/verify-report/") + *verified.qrCodeToken;
  const QString pdfPath = downloadsFolder() + QStringLiteral("/Report_") +
                          DesktopPrintService::safeFileToken(verified.reportNumber) + QStringLiteral(".pdf");
  // The export ends with a copy in the documents' Reports folder: waiting
  // for it waits for the whole print, browser retries included.
  const QString pdfCopy = documentsFolder() + QStringLiteral("/Reports/") + QFileInfo(pdfPath).fileName();
  QElapsedTimer pdfClock;
  pdfClock.start();
  click(QStringLiteral("findingsOpenPdf"));
  // A fresh QFileInfo is made on each poll because an existing one caches what it read. A file
  // that isn't there has size 0, and the floor of 1024 bytes also rules out one that is empty or
  // barely begun. The time limit is raised to leave room for a browser to start.
  ASSERT_TRUE(waitFor([&] { return QFileInfo(pdfCopy).size() > 1024; }, 40000))
      << "no PDF at " << pdfCopy.toStdString();
  ASSERT_GT(QFileInfo(pdfPath).size(), 1024) << "no PDF at " << pdfPath.toStdString();
  std::cout << "[ day ] report PDF written in " << pdfClock.elapsed() << " ms" << std::endl;
  // The -layout option keeps a table row together on one line of text, which the flag checks below
  // rely on; the last "-" sends the text to standard output. An empty optional means that the tool
  // gave nothing, and the text checks are then skipped.
  const std::optional<QString> pdfText =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
  if (!pdfText) {
    std::cout << "[ day ] pdftotext is not installed: the PDF's text is not checked" << std::endl;
  } else {
    // The page sets test names in capitals.
    for (const QString &part : {patientName, doctorName, QStringLiteral("Hemoglobin (Hb)"), QStringLiteral("11.2"),
                                QStringLiteral("33.6"), QStringLiteral("9000"), QStringLiteral("132"),
                                QStringLiteral("Mild anaemia with neutrophilic leucocytosis.")})
      EXPECT_TRUE(pdfText->contains(part, Qt::CaseInsensitive)) << "the PDF shows " << part.toStdString();
    // Each value outside its range carries its flag on its line.
    for (const auto &[name, value, flag] : std::vector<std::tuple<QString, QString, QString>>{
             {QStringLiteral("Hemoglobin (Hb)"), QStringLiteral("11.2"), QStringLiteral("Low")},
             {QStringLiteral("Total WBC Count (TLC)"), QStringLiteral("12500"), QStringLiteral("High")},
             {QStringLiteral("Blood Sugar Fasting"), QStringLiteral("132"), QStringLiteral("High")},
             {QStringLiteral("MCHC"), QStringLiteral("33.3"), QString()}}) {
      const QStringList lines = pdfText->split(QLatin1Char('\n'));
      // Name and value must be on the same line, since the name alone could also occur elsewhere
      // in the report. Case is ignored for the name only.
      const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString &l) {
        return l.contains(name, Qt::CaseInsensitive) && l.contains(value);
      });
      ASSERT_NE(line, lines.end()) << "no line for " << name.toStdString() << ":\n" << pdfText->toStdString();
      // The MCHC of 33.3 is within its range and stands for the opposite case: its line must carry
      // neither flag word.
      if (flag.isEmpty())
        EXPECT_FALSE(line->contains(QStringLiteral("Low")) || line->contains(QStringLiteral("High")))
            << line->toStdString();
      else
        EXPECT_TRUE(line->contains(flag)) << line->toStdString();
    }
  }
  // The browser's page carries the verify link's QR code; the program's own
  // writer draws none.
  QFile pdfFile(pdfPath);
  // Chromium-based browsers write "Skia/PDF" as the producer into the PDFs they print, so these
  // bytes tell which writer made the file. Step 8 uses the answer again. A file that can't be
  // opened counts as not made by the browser.
  const bool browserMade = pdfFile.open(QIODevice::ReadOnly) && pdfFile.readAll().contains("Skia/PDF");
  // Closed at once because step 8 deletes this file, and Windows refuses to delete a file that is
  // held open.
  pdfFile.close();
  // Given without an extension, because pdftoppm adds ".png" itself; the same ending is appended
  // below when zbarimg reads the image.
  const QString pageImage = QDir(downloadsFolder()).filePath(QStringLiteral("report_page"));
  // Each branch stands for something the check can't do without: a browser-made page, a page
  // image, a decoder. If one is lacking the run says so and goes on, so the test also passes on
  // machines without these tools. Only the first page is rendered, at 150 dpi.
  if (!browserMade) {
    std::cout << "[ day ] no headless browser printed the PDF (own writer): no QR code to decode" << std::endl;
  } else if (!runTool(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"),
                       pdfPath, pageImage})) {
    std::cout << "[ day ] pdftoppm is not installed: the QR code is not decoded" << std::endl;
  } else if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
    std::cout << "[ day ] zbarimg is not installed: the QR code is not decoded" << std::endl;
  } else {
    // With --raw the decoder prints just the content of each code on its own line, so a whole line
    // can be compared with the link.
    const std::optional<QString> codes =
        runTool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                            QStringLiteral("-Sqrcode.enable"), pageImage + QStringLiteral(".png")});
    ASSERT_TRUE(codes.has_value()) << "zbarimg found no QR code on the page";
    EXPECT_TRUE(codes->split(QLatin1Char('\n')).contains(verifyLink)) << "QR codes read: " << codes->toStdString();
  }

  // Earlier steps may already have handed something over, so the number of calls is noted first
  // and the wait below looks for one more than that.
  const int openedBefore = int(handoff->callsOf(QStringLiteral("openTarget")).size());
  click(QStringLiteral("findingsWhatsApp"));
  QDialog *dispatch = openDialogNamed(QStringLiteral("messagingDispatchDialog"));
  ASSERT_NE(dispatch, nullptr);
  EXPECT_EQ(need<QLineEdit>(QStringLiteral("dispatchPhone"))->text(), QStringLiteral("9812345678"));
  // The dialog prepares its PDF before sending, and the notice checked further down says that the
  // PDF was downloaded and copied, so the button is not pressed until this text is shown.
  ASSERT_TRUE(waitFor(
      [&] {
        return findText(QStringLiteral("Report PDF Downloaded (Report_") +
                            DesktopPrintService::safeFileToken(verified.reportNumber) + QStringLiteral(".pdf)"),
                        dispatch) != nullptr;
      },
      30000))
      << "the dialog prepares the PDF: " << need<QLabel>(QStringLiteral("dispatchPdfTitle"))->text().toStdString();
  screenshot(4, QStringLiteral("messaging"));
  click(QStringLiteral("dispatchWeb"));
  ASSERT_TRUE(waitFor([&] { return handoff->callsOf(QStringLiteral("openTarget")).size() > openedBefore; }));
  // The handoff object records the call, so the exact link can be read from its first argument.
  const QString link = handoff->callsOf(QStringLiteral("openTarget")).last().arguments.value(0);
  const QString message = QStringLiteral("Dear ") + patientName + QStringLiteral(", your lab report #") +
                          verified.reportNumber + QStringLiteral(" (Demo Pathology Lab) is ready:\n📄 Report: ") +
                          verifyLink + QStringLiteral("\n📥 Download PDF: ") + verifyLink +
                          QStringLiteral("/pdf\n🔬 Formats: ") + BuildSettings::reportFormatsUrl();
  // The country code 91 is put in front of the ten digits typed at the desk: 9812345678 becomes
  // 919812345678, without a plus sign.
  const QString prefix = BuildSettings::messagingWebUrl() + QStringLiteral("/send?phone=919812345678&text=");
  ASSERT_TRUE(link.startsWith(prefix)) << link.toStdString();
  // An escaped link is plain ASCII, so nothing is lost in this conversion. A character outside
  // Latin-1 would turn into "?", which is not in the allowed set below and would fail there.
  const QByteArray text = link.mid(prefix.size()).toLatin1();
  // Only unreserved characters and escapes travel; the text decodes to the
  // message as the dialog showed it.
  for (char c : text)
    EXPECT_TRUE(QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()%").contains(c))
        << "raw byte '" << c << "' in the link";
  // Checks the encoding itself, which decoding would hide: the line break is %0A, the page emoji
  // is its four UTF-8 bytes F0 9F 93 84, the colon is %3A and a space is %20, not a plus sign.
  EXPECT_TRUE(text.contains("%0A%F0%9F%93%84%20Report%3A%20")) << text.toStdString();
  EXPECT_EQ(QUrl::fromPercentEncoding(text), message);
  // The notice says what was handed over and stays until it is closed.
  auto *notice = need<QLabel>(QStringLiteral("erpNoticeText"));
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->text(),
            QStringLiteral("WhatsApp Web opened for ") + patientName +
                QStringLiteral(" (+919812345678) • PDF downloaded & copied (press Ctrl+V in chat to attach)"));
  click(QStringLiteral("erpNoticeClose"));
  EXPECT_TRUE(waitFor([&] { return find(QStringLiteral("erpNoticeText")) == nullptr; }));

  step(5);
  // 5. The rest of the bill collected from the reports directory: the row
  //    then reads "Paid".
  click(QStringLiteral("reportsDirectoryButton"));
  // Searches the rows present at the moment of the call. The directory can rebuild its rows when
  // it reloads, so no row pointer is kept from one action to the next.
  const auto rowOf = [&](qint64 reportId) -> ReportRowWidget * {
    for (ReportRowWidget *row : all<ReportRowWidget>())
      if (row->row().reportId == reportId) return row;
    return nullptr;
  };
  ASSERT_TRUE(waitFor([&] { return rowOf(saved.id) != nullptr; })) << "the directory lists the report";
  EXPECT_EQ(rowOf(saved.id)->row().paymentText, QStringLiteral("Partial (Due ₹500)"));
  screenshot(5, QStringLiteral("directory"));
  // The button is looked up inside its own row, because a lookup by name over the whole page could
  // hit another report's button.
  click(rowOf(saved.id)->findChild<QWidget *>(QStringLiteral("reportCollect")));
  QDialog *collect = openDialogNamed(QStringLiteral("collectPaymentDialog"));
  ASSERT_NE(collect, nullptr);
  auto *amount = need<ErpTextField>(QStringLiteral("collectPaymentAmount"));
  EXPECT_EQ(amount->edit()->text(), QStringLiteral("500")) << "the balance is proposed";
  // The proposed amount is typed again in full, so the 500 passes through the field's input
  // handling before it is recorded.
  typeInto(amount->edit(), QStringLiteral("500"), true);
  choose(need(QStringLiteral("collectPaymentMode")), QStringLiteral("UPI"));
  screenshot(5, QStringLiteral("collect_payment"));
  click(QStringLiteral("collectPaymentRecord"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Payment Recorded"));
  // The row is tested for null on each poll, since it can be absent while the directory reloads
  // after the payment.
  ASSERT_TRUE(waitFor([&] { return rowOf(saved.id) && rowOf(saved.id)->row().paymentText == QStringLiteral("Paid"); }))
      << (rowOf(saved.id) ? rowOf(saved.id)->row().paymentText.toStdString() : std::string("no row"));
  screenshot(5, QStringLiteral("paid"));

  step(6);
  // 6. The new doctor's commission in the ledger (10 % of the bill after the
  //    discount), paid out, and its voucher printed.
  goTo(ShellPage::referralDoctors);
  ASSERT_TRUE(waitFor([&] { return findText(doctorName) != nullptr; })) << "the directory lists the new doctor";
  screenshot(6, QStringLiteral("doctors"));
  click(need(QStringLiteral("tab_") + DoctorsScreenState::kCommissionsTab));
  // Declared outside the wait because the cells are read from it afterwards. It is cleared at the
  // start of each poll so that a row found earlier and since rebuilt is never used.
  QWidget *commissionRow = nullptr;
  ASSERT_TRUE(waitFor([&] {
    commissionRow = nullptr;
    for (QWidget *row : all<QWidget>(QStringLiteral("commissionRow")))
      if (auto *report = row->findChild<QWidget *>(QStringLiteral("commissionReport"));
          report && findText(saved.reportNumber, row))
        commissionRow = row;
    return commissionRow != nullptr;
  })) << "the ledger shows the report's commission";
  // Takes the current commissionRow by reference. A label that isn't found gives an empty string,
  // so the comparison fails with both texts shown.
  const auto cellText = [&](const char *name) {
    auto *label = commissionRow->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
  };
  EXPECT_EQ(cellText("commissionDoctor"), doctorName);
  EXPECT_EQ(cellText("commissionPatient"), patientName);
  // The commission is counted on the bill after the discount: 850 - 50 = 800, and 10 % of that is
  // 80. Counted on the gross total it would be 85.
  EXPECT_EQ(cellText("commissionBill"), QStringLiteral("₹800.00"));
  EXPECT_EQ(cellText("commissionAmount"), QStringLiteral("₹80.00"));
  EXPECT_EQ(cellText("commissionUnpaid"), QStringLiteral("₹80.00"));
  // The period breakdown counts the day's referred cases.
  auto *dayEntry = need<QAbstractButton>(QStringLiteral("ledgerBreakdownEntry"));
  ASSERT_NE(dayEntry, nullptr);
  EXPECT_TRUE(dayEntry->text().startsWith(Clock::now().date().toString(Qt::ISODate) + QStringLiteral(" · ") +
                                          QString::number(all<QWidget>(QStringLiteral("commissionRow")).size()) +
                                          QStringLiteral(" case(s) · Bill ₹")))
      << dayEntry->text().toStdString();
  screenshot(6, QStringLiteral("ledger"));
  // The id is taken from the row before paying, because the ledger may replace its rows afterwards
  // and the pointer would then be stale. paidRow uses it to find the commission again.
  const qint64 commissionId = commissionRow->property("commissionId").toLongLong();
  click(commissionRow->findChild<QWidget *>(QStringLiteral("commissionPay")));
  QDialog *disburse = openDialogNamed(QStringLiteral("disburseDialog"));
  ASSERT_NE(disburse, nullptr);
  EXPECT_EQ(need<QLineEdit>(QStringLiteral("disburseAmountEdit"))->text(), QStringLiteral("80.00"));
  typeInto(need(QStringLiteral("disburseReferenceEdit")), QStringLiteral("UPI-REF-7781"));
  screenshot(6, QStringLiteral("payout"));
  click(QStringLiteral("disburseSubmit"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Commission Payment Recorded"));
  const auto paidRow = [&]() -> QWidget * {
    for (QWidget *row : all<QWidget>(QStringLiteral("commissionRow")))
      if (row->property("commissionId").toLongLong() == commissionId) return row;
    return nullptr;
  };
  // The whole 80 was paid out, so nothing is left open. The label is looked up again on each poll,
  // with null allowed for while the rows change.
  ASSERT_TRUE(waitFor([&] {
    QWidget *row = paidRow();
    auto *unpaid = row ? row->findChild<QLabel *>(QStringLiteral("commissionUnpaid")) : nullptr;
    return unpaid && unpaid->text() == QStringLiteral("₹0.00");
  })) << "the commission is settled";
  click(paidRow()->findChild<QWidget *>(QStringLiteral("commissionVoucher")));
  QString voucher;
  // The voucher may be written some time after the click, so the folder is polled. The path found
  // is assigned to the outer variable and read below.
  ASSERT_TRUE(waitFor([&] {
    voucher = newestFile(documentsFolder() + QStringLiteral("/Vouchers"), QStringLiteral(".html"));
    return !voucher.isEmpty();
  })) << "the voucher was written";
  const QString voucherText = readText(voucher);
  // The payment reference typed in the payout dialog is among the parts, which shows that the
  // voucher describes this payout.
  for (const QString &part :
       {doctorName, patientName, saved.reportNumber, QStringLiteral("80.00"), QStringLiteral("UPI-REF-7781")})
    EXPECT_TRUE(voucherText.contains(part)) << "the voucher shows " << part.toStdString();
  screenshot(6, QStringLiteral("paid_out"));

  step(7);
  // 7. An expense recorded moves the profit and loss; a reagent added and
  //    stocked in and out; a staff member added.
  goTo(ShellPage::incomeExpense);
  const auto tileValue = [&](const char *name) {
    auto *tile = find<WebIconKpiCard>(QString::fromLatin1(name));
    return tile ? tile->value() : QString();
  };
  // An empty text means that the tile isn't there or has no figure yet. The wait makes sure that
  // the values noted next are real ones to compare with.
  ASSERT_TRUE(waitFor([&] { return !tileValue("expensesTileNet").isEmpty(); }));
  const Json financeBefore = jsonAt(serverGet(QStringLiteral("/expenses")), "summary");
  const QString overheadsBefore = tileValue("expensesTileOverheads"), netBefore = tileValue("expensesTileNet");
  click(QStringLiteral("expensesAddExpense"));
  ASSERT_NE(openDialogNamed(QStringLiteral("expenseDialog")), nullptr);
  typeInto(need(QStringLiteral("expenseTitleEdit")), QStringLiteral("Reagent courier charges"));
  typeInto(need(QStringLiteral("expenseAmountEdit")), QStringLiteral("1250"));
  typeInto(need(QStringLiteral("expensePayeeEdit")), QStringLiteral("BlueDart"));
  screenshot(7, QStringLiteral("expense_form"));
  click(QStringLiteral("expenseSave"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Expense Recorded"));
  const Json financeAfter = jsonAt(serverGet(QStringLiteral("/expenses")), "summary");
  // The difference is checked and not the total, because the lab may already have other expenses:
  // whatever the sum was, it must have grown by exactly 1250.
  EXPECT_DOUBLE_EQ(asDouble(jsonAt(financeAfter, "total_expenses")) - asDouble(jsonAt(financeBefore, "total_expenses")),
                   1250)
      << dumpJson(financeAfter).toStdString();
  // Only a change is asked of the tiles; the exact amount is settled by the server's figures
  // above. Once the overheads have moved, the net is expected to have moved with them, without a
  // further wait.
  EXPECT_TRUE(waitFor([&] { return tileValue("expensesTileOverheads") != overheadsBefore; }))
      << "overheads still " << overheadsBefore.toStdString();
  EXPECT_NE(tileValue("expensesTileNet"), netBefore);
  EXPECT_TRUE(waitFor([&] { return findText(QStringLiteral("Reagent courier charges")) != nullptr; }));
  screenshot(7, QStringLiteral("expenses"));

  goTo(ShellPage::inventory);
  click(QStringLiteral("inventoryAddItem"));
  ASSERT_NE(openDialogNamed(QStringLiteral("inventoryItemDialog")), nullptr);
  const QString itemName = QStringLiteral("EDTA Vacutainer Tubes");
  typeInto(need(QStringLiteral("inventoryItemNameEdit")), itemName);
  typeInto(need(QStringLiteral("inventoryItemCodeEdit")), QStringLiteral("EDTA-3ML"));
  typeInto(need(QStringLiteral("inventoryItemCategoryEdit")), QStringLiteral("Consumables"), true);
  typeInto(need(QStringLiteral("inventoryItemUnitEdit")), QStringLiteral("pcs"), true);
  typeInto(need(QStringLiteral("inventoryItemStockEdit")), QStringLiteral("100"), true);
  typeInto(need(QStringLiteral("inventoryItemMinAlertEdit")), QStringLiteral("20"), true);
  screenshot(7, QStringLiteral("inventory_item"));
  click(QStringLiteral("inventoryItemSave"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Inventory Item Saved"));
  // Found by the item's name among the rows of the moment, so it still works after the list has
  // been rebuilt by a save or a stock movement.
  const auto itemRow = [&]() -> QWidget * {
    for (QWidget *row : all<QWidget>(QStringLiteral("inventoryItemRow")))
      if (findText(itemName, row)) return row;
    return nullptr;
  };
  const auto stockText = [&] {
    QWidget *row = itemRow();
    auto *stock = row ? row->findChild<QLabel *>(QStringLiteral("inventoryStock")) : nullptr;
    return stock ? stock->text() : QString();
  };
  ASSERT_TRUE(waitFor([&] { return itemRow() != nullptr; })) << "the item is listed";
  const QString openingStock = stockText();
  // Compared by its beginning, so the label may go on after the number, for instance with the
  // unit.
  EXPECT_TRUE(openingStock.startsWith(QStringLiteral("100"))) << openingStock.toStdString();
  // The order matters, since each round starts from the stock the last one left: 100 + 50 = 150,
  // then 150 - 12 = 138.
  for (const auto &[button, quantity, expected] : std::vector<std::tuple<QString, QString, QString>>{
           {QStringLiteral("inventoryRowStockIn"), QStringLiteral("50"), QStringLiteral("150")},
           {QStringLiteral("inventoryRowStockOut"), QStringLiteral("12"), QStringLiteral("138")}}) {
    click(itemRow()->findChild<QWidget *>(button));
    ASSERT_NE(openDialogNamed(QStringLiteral("stockMoveDialog")), nullptr);
    typeInto(need(QStringLiteral("stockMoveQuantityEdit")), quantity, true);
    typeInto(need(QStringLiteral("stockMoveReasonEdit")), QStringLiteral("Day run"), true);
    click(QStringLiteral("stockMoveRecord"));
    EXPECT_EQ(dismissAlert(), QStringLiteral("Stock Updated"));
    // The new stock must be on the row before the next round begins, or the second movement could
    // start from a row about to be replaced.
    EXPECT_TRUE(waitFor([&] { return stockText().startsWith(expected); }))
        << button.toStdString() << ": " << stockText().toStdString();
  }
  screenshot(7, QStringLiteral("inventory"));

  goTo(ShellPage::usersPermission);
  click(QStringLiteral("staffAdd"));
  ASSERT_NE(openDialogNamed(QStringLiteral("staffDialog")), nullptr);
  const QString staffName = QStringLiteral("Pooja Shinde"), staffEmail = QStringLiteral("pooja.shinde@demo.lab");
  typeInto(need(QStringLiteral("staffFormNameEdit")), staffName);
  typeInto(need(QStringLiteral("staffFormEmailEdit")), staffEmail);
  typeInto(need(QStringLiteral("staffFormPhoneEdit")), QStringLiteral("9822011122"));
  choose(need(QStringLiteral("staffFormRole")), QStringLiteral("Technician"));
  typeInto(need(QStringLiteral("staffFormPasswordEdit")), QStringLiteral("tech#2026"));
  screenshot(7, QStringLiteral("staff_form"));
  click(QStringLiteral("staffCreate"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Staff Member Saved"));
  // The search is limited to the table, so the name standing in some other widget can't pass for a
  // listed member.
  EXPECT_TRUE(waitFor([&] { return findText(staffName, need(QStringLiteral("staffTable"))) != nullptr; }))
      << "the new member is listed";
  screenshot(7, QStringLiteral("staff"));

  step(8);
  // 8. Pre-printed stationery: the lab prints without its header from now
  //    on, and the next printed report follows.
  goTo(ShellPage::settings);
  click(need(QStringLiteral("tab_") + SettingsScreenState::kLetterheadTab));
  choose(need(QStringLiteral("brandingPrintWithHeader")),
         QStringLiteral("✗ Print WITHOUT Header by Default (For Pre-Printed Stationery)"));
  screenshot(8, QStringLiteral("print_settings"));
  click(QStringLiteral("settingsSaveBarButton"));
  EXPECT_EQ(dismissAlert(), QStringLiteral("Settings Saved"));
  // The fallback is true, so an absent setting doesn't count as switched off; the wait ends only
  // on a stored false. The running session must change without a new sign-in, because the prints
  // below are made in it.
  ASSERT_TRUE(waitFor([&] { return !asBool(jsonAt(store().session()->lab.settings, "print_with_header"), true); }))
      << "the signed-in lab takes the saved setting";
  // The same value is read from the server, where it lies under lab and then settings, so a change
  // kept only in the program would be noticed.
  EXPECT_FALSE(asBool(
      jsonAt(jsonAt(jsonAt(serverGet(QStringLiteral("/settings")), "lab"), "settings"), "print_with_header"), true));

  goTo(ShellPage::reports);
  // The pointer from step 2 is replaced, because the page may not be the same object after moving
  // through other pages.
  reports = qobject_cast<ReportsScreen *>(currentPage());
  ASSERT_NE(reports, nullptr);
  // The page can come back with the report still open or with the directory showing. In the second
  // case the report is opened from its row, so both lead to the same point.
  if (!reports->editorReport()) {
    ASSERT_TRUE(waitFor([&] { return rowOf(saved.id) != nullptr; }));
    click(rowOf(saved.id)->findChild<QWidget *>(QStringLiteral("reportFindings")));
  }
  ASSERT_TRUE(waitFor([&] { return reports->editorReport() && reports->editorReport()->id == saved.id; }));
  const QString reportPage = documentsFolder() + QStringLiteral("/Reports/Report_") +
                             DesktopPrintService::safeFileToken(saved.reportNumber) + QStringLiteral(".html");
  // An earlier print can have left this file, and then the wait for its existence would end at
  // once on the old page.
  QFile::remove(reportPage);
  click(QStringLiteral("findingsPrintA4"));
  ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(reportPage); })) << "the report page was written";
  const QString pageHtml = readText(reportPage);
  // The header section stays in the markup and is hidden by the d-none class, so its class is
  // checked and not its absence. The spacer holds the room for what is pre-printed on the paper.
  EXPECT_TRUE(pageHtml.contains(QStringLiteral("class=\"report-header-section d-none\"")))
      << "the header prints hidden";
  EXPECT_TRUE(pageHtml.contains(QStringLiteral("class=\"report-header-blank-spacer\""))) << "its space stays blank";
  // Both copies from step 4 go first, so that the size check can only be met by the new print. The
  // text of the first print is still held in pdfText for the comparison.
  QFile::remove(pdfPath);
  QFile::remove(pdfCopy);
  click(QStringLiteral("findingsOpenPdf"));
  ASSERT_TRUE(waitFor([&] { return QFileInfo(pdfCopy).size() > 1024; }, 40000));
  // The browser prints the page as it is; the own writer draws no text
  // letterhead either way.
  const auto plain = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfPath, QStringLiteral("-")});
  // The banner text is looked for in the first print too. That shows pdftotext can read it, so its
  // absence from the second print comes from the setting.
  if (browserMade && plain) {
    EXPECT_TRUE(pdfText->contains(QStringLiteral("Accurate • Caring • Instant")))
        << "the first print had the letterhead";
    EXPECT_FALSE(plain->contains(QStringLiteral("Accurate • Caring • Instant"))) << "the header banner is gone";
    EXPECT_TRUE(plain->contains(patientName)) << "the report itself still prints";
  }
  screenshot(8, QStringLiteral("printed_without_header"));

  // What the server holds now, field by field, is what was done at the desk,
  // each record once.
  step(9);
  // Returns a value, so it can't use ASSERT; a bad answer is recorded with its path.
  const auto listOf = [&](const QString &path, const char *key) {
    const Json answer = serverGet(path);
    EXPECT_TRUE(answer.is_object()) << "no answer to " << path.toStdString();
    return jsonAt(answer, key);
  };
  // The match is exact, since a search on the server may return more than was meant. All matches
  // are kept and not just the first, so the size checks below catch a record saved twice. Anything
  // but an array gives an empty list.
  const auto named = [](const Json &list, const char *key, const QString &value) {
    QList<Json> out;
    if (list.is_array())
      for (const Json &record : list)
        if (asStr(jsonAt(record, key)) == value) out << record;
    return out;
  };
  const QList<Json> patients = named(listOf(QStringLiteral("/patients?search=Kiran"), "patients"), "name", patientName);
  // Guards the front() below, which needs a non-empty list, and shows that saving the entry made
  // one patient and not two.
  ASSERT_EQ(patients.size(), 1);
  const PatientModel patient = PatientModel::fromJson(patients.front());
  EXPECT_EQ(patient.phone.value_or(QString()), QStringLiteral("9812345678"));
  EXPECT_EQ(patient.age, 42);
  EXPECT_EQ(patient.ageUnit, QStringLiteral("Years"));
  EXPECT_EQ(patient.gender, QStringLiteral("Male"));
  EXPECT_EQ(patient.reportsCount, 1);

  // Read from the server and not from the editor. Both payments must have been added up: 300 + 500
  // = 800 paid, and 850 - 50 - 800 leaves 0.
  const DiagnosticReportModel held =
      DiagnosticReportModel::fromJson(asMap(jsonAt(serverGet(QStringLiteral("/reports/%1").arg(saved.id)), "report")));
  EXPECT_EQ(held.patientId, patient.id);
  EXPECT_EQ(held.status, QStringLiteral("verified"));
  EXPECT_EQ(held.paymentStatus, QStringLiteral("paid"));
  EXPECT_DOUBLE_EQ(held.totalAmount, 850);
  EXPECT_DOUBLE_EQ(held.discountAmount, 50);
  EXPECT_DOUBLE_EQ(held.paidAmount, 800);
  EXPECT_DOUBLE_EQ(held.balanceDue(), 0);
  EXPECT_EQ(held.referredBy.value_or(QString()), doctorName);
  EXPECT_EQ(held.clinicalNotes.value_or(QString()), QStringLiteral("Mild anaemia with neutrophilic leucocytosis."));
  // A blood count is held as many lines with one catalogue name, so repeated names are dropped and
  // three tests remain. The first occurrence sets the order, which therefore has to be the order
  // of picking.
  QStringList heldTests;
  for (const DiagnosticReportItemModel &line : held.items)
    if (!heldTests.contains(line.catalogName.value_or(line.testName)))
      heldTests << line.catalogName.value_or(line.testName);
  EXPECT_EQ(heldTests, (QStringList{QStringLiteral("Complete Blood Count"), QStringLiteral("Blood Sugar Fasting"),
                                    QStringLiteral("Thyroid Stimulating Hormone")}));
  QMap<QString, QString> results;
  // Results are gathered by test name, so the check below doesn't depend on the order of the
  // lines. The flags are compared on each line at the same time.
  for (const DiagnosticReportItemModel &line : held.items) {
    results[line.testName] = line.resultValue.value_or(QString());
    EXPECT_EQ(line.isAbnormal, outOfRange.contains(line.testName)) << "flag of " << line.testName.toStdString();
  }
  for (const auto &[name, value] : typed + derived) EXPECT_EQ(results.value(name), value) << name.toStdString();

  const QList<Json> doctors = named(listOf(QStringLiteral("/doctors"), "doctors"), "name", doctorName);
  ASSERT_EQ(doctors.size(), 1);
  const ReferralDoctorModel doctor = ReferralDoctorModel::fromJson(doctors.front());
  EXPECT_EQ(doctor.commissionType, QStringLiteral("percentage"));
  EXPECT_DOUBLE_EQ(doctor.commissionPercentage, 10);
  EXPECT_EQ(doctor.clinicHospitalName.value_or(QString()), QStringLiteral("Kulkarni Clinic"));
  EXPECT_EQ(doctor.specialization.value_or(QString()), QStringLiteral("Pathologist"));
  EXPECT_EQ(doctor.phone.value_or(QString()), QStringLiteral("9811122233"));
  const Json commissions = listOf(QStringLiteral("/doctors/commissions?doctor_id=%1").arg(doctor.id), "commissions");
  // The doctor was created during this run, so a second commission would mean that the report was
  // counted twice. The literal is unsigned to match the JSON container's size type.
  ASSERT_EQ(commissions.size(), 1u);
  const DoctorCommissionModel commission = DoctorCommissionModel::fromJson(commissions.front());
  EXPECT_EQ(commission.diagnosticReportId.value_or(0), saved.id);
  EXPECT_DOUBLE_EQ(commission.totalBillAmount, 800);
  EXPECT_DOUBLE_EQ(commission.commissionAmount, 80);
  EXPECT_DOUBLE_EQ(commission.paidAmount, 80);
  EXPECT_EQ(commission.status, QStringLiteral("paid"));
  // Asks for the payouts of this commission alone: one payment of the full 80, carrying the
  // reference typed in the dialog.
  const DoctorTransactionData payouts = DoctorTransactionData::fromJson(
      serverGet(QStringLiteral("/doctors/transactions?commission_id=%1").arg(commission.id)));
  ASSERT_EQ(payouts.transactions.size(), 1);
  EXPECT_DOUBLE_EQ(payouts.transactions.front().amount, 80);
  EXPECT_EQ(payouts.transactions.front().paymentReference.value_or(QString()), QStringLiteral("UPI-REF-7781"));

  const QList<Json> expenses =
      named(listOf(QStringLiteral("/expenses"), "expenses"), "title", QStringLiteral("Reagent courier charges"));
  ASSERT_EQ(expenses.size(), 1);
  const ExpenseModel expense = ExpenseModel::fromJson(expenses.front());
  EXPECT_DOUBLE_EQ(expense.amount, 1250);
  EXPECT_EQ(expense.payeeName.value_or(QString()), QStringLiteral("BlueDart"));

  // Items and stock log are taken from one answer, so the final stock and the movements behind it
  // belong to the same moment.
  const Json inventory = serverGet(QStringLiteral("/inventory"));
  const QList<Json> items = named(jsonAt(inventory, "items"), "name", itemName);
  ASSERT_EQ(items.size(), 1);
  const InventoryItemModel item = InventoryItemModel::fromJson(items.front());
  EXPECT_EQ(item.itemCode.value_or(QString()), QStringLiteral("EDTA-3ML"));
  EXPECT_EQ(item.category, QStringLiteral("Consumables"));
  EXPECT_EQ(item.unit, QStringLiteral("pcs"));
  // The opening 100, plus 50 in and 12 out, gives 138; the log checked below has to explain the
  // difference.
  EXPECT_DOUBLE_EQ(item.currentStock, 138);
  EXPECT_DOUBLE_EQ(item.minAlertStock, 20);
  // The log covers other items as well, so entries are filtered by item id and written as text
  // such as "stock_in 50". Exactly two are expected, which means that the opening stock of 100
  // isn't logged as a movement. Their order is not checked.
  QStringList movements;
  for (const Json &log : jsonAt(inventory, "stock_logs")) {
    const InventoryStockLogModel m = InventoryStockLogModel::fromJson(log);
    if (m.inventoryItemId == item.id) movements.prepend(m.type + QLatin1Char(' ') + NumberText::fixed(m.quantity, 0));
  }
  EXPECT_EQ(movements.size(), 2) << movements.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(movements.contains(QStringLiteral("stock_in 50")) && movements.contains(QStringLiteral("stock_out 12")))
      << movements.join(QStringLiteral(", ")).toStdString();

  // Looked up by email and not by name, so the name itself can be checked on the record found.
  const QList<Json> staff = named(listOf(QStringLiteral("/staff"), "staff"), "email", staffEmail);
  ASSERT_EQ(staff.size(), 1);
  const StaffMemberModel member = StaffMemberModel::fromJson(staff.front());
  EXPECT_EQ(member.name, staffName);
  EXPECT_EQ(member.role, QStringLiteral("Technician"));
  EXPECT_EQ(member.phone.value_or(QString()), QStringLiteral("9822011122"));
  EXPECT_EQ(member.status, QStringLiteral("active"));
  // With the server answering all day, each change must have gone straight out and none been put
  // aside for later sending.
  EXPECT_TRUE(store().pendingQueue().isEmpty()) << "nothing was left to send";

  std::cout << "[ day ] online run took " << run.elapsed() << " ms" << std::endl;
}
