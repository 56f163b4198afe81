// The own PDF writer is checked with independent readers (qpdf, pdfinfo,
// pdftotext, pdfimages from poppler) and at the byte level where the layout
// is fixed: object numbering, cross-reference offsets, operators and texts.
#include "services/report_pdf.h"

#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/number_text.h"
#include "models/patient_records.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds PDF reports from small made-up records and checks the bytes first, then what external
// readers make of the same file. The helpers supply a lab, a report, lines and one-colour images,
// and one wrapper passes them to the writer under test. Byte checks look for exact operators,
// positions and object numbers, so a change in layout or in the order of objects shows up here.
// Where a test goes on to external programs, the bytes are written to a temporary folder that
// lasts as long as its wrapper object. Those steps come last, so a machine without the programs
// still runs the byte checks before the test is skipped.
struct ToolResult {
  int exitCode = -1;
  QString out;
};

bool havePdfTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// A program that does not start, or runs longer than 30 seconds, gives the default result: exit
// code -1 and no text.
ToolResult runPdfTool(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return {};
  // A crash is reported as -1 so that it cannot pass for exit code 0. Error output is appended to
  // normal output, which lets a test search both for warnings.
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Holds one PDF on disk for the external readers. The folder and everything in it go when the
// object is destroyed, so it must outlive each tool run and each read of files the tools wrote.
class PdfFile {
public:
  // The file is closed when the constructor ends, so the bytes are flushed before a reader opens
  // the path.
  explicit PdfFile(const QByteArray &bytes) : m_path(m_dir.filePath(QStringLiteral("r.pdf"))) {
    QFile f(m_path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
  const QString &path() const { return m_path; }
  // Pages count from 1. The same number is given as first and last page, and the final "-" sends
  // the text to standard output instead of a file.
  QString pageText(int page) const {
    return runPdfTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                    QString::number(page), m_path, QStringLiteral("-")})
        .out;
  }
  QString dir() const { return m_dir.path(); }

private:
  // Must stay declared before the path: members are initialised in this order, and the path is
  // made from the folder.
  QTemporaryDir m_dir;
  QString m_path;
};

// With the default empty settings object the writer uses its own defaults, so a test names just
// the settings it is about.
LabInfo makeLab(Json settings = Json::object()) {
  LabInfo lab;
  lab.name = QStringLiteral("Sunrise Diagnostics");
  // The outer blanks must not reach the page; the header line is expected as "12 Lake Road | Ph:
  // ...".
  lab.address = QStringLiteral(" 12 Lake Road ");
  lab.phone = QStringLiteral("98450 00000");
  lab.email = QStringLiteral("lab@sunrise.test");
  lab.settings = std::move(settings);
  return lab;
}

// Has a patient and a verifier but no lines. Tests add lines as needed and find the patient box by
// "Mr. Ravi Kumar", the title and name joined.
DiagnosticReportModel makeReport() {
  DiagnosticReportModel r;
  r.reportNumber = QStringLiteral("SUN-0042");
  PatientModel p;
  p.patientId = QStringLiteral("UHID-7");
  p.title = QStringLiteral("Mr.");
  p.name = QStringLiteral("Ravi Kumar");
  p.age = 41;
  p.gender = QStringLiteral("Male");
  p.phone = QStringLiteral("99000 11111");
  r.patient = p;
  r.referredBy = QStringLiteral("Self");
  r.createdAt = QStringLiteral("2026-03-01T09:05:00");
  r.reportedAt = QStringLiteral("2026-03-01T17:40:00");
  r.verifiedByName = QStringLiteral("Dr. Asha Rao");
  return r;
}

// Range and units are the same for each line, so a test that cares about them overwrites them
// afterwards.
DiagnosticReportItemModel makeItem(const QString &name, const QString &category, const QString &result,
                                   bool abnormal = false) {
  DiagnosticReportItemModel it;
  it.testName = name;
  it.category = category;
  it.resultValue = result;
  it.referenceRange = QStringLiteral("4.0-10.0");
  it.units = QStringLiteral("mg/dL");
  it.isAbnormal = abnormal;
  return it;
}

// Builds w * h pixels of three bytes, red, green, blue, with no padding between rows.
PdfEmbeddedImage solidImage(int w, int h, QRgb rgb) {
  QByteArray raw;
  for (int i = 0; i < w * h; ++i) {
    raw.append(char(qRed(rgb)));
    raw.append(char(qGreen(rgb)));
    raw.append(char(qBlue(rgb)));
  }
  // The result is empty when the size is zero or does not match the bytes, so width and height
  // must be positive here.
  return *PdfEmbeddedImage::fromRgb(w, h, raw);
}

// Takes the header before the footer, while the writer takes the footer first. Both have the same
// type, so a mix-up would compile and swap the banners.
QByteArray build(const LabInfo &lab, const DiagnosticReportModel &report,
                 const std::optional<PdfEmbeddedImage> &header = std::nullopt,
                 const std::optional<PdfEmbeddedImage> &footer = std::nullopt) {
  return ReportPdf::buildReportPdfBytes({}, {}, footer, header, lab, report);
}

// Checks every cross-reference entry points at "<n> 0 obj" and the trailer.
void expectConsistentXref(const QByteArray &pdf) {
  // The search runs from the end because the pointer to the table stands in the last lines of the
  // file.
  const qsizetype startxref = pdf.lastIndexOf("startxref\n");
  // A failed ASSERT leaves this helper, not the test that called it, and needs a function that
  // returns nothing.
  ASSERT_GT(startxref, 0);
  // "startxref" and its line feed are 10 bytes; the line after them is the table's offset in the
  // file.
  const qsizetype xref = pdf.mid(startxref + 10).split('\n').first().toLongLong();
  ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
  const QList<QByteArray> lines = pdf.mid(xref).split('\n');
  // The second line reads "0 7" for six objects: first number 0, then the count including entry 0.
  // Skipping two characters leaves the 7.
  const int count = lines[1].mid(2).toInt();
  // Entry 0 is the head of the free list and belongs to no object, which is why the loop starts at
  // 1.
  EXPECT_EQ(lines[2], "0000000000 65535 f ");
  for (int i = 1; i < count; ++i) {
    const QByteArray &entry = lines[2 + i];
    // Ten digits, a blank, five digits, a blank, "n" and a blank make 19 characters. With the line
    // feed removed by the split that is the 20 bytes the format demands.
    ASSERT_EQ(entry.size(), 19) << entry.constData();
    EXPECT_TRUE(entry.endsWith(" 00000 n ")) << entry.constData();
    const qsizetype off = entry.left(10).toLongLong();
    EXPECT_TRUE(pdf.mid(off).startsWith(QByteArray::number(i) + " 0 obj\n")) << "object " << i;
  }
  EXPECT_EQ(lines[2 + count], "trailer");
  EXPECT_EQ(lines[3 + count], "<< /Size " + QByteArray::number(count) + " /Root 1 0 R >>");
  EXPECT_TRUE(pdf.endsWith("\n%%EOF\n"));
}

} // namespace

