// CSV exports, voucher and statement pages, and the report PDF export with a
// scripted browser (through the hand-off), a real shell script that hangs,
// and, where installed, the real Chromium.
#include "services/print/print_service.h"

#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/patient_records.h"
#include "services/platform/system_handoff.h"
#include "support/fake_handoff.h"
#include "support/process_checks.h"
#include "support/print_test_access.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// A file that can't be opened reads as empty bytes, so a missing file shows up as a failed
// comparison with the expected content and not as a crash.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a void function and leaves only this helper, so the calling test goes on after
// a failed open. Opening with WriteOnly cuts an existing file to nothing first, and the destructor
// flushes and closes it, so the bytes can be read as soon as the call returns.
void writeAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Builds an expected path below the test's own user profile. The exporters must arrive at the same
// place by themselves, so a changed folder name has to be changed here too.
QString documents(const QString &sub) {
  return testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP/") + sub;
}

// Lists files and folders at every depth, hidden ones included, as paths relative to dir. An empty
// list therefore shows that an export cleaned up after itself. Sorting makes the result
// independent of the order in which the file system returns entries.
QStringList entriesUnder(const QString &dir) {
  QStringList out;
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
  out.sort();
  return out;
}

bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Waits at most 30 seconds and returns standard output alone. A program that doesn't start gives
// an empty string, which then fails the caller's contains() checks.
QString runTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Month, day, hour, minute and second all have one digit, so the expected stamp 20260301_090507
// also proves the zero padding.
const QDateTime kNow(QDate(2026, 3, 1), QTime(9, 5, 7));

PatientModel patient(const QString &name) {
  PatientModel p;
  p.name = name;
  p.patientId = QStringLiteral("UHID-1");
  p.phone = QStringLiteral("98450 11111");
  return p;
}

// Fields not passed in keep the model's defaults. The expected CSV rows rely on that: a row that
// sets no status prints "sample_collected" and "paid".
DiagnosticReportModel reportRow(const QString &number, std::optional<PatientModel> p, double total, double discount,
                                double paid) {
  DiagnosticReportModel r;
  r.reportNumber = number;
  r.patient = std::move(p);
  r.totalAmount = total;
  r.discountAmount = discount;
  r.paidAmount = paid;
  return r;
}

// The texts carry an ampersand, angle brackets, double quotes and a comma, so one record exercises
// both CSV quoting and HTML escaping. It is also overpaid, 300 against 250, so the unpaid amount
// must come out as 0.00 and not as -50.00.
DoctorCommissionModel commission() {
  DoctorCommissionModel c;
  c.id = 41;
  c.doctorName = QStringLiteral("Dr. Meera & Sons <Clinic>");
  c.doctorClinicHospitalName = QStringLiteral("City \"Care\"");
  c.patientName = QStringLiteral("Anil, Kumar");
  c.reportNumber = QStringLiteral("SUN-9");
  c.totalBillAmount = 2000;
  c.commissionPercentage = 12.5;
  c.commissionRate = 12.5;
  c.commissionAmount = 250;
  c.paidAmount = 300;
  c.status = QStringLiteral("partial");
  c.paidAt = QStringLiteral("2026-02-20");
  c.paymentReference = QStringLiteral("UPI-77");
  return c;
}

LabSession session() {
  LabSession s;
  s.lab.name = QStringLiteral("Sunrise & Co Labs");
  return s;
}

// Keeps documents out of the test-mode paths for one test: the report PDF
// export then looks for browsers, uses the real downloads folder and a
// temporary folder of the test's own.
class NotTestMode {
public:
  // Members are built before this body runs, so both folders are created under the old temporary
  // folder. The script folder is thus not inside m_tmp, and a test can expect m_tmp to be empty
  // after an export.
  NotTestMode() {
    qunsetenv(testenv::kTestRunVariable);
    m_oldTmp = qgetenv(kTempVariable);
    m_oldPath = qgetenv("PATH");
    qputenv(kTempVariable, m_tmp.path().toUtf8());
  }
  // Environment variables and the export limits belong to the whole process, so they are put back
  // here for the tests that follow. Assigning {} returns a shortened browser time limit to its
  // default. The two folders are deleted after this body, when the members are destroyed.
  ~NotTestMode() {
    qputenv(testenv::kTestRunVariable, "1");
    qputenv(kTempVariable, m_oldTmp);
    qputenv("PATH", m_oldPath);
    DesktopPrintService::pdfExportLimits() = {};
  }
  QString tmp() const { return m_tmp.path(); }
  // Only a stand-in "chromium" (made by the test) is on the search path.
  QString useBrowserScript(const QByteArray &script) {
    // Among the names looked up on the search path, the finder prefers "chromium", as the finder
    // test below shows. The script is therefore chosen even where a system folder holds a browser
    // under one of the other names.
    const QString path = m_bin.filePath(QStringLiteral("chromium"));
    writeAll(path, script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script's folder comes first so that it wins over an installed program of the same name.
    // The system folders stay behind it because the scripts call tools such as sleep and mkdir.
    qputenv("PATH", m_bin.path().toUtf8() + ":/usr/bin:/bin");
    return path;
  }
  // Leaves only the script folder on the search path, which is empty as long as useBrowserScript()
  // has not been called on this object.
  void noBrowser() { qputenv("PATH", m_bin.path().toUtf8()); }

private:
  // The variable the temporary folder is read from (QDir::tempPath).
#ifdef Q_OS_WIN
  static constexpr const char *kTempVariable = "TMP";
#else
  static constexpr const char *kTempVariable = "TMPDIR";
#endif
  // Takes the place of the system's temporary folder during the test, so whatever an export leaves
  // behind can be seen with entriesUnder(tmp()).
  QTemporaryDir m_tmp;
  QTemporaryDir m_bin;
  QByteArray m_oldTmp;
  QByteArray m_oldPath;
};

// Returns the rest of the first argument that starts with the prefix: "--print-to-pdf=/a/b.pdf"
// with the prefix "--print-to-pdf=" gives "/a/b.pdf". The equals sign must be part of the prefix,
// or "--print-to-pdf-no-header" would match as well. Without a match the result is a null string.
QString argValue(const QStringList &args, const QString &prefix) {
  for (const QString &a : args)
    if (a.startsWith(prefix)) return a.mid(prefix.size());
  return QString();
}

// The slash and the space in the number can't stay in the file name. Both become underscores, so
// the tests expect "Report_SUN_2026_07.pdf".
DiagnosticReportModel pdfReport() {
  DiagnosticReportModel r;
  r.reportNumber = QStringLiteral("SUN/2026 07");
  r.patient = patient(QStringLiteral("Ravi Kumar"));
  DiagnosticReportItemModel it;
  it.testName = QStringLiteral("Glucose");
  it.resultValue = QStringLiteral("90");
  r.items = {it};
  return r;
}

LabInfo plainLab() {
  LabInfo lab;
  lab.name = QStringLiteral("Sunrise Labs");
  return lab;
}

// Runs the export to its end before returning, so callers can check files and recorded calls
// straight away. The base address matters to the letterhead tests, which pass their local server.
QString exportPdf(const LabInfo &lab, bool openAfterSave = false, const QString &base = QString()) {
  return testenv::run(DesktopPrintService::downloadReportPdf(base, {}, {}, lab, pdfReport(), openAfterSave));
}

// testenv::run never returns for a task that throws (QCoro's waitFor drops
// the exception), so failures are caught inside a coroutine of our own.
template <typename T> QCoro::Task<bool> failsWithFileSystemError(QCoro::Task<T> task) {
  try {
    // The task is moved because the coroutine takes over its ownership. The await has to stand
    // inside the try block, since that is where the task's exception is thrown again.
    co_await std::move(task);
  } catch (const FileSystemError &) {
    // Only this exception type is turned into an answer. Any other one leaves this coroutine too
    // and runs into the waiting problem described above.
    co_return true;
  }
  co_return false;
}

// Recognises the built-in writer by its exact opening bytes and its Helvetica-Bold font. Output
// from a browser, the filler bytes of the scripted runs and an empty read all give false.
bool isOwnWriterPdf(const QByteArray &bytes) {
  return bytes.startsWith("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>") &&
         bytes.contains("/BaseFont /Helvetica-Bold");
}

} // namespace

