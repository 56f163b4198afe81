/*
 * Lays one diagnostic report out as PDF drawing operators and packs them into a complete file in
 * memory. The builder first settles the settings, the usable images and the lowest text line, then
 * walks a cursor down the page: letterhead, patient box, findings, interpretation, end mark. PDF
 * measures y upwards from the page's lower edge, so moving down means subtracting, and a block
 * that would fall too low opens a new page first. Once the last page is drawn the page count is
 * known, and the objects are appended in the same order as the numbers worked out for them.
 */
#include "services/report_pdf.h"

#include "models/catalog_records.h"
#include "models/doctor_records.h"
#include "models/number_text.h"
#include "models/patient_records.h"
#include "services/print/print_service.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <zlib.h>

namespace {

constexpr double kPageWidth = 595.0;
constexpr double kPageHeight = 842.0;
// 72 points to the inch over 25.4 mm; 10 mm become about 28.3 points.
constexpr double kPointsPerMm = 2.83465;
// Share of the font size taken by an average character: 20 characters at size 10 count as 20 x 10
// x 0.48 = 96 points.
constexpr double kCharWidth = 0.48; // text widths are estimated, never measured

// Colours are kept as operand text, three components from 0 to 1, pasted unchanged in front of the
// rg (fill) or RG (stroke) operator.
constexpr const char *kInk = "0.06 0.09 0.16";
constexpr const char *kRuleBlue = "0.01 0.52 0.78";
constexpr const char *kAbnormalRed = "0.73 0.11 0.11";
constexpr const char *kMethodGrey = "0.35 0.42 0.50";
constexpr const char *kRemarkGrey = "0.20 0.25 0.33";
constexpr const char *kPageGrey = "0.40 0.45 0.55";
constexpr const char *kHeaderBand = "0.94 0.96 0.98";

void appendFixed(QByteArray &out, double v, int decimals) { out.append(NumberText::fixed(v, decimals).toLatin1()); }

void appendPdfInt(QByteArray &out, qint64 v) { out.append(QByteArray::number(v)); }

struct TextStyle {
  bool bold = false;
  const char *rgb = kInk;
  double size = 10.0;
};

struct RectStyle {
  const char *fillRgb = "0.97 0.98 0.99";
  const char *strokeRgb = "0.78 0.83 0.88";
  double strokeWidth = 0.8;
};

// What the lab settings say about letterheads and sections.
struct PdfSettings {
  // These initial values stay in force when the lab settings are no object or lack the key.
  bool withHeader = true;
  QString headerMode = QStringLiteral("banner");
  qint64 headerHeightPx = 140;
  double topMarginMm = 0.0;
  bool withFooter = true;
  QString footerMode = QStringLiteral("banner");
  qint64 footerHeightPx = 80;
  double bottomMarginMm = 0.0;
  bool withComments = true;
  bool withSignatures = true;

  // Overlays the lab settings on the defaults. The two heights are clamped here in pixels and once
  // more in points by the builder.
  static PdfSettings read(const Json &settings, const DiagnosticReportModel &report) {
    PdfSettings s;
    const auto present = [&](const char *key) { return settings.is_object() && settings.contains(key); };
    const auto at = [&](const char *key) -> const Json & { return jsonAt(settings, key); };
    if (present("print_with_header")) s.withHeader = asBool(at("print_with_header"));
    if (present("print_header_mode")) s.headerMode = asStr(at("print_header_mode"));
    s.headerHeightPx = std::clamp<qint64>(asInt(at("header_height_px"), 140), 60, 260);
    s.topMarginMm = asDouble(at("report_top_margin_mm"), 0.0);
    if (present("print_with_footer")) s.withFooter = asBool(at("print_with_footer"));
    if (present("print_footer_mode")) s.footerMode = asStr(at("print_footer_mode"));
    s.footerHeightPx = std::clamp<qint64>(asInt(at("footer_height_px"), 80), 40, 180);
    s.bottomMarginMm = asDouble(at("report_bottom_margin_mm"), 0.0);
    // Without a lab-wide setting the report's own flag decides; a lab setting, once present,
    // overrides it in both directions. Signatures follow the same rule.
    s.withComments = present("print_with_comments") ? asBool(at("print_with_comments")) : report.showReportComments;
    s.withSignatures =
        present("print_with_signatures") ? asBool(at("print_with_signatures")) : report.showReportSignatures;
    return s;
  }
};

// A missing text and one made of blanks alone both give the fallback, so a column is never left
// visibly empty by them.
QString trimmedOr(const std::optional<QString> &text, const QString &fallback) {
  const QString t = text ? text->trimmed() : QString();
  return t.isEmpty() ? fallback : t;
}

} // namespace

