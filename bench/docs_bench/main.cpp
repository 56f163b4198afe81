// Prints how long the report page, our PDF of a 60-line report and a
// version-8 QR code take to build, as the median of many runs, each against
// one frame and beside an anchor of the same run.
#include "bench_network.h"
#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/number_text.h"
#include "models/patient_records.h"
#include "services/print/print_service.h"
#include "services/qr_svg.h"
#include "services/report_pdf.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

DiagnosticReportModel sixtyLineReport() {
  DiagnosticReportModel r;
  r.id = 812;
  r.reportNumber = QStringLiteral("SUN-2026-00812");
  r.qrCodeToken = QStringLiteral("b1946ac92492d2347c6235b4d2611184");
  PatientModel p;
  p.patientId = QStringLiteral("SUN-P00421");
  p.title = QStringLiteral("Mrs.");
  p.name = QStringLiteral("Lakshmi Narayanan");
  p.age = 52;
  p.gender = QStringLiteral("Female");
  p.phone = QStringLiteral("98450 12345");
  r.patient = p;
  r.referredBy = QStringLiteral("Dr. Anand Rao");
  r.createdAt = QStringLiteral("2026-03-01T09:05:00");
  r.reportedAt = QStringLiteral("2026-03-01T17:40:00");
  r.clinicalNotes = QStringLiteral(
      "Fasting glucose and HbA1c are above the reference range, consistent with poorly controlled diabetes. "
      "Lipid profile shows raised LDL cholesterol. Suggest clinical correlation and follow-up in three months.");
  const QStringList categories{QStringLiteral("Biochemistry"), QStringLiteral("Haematology"),
                               QStringLiteral("Clinical Pathology"), QStringLiteral("Serology")};
  for (int i = 0; i < 60; ++i) {
    DiagnosticReportItemModel it;
    it.id = 1000 + i;
    it.testName = QStringLiteral("Analyte number %1").arg(i + 1);
    it.category = categories[i % categories.size()];
    it.resultValue = NumberText::fixed(4.0 + i * 0.37, 2);
    it.referenceRange = QStringLiteral("3.50 - 12.00");
    it.units = QStringLiteral("mg/dL");
    it.method = i % 3 == 0 ? std::optional(QStringLiteral("Spectrophotometry")) : std::nullopt;
    it.isAbnormal = i % 7 == 0;
    r.items.append(it);
  }
  return r;
}

double medianMicros(int runs, const std::function<void()> &work) {
  std::vector<double> samples;
  samples.reserve(size_t(runs));
  for (int i = 0; i < 5; ++i) work(); // warm-up: lookup tables, allocator
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    work();
    samples.push_back(double(t.nsecsElapsed()) / 1000.0);
  }
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  LabInfo lab;
  lab.name = QStringLiteral("Sunrise Diagnostics");
  lab.address = QStringLiteral("12 Lake Road, Bengaluru");
  lab.phone = QStringLiteral("080 4000 1234");
  lab.email = QStringLiteral("reports@sunrise.example");
  const DiagnosticReportModel report = sixtyLineReport();
  const QString base = QStringLiteral("https://api.example.test");
  const QString verify = base + QStringLiteral("/verify-report/") + *report.qrCodeToken +
                         QStringLiteral("?lab=SUN&report=SUN-2026-00812&pad=") + QString(90, QLatin1Char('x'));

  // Each figure beside an anchor of the same run that does a like amount of
  // plain work on the same bytes: the page's text encoded to UTF-8 (what its
  // write does anyway), the PDF's bytes deflated once (zlib, as its streams
  // are), the link's bytes to Base64 (as the page embeds the code). The
  // target is one frame (16 ms), the budget of anything the UI thread does
  // for a click; the ratio is the figure over that target.
  qsizetype sink = 0;
  const QString pageText = DesktopPrintService::buildReportHtml(base, {}, {}, {}, lab, report);
  const QByteArray pdfBytes = ReportPdf::buildReportPdfBytes({}, {}, std::nullopt, std::nullopt, lab, report);
  const double page =
      medianMicros(200, [&] { sink += DesktopPrintService::buildReportHtml(base, {}, {}, {}, lab, report).size(); });
  const double pageAnchor = medianMicros(200, [&] { sink += pageText.toUtf8().size(); });
  const double pdf = medianMicros(
      200, [&] { sink += ReportPdf::buildReportPdfBytes({}, {}, std::nullopt, std::nullopt, lab, report).size(); });
  const double pdfAnchor = medianMicros(200, [&] { sink += qCompress(pdfBytes).size(); });
  const double qr = medianMicros(2000, [&] { sink += QrSvg::toSvg(verify).size(); });
  const double qrAnchor = medianMicros(2000, [&] { sink += verify.toUtf8().toBase64().size(); });

  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) out << "load average: " << load[0] << ' ' << load[1] << ' ' << load[2] << '\n';
  const auto line = [&](const QString &what, double micros, double anchorMicros, const char *anchorName) {
    const double target = 16.0;
    const double figure = micros / 1000.0;
    out << what.leftJustified(34) << NumberText::fixed(figure, 3) << " ms   target < 16 ms  ratio "
        << NumberText::fixed(figure / target, 3) << (figure < target ? "  met" : "  MISSED") << "   anchor ("
        << anchorName << ") " << NumberText::fixed(anchorMicros / 1000.0, 3) << " ms  figure/anchor "
        << NumberText::fixed(anchorMicros > 0 ? micros / anchorMicros : 0, 1) << "x\n";
  };
  line(QStringLiteral("report page (60 lines):"), page, pageAnchor, "its text to UTF-8");
  line(QStringLiteral("own PDF (60 lines):"), pdf, pdfAnchor, "its bytes deflated");
  line(QStringLiteral("QR code (version %1, %2 bytes):")
           .arg(verify.toUtf8().size() > 154 ? 8 : 7)
           .arg(verify.toUtf8().size()),
       qr, qrAnchor, "the link to Base64");
  out << "(checksum " << sink << ")\n";
  return 0;
}