// ---------------------------------------------------------------- CSV

TEST(CsvExportTest, ReportsFileMatchesByteForByte) {
  // The clock must be fixed before the export, because the file name contains the current second.
  testenv::fixClock(kNow);
  ScopedFakeHandoff fake;
  // 10.125 and 0.125 are exact in binary, so they are true ties and round away from zero to 10.13
  // and 0.13. The balance is computed from the unrounded values: 10.125 - 0.125 - 5 = 5.00.
  DiagnosticReportModel quoted =
      reportRow(QStringLiteral("R-1"), patient(QStringLiteral("Ravi \"Raju\" Kumar, Jr")), 10.125, 0.125, 5);
  quoted.referredBy = QStringLiteral("Dr. Rao");
  quoted.status = QStringLiteral("verified");
  quoted.paymentStatus = QStringLiteral("partial");
  // A patient without a phone must give an empty quoted field, so that the later columns keep
  // their places.
  quoted.patient->phone = std::nullopt;
  // Without a patient the name, UHID and phone columns are all empty. The balance would be 1000 -
  // 100 - 1200 = -300, and the file must show 0.00.
  DiagnosticReportModel orphan = reportRow(QStringLiteral("R-2"), std::nullopt, 1000, 100, 1200);
  DiagnosticReportModel extra = reportRow(QStringLiteral("R-3"), patient(QStringLiteral("Asha")), 500, 0, 100);
  // Surcharge and round-off have no columns of their own but do count in the balance: 500 - 0 + 50
  // - 0.5 - 100 = 449.50.
  extra.surchargeAmount = 50;
  extra.roundOffAmount = -0.5;

  const QString path = testenv::run(DesktopPrintService::exportReportsCsv({quoted, orphan, extra}));
  EXPECT_EQ(path, documents(QStringLiteral("Exports/Reports_20260301_090507.csv")));
  EXPECT_EQ(readAll(path),
            QByteArray("Report Number,Patient Name,UHID,Phone,Referred By,Status,Payment Status,Total,Discount,Paid,"
                       "Balance\n"
                       "\"R-1\",\"Ravi \"\"Raju\"\" Kumar, Jr\",\"UHID-1\",\"\",\"Dr. Rao\",\"verified\",\"partial\","
                       "10.13,0.13,5.00,5.00\n"
                       "\"R-2\",\"\",\"\",\"\",\"\",\"sample_collected\",\"paid\",1000.00,100.00,1200.00,0.00\n"
                       "\"R-3\",\"Asha\",\"UHID-1\",\"98450 11111\",\"\",\"sample_collected\",\"paid\",500.00,0.00,"
                       "100.00,449.50\n"));
  // The reports export only writes its file, while the ledger export in the next test also opens
  // it.
  EXPECT_TRUE(fake->callsOf(QStringLiteral("openTarget")).isEmpty());

  // Same second: the same name, replaced; an empty list is the header alone.
  EXPECT_EQ(testenv::run(DesktopPrintService::exportReportsCsv({})), path);
  EXPECT_EQ(readAll(path), QByteArray("Report Number,Patient Name,UHID,Phone,Referred By,Status,Payment Status,Total,"
                                      "Discount,Paid,Balance\n"));
}