std::optional<PdfEmbeddedImage> PdfEmbeddedImage::fromRgb(int width, int height, const QByteArray &rgb) {
  // The product is taken in qsizetype because width x height x 3 could overflow an int. An image
  // of 2 x 3 pixels must bring exactly 18 bytes.
  if (width < 1 || height < 1 || rgb.size() != qsizetype(width) * height * 3) return std::nullopt;
  // The buffer gets zlib's worst-case size, so compress2 has room even for data that does not
  // shrink. The call then overwrites `bound` with the length really used, which the truncate below
  // relies on.
  uLongf bound = compressBound(uLong(rgb.size()));
  QByteArray out(qsizetype(bound), Qt::Uninitialized);
  if (compress2(reinterpret_cast<Bytef *>(out.data()), &bound, reinterpret_cast<const Bytef *>(rgb.constData()),
                uLong(rgb.size()), 6) != Z_OK)
    return std::nullopt;
  out.truncate(qsizetype(bound));
  return PdfEmbeddedImage{width, height, out};
}

// Greedy packing. Every run of white space counts as one blank, so line breaks in the source text
// are lost. A word longer than 84 characters is not split but gets a line of its own, and blank
// text gives no lines.
QStringList ReportPdf::wrapText(const QString &text) {
  QStringList lines;
  QString line;
  const QStringList words = text.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (const QString &word : words) {
    if (line.isEmpty()) {
      // The 1 is the joining blank: a line of 80 characters still takes a word of 3 (84 in all),
      // while a word of 4 starts the next line.
      line = word;
    } else if (line.size() + 1 + word.size() <= 84) {
      line += QLatin1Char(' ') + word;
    } else {
      lines.append(line);
      line = word;
    }
  }
  if (!line.isEmpty()) lines.append(line);
  return lines;
}

// The dots count towards the limit: with limit 28, a text of 30 characters becomes its first 26
// plus two dots. The limit must be at least 2, or left() gets a negative length.
QString ReportPdf::trunc(const QString &text, int limit) {
  const QString t = text.trimmed();
  return t.size() <= limit ? t : t.left(limit - 2) + QStringLiteral("..");
}

// Substitutions come before the escaping loop, so their results pass through it like ordinary
// text. One sign can grow to three characters here, which width estimates made on the unescaped
// text do not see.
QByteArray ReportPdf::pdfStr(const QString &text) {
  QString t = text;
  t.replace(QLatin1Char('\r'), QLatin1Char(' '));
  t.replace(QLatin1Char('\n'), QLatin1Char(' '));
  t.replace(QChar(0x20B9), QStringLiteral("Rs."));
  t.replace(QChar(0x2014), QLatin1Char('-'));
  t.replace(QChar(0x2013), QLatin1Char('-'));
  t.replace(QChar(0x2022), QLatin1Char('*'));
  QByteArray out;
  out.reserve(t.size() + 8);
  for (qsizetype i = 0; i < t.size(); ++i) {
    const char16_t c = t.at(i).unicode();
    // A character outside the basic plane takes two UTF-16 units; skipping the second makes it one
    // blank instead of two.
    if (QChar::isHighSurrogate(c) && i + 1 < t.size() && t.at(i + 1).isLowSurrogate()) {
      out.append(' ');
      ++i;
    } else if (c == '(' || c == ')' || c == '\\') {
      out.append('\\');
      out.append(char(c));
    } else if (c < 32 || c > 126) {
      out.append(' ');
    } else {
      out.append(char(c));
    }
  }
  return out;
}