// Without images the numbering is fixed: catalogue 1, page tree 2, fonts 3 and 4, page 5, content
// 6. The report has no patient and no lines, so the page shows what the writer prints in their
// place.
TEST(ReportPdfTest, MinimalReportIsAValidOnePageA4File) {
  DiagnosticReportModel empty;
  empty.reportNumber = QStringLiteral("R-1");
  const QByteArray pdf = build(makeLab(), empty);

  EXPECT_TRUE(pdf.startsWith("%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                             "2 0 obj\n<< /Type /Pages /Kids [5 0 R] /Count 1 >>\nendobj\n"
                             "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
                             "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>\nendobj\n"
                             "5 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font "
                             "<< /F1 3 0 R /F2 4 0 R >> >> /Contents 6 0 R >>\nendobj\n6 0 obj\n<< /Length "))
      << pdf.left(600).constData();
  expectConsistentXref(pdf);
  // The content stream's /Length is its exact byte count.
  const qsizetype lengthAt = pdf.indexOf("6 0 obj\n<< /Length ") + 19;
  // The 19 bytes skipped above are the searched text itself, so this reads the digits up to the
  // next blank.
  const qsizetype declared = pdf.mid(lengthAt, pdf.indexOf(' ', lengthAt) - lengthAt).toLongLong();
  const qsizetype start = pdf.indexOf(">>\nstream\n", lengthAt) + 10;
  // The line feed before "endstream" is a separator and is not part of the declared length.
  EXPECT_EQ(pdf.indexOf("\nendstream", start) - start, declared);

  // Text header, patient box defaults, table header, end mark, page text.
  EXPECT_TRUE(pdf.contains("BT /F2 17.0 Tf 0.06 0.09 0.16 rg "));
  // The rule runs from 36 to 559, which leaves 36 points on either side of a page 595 wide.
  EXPECT_TRUE(pdf.contains("1.50 w 0.01 0.52 0.78 RG 36.0 772.0 m 559.0 772.0 l S\n"));
  EXPECT_TRUE(pdf.contains("BT /F2 12.5 Tf 0.06 0.09 0.16 rg 44.0 749.0 Td (Patient) Tj ET\n"));
  EXPECT_TRUE(pdf.contains("(Age/Sex: - / -) Tj ET"));
  EXPECT_TRUE(pdf.contains("(PID: -) Tj ET"));
  EXPECT_TRUE(pdf.contains("0.00 w 0.94 0.96 0.98 rg 0.94 0.96 0.98 RG 36.0 "));
  EXPECT_TRUE(pdf.contains("Td (**** End of Report ****) Tj ET"));
  EXPECT_TRUE(pdf.contains("BT /F1 9.5 Tf 0.40 0.45 0.55 rg 420.0 "));

  // Skipping leaves the test at once, so whatever needs no tool has to stand above this line.
  if (!havePdfTool("qpdf") || !havePdfTool("pdfinfo") || !havePdfTool("pdftotext")) GTEST_SKIP() << "PDF tools missing";
  PdfFile file(pdf);
  const ToolResult check = runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.path()});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
  // Looks for warnings in the text as well as at the exit code; this relies on error output being
  // part of the captured text.
  EXPECT_FALSE(check.out.contains(QStringLiteral("WARNING"))) << check.out.toStdString();
  const QString info = runPdfTool(QStringLiteral("pdfinfo"), {file.path()}).out;
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();
  const QString text = file.pageText(1);
  // The lab name was given in mixed case and is printed in capitals. With no verifier in the
  // report, the signature line falls back to "Consultant Pathologist".
  for (const char *needle : {"SUNRISE DIAGNOSTICS", "12 Lake Road | Ph: 98450 00000 | lab@sunrise.test", "Patient",
                             "Report No: R-1", "INVESTIGATION", "REFERENCE VALUE", "**** End of Report ****",
                             "Verified By: Consultant Pathologist", "Page 1 of 1"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle << "\n" << text.toStdString();
}

TEST(ReportPdfTest, ThreePagesWithBannersKeepBoxAndPageTextInTheirPlaces) {
  DiagnosticReportModel report = makeReport();
  for (int i = 0; i < 70; ++i)
    report.items.append(makeItem(QStringLiteral("Analyte %1").arg(i),
                                 i < 40 ? QStringLiteral("Biochemistry") : QStringLiteral("Haematology"),
                                 QString::number(i)));
  report.items[3].method = QStringLiteral("Enzymatic");
  const auto header = solidImage(40, 10, qRgb(200, 30, 30));
  const auto footer = solidImage(20, 5, qRgb(30, 30, 200));
  const QByteArray pdf = build(makeLab(), report, header, footer);

  // Two images take numbers 5 and 6 and push the pages back. Page and content then alternate:
  // pages 7, 9 and 11, contents 8, 10 and 12.
  EXPECT_TRUE(pdf.contains("2 0 obj\n<< /Type /Pages /Kids [7 0 R 9 0 R 11 0 R] /Count 3 >>"));
  // The image's compressed bytes must be in the file unchanged, with their own size as /Length.
  EXPECT_TRUE(pdf.contains("5 0 obj\n<< /Type /XObject /Subtype /Image /Width 40 /Height 10 /ColorSpace /DeviceRGB "
                           "/BitsPerComponent 8 /Filter /FlateDecode /Length " +
                           QByteArray::number(header.data.size()) + " >>\nstream\n" + header.data +
                           "\nendstream\nendobj\n"));
  EXPECT_TRUE(pdf.contains("6 0 obj\n<< /Type /XObject /Subtype /Image /Width 20 /Height 5 "));
  // Each of the three pages refers to the same two image objects; the picture data is stored once.
  EXPECT_EQ(pdf.count("/XObject << /ImHdr 5 0 R /ImFtr 6 0 R >> >> /Contents "), 3);
  EXPECT_TRUE(pdf.contains("/Contents 12 0 R >>"));
  // Default banner heights: 140 px and 80 px at 0.75 points per pixel.
  EXPECT_EQ(pdf.count("q 595.00 0 0 105.00 0.00 737.00 cm /ImHdr Do Q\n"), 3);
  // The y axis starts at the lower edge, so the footer sits at 0 with a height of 60. The header's
  // y is its lower edge, 842 - 105 = 737.
  EXPECT_EQ(pdf.count("q 595.00 0 0 60.00 0.00 0.00 cm /ImFtr Do Q\n"), 3);
  // The method keeps its spelling, unlike test names, which are printed in capitals.
  EXPECT_TRUE(pdf.contains("(ENZYMATIC)") == false);
  EXPECT_TRUE(pdf.contains("BT /F1 8.5 Tf 0.35 0.42 0.50 rg 44.0 "));
  EXPECT_TRUE(pdf.contains("Td (Method: Enzymatic) Tj ET"));
  EXPECT_TRUE(pdf.contains("0.8 w 0.06 0.09 0.16 RG "));
  expectConsistentXref(pdf);

  if (!havePdfTool("qpdf") || !havePdfTool("pdftotext") || !havePdfTool("pdfimages"))
    GTEST_SKIP() << "PDF tools missing";
  PdfFile file(pdf);
  const ToolResult check = runPdfTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file.path()});
  EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
  EXPECT_TRUE(runPdfTool(QStringLiteral("pdfinfo"), {file.path()})
                  .out.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));

  const QString p1 = file.pageText(1), p2 = file.pageText(2), p3 = file.pageText(3);
  EXPECT_TRUE(p1.contains(QStringLiteral("Mr. Ravi Kumar")));
  EXPECT_TRUE(p1.contains(QStringLiteral("PID: UHID-7")));
  EXPECT_TRUE(p1.contains(QStringLiteral("BIOCHEMISTRY")));
  // The patient box belongs to page 1, while the table header comes back on the pages after it.
  EXPECT_FALSE(p2.contains(QStringLiteral("Ravi Kumar")));
  EXPECT_TRUE(p2.contains(QStringLiteral("INVESTIGATION")));
  EXPECT_TRUE(p3.contains(QStringLiteral("INVESTIGATION")));
  // The heading may fall on page 2 or page 3, depending on how many lines fit.
  EXPECT_TRUE(p3.contains(QStringLiteral("HAEMATOLOGY")) || p2.contains(QStringLiteral("HAEMATOLOGY")));
  // The page text is drawn on the last page alone, so the pages before it must not contain it.
  EXPECT_FALSE(p1.contains(QStringLiteral("Page ")));
  EXPECT_FALSE(p2.contains(QStringLiteral("Page ")));
  EXPECT_TRUE(p3.contains(QStringLiteral("Page 3 of 3")));
  EXPECT_TRUE(p3.contains(QStringLiteral("ANALYTE 69")));
  EXPECT_TRUE(p3.contains(QStringLiteral("Verified By: Dr. Asha Rao")));

  // The images are real Flate streams of RGB rows: the reader gets the colours back.
  runPdfTool(QStringLiteral("pdfimages"),
             {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
              QStringLiteral("-png"), file.path(), file.dir() + QStringLiteral("/img")});
  // pdfimages numbers its files from 000 in the order it finds the images, so the header comes
  // first.
  const QImage hdr(file.dir() + QStringLiteral("/img-000.png"));
  const QImage ftr(file.dir() + QStringLiteral("/img-001.png"));
  // A missing or unreadable file gives a null image. Stopping here keeps the pixel reads below
  // within a real picture.
  ASSERT_EQ(hdr.size(), QSize(40, 10));
  ASSERT_EQ(ftr.size(), QSize(20, 5));
  // The mask drops the alpha byte and compares colour alone. The last pixel of the header is read,
  // so a stream that ends early would show.
  EXPECT_EQ(hdr.pixel(39, 9) & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF);
  EXPECT_EQ(ftr.pixel(0, 0) & 0xFFFFFF, qRgb(30, 30, 200) & 0xFFFFFF);
}

