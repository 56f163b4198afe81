#pragma once
// The three letterhead asset cards at the top of the report branding tab:
// the logo (its address shown as given, never resolved) and the two banners
// (resolved against the server). A set asset carries a green "Active" pill,
// the banners with their held height.
#include "models/session.h"

#include <QList>
#include <QString>
#include <optional>

class BrandingAssetCard {
public:
  enum class Kind { logo, header, footer };

  Kind kind = Kind::logo;
  QString title;
  bool isSet = false;
  QString imageUrl; // empty: "No file uploaded"
  QString pillText; // empty while the asset is not set
  QString hint;

  static QList<BrandingAssetCard> cards(const std::optional<LabInfo> &lab, const std::optional<QString> &headerUrl,
                                        const std::optional<QString> &footerUrl, int headerHeightPx,
                                        int footerHeightPx);

  bool operator==(const BrandingAssetCard &) const = default;
};