namespace {

// Drawing state of one report: page content streams, the cursor and the
// letterhead placements.
class ReportCanvas {
public:
  // Lab and settings are held by reference and must outlive the canvas. The escaper comes in as a
  // function pointer because ReportPdf::pdfStr is private and cannot be named from this class.
  ReportCanvas(const LabInfo &lab, const PdfSettings &settings, std::optional<double> headerHeight,
               std::optional<double> footerHeight, double bottom, QByteArray (*escape)(const QString &))
      : m_lab(lab), m_settings(settings), m_headerHeight(headerHeight), m_footerHeight(footerHeight), m_bottom(bottom),
        m_escape(escape) {}

  // The cursor: baseline for the next text, in points from the page's lower edge. Text, line and
  // box calls leave it alone, so the caller moves it; opening a page and drawing the table header
  // change it.
  double y = 800.0;
  double bottom() const { return m_bottom; }
  const QList<QByteArray> &pages() const { return m_pages; }

  // Sets font, colour and position anew each time, so no text depends on what was drawn before. Td
  // moves relative to the current text line, but BT resets that to the origin, which makes x and
  // ty absolute page coordinates.
  void textLine(double x, double ty, const QString &text, const TextStyle &style = {}) {
    QByteArray &out = current();
    out.append(style.bold ? "BT /F2 " : "BT /F1 ");
    appendFixed(out, style.size, 1);
    out.append(" Tf ");
    out.append(style.rgb);
    out.append(" rg ");
    appendFixed(out, x, 1);
    out.append(' ');
    appendFixed(out, ty, 1);
    out.append(" Td (");
    out.append(m_escape(text));
    out.append(") Tj ET\n");
  }

  void textCentered(double ty, const QString &text, bool bold = true, double size = 11.0, bool underline = false) {
    // Eleven characters at size 12 count as 63.36 points, so the text starts at (595 - 63.36) / 2
    // = 265.82. A text too wide for the page starts at the left margin, 36. The underline uses the
    // same estimate, so it may end slightly off the last letter.
    const double w = double(text.size()) * size * kCharWidth;
    const double x = std::clamp((kPageWidth - w) / 2.0, 36.0, 519.0);
    textLine(x, ty, text, {.bold = bold, .size = size});
    if (underline) {
      QByteArray &out = current();
      out.append("0.8 w 0.06 0.09 0.16 RG ");
      appendFixed(out, x, 1);
      out.append(' ');
      appendFixed(out, ty - 2, 1);
      out.append(" m ");
      appendFixed(out, x + w, 1);
      out.append(' ');
      appendFixed(out, ty - 2, 1);
      out.append(" l S\n");
    }
  }

  // Spans the full text width, 36 to 559, the same 523 points as the patient box and the table
  // band.
  void hLine(double ly, const char *rgb = kInk, double width = 0.8) {
    QByteArray &out = current();
    appendFixed(out, width, 2);
    out.append(" w ");
    out.append(rgb);
    out.append(" RG 36.0 ");
    appendFixed(out, ly, 1);
    out.append(" m 559.0 ");
    appendFixed(out, ly, 1);
    out.append(" l S\n");
  }

  // `ry` is the lower edge, not the upper one. The box is filled and then outlined, so it must be
  // drawn before any text meant to lie on it.
  void drawRect(double x, double ry, double w, double h, const RectStyle &style = {}) {
    QByteArray &out = current();
    appendFixed(out, style.strokeWidth, 2);
    out.append(" w ");
    out.append(style.fillRgb);
    out.append(" rg ");
    out.append(style.strokeRgb);
    out.append(" RG ");
    appendFixed(out, x, 1);
    out.append(' ');
    appendFixed(out, ry, 1);
    out.append(' ');
    appendFixed(out, w, 1);
    out.append(' ');
    appendFixed(out, h, 1);
    out.append(" re B\n");
  }