TEST(ReportPdfTest, LetterheadSettingsPlaceTheTextAndBanners) {
  // The patient's name sits 7 points below the cursor left by the branding,
  // so its position tells where the branding ended.
  const auto header = solidImage(4, 2, qRgb(0, 0, 0));
  const auto footer = solidImage(4, 2, qRgb(0, 0, 0));
  // One row gives the settings, where the patient's name must end up and which banners are drawn.
  // The image at the end is for a row that needs a header other than the shared one.
  struct Case {
    const char *name;
    Json settings;
    double nameY;
    bool headerDrawn;
    bool footerDrawn;
    std::optional<PdfEmbeddedImage> headerImage = std::nullopt;
  };
  // The banner's lower edge is 737 and the name stands 29 points below it, at 708; a 180 point
  // banner gives 662 - 29 = 633. An image of width 0 counts as missing and leads to the text
  // header at 749. A null switch places the name as blank mode does, at 722. The margin is bounded
  // both ways: 1 mm still puts the cursor at 810, 32 points from the top, and 100 mm puts it at
  // 620, although 100 mm is about 283 points.
  const std::vector<Case> cases{
      {"banner by default", Json::object(), 708.0, true, true},
      {"header mode text", {{"print_header_mode", "text"}}, 749.0, false, true},
      {"header image missing", Json::object(), 749.0, false, true, PdfEmbeddedImage{0, 5, {}}},
      {"header mode blank, no margin", {{"print_header_mode", "blank"}}, 722.0, false, true},
      {"header off, small margin", {{"print_with_header", false}, {"report_top_margin_mm", 1}}, 803.0, false, true},
      {"header off, big margin", {{"print_with_header", false}, {"report_top_margin_mm", 100}}, 613.0, false, true},
      {"header switch null", {{"print_with_header", nullptr}}, 722.0, false, true},
      {"header mode none is a banner", {{"print_header_mode", "none"}}, 708.0, true, true},
      {"header mode custom_text is a banner", {{"print_header_mode", "custom_text"}}, 708.0, true, true},
      {"tall banner clamped", {{"header_height_px", 300}}, 633.0, true, true},
      {"footer mode none", {{"print_footer_mode", "none"}}, 708.0, true, false},
      {"footer off", {{"print_with_footer", false}}, 708.0, true, false},
  };
  for (const auto &c : cases) {
    const QByteArray pdf =
        build(makeLab(c.settings), makeReport(), c.headerImage ? c.headerImage : std::optional(header), footer);
    // For the first row this is "44.0 708.0 Td (Mr. Ravi Kumar) Tj ET". One decimal is what the
    // writer prints, so the expected number is formatted the same way.
    const QByteArray nameLine = "44.0 " + NumberText::fixed(c.nameY, 1).toLatin1() + " Td (Mr. Ravi Kumar) Tj ET";
    EXPECT_TRUE(pdf.contains(nameLine)) << c.name;
    EXPECT_EQ(pdf.contains("/ImHdr Do Q"), c.headerDrawn) << c.name;
    EXPECT_EQ(pdf.contains("/ImFtr Do Q"), c.footerDrawn) << c.name;
    // A banner that is not drawn is not stored either, so the page's number shows how many images
    // were written: 7 with both, 6 with one. The closing bracket also proves that there is one
    // page.
    EXPECT_EQ(pdf.contains("/Kids [" + QByteArray::number(5 + int(c.headerDrawn) + int(c.footerDrawn)) + " 0 R]"), true)
        << c.name;
  }
  // 300 px would be 225 points but is held at 180, so the lower edge lies at 842 - 180 = 662.
  EXPECT_TRUE(build(makeLab({{"header_height_px", 300}}), makeReport(), header, footer)
                  .contains("q 595.00 0 0 180.00 0.00 662.00 cm /ImHdr Do Q\n"));
  // 10 px would be 7.5 points and is raised to 36.
  EXPECT_TRUE(build(makeLab({{"footer_height_px", 10}}), makeReport(), header, footer)
                  .contains("q 595.00 0 0 36.00 0.00 0.00 cm /ImFtr Do Q\n"));
}

