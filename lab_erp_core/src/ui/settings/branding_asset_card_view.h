#pragma once
// One letterhead asset card of the report branding tab: the title with its
// icon and "Active" pill, a 75 px box with the image (or the placeholder icon
// when it does not load, or the icon over "No file uploaded" when there is no
// address) and the hint under it.
#include "pages/settings/branding_asset_card.h"
#include "theme/erp_card_frame.h"

#include <QIcon>
#include <chrono>

class ErpIconView;
class ErpNetworkImage;
class ErpTextLabel;
class ErpWrappedLabel;
class StatusPill;
class QStackedWidget;

class BrandingAssetCardView final : public ErpCardFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BrandingAssetCardView)
public:
  static constexpr int kBoxHeight = 75;

  BrandingAssetCardView(const QIcon &icon, const QColor &accent, const QIcon &placeholder,
                        std::chrono::milliseconds imageTimeLimit, QWidget *parent = nullptr);

  void setCard(const BrandingAssetCard &card);
  const BrandingAssetCard &card() const { return m_card; }

  ErpNetworkImage *image() const { return m_image; }
  StatusPill *pill() const { return m_pill; }
  // True while the placeholder icon stands in for an image that did not load.
  bool showsFailedPlaceholder() const;
  // True while the card shows "No file uploaded".
  bool showsNoFile() const;

private:
  BrandingAssetCard m_card;
  bool m_first = true;
  ErpTextLabel *m_title;
  StatusPill *m_pill;
  QStackedWidget *m_box;
  ErpNetworkImage *m_image;
  QWidget *m_failed;
  QWidget *m_noFile;
  ErpWrappedLabel *m_hint;
};