TEST(CsvExportTest, LedgerFileMatchesByteForByteAndOpens) {
  testenv::fixClock(kNow);
  ScopedFakeHandoff fake;
  DoctorCommissionModel bare;
  bare.id = 7;
  bare.commissionPercentage = 10;
  bare.commissionAmount = 100.005; // just below the tie in binary
  // The unpaid amount is 100.005 - 0.5 = 99.505, which also lies just below its tie in binary and
  // so prints as 99.50, not 99.51.
  bare.paidAmount = 0.5;
  const QString path = testenv::run(DesktopPrintService::exportDoctorLedgerCsv({commission(), bare}));
  EXPECT_EQ(path, documents(QStringLiteral("Exports/doctor-commissions-20260301_090507.csv")));
  EXPECT_EQ(readAll(path),
            QByteArray("ID,Doctor Name,Hospital/Clinic,Patient,Bill Amount (INR),Commission %,Total Commission (INR),"
                       "Paid Commission (INR),Unpaid Commission (INR),Status,Paid At,Payment Reference\n"
                       "41,\"Dr. Meera & Sons <Clinic>\",\"City \"\"Care\"\"\",\"Anil, Kumar\",2000.00,12.5%,250.00,"
                       "300.00,0.00,\"PARTIAL\",\"2026-02-20\",\"UPI-77\"\n"
                       "7,\"\",\"\",\"\",0.00,10.0%,100.00,0.50,99.50,\"PENDING\",\"\",\"\"\n"));
  // Exactly one open request is expected, and its only argument must be the path that the export
  // returned.
  const auto opened = fake->callsOf(QStringLiteral("openTarget"));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].arguments, QStringList{path});
}

TEST(CsvExportTest, TextsThatLookLikeFormulasStayText) {
  testenv::fixClock(kNow);
  ScopedFakeHandoff fake;
  // A leading equals sign, plus, minus, at sign, tab or carriage return gets an apostrophe in
  // front. A leading space or the same signs further inside the text change nothing, and an empty
  // name stays an empty field.
  const struct {
    QString name;
    QByteArray field;
  } cases[] = {
      {QStringLiteral("=HYPERLINK(\"http://x.test\",\"y\")"), "\"'=HYPERLINK(\"\"http://x.test\"\",\"\"y\"\")\""},
      {QStringLiteral("+91 98450"), "\"'+91 98450\""},
      {QStringLiteral("-5"), "\"'-5\""},
      {QStringLiteral("@SUM(A1)"), "\"'@SUM(A1)\""},
      {QStringLiteral("\tcmd"), "\"'\tcmd\""},
      {QStringLiteral("\rcmd"), "\"'\rcmd\""},
      {QStringLiteral(" =x"), "\" =x\""},
      {QStringLiteral("Ravi=Raju-Kumar"), "\"Ravi=Raju-Kumar\""},
      {QString(), "\"\""},
  };
  for (const auto &c : cases) {
    DiagnosticReportModel r = reportRow(QStringLiteral("R-1"), patient(c.name), 10, 0, 0);
    const QByteArray csv = readAll(testenv::run(DesktopPrintService::exportReportsCsv({r})));
    // The search includes the line start and both neighbouring columns. This proves that the
    // apostrophe is inside the quotes and that the field has not spilled into another column or
    // row.
    EXPECT_TRUE(csv.contains("\n\"R-1\"," + c.field + ",\"UHID-1\",")) << c.name.toStdString() << "\n"
                                                                       << csv.toStdString();
  }
  // References and notes of the ledger too; numbers, negative ones included, never.
  DoctorCommissionModel c = commission();
  c.doctorName = QStringLiteral("-Dr. X");
  c.paymentReference = QStringLiteral("=1+2");
  // This column is written as a number without quotes, so its minus sign must not get the
  // apostrophe that the doctor's name gets above.
  c.totalBillAmount = -5;
  const QByteArray ledger = readAll(testenv::run(DesktopPrintService::exportDoctorLedgerCsv({c})));
  EXPECT_TRUE(ledger.endsWith("41,\"'-Dr. X\",\"City \"\"Care\"\"\",\"Anil, Kumar\",-5.00,12.5%,250.00,300.00,0.00,"
                              "\"PARTIAL\",\"2026-02-20\",\"'=1+2\"\n"))
      << ledger.toStdString();
}

TEST(CsvExportTest, FolderThatCannotBeMadeReachesTheCaller) {
  // A file where the documents folder should be.
  QDir(testenv::userProfileDir()).mkpath(QStringLiteral("Documents"));
  // A plain file in the folder's place makes creating the folder fail whatever rights the test
  // runs with, which removing write permission would not do for an administrator.
  writeAll(testenv::userProfileDir() + QStringLiteral("/Documents/Qor_Lab_ERP"), "x");
  EXPECT_TRUE(testenv::run(failsWithFileSystemError(DesktopPrintService::exportReportsCsv({}))));
  EXPECT_TRUE(testenv::run(failsWithFileSystemError(DesktopPrintService::exportDoctorLedgerCsv({}))));
}

// ---------------------------------------------------------------- Voucher and statement