  // The branding sets the cursor for the new page, so it must run before the table header, which
  // starts from there. Findings ask for the header so that the columns are named again after a
  // break.
  void openPage(bool withTableHeader) {
    m_pages.append(QByteArray());
    m_pages.last().reserve(4096);
    drawPageBranding();
    if (withTableHeader) drawTableHeader();
  }

  void drawTableHeader() {
    // In PDF a line width of 0 still draws the thinnest line the device can show, so the outline
    // takes the band's own colour to stay unseen.
    drawRect(36, y - 18, 523, 20, {.fillRgb = kHeaderBand, .strokeRgb = kHeaderBand, .strokeWidth = 0.0});
    hLine(y + 2, kInk, 1.3);
    y -= 13;
    const TextStyle head{.bold = true, .size = 10.5};
    textLine(40, y, QStringLiteral("INVESTIGATION"), head);
    textLine(270, y, QStringLiteral("RESULT"), head);
    textLine(360, y, QStringLiteral("REFERENCE VALUE"), head);
    textLine(490, y, QStringLiteral("UNIT"), head);
    y -= 5;
    hLine(y, kInk, 1.3);
    // The header uses 13 + 5 + 17 = 35 points in all; the cursor ends on the baseline of the first
    // line below it.
    y -= 17;
  }

private:
  // Needs an open page. Appending a page may move the list's storage, so a reference obtained here
  // must not be kept across openPage.
  QByteArray &current() { return m_pages.last(); }

  void drawPageBranding() {
    if (m_settings.withHeader && m_settings.headerMode != QLatin1String("blank")) {
      // No height means no usable banner or a text-only mode; the lab's name and contacts are set
      // as text then.
      if (!m_headerHeight) {
        y = 800;
        textCentered(800, m_lab.name.toUpper(), true, 17);
        y -= 15;
        QStringList contact;
        const QString address = m_lab.address.value_or(QString()).trimmed();
        const QString phone = m_lab.phone.value_or(QString()).trimmed();
        const QString email = m_lab.email.value_or(QString()).trimmed();
        if (!address.isEmpty()) contact.append(address);
        if (!phone.isEmpty()) contact.append(QStringLiteral("Ph: ") + phone);
        if (!email.isEmpty()) contact.append(email);
        if (!contact.isEmpty()) {
          textCentered(y, contact.join(QStringLiteral(" | ")), false, 10);
          y -= 13;
        }
        hLine(y, kRuleBlue, 1.5);
        y -= 16;
      } else {
        const double h = *m_headerHeight;
        QByteArray &out = current();
        // An image fills a unit square, which the matrix stretches to page width x h with its
        // upper edge at the page top. The q/Q pair confines that matrix to the image; without it
        // all later coordinates would be scaled too.
        out.append("q 595.00 0 0 ");
        appendFixed(out, h, 2);
        out.append(" 0.00 ");
        appendFixed(out, kPageHeight - h, 2);
        out.append(" cm /ImHdr Do Q\n");
        // With h = 105 the banner ends at 737, the rule lies at 729 and the cursor stops at 715.
        y = kPageHeight - h - 8;
        hLine(y, kRuleBlue, 1.4);
        y -= 14;
      }
    } else {
      // A margin of zero or less counts as unset and becomes 95 points, giving y = 729. The clamp
      // keeps the start between 620 and 810 whatever margin is configured.
      const double m = m_settings.topMarginMm > 0 ? m_settings.topMarginMm * kPointsPerMm : 95.0;
      y = std::clamp(824.0 - m, 620.0, 810.0);
    }
    // Painted on each page as it opens, flush with the lower edge. It does not move the cursor;
    // the page's bottom limit keeps findings clear of it.
    if (m_footerHeight) {
      QByteArray &out = current();
      out.append("q 595.00 0 0 ");
      appendFixed(out, *m_footerHeight, 2);
      out.append(" 0.00 0.00 cm /ImFtr Do Q\n");
    }
  }

