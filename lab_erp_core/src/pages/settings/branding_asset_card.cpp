/*
 * Makes the logo, header and footer cards in that fixed order from the lab and the banner
 * addresses already worked out by the caller. The logo is judged set by its text, the banners by
 * whether an address was passed.
 */
#include "pages/settings/branding_asset_card.h"

namespace {

// An empty badge leaves out the brackets, as for the logo; a badge of "140px" gives "Active
// (140px)".
QString pill(bool isSet, const QString &badge) {
  if (!isSet) return {};
  return badge.isEmpty() ? QStringLiteral("Active") : QStringLiteral("Active (") + badge + QLatin1Char(')');
}

} // namespace

QList<BrandingAssetCard> BrandingAssetCard::cards(const std::optional<LabInfo> &lab,
                                                  const std::optional<QString> &headerUrl,
                                                  const std::optional<QString> &footerUrl, int headerHeightPx,
                                                  int footerHeightPx) {
  // A missing lab and a lab without a logo both become an empty string, so one emptiness test
  // covers them.
  const QString logo = lab && lab->logoUrl ? *lab->logoUrl : QString();
  const bool logoSet = !logo.isEmpty();
  const bool headerSet = headerUrl.has_value();
  const bool footerSet = footerUrl.has_value();
  return {
      {Kind::logo, QStringLiteral("1. Laboratory Official Logo"), logoSet, logo, pill(logoSet, {}),
       QStringLiteral("PNG, JPG, SVG up to 3MB. Displayed on report top-left.")},
      {Kind::header, QStringLiteral("2. Report Header (Banner)"), headerSet, headerUrl.value_or(QString()),
       pill(headerSet, QString::number(headerHeightPx) + QStringLiteral("px")),
       QStringLiteral("Recommended: 1200x200px or 900x160px. Full-width top banner.")},
      {Kind::footer, QStringLiteral("3. Report Footer (Banner)"), footerSet, footerUrl.value_or(QString()),
       pill(footerSet, QString::number(footerHeightPx) + QStringLiteral("px")),
       QStringLiteral("Recommended: 1200x120px or 900x90px. Full-width bottom banner.")},
  };
}