TEST(VoucherPageTest, ShowsFiguresEscapedAndWritesItsFile) {
  testenv::fixClock(kNow);
  ScopedFakeHandoff fake;
  DoctorCommissionModel c = commission();
  // The three entries cover the forms an amount can take: text that is a number, text with a
  // thousands comma, and a real number. The last two also lack date, mode and reference, so the
  // page has to fill those in.
  c.paymentHistory = {
      Json{{"paid_at", "2026-02-01"}, {"payment_mode", "UPI"}, {"payment_reference", "R<1>"}, {"amount", "150.5"}},
      Json{{"amount", "1,000"}}, Json{{"amount", 149.995}}};
  // Building the page neither writes nor opens anything. The text is kept so that it can be
  // compared with the file written at the end of the test.
  const QString html = DesktopPrintService::buildCommissionVoucherHtml(c, session());
  EXPECT_TRUE(html.startsWith(QStringLiteral("<!DOCTYPE html>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Commission Payout Voucher #41</title>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<h2>Sunrise &amp; Co Labs</h2>")));
  EXPECT_TRUE(html.contains(QStringLiteral("DOCTOR COMMISSION SETTLEMENT VOUCHER (PARTIAL)")));
  EXPECT_TRUE(html.contains(QStringLiteral("Voucher #41 &bull; Last Payment: 2026-02-20")));
  EXPECT_TRUE(html.contains(QStringLiteral("<b>Dr. Meera &amp; Sons &lt;Clinic&gt;</b> (City &quot;Care&quot;)")));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>Referred Patient</th><td>Anil, Kumar</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>Total Patient Bill</th><td>\u20B92000.00</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>Commission Rate / Share</th><td><b>12.5%</b></td>")));
  EXPECT_TRUE(
      html.contains(QStringLiteral("<tr class=\"amount-row\"><th>Total Paid So Far</th><td>\u20B9300.00</td>")));
  // Overpaid: no negative due, in green.
  EXPECT_TRUE(html.contains(QStringLiteral("color:#16a34a;\">\u20B90.00</b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>Latest Settlement Ref</th><td>UPI-77</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("PAYMENT INSTALLMENT HISTORY")));
  EXPECT_TRUE(
      html.contains(QStringLiteral("<td>2026-02-01</td><td>UPI</td><td>R&lt;1&gt;</td><td><b>\u20B9150.50</b>")));
  // "1,000" does not parse as a number and is shown as zero, not as 1 or 1000. The missing fields
  // of this entry become a dash, "Cash" and another dash.
  EXPECT_TRUE(html.contains(QStringLiteral("<td>-</td><td>Cash</td><td>-</td><td><b>\u20B90.00</b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<td><b>\u20B9150.00</b>"))); // 149.995 as text parses; half away
  EXPECT_TRUE(html.contains(QStringLiteral("Doctor / Receiver Signature")));
  EXPECT_TRUE(html.contains(QStringLiteral("Authorized Lab Signatory")));
  EXPECT_TRUE(html.contains(QStringLiteral("window.print()")));

  DoctorCommissionModel bare;
  bare.id = 5;
  bare.commissionAmount = 500;
  bare.paidAmount = 200;
  // A payment date that is present but null counts as missing, so the page prints today's date
  // from the fixed clock.
  bare.paidAt = QString();
  const QString plain = DesktopPrintService::buildCommissionVoucherHtml(bare, session());
  EXPECT_TRUE(plain.contains(QStringLiteral("Last Payment: 01 Mar 2026")));
  EXPECT_TRUE(plain.contains(QStringLiteral("<th>Referral Doctor</th><td><b>Referral Doctor</b></td>")));
  EXPECT_TRUE(plain.contains(QStringLiteral("<th>Diagnostic Report No</th><td>N/A</td>")));
  // 500 - 200 leaves 300 due, shown in red, in contrast to the green zero of the overpaid voucher
  // above.
  EXPECT_TRUE(plain.contains(QStringLiteral("color:#dc2626;\">\u20B9300.00</b>")));
  EXPECT_TRUE(plain.contains(QStringLiteral("Cash / Direct Transfer")));
  // Without payment entries the whole history section is left out, heading included.
  EXPECT_FALSE(plain.contains(QStringLiteral("INSTALLMENT")));

  const QString path = testenv::run(DesktopPrintService::generateAndOpenCommissionVoucherHtml(c, session()));
  // The name holds only the commission's id and no time, so printing the same voucher again leads
  // to the same path.
  EXPECT_EQ(path, documents(QStringLiteral("Vouchers/Commission_Voucher_41.html")));
  // The comparison needs the fixed clock as well as the same input, because the page can contain
  // the current date.
  EXPECT_EQ(QString::fromUtf8(readAll(path)), html);
  ASSERT_EQ(fake->callsOf(QStringLiteral("openTarget")).size(), 1);
  EXPECT_EQ(fake->callsOf(QStringLiteral("openTarget"))[0].arguments, QStringList{path});
}

TEST(StatementPageTest, ShowsSummaryAndRows) {
  // An evening hour tells the two formats apart: the page prints 09:04 PM, while the file name
  // uses the 24-hour form 210400.
  testenv::fixClock(QDateTime(QDate(2026, 3, 1), QTime(21, 4, 0)));
  ScopedFakeHandoff fake;
  DoctorTransactionData data;
  data.scopeName = QStringLiteral("Dr. <Rao>");
  data.totalCommission = 1000;
  data.totalPaid = 600.5;
  data.totalUnpaid = 399.5;
  // Deliberately differs from the two rows given below. The page must print the summary it was
  // handed and not count the rows.
  data.transactionCount = 9;
  DoctorTransactionModel t1;
  t1.commissionId = 12;
  t1.doctorName = QStringLiteral("Dr. A & B");
  t1.patientName = QStringLiteral("Ravi");
  t1.amount = 250.125;
  t1.paymentMode = QStringLiteral("UPI");
  t1.paidAtFormatted = QStringLiteral("01 Mar 2026, 09:00 AM");
  t1.notes = QStringLiteral("first");
  // The copy differs only in report number, reference and notes. The first row, lacking a report
  // number, falls back to "Entry #12", and lacking a reference, it shows a dash before its note.
  // The second row has no note, so the reference must stand alone without a trailing separator.
  DoctorTransactionModel t2 = t1;
  t2.reportNumber = QStringLiteral("SUN-3");
  t2.paymentReference = QStringLiteral("REF-9");
  t2.notes = QString();
  data.transactions = {t1, t2};

  const QString html = DesktopPrintService::buildDoctorTransactionHistoryHtml(data, session());
  EXPECT_TRUE(html.contains(QStringLiteral("<title>Commission Transaction History - Dr. &lt;Rao&gt;</title>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<h2>Sunrise &amp; Co Labs \u2014 Commission Transaction History</h2>")));
  EXPECT_TRUE(html.contains(QStringLiteral("Scope: <b>Dr. &lt;Rao&gt;</b> &bull; Printed: 01 Mar 2026, 09:04 PM")));
  EXPECT_TRUE(html.contains(QStringLiteral("Total Commission: <b>\u20B91000.00</b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("Paid Commission: <b style=\"color:#15803d;\">\u20B9600.50</b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("Unpaid Commission: <b style=\"color:#b91c1c;\">\u20B9399.50</b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("Transactions: <b>9</b>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<th>Date &amp; Time</th>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>1</td><td>01 Mar 2026, 09:00 AM</td><td><b>Dr. A &amp; B</b></td>"
                                           "<td>Entry #12 (Ravi)</td><td><span class=\"badge\">UPI</span></td>")));
  // 250.125 is exact in binary and therefore a true tie, which rounds away from zero to 250.13.
  EXPECT_TRUE(html.contains(QStringLiteral("\u20B9250.13</td><td>- \u2014 first</td></tr>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>2</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<td>SUN-3 (Ravi)</td>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<td>REF-9</td></tr>")));

  const QString path = testenv::run(DesktopPrintService::generateAndOpenDoctorTransactionHistoryHtml(data, session()));
  EXPECT_EQ(path, documents(QStringLiteral("Transactions/Commission_Transactions_20260301_210400.html")));
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_EQ(fake->callsOf(QStringLiteral("openTarget")).size(), 1);
}

// ---------------------------------------------------------------- Report PDF export

TEST(ReportPdfExportTest, BrowserFinderTakesTheFirstInstalledInOrder) {
  NotTestMode env;
  QTemporaryDir root;
  const QString x = root.filePath(QStringLiteral("x86")), p = root.filePath(QStringLiteral("pf")),
                l = root.filePath(QStringLiteral("local"));
  // These variables feed the finder's fixed install locations. NotTestMode does not restore them,
  // so the end of the test removes them itself.
  qputenv("ProgramFiles(x86)", x.toUtf8());
  qputenv("ProgramFiles", p.toUtf8());
  qputenv("LOCALAPPDATA", l.toUtf8());
  // The Windows paths are plain file names here, backslashes and all.
  const QStringList windowsOrder{
      x + "\\Microsoft\\Edge\\Application\\msedge.exe", p + "\\Microsoft\\Edge\\Application\\msedge.exe",
      p + "\\Google\\Chrome\\Application\\chrome.exe",  x + "\\Google\\Chrome\\Application\\chrome.exe",
      l + "\\Google\\Chrome\\Application\\chrome.exe",  p + "\\BraveSoftware\\Brave-Browser\\Application\\brave.exe"};
  // With nothing on the search path, only the fixed locations can answer. That is also why the
  // final lookup, after the last file is gone, must find nothing.
  env.noBrowser();
  for (const QString &path : windowsOrder) {
    // On Windows the backslashes are folders.
    QDir().mkpath(QFileInfo(QDir::fromNativeSeparators(path)).path());
    writeAll(path, "exe");
  }
  // All the files exist at the start and are removed one at a time. Each expected path must
  // therefore win over every later one in the list, which a test with one file at a time would not
  // show.
  for (const QString &expected : windowsOrder) {
    EXPECT_EQ(DesktopPrintServiceTestAccess::findChromiumExecutable(), std::optional(expected));
    QFile::remove(expected);
  }
  EXPECT_EQ(DesktopPrintServiceTestAccess::findChromiumExecutable(), std::nullopt);

#ifndef Q_OS_WIN
  // Then the browsers on the search path, in their order (Linux names).
  const QString bin = root.filePath(QStringLiteral("bin"));
  QDir().mkpath(bin);
  qputenv("PATH", bin.toUtf8());
  // The names run from the least to the most preferred. The files made earlier stay in place, so
  // each new one must be chosen over all of them, and "chromium" comes out as the first choice.
  for (const char *name : {"brave-browser", "microsoft-edge", "google-chrome", "chromium-browser", "chromium"}) {
    const QString path = bin + QLatin1Char('/') + QLatin1String(name);
    writeAll(path, "#!/bin/sh\n");
    // A search for executables skips a file without the execute permission, so writing the file
    // alone would not be enough.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(DesktopPrintServiceTestAccess::findChromiumExecutable(), std::optional(path)) << name;
  }
#endif
  qunsetenv("ProgramFiles(x86)");
  qunsetenv("ProgramFiles");
  qunsetenv("LOCALAPPDATA");
}

TEST(ReportPdfExportTest, TestModeUsesOwnWriterAndNeverOpens) {
  NotTestMode env; // for its private TMPDIR
  // Switches test mode back on after the constructor cleared it, so this test has the private
  // temporary folder and test mode at once.
  qputenv(testenv::kTestRunVariable, "1");
  ScopedFakeHandoff fake;
  // A browser is there to be found, so the missing run call below shows that test mode skips it,
  // and not merely that none was available.
  env.useBrowserScript("#!/bin/sh\nexit 0\n");
  const QString path = exportPdf(plainLab(), /*openAfterSave=*/true);
  EXPECT_EQ(path, env.tmp() + QStringLiteral("/qor_lab_erp_test_downloads/Report_SUN_2026_07.pdf"));
  EXPECT_TRUE(isOwnWriterPdf(readAll(path)));
  // The copy in the documents folder must be byte-identical to the file in the downloads folder.
  EXPECT_EQ(readAll(documents(QStringLiteral("Reports/Report_SUN_2026_07.pdf"))), readAll(path));
  EXPECT_TRUE(fake->calls.isEmpty()); // no browser, no opening
}

TEST(ReportPdfExportTest, SmallBrowserOutputTriesTheOlderSyntaxThenFallsBack) {
  NotTestMode env;
  ScopedFakeHandoff fake;
  // The existence of this folder decides the target. With it the PDF goes to Downloads and a copy
  // to Reports; without it, as in the next test, Reports holds the only file.
  QDir(testenv::userProfileDir()).mkpath(QStringLiteral("Downloads"));
  const QString browser = env.useBrowserScript("#!/bin/sh\nexit 0\n");
  QStringList seenDuringRun;
  bool privateFolder = false;
  // Answers in place of the browser, so the shell script is found but not executed. The lambda
  // holds references to locals of this test, which is fine because exportPdf() waits until the
  // export has ended.
  fake->runScript = [&](const FakeHandoffCall &call) {
    const QString out = argValue(call.arguments, QStringLiteral("--print-to-pdf="));
    const QString page = QUrl(call.arguments.last()).toLocalFile();
    seenDuringRun << (QFileInfo(page).isFile() ? QStringLiteral("page") : QStringLiteral("no page"));
#ifdef Q_OS_UNIX
    struct stat st {};
    // Has to be checked while the browser would be running, because the folder is gone once the
    // export returns. Mode 0700 means that only the owner can enter it.
    privateFolder =
        ::stat(QFile::encodeName(QFileInfo(page).absolutePath()).constData(), &st) == 0 && (st.st_mode & 0777) == 0700;
#endif
    // 800 bytes stay under the size a browser file must exceed, so the first attempt is rejected
    // although its exit code is 0.
    writeAll(out, QByteArray(800, 'x'));
    ProcessRunResult r;
    r.started = true;
    r.exitCode = call.arguments.first() == QLatin1String("--headless=new") ? 0 : 1;
    return r;
  };
  testenv::fixClock(kNow);
  const QString path = exportPdf(plainLab(), /*openAfterSave=*/true);

  const QString target = testenv::userProfileDir() + QStringLiteral("/Downloads/Report_SUN_2026_07.pdf");
  EXPECT_EQ(path, target);
  const auto runs = fake->callsOf(QStringLiteral("run"));
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].program, browser);
  // This is the default limit for one attempt. It holds here because NotTestMode resets the limits
  // whenever a test that changed them ends.
  EXPECT_EQ(runs[0].limit, std::chrono::milliseconds(12000));
  const QString profile = argValue(runs[0].arguments, QStringLiteral("--user-data-dir="));
  const QString page = runs[0].arguments.last();
  // The page and the profile share this tag: the cleaned report number followed by the fixed clock
  // in milliseconds.
  const QString tag = QStringLiteral("SUN_2026_07_") + QString::number(kNow.toMSecsSinceEpoch());
  EXPECT_TRUE(profile.endsWith(QStringLiteral("/qor_pdf_prof_") + tag)) << profile.toStdString();
  EXPECT_TRUE(page.startsWith(QStringLiteral("file:///")) && page.endsWith(QStringLiteral("/qor_") + tag + ".html"))
      << page.toStdString();
  // Both go into a folder of their own inside the temporary folder.
  EXPECT_EQ(QFileInfo(QFileInfo(profile).absolutePath()).absolutePath(), QFileInfo(env.tmp()).absoluteFilePath());
  EXPECT_TRUE(privateFolder);
  EXPECT_EQ(runs[0].arguments, (QStringList{"--headless=new", "--disable-gpu", "--no-sandbox", "--disable-extensions",
                                            "--no-first-run", "--user-data-dir=" + profile, "--print-to-pdf-no-header",
                                            "--no-pdf-header-footer", "--print-to-pdf=" + target, page}));
  // The older syntax uses plain --headless and drops --disable-extensions and
  // --no-pdf-header-footer. Profile, target and page are the same as in the first attempt.
  EXPECT_EQ(runs[1].arguments,
            (QStringList{"--headless", "--disable-gpu", "--no-sandbox", "--no-first-run", "--user-data-dir=" + profile,
                         "--print-to-pdf-no-header", "--print-to-pdf=" + target, page}));
  // The page must still exist for the second attempt, so cleaning up may only happen after both.
  EXPECT_EQ(seenDuringRun, (QStringList{"page", "page"}));

  // The own writer replaced the 800-byte file; a copy went to Reports.
  EXPECT_TRUE(isOwnWriterPdf(readAll(target)));
  EXPECT_EQ(readAll(documents(QStringLiteral("Reports/Report_SUN_2026_07.pdf"))), readAll(target));
  // Nothing left in the temporary folder.
  EXPECT_EQ(entriesUnder(env.tmp()), QStringList());
  const auto opened = fake->callsOf(QStringLiteral("openTarget"));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0].arguments, QStringList{target});
}