  const LabInfo &m_lab;
  const PdfSettings &m_settings;
  std::optional<double> m_headerHeight;
  std::optional<double> m_footerHeight;
  double m_bottom;
  QByteArray (*m_escape)(const QString &);
  QList<QByteArray> m_pages;
};

QByteArray imageObject(const PdfEmbeddedImage &image) {
  QByteArray out;
  out.reserve(image.data.size() + 200);
  out.append("<< /Type /XObject /Subtype /Image /Width ");
  appendPdfInt(out, image.width);
  out.append(" /Height ");
  appendPdfInt(out, image.height);
  out.append(" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length ");
  // Counts the compressed bytes alone; the line break before "endstream" is not part of the
  // stream.
  appendPdfInt(out, image.data.size());
  out.append(" >>\nstream\n");
  out.append(image.data);
  out.append("\nendstream");
  return out;
}

QByteArray streamObject(const QByteArray &content) {
  QByteArray out;
  out.reserve(content.size() + 64);
  out.append("<< /Length ");
  appendPdfInt(out, content.size());
  out.append(" >>\nstream\n");
  out.append(content);
  out.append("\nendstream");
  return out;
}

// Numbers the objects from 1 in the given order and writes the file with its
// cross-reference table.
QByteArray serialise(const QList<QByteArray> &objects) {
  // A generous estimate to avoid regrowing the buffer; correctness does not depend on it.
  qsizetype total = 64;
  for (const auto &o : objects) total += o.size() + 32;
  QByteArray out;
  out.reserve(total + 20 * (objects.size() + 1) + 128);
  out.append("%PDF-1.4\n");
  QList<qsizetype> offsets;
  offsets.reserve(objects.size());
  for (qsizetype i = 0; i < objects.size(); ++i) {
    // Taken before the object's "n 0 obj" line is written, since the cross-reference table must
    // point at that line. The first object starts at 9, right after the 9-byte version line.
    offsets.append(out.size());
    appendPdfInt(out, i + 1);
    out.append(" 0 obj\n");
    out.append(objects[i]);
    out.append("\nendobj\n");
  }
  const qsizetype xref = out.size();
  out.append("xref\n0 ");
  appendPdfInt(out, objects.size() + 1);
  // Entry 0 is the mandatory head of the free list, which is why the sizes written here and in the
  // trailer are one more than the number of objects.
  out.append("\n0000000000 65535 f \n");
  for (qsizetype off : offsets) {
    // Readers find entries by arithmetic, so each must be exactly 20 bytes, including the blank
    // before the line break: offset 9 becomes "0000000009 00000 n ".
    out.append(QByteArray::number(off).rightJustified(10, '0'));
    out.append(" 00000 n \n");
  }
  out.append("trailer\n<< /Size ");
  appendPdfInt(out, objects.size() + 1);
  // Relies on the catalog being the first object in the list.
  out.append(" /Root 1 0 R >>\nstartxref\n");
  appendPdfInt(out, xref);
  out.append("\n%%EOF\n");
  return out;
}

bool usable(const std::optional<PdfEmbeddedImage> &image) { return image && image->width > 0 && image->height > 0; }

} // namespace