TEST(ReportPdfTest, BottomLimitFollowsFooterSettings) {
  // With 40 lines the page break shows where the bottom limit lies: the last
  // line that fits on page 1 must stay at or above the limit + 18.
  DiagnosticReportModel report = makeReport();
  // One shared category means one group heading, so the rows below it follow at an even distance.
  for (int i = 0; i < 40; ++i)
    report.items.append(makeItem(QStringLiteral("T%1").arg(i), QStringLiteral("A"), QStringLiteral("1")));
  const auto footer = solidImage(4, 2, qRgb(0, 0, 0));
  struct Case {
    Json settings;
    double limit;
  };
  // The limit has a floor of 60. A footer banner or a larger margin is used with 24 points added:
  // 60 + 24 = 84, and 40 mm gives about 113.4 + 24 = 137.4.
  const std::vector<Case> cases{
      {Json::object(), 60.0 + 24.0},            // footer banner of 60 points
      {{{"print_footer_mode", "none"}}, 60.0},  // no image, no margin rule
      {{{"print_footer_mode", "blank"}}, 60.0}, // margin 0: at least 60
      {{{"print_footer_mode", "blank"}, {"report_bottom_margin_mm", 40}}, 40 * 2.83465 + 24},
  };
  for (const auto &c : cases) {
    const QByteArray pdf = build(makeLab(c.settings), report, std::nullopt, footer);
    // The page tree is "/Type /Pages" and does not match. Each page is followed by its content, so
    // the bytes before the second page hold the whole content of the first.
    const qsizetype secondPage = pdf.indexOf("/Type /Page /Parent", pdf.indexOf("/Type /Page /Parent") + 1);
    ASSERT_GT(secondPage, 0);
    // Find the lowest test-name line on page 1.
    const QByteArray firstContent = pdf.mid(0, secondPage);
    static const QRegularExpression re(QStringLiteral("40\\.0 (\\d+\\.\\d) Td \\(T\\d+\\)"));
    // Starts above the page height of 842, so a real position replaces it. If no line is found,
    // the upper check below fails.
    double lowest = 1000;
    auto it = re.globalMatch(QString::fromLatin1(firstContent));
    while (it.hasNext()) lowest = std::min(lowest, it.next().captured(1).toDouble());
    // The 0.05 allows for positions printed with one decimal.
    EXPECT_GE(lowest, c.limit + 18 - 0.05) << c.settings.dump();
    // If the lowest line stood a full row higher, another would have fitted and the break came too
    // early. For the limit 84 the line must lie from about 102 up to 117.5.
    EXPECT_LT(lowest, c.limit + 18 + 15.5) << c.settings.dump();
  }
}