TEST(ReportPdfExportTest, BrowserOutcomesDecideTheFile) {
  struct Case {
    const char *name;
    std::function<ProcessRunResult(const FakeHandoffCall &)> script;
    int expectedRuns;
    bool browserFile;
    bool oldFileThere = false;
  };
  // Builds a scripted browser run from its outcome. With bytes at 0 nothing is written, so a file
  // already at the target stays as it is. The inner lambda captures by value because it outlives
  // this call inside the case table.
  const auto answer = [](bool started, bool timedOut, int exitCode, int bytes) {
    return [=](const FakeHandoffCall &call) {
      if (bytes > 0) writeAll(argValue(call.arguments, QStringLiteral("--print-to-pdf=")), QByteArray(bytes, 'b'));
      ProcessRunResult r;
      r.started = started;
      r.timedOut = timedOut;
      r.exitCode = exitCode;
      return r;
    };
  };
  // A browser file is accepted only after a run that started, ended in time with exit code 0 and
  // left a new file of more than 1024 bytes. The second attempt is made only when the first one
  // ran to its end: 1024 bytes gives two runs, a time limit or a failed start gives one.
  const std::vector<Case> cases{
      {"first attempt prints", answer(true, false, 0, 2000), 1, true},
      {"exactly 1024 bytes is too small", answer(true, false, 0, 1024), 2, false},
      {"time limit: no second attempt", answer(true, true, -1, 0), 1, false},
      {"cannot start: no second attempt", answer(false, false, -1, 0), 1, false},
      {"non-zero exit with a file", answer(true, false, 3, 5000), 2, false},
      {"exit 0 leaving an older file", answer(true, false, 0, 0), 2, false, true},
  };
  // Each case gets a fresh temporary folder and hand-off, but the documents folder carries over
  // from case to case. The file name is the same each time, so one entry in Reports is still the
  // right result.
  for (const auto &c : cases) {
    NotTestMode env;
    ScopedFakeHandoff fake;
    env.useBrowserScript("#!/bin/sh\n");
    fake->runScript = c.script;
    if (c.oldFileThere) {
      QDir().mkpath(documents(QStringLiteral("Reports")));
      // At 5000 bytes the older file would pass the size check. The case therefore shows that a
      // file left from before is not taken for the browser's output.
      writeAll(documents(QStringLiteral("Reports/Report_SUN_2026_07.pdf")), QByteArray(5000, 'b'));
    }
    const QString path = exportPdf(plainLab());
    EXPECT_EQ(fake->callsOf(QStringLiteral("run")).size(), c.expectedRuns) << c.name;
    const QByteArray bytes = readAll(path);
    // The scripted files consist of the letter b alone, so this prefix tells them apart from the
    // built-in writer's output.
    EXPECT_EQ(bytes.startsWith("bbbb"), c.browserFile) << c.name;
    EXPECT_EQ(isOwnWriterPdf(bytes), !c.browserFile) << c.name;
    EXPECT_EQ(entriesUnder(env.tmp()), QStringList()) << c.name;
    EXPECT_TRUE(fake->callsOf(QStringLiteral("openTarget")).isEmpty()) << c.name;
    // Without a Downloads folder the file lies in Reports; no copy is made.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(documents(QStringLiteral("Reports"))).absoluteFilePath());
    EXPECT_EQ(entriesUnder(documents(QStringLiteral("Reports"))), QStringList{"Report_SUN_2026_07.pdf"}) << c.name;
  }
  NotTestMode env;
  ScopedFakeHandoff fake;
  env.noBrowser();
  EXPECT_TRUE(isOwnWriterPdf(readAll(exportPdf(plainLab()))));
  // When no browser is found, the export goes straight to the built-in writer without trying to
  // start anything.
  EXPECT_TRUE(fake->callsOf(QStringLiteral("run")).isEmpty());
}

