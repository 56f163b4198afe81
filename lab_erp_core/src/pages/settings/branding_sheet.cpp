/*
 * Works out what the sample sheet shows from a copy of the page's inputs. The banner addresses are
 * resolved separately, and build() takes them ready-made through Inputs, dropping those whose
 * print switch is off. Blank texts are replaced by defaults along the way.
 */
#include "pages/settings/branding_sheet.h"

#include "models/json.h"
#include "services/print/print_service.h"

namespace {

// Shared by both banners; `header` picks the URL field and the matching settings key together, so
// the two can't be mixed up.
std::optional<QString> bannerUrl(const std::optional<LabInfo> &lab, bool header, const QString &baseUrl) {
  if (!lab) return std::nullopt;
  const std::optional<QString> own = header ? lab->reportHeaderUrl : lab->reportFooterUrl;
  const std::optional<QString> path =
      asNullableStr(jsonAt(lab->settings, header ? "report_header_path" : "report_footer_path"));
  return DesktopPrintService::resolveAssetUrl(own, path, baseUrl);
}

} // namespace

std::optional<QString> BrandingSheet::headerImageUrlOf(const std::optional<LabInfo> &lab, const QString &baseUrl) {
  return bannerUrl(lab, true, baseUrl);
}

std::optional<QString> BrandingSheet::footerImageUrlOf(const std::optional<LabInfo> &lab, const QString &baseUrl) {
  return bannerUrl(lab, false, baseUrl);
}

BrandingSheet BrandingSheet::build(const Inputs &in) {
  BrandingSheet sheet;
  if (in.printWithHeader) sheet.headerImageUrl = in.headerImageUrl;
  if (in.printWithFooter) sheet.footerImageUrl = in.footerImageUrl;
  sheet.labName = in.lab ? in.lab->name : QStringLiteral("MERON PATHOLOGY");
  const QString address = in.lab && in.lab->address ? in.lab->address->trimmed() : QString();
  sheet.labAddress = address.isEmpty() ? QStringLiteral("Central Processing Facility") : address;
  // Trimming only decides whether the text is blank; the text shown keeps its spaces as typed.
  sheet.footerText = in.footerText.trimmed().isEmpty() ? defaultFooterText() : in.footerText;
  const Align aligns[] = {Align::left, Align::center, Align::right};
  for (int i = 0; i < 3; ++i) {
    const Signatory &s = in.signatories[std::size_t(i)];
    if (!s.enabled) continue;
    // Number and alignment follow the block's slot, not its place in the list: with block 1
    // disabled, block 2 still comes out as number 2, centred.
    sheet.signatureColumns.push_back(
        {i + 1, s.title.trimmed().isEmpty() ? s.defaultTitle : s.title, s.qualification, aligns[i]});
  }
  return sheet;
}