// A cut text ends in two dots that count towards its length: a name of 35 letters becomes 32
// letters and "..", 34 in all, while one of 34 stays whole. The range comes out at 20 characters,
// the units at 11 and the long result at 15, without its flag.
TEST(ReportPdfTest, TextsAreCutEscapedAndFlagged) {
  DiagnosticReportModel report = makeReport();
  report.items = {
      makeItem(QString(35, QLatin1Char('a')), QString(), QStringLiteral("5")),
      makeItem(QString(34, QLatin1Char('b')), QStringLiteral("  "), QStringLiteral("5")),
      makeItem(QStringLiteral("Glucose (F)"), QStringLiteral("Bio\\chem"), QStringLiteral("12.5"), true),
      makeItem(QStringLiteral("Long"), QStringLiteral("Bio\\chem"), QStringLiteral("12345678901234567890"), true),
      makeItem(QStringLiteral("Fee \u20B9 \u2014 \u2013 \u2022 \u0930\u093F x\U0001F600y"), QString(), QString()),
  };
  report.items[0].referenceRange = QStringLiteral("123456789012345678901");
  report.items[0].units = QStringLiteral("123456789012");
  // A missing range and blank units stand for the same case on paper: the cell shows "--".
  report.items[4].referenceRange = std::nullopt;
  report.items[4].units = QStringLiteral("  ");
  const QByteArray pdf = build(makeLab(), report);

  EXPECT_TRUE(pdf.contains("Td (" + QByteArray(32, 'A') + "..) Tj ET"));
  EXPECT_TRUE(pdf.contains("Td (" + QByteArray(34, 'B') + ") Tj ET"));
  EXPECT_TRUE(pdf.contains("360.0 ") && pdf.contains("Td (123456789012345678..) Tj ET"));
  EXPECT_TRUE(pdf.contains("Td (123456789..) Tj ET"));
  // Brackets delimit a text in PDF, so those inside it need a backslash; an unescaped one could
  // end the text early.
  EXPECT_TRUE(pdf.contains("Td (GLUCOSE \\(F\\)) Tj ET"));
  // An abnormal result is set in the bold font and in red, in addition to the "[High]" behind the
  // value.
  EXPECT_TRUE(pdf.contains("BT /F2 11.0 Tf 0.73 0.11 0.11 rg 270.0 "));
  EXPECT_TRUE(pdf.contains("Td (12.5 [High]) Tj ET"));
  EXPECT_TRUE(pdf.contains("Td (1234567890123..) Tj ET"));
  // After C++ unescaping this is two backslashes in the file, which a PDF reader takes as one.
  EXPECT_TRUE(pdf.contains("Td (BIO\\\\CHEM) Tj ET"));
  // Empty categories share one group, shown once.
  EXPECT_EQ(pdf.count("Td (GENERAL INVESTIGATIONS) Tj ET"), 1);
  // Rupee, dashes and bullet have ASCII stand-ins; other letters are blanks
  // (a surrogate pair is one blank).
  EXPECT_TRUE(pdf.contains("Td (FEE Rs. - - *    X Y) Tj ET")) << pdf.constData();
  // An empty result is printed as a word, so the cell is not left blank.
  EXPECT_TRUE(pdf.contains("Td (Pending) Tj ET"));
  EXPECT_TRUE(pdf.contains("360.0 ") && pdf.contains("Td (--) Tj ET"));
}