TEST(ReportPdfExportTest, HangingBrowserIsEndedBeforeTheFallback) {
  // A real script through the platform's hand-off: it records its process id,
  // then would write the PDF long after the limit.
  NotTestMode env;
  installTestDefaultHandoff();
  // Lies next to the temporary folder, not in it, so it doesn't disturb the check for leftovers.
  // The test's own process id keeps parallel runs apart.
  const QString pidFile =
      env.tmp() + QStringLiteral("/../browser_pid_") + QString::number(QCoreApplication::applicationPid());
  // The script picks the target path out of its arguments just as a browser would. If it survived
  // the limit, it would replace the finished PDF with "late" after 30 seconds.
  env.useBrowserScript(
      "#!/bin/sh\n"
      "echo $$ > '" +
      pidFile.toUtf8() +
      "'\n"
      "for a in \"$@\"; do case \"$a\" in --print-to-pdf=*) out=\"${a#--print-to-pdf=}\";; esac; done\n"
      "sleep 30\n"
      "echo late > \"$out\"\n");
  // Shortens the attempt so that the test doesn't sit through the default of 12 seconds. It still
  // leaves the script time to write its process id.
  DesktopPrintService::pdfExportLimits().browserAttempt = std::chrono::milliseconds(400);
  const QString path = exportPdf(plainLab());
  EXPECT_TRUE(isOwnWriterPdf(readAll(path)));
  const qint64 pid = readAll(pidFile).trimmed().toLongLong();
  QFile::remove(pidFile);
  // An unreadable or empty id file converts to 0, and kill() with 0 addresses the caller's own
  // process group. Signal 0 delivers nothing and only asks whether the process exists, so a
  // non-zero result means that it is gone.
  ASSERT_GT(pid, 0);
  // The process is gone (not merely detached): nothing can overwrite our file.
#ifdef Q_OS_UNIX
  EXPECT_NE(::kill(pid_t(pid), 0), 0);
#else
  EXPECT_TRUE(testenv::processEnded(pid));
#endif
  EXPECT_EQ(entriesUnder(env.tmp()), QStringList());
}