QByteArray ReportPdf::buildReportPdfBytes(const QList<TestCatalogItem> &tests,
                                          const QList<ReferralDoctorModel> &doctors,
                                          const std::optional<PdfEmbeddedImage> &footerImage,
                                          const std::optional<PdfEmbeddedImage> &headerImage, const LabInfo &lab,
                                          const DiagnosticReportModel &report) {
  const PdfSettings settings = PdfSettings::read(lab.settings, report);
  // Mode "text" drops the banner image only; the canvas still draws the text letterhead, because
  // just "blank" or a switched-off header suppresses that.
  const bool headerOff = !settings.withHeader || settings.headerMode == QLatin1String("blank") ||
                         settings.headerMode == QLatin1String("text");
  const bool footerOff = !settings.withFooter || settings.footerMode == QLatin1String("blank") ||
                         settings.footerMode == QLatin1String("text") || settings.footerMode == QLatin1String("none");
  const std::optional<PdfEmbeddedImage> header = headerOff || !usable(headerImage) ? std::nullopt : headerImage;
  const std::optional<PdfEmbeddedImage> footer = footerOff || !usable(footerImage) ? std::nullopt : footerImage;

  std::optional<double> headerHeight;
  // Pixels at 96 to the inch become points at 72: 140 px give 105. The second clamp matters at the
  // ends, where 60 px would give 45 and is raised to 50, and 260 px would give 195 and is cut to
  // 180.
  if (header) headerHeight = std::clamp(double(settings.headerHeightPx) * 0.75, 50.0, 180.0);
  std::optional<double> footerHeight;
  if (footer) footerHeight = std::clamp(double(settings.footerHeightPx) * 0.75, 36.0, 120.0);

  // Lowest baseline for body text. A footer image of 60 points lifts it to 84; with the footer off
  // or blank, a 30 mm margin gives 85.04 + 24 = 109.04, and no margin leaves 60.
  double bottom = 60.0;
  if (!settings.withFooter || settings.footerMode == QLatin1String("blank"))
    bottom = std::max(settings.bottomMarginMm * kPointsPerMm + 24.0, 60.0);
  else if (footerHeight)
    bottom = *footerHeight + 24.0;

  ReportCanvas canvas(lab, settings, headerHeight, footerHeight, bottom, &ReportPdf::pdfStr);
  const double b = canvas.bottom();
  canvas.openPage(false);

  // Patient box.
  const std::optional<PatientModel> &patient = report.patient;
  // Upper edge of the box, 8 points above the cursor the letterhead left. The rows are placed from
  // it, and so is the table below.
  const double t = canvas.y + 8;
  canvas.drawRect(36, t - 54, 523, 54);
  canvas.y = t - 15;
  canvas.textLine(44, canvas.y, patient ? patient->displayName() : QStringLiteral("Patient"),
                  {.bold = true, .size = 12.5});
  canvas.textLine(225, canvas.y, QStringLiteral("Report No: ") + report.reportNumber, {.bold = true, .size = 10.5});
  canvas.textLine(400, canvas.y, QStringLiteral("Reg: ") + DesktopPrintService::formatDisplayDateTime(report.createdAt),
                  {.bold = true, .size = 9.5});
  canvas.y -= 16;
  const QString age = patient ? patient->ageDisplay() : QString();
  const QString gender = patient ? patient->gender : QString();
  canvas.textLine(44, canvas.y,
                  QStringLiteral("Age/Sex: ") + (age.isEmpty() ? QStringLiteral("-") : age) + QStringLiteral(" / ") +
                      (gender.isEmpty() ? QStringLiteral("-") : gender));
  // The report's own referrer goes first; the patient's is consulted only when the report has
  // none.
  const std::optional<QString> referredBy = report.referredBy ? report.referredBy.toOptional()
                                            : patient         ? patient->referredBy
                                                              : std::nullopt;
  const QString referrer = DesktopPrintService::formatReferredBy(referredBy, doctors, report.formattedReferredBy);
  canvas.textLine(225, canvas.y, QStringLiteral("Ref. By: ") + trunc(referrer, 28), {.bold = true});
  canvas.textLine(400, canvas.y,
                  QStringLiteral("Rep: ") + DesktopPrintService::formatDisplayDateTime(report.reportedAt),
                  {.bold = true, .size = 9.5});
  canvas.y -= 15;
  const QString uhid = patient ? patient->patientId : QString();
  canvas.textLine(44, canvas.y, QStringLiteral("PID: ") + (uhid.isEmpty() ? QStringLiteral("-") : uhid),
                  {.bold = true});
  canvas.textLine(225, canvas.y,
                  QStringLiteral("Phone: ") + trimmedOr(patient ? patient->phone : std::nullopt, QStringLiteral("-")));
  // Restarts from the box's lower edge, 14 points beneath it, independent of the rows' spacing.
  // With t = 723 the cursor is at 655.
  canvas.y = t - 54 - 14;
  canvas.drawTableHeader();

  // Findings, grouped by category in order of first appearance.
  QStringList groupOrder;
  // A hash keeps no order, hence the separate list of names. The pointers refer into report.items,
  // which stays unchanged during the build. Names are compared with their case, although they are
  // printed in capitals.
  QHash<QString, QList<const DiagnosticReportItemModel *>> groups;
  for (const auto &item : report.items) {
    const QString category = trimmedOr(item.category, QStringLiteral("General Investigations"));
    if (!groups.contains(category)) groupOrder.append(category);
    groups[category].append(&item);
  }
  for (const QString &category : groupOrder) {
    // Keeps a title with its first finding: from b + 38 the title takes 18, leaving b + 20, which
    // passes the row check of b + 18 below.
    if (canvas.y < b + 38) canvas.openPage(true);
    canvas.textCentered(canvas.y, category.toUpper(), true, 12, true);
    canvas.y -= 18;
    for (const DiagnosticReportItemModel *item : groups.value(category)) {
      // Covers the optional method line as well, which has no check of its own: after a row of
      // 15.5 it still lies at b + 2.5 or higher.
      if (canvas.y < b + 18) canvas.openPage(true);
      const QString result = trimmedOr(item->resultValue, QStringLiteral("Pending"));
      const QString reference = trimmedOr(item->referenceRange, QStringLiteral("--"));
      const QString unit = trimmedOr(item->units, QStringLiteral("--"));
      // The character limits stand in for column widths: 34 x 10.5 x 0.48 is about 171 points,
      // well within the 230 before the result column. A larger font or limit needs this sum again.
      canvas.textLine(40, canvas.y, trunc(item->testName.trimmed().toUpper(), 34), {.bold = true, .size = 10.5});
      if (item->isAbnormal) {
        const QString flagged =
            result + QStringLiteral(" [") + DesktopPrintService::abnormalBadgeLabel(*item) + QStringLiteral("]");
        canvas.textLine(270, canvas.y, trunc(flagged, 15), {.bold = true, .rgb = kAbnormalRed, .size = 11});
      } else {
        canvas.textLine(270, canvas.y, trunc(result, 15), {.size = 10.5});
      }
      canvas.textLine(360, canvas.y, trunc(reference, 20), {.bold = true});
      canvas.textLine(490, canvas.y, trunc(unit, 11), {.bold = true});
      canvas.y -= 15.5;
      const QString method = item->method.value_or(QString()).trimmed();
      if (!method.isEmpty()) {
        canvas.textLine(44, canvas.y, trunc(QStringLiteral("Method: ") + method, 52),
                        {.rgb = kMethodGrey, .size = 8.5});
        canvas.y -= 11.5;
      }
    }
    canvas.y -= 5;
  }

  // Interpretation.
  if (settings.withComments) {
    const QString interpretation = DesktopPrintService::resolveEffectiveInterpretation(report, tests);
    if (!interpretation.isEmpty()) {
      // The rule and heading use 5 + 14 + 13 = 32 points, so the first remark line still fits at b
      // + 6 and the heading does not stand alone.
      if (canvas.y < b + 38) canvas.openPage(false);
      canvas.y -= 5;
      canvas.hLine(canvas.y, "0.80 0.84 0.88", 0.6);
      canvas.y -= 14;
      canvas.textLine(36, canvas.y, QStringLiteral("INTERPRETATION / CLINICAL REMARKS:"), {.bold = true, .size = 9.5});
      canvas.y -= 13;
      for (const QString &line : wrapText(interpretation)) {
        if (canvas.y < b) canvas.openPage(false);
        canvas.textLine(36, canvas.y, line, {.rgb = kRemarkGrey, .size = 9.5});
        canvas.y -= 12.5;
      }
    }
  }

  // End mark, verifier and page count (last page only).
  if (canvas.y < b + 28) canvas.openPage(false);
  // This block may dip below b: from the lowest permitted start, b + 28, the verifier line lands
  // at b - 12, still 12 points above a footer image because b includes a gap of 24.
  canvas.y -= 12;
  // The centred position worked out beforehand: 23 characters x 10.5 x 0.48 = 115.92, and (595 -
  // 115.92) / 2 = 239.54.
  canvas.textLine(239.54, canvas.y, QStringLiteral("**** End of Report ****"), {.bold = true, .size = 10.5});
  canvas.y -= 28;
  if (settings.withSignatures)
    canvas.textLine(36, canvas.y,
                    QStringLiteral("Verified By: ") +
                        report.verifiedByName.value_or(QStringLiteral("Consultant Pathologist")),
                    {.bold = true, .size = 10.5});
  // Read after the last possible openPage, as a page added later would make both the label and the
  // object count wrong.
  const qsizetype pageCount = canvas.pages().size();
  // One arg() call fills both places, which is right because the label stands on the last page,
  // whose number equals the count.
  canvas.textLine(420, canvas.y, QStringLiteral("Page %1 of %1").arg(pageCount), {.rgb = kPageGrey, .size = 9.5});

  // Objects: catalog, page tree, two fonts, images, then page/content pairs.
  const int firstImage = 5;
  // With both images the header is object 5, the footer 6 and the first page 7; with none the
  // first page is 5. A 0 marks an absent image and is not written out.
  const int headerObj = header ? firstImage : 0;
  const int footerObj = footer ? (header ? firstImage + 1 : firstImage) : 0;
  const int firstPage = firstImage + (header ? 1 : 0) + (footer ? 1 : 0);

  QList<QByteArray> objects;
  objects.reserve(4 + 2 + pageCount * 2);
  objects.append("<< /Type /Catalog /Pages 2 0 R >>");
  QByteArray kids = "<< /Type /Pages /Kids [";
  for (qsizetype i = 0; i < pageCount; ++i) {
    if (i > 0) kids.append(' ');
    // Pages and their contents alternate, so page numbers go up by two: 7, 9, 11 when both images
    // are present.
    appendPdfInt(kids, firstPage + 2 * i);
    kids.append(" 0 R");
  }
  kids.append("] /Count ");
  appendPdfInt(kids, pageCount);
  kids.append(" >>");
  objects.append(kids);
  // The fonts must be objects 3 and 4, the numbers the page resources give for F1 and F2.
  objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>");
  if (header) objects.append(imageObject(*header));
  if (footer) objects.append(imageObject(*footer));

  QByteArray imagePart;
  if (header || footer) {
    QByteArrayList entries;
    // The names must match those the canvas paints with. It uses them only when a height was set,
    // which requires the image to be present.
    if (header) entries.append("/ImHdr " + QByteArray::number(headerObj) + " 0 R");
    if (footer) entries.append("/ImFtr " + QByteArray::number(footerObj) + " 0 R");
    imagePart = " /XObject << " + entries.join(' ') + " >>";
  }
  for (qsizetype i = 0; i < pageCount; ++i) {
    // Leaves the resource dictionary open so that the image entries can follow; the " >>" before
    // /Contents closes it.
    QByteArray page =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >>";
    page.append(imagePart);
    page.append(" >> /Contents ");
    // Points at the very next object, so a page and its stream must be appended as a pair.
    appendPdfInt(page, firstPage + 2 * i + 1);
    page.append(" 0 R >>");
    objects.append(page);
    objects.append(streamObject(canvas.pages()[i]));
  }
  return serialise(objects);
}
