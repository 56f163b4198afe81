#pragma once
// The program's own PDF writer for one diagnostic report: a plain A4 PDF 1.4
// file with the letterhead (image banner or text header), the patient box, the
// findings grouped by category, the interpretation, the verifier and the page
// count, using only Helvetica and Helvetica-Bold and at most two RGB images.
// It is the fall-back when no browser could print the report page.
#include "models/session.h"

#include <QByteArray>
#include <QList>
#include <optional>

struct DiagnosticReportModel;
struct TestCatalogItem;
struct ReferralDoctorModel;

// An image handed to the writer: 8-bit RGB rows, top to bottom, transparency
// already flattened onto white, compressed as a zlib stream (with its header,
// as the Flate filter expects).
struct PdfEmbeddedImage {
  int width = 0;
  int height = 0;
  QByteArray data;

  // Compresses `rgb` (width x height x 3 bytes) with zlib at level 6. Nothing
  // when the sizes do not match or compression fails.
  static std::optional<PdfEmbeddedImage> fromRgb(int width, int height, const QByteArray &rgb);

  bool operator==(const PdfEmbeddedImage &) const = default;
};

class ReportPdf {
public:
  ReportPdf() = delete;

  // The bytes of the whole PDF file. Never fails; an image with a width or
  // height of 0 counts as absent.
  static QByteArray buildReportPdfBytes(const QList<TestCatalogItem> &tests, const QList<ReferralDoctorModel> &doctors,
                                        const std::optional<PdfEmbeddedImage> &footerImage,
                                        const std::optional<PdfEmbeddedImage> &headerImage, const LabInfo &lab,
                                        const DiagnosticReportModel &report);

private:
  friend struct ReportPdfTestAccess;

  // Words of `text` packed into lines of at most 84 characters.
  static QStringList wrapText(const QString &text);
  // Trimmed; a longer text keeps its first limit - 2 characters and "..".
  static QString trunc(const QString &text, int limit);
  // The text as PDF string bytes: brackets and backslashes escaped, the
  // rupee sign as "Rs.", dashes as "-", anything outside printable ASCII a
  // blank.
  static QByteArray pdfStr(const QString &text);
};