TEST(ReportPdfExportTest, HelperThatLeftTheBrowsersGroupIsEndedAndLeavesNothing) {
  // The stand-in browser starts a helper in a session of its own (as a crash
  // handler does), which keeps re-creating the profile folder and would
  // overwrite the PDF once there is one; then the browser hangs.
  NotTestMode env;
  installTestDefaultHandoff();
  const QByteArray pidFile =
      (env.tmp() + QStringLiteral("/../helper_pid_") + QString::number(QCoreApplication::applicationPid())).toUtf8();
  // The script waits until this file has content. One left from an earlier run would end that wait
  // too soon and hand the test the id of some other process.
  QFile::remove(QString::fromUtf8(pidFile));
  // setsid takes the helper out of the browser's process group, so ending that group does not
  // reach it. The variables are exported because the helper runs in a new shell, and the single
  // quotes make $$ expand there, giving the helper's id. The browser hangs only once that id is
  // written, so the helper surely exists when the limit strikes.
  env.useBrowserScript("#!/bin/sh\n"
                       "for a in \"$@\"; do case \"$a\" in --print-to-pdf=*) out=\"${a#--print-to-pdf=}\";;"
                       " --user-data-dir=*) prof=\"${a#--user-data-dir=}\";; esac; done\n"
                       "export out prof\n"
                       "mkdir -p \"$prof\"\n"
                       "setsid sh -c 'echo $$ > \"" +
                       pidFile +
                       "\"; while :; do mkdir -p \"$prof\";"
                       " [ -s \"$out\" ] && echo late > \"$out\"; sleep 0.02; done' &\n"
                       "while [ ! -s '" +
                       pidFile +
                       "' ]; do sleep 0.01; done\n"
                       "sleep 30\n");
  DesktopPrintService::pdfExportLimits().browserAttempt = std::chrono::milliseconds(400);
  const QString path = exportPdf(plainLab());

  const qint64 helper = readAll(QString::fromUtf8(pidFile)).trimmed().toLongLong();
  QFile::remove(QString::fromUtf8(pidFile));
  ASSERT_GT(helper, 0);
  // Gone, or a zombie waiting for init: either way it can write nothing more.
  // The export returns once no tagged process holds its memory, which a
  // killed process gives up a moment before the kernel marks it a zombie.
  const bool gone = testenv::waitUntil([helper] { return testenv::processEnded(helper); }, 2000);
  EXPECT_TRUE(gone);
#ifdef Q_OS_UNIX
  // A helper that survived loops without end, so it is killed here to keep a failed test from
  // leaving it running.
  if (!gone) ::kill(pid_t(helper), SIGKILL);
#endif
  // The helper overwrites the target as soon as it has content. Intact writer output means that
  // the helper had been ended before the fallback wrote its file.
  EXPECT_TRUE(isOwnWriterPdf(readAll(path)));
  // The helper also creates the profile folder again and again, so an empty folder shows that
  // cleaning up came after its end.
  EXPECT_EQ(entriesUnder(env.tmp()), QStringList());
}