TEST(ReportPdfTest, InterpretationWrapsAndBreaksPagesWithoutTableHeader) {
  DiagnosticReportModel report = makeReport();
  // One line keeps the table short, so any further page comes from the interpretation text.
  report.items = {makeItem(QStringLiteral("Glucose"), QStringLiteral("Bio"), QStringLiteral("5"))};
  QStringList words;
  for (int i = 0; i < 700; ++i) words.append(QStringLiteral("word%1").arg(i % 10));
  // Longer than the 84 characters a line may hold, and near the start, so normal wrapping has to
  // resume after it.
  words.insert(3, QString(90, QLatin1Char('z')));
  // The words are separated by blanks and line feeds, so wrapping cannot rely on single blanks.
  report.clinicalNotes = words.join(QStringLiteral("  \n "));
  const QByteArray pdf = build(makeLab(), report);

  EXPECT_TRUE(pdf.contains("Td (INTERPRETATION / CLINICAL REMARKS:) Tj ET"));
  EXPECT_TRUE(pdf.contains("Td (" + QByteArray(90, 'z') + ") Tj ET")); // a long word stands alone, uncut
  // The text colour together with x = 36 picks out the interpretation lines from the other texts.
  static const QRegularExpression line(QStringLiteral("0\\.20 0\\.25 0\\.33 rg 36\\.0 [\\d.]+ Td \\(([^)]*)\\) Tj ET"));
  auto it = line.globalMatch(QString::fromLatin1(pdf));
  int lines = 0;
  while (it.hasNext()) {
    const QString text = it.next().captured(1);
    ++lines;
    if (!text.startsWith(QLatin1Char('z'))) {
      EXPECT_LE(text.size(), 84) << text.toStdString();
    }
  }
  // Fourteen words of five letters with single blanks take 83 characters, so 700 words need about
  // 50 lines. The long word and the short line before it add two more.
  EXPECT_GT(lines, 50);
  const int pages = int(pdf.count("/Type /Page /Parent"));
  ASSERT_GE(pages, 2);
  // The table header is drawn once: the interpretation's pages carry none.
  EXPECT_EQ(pdf.count("Td (INVESTIGATION) Tj ET"), 1);
  // Both numbers are the page count, so this finds the text of the last page and proves it is
  // there once.
  EXPECT_EQ(pdf.count("Td (Page " + QByteArray::number(pages) + " of " + QByteArray::number(pages) + ") Tj ET"), 1);

  // The notes are still in the report; the switches alone must remove the interpretation and the
  // signature line.
  Json off = {{"print_with_comments", false}, {"print_with_signatures", false}};
  const QByteArray quiet = build(makeLab(off), report);
  EXPECT_FALSE(quiet.contains("INTERPRETATION"));
  EXPECT_FALSE(quiet.contains("Verified By:"));
}