TEST(ReportPdfExportTest, FallbackDrawsFetchedLetterheadFlattenedOnWhite) {
  // Looked up before noBrowser() narrows the search path. The full path found here still works
  // afterwards.
  const QString pdfimages = QStandardPaths::findExecutable(QStringLiteral("pdfimages"));
  NotTestMode env;
  ScopedFakeHandoff fake;
  env.noBrowser();
  TestServer server;
  QImage banner(4, 2, QImage::Format_RGBA8888);
  banner.fill(QColor(200, 0, 0, 255));
  banner.setPixelColor(0, 0, QColor(0, 0, 0, 0));     // transparent: white
  banner.setPixelColor(1, 0, QColor(0, 0, 255, 128)); // half: laid over white
  QByteArray png;
  {
    // The inner scope closes the buffer before the bytes in png are handed to the server.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    banner.save(&buffer, "PNG");
  }
  server.on("GET", "/storage/header.png", TestServer::text(200, png.toStdString(), "image/png"));
  // The content type says PNG but the bytes don't decode. The export must leave this image out and
  // still finish.
  server.on("GET", "/storage/footer.png", TestServer::text(200, "not an image", "image/png"));
  LabInfo lab = plainLab();
  // The two paths are written differently, one without and one with the storage folder, and both
  // must be resolved against the base address to the server's /storage/ paths.
  lab.settings = {{"report_header_path", "header.png"}, {"report_footer_path", "storage/footer.png"}};
  const QString path = exportPdf(lab, false, server.baseUrl());
  const QByteArray pdf = readAll(path);
  ASSERT_TRUE(isOwnWriterPdf(pdf));
  EXPECT_TRUE(pdf.contains("/ImHdr Do Q"));
  EXPECT_FALSE(pdf.contains("/ImFtr"));

  // The skip comes this late so that the checks on the PDF's own bytes above run even where the
  // tool isn't installed.
  if (pdfimages.isEmpty()) GTEST_SKIP() << "pdfimages missing";
  QTemporaryDir out;
  runTool(pdfimages, {QStringLiteral("-png"), path, out.filePath(QStringLiteral("i"))});
  const QImage img(out.filePath(QStringLiteral("i-000.png")));
  // The embedded image must keep its 4 by 2 pixels; otherwise the positions checked below would
  // not match the ones set above.
  ASSERT_EQ(img.size(), QSize(4, 2));
  EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(255, 255, 255));
  // (0*128 + 255*127)/255 = 127 for red and green, (255*128 + 255*127)/255 = 255 for blue.
  EXPECT_EQ(QColor(img.pixel(1, 0)), QColor(127, 127, 255));
  // An opaque pixel must come through unchanged, which shows that laying the image over white
  // alters only the transparent ones.
  EXPECT_EQ(QColor(img.pixel(3, 1)), QColor(200, 0, 0));
}

TEST(ReportPdfExportTest, ImageMissingFromTheCacheIsFetchedAgain) {
  NotTestMode env;
  ScopedFakeHandoff fake;
  env.noBrowser();
  TestServer server;
  QImage banner(3, 3, QImage::Format_RGB32);
  banner.fill(QColor(10, 20, 30));
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    banner.save(&buffer, "PNG");
  }
  // The asset cache's request fails; the writer's own request succeeds.
  server.once("GET", "/storage/h.png", TestServer::empty(503));
  // Answers the requests after the single 503 above, so the first request fails and the second
  // gets the image.
  server.on("GET", "/storage/h.png", TestServer::text(200, png.toStdString(), "image/png"));
  LabInfo lab = plainLab();
  // Here the letterhead comes as a complete address and not as a path in the settings, as in the
  // test before.
  lab.reportHeaderUrl = server.baseUrl() + QStringLiteral("/storage/h.png");
  const QByteArray pdf = readAll(exportPdf(lab, false, server.baseUrl()));
  // The 3 by 3 size identifies the banner in the PDF, so finding it proves that the second
  // download was really drawn.
  EXPECT_TRUE(pdf.contains("/Width 3 /Height 3 /ColorSpace /DeviceRGB"));
  int headerRequests = 0;
  for (const auto &r : server.requests()) headerRequests += r.path == "/storage/h.png" ? 1 : 0;
  // One failed and one successful request are expected. A count of 1 would mean no second try, and
  // more would mean needless downloads.
  EXPECT_EQ(headerRequests, 2);
}

TEST(ReportPdfExportTest, RealChromiumPrintsTheReportPage) {
  NotTestMode env;
  installTestDefaultHandoff();
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty() || !haveTool("pdfinfo") || !haveTool("pdftotext")) GTEST_SKIP() << "chromium missing";
  // Puts only the folder of the installed browser on the search path, where the finder takes
  // "chromium" first.
  qputenv("PATH", QFileInfo(chromium).absolutePath().toUtf8());
  // A busy machine may start the browser slowly; the limit is not under test here.
  DesktopPrintService::pdfExportLimits().browserAttempt = std::chrono::milliseconds(90000);
  const QString path = exportPdf(plainLab());
  const QByteArray bytes = readAll(path);
  // Stops the test here when the built-in writer stepped in, since the checks below describe the
  // page printed by the browser.
  ASSERT_FALSE(isOwnWriterPdf(bytes)) << "the browser did not print";
  const QString info = runTool(QStringLiteral("pdfinfo"), {path});
  EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();
  // The caption wraps in its narrow column; raw order keeps its words together.
  const QString text =
      runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")}).simplified();
  // simplified() turned line breaks into single spaces, so the caption matches although it is
  // printed over several lines.
  EXPECT_TRUE(text.contains(QStringLiteral("SCAN TO VERIFY"))) << text.toStdString();
  EXPECT_EQ(entriesUnder(env.tmp()), QStringList());
}