TEST(ReportPdfTest, ImageFromRgbIsAZlibStream) {
  // 2 x 2 pixels need 12 bytes, so 11 are refused.
  EXPECT_FALSE(PdfEmbeddedImage::fromRgb(2, 2, QByteArray(11, 'x')).has_value());
  // Zero pixels need zero bytes and the count would match, so the size has to be checked
  // separately.
  EXPECT_FALSE(PdfEmbeddedImage::fromRgb(0, 2, QByteArray()).has_value());
  const auto img = PdfEmbeddedImage::fromRgb(2, 1, QByteArray("\x01\x02\x03\x04\x05\x06", 6));
  ASSERT_TRUE(img.has_value());
  // zlib header (deflate, 32K window) and no length prefix of our own.
  EXPECT_EQ(quint8(img->data[0]), 0x78);
  // The first two bytes of a zlib stream, read as one number, must be divisible by 31.
  EXPECT_EQ((quint8(img->data[0]) * 256 + quint8(img->data[1])) % 31, 0);
  // qUncompress expects the unpacked size as four bytes, highest first, ahead of the stream. The
  // stream has no such prefix, so it is added here: 6 bytes for two pixels. The explicit length 4
  // is needed because the text starts with zero bytes.
  EXPECT_EQ(qUncompress(QByteArray("\x00\x00\x00\x06", 4) + img->data), QByteArray("\x01\x02\x03\x04\x05\x06", 6));
}
