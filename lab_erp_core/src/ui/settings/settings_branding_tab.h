#pragma once
// SettingsBrandingTab: the report letterhead tab of the settings page: the three
// asset cards, the default print switches, the banner heights with their presets,
// the print modes, the pre-printed margins and the live A4 preview.
//
// Every edit here locks the print fields against store refreshes
// (markPrintEdited). Typing a margin changes only the state; everything else
// tells the page, which refreshes the tiles and this tab.
#include "ui/settings/settings_tab.h"

#include <chrono>

template <typename T> class ErpDropdown;
class BrandingA4Sheet;
class BrandingAssetCardView;
class BrandingDimensionField;

class SettingsBrandingTab final : public SettingsTab {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SettingsBrandingTab)
public:
  // `imageTimeLimit` bounds each letterhead image fetch (the cards and the
  // preview); tests shorten it.
  SettingsBrandingTab(SettingsScreenState &state, const StoreView &store, std::function<void()> onStateChanged,
                      QWidget *parent = nullptr, std::chrono::milliseconds imageTimeLimit = std::chrono::seconds(15));

  void refresh() override;

  BrandingA4Sheet *sheet() const { return m_sheet; }
  QList<BrandingAssetCardView *> assetCards() const { return m_cards; }
  BrandingDimensionField *headerHeightField() const { return m_headerHeight; }
  BrandingDimensionField *footerHeightField() const { return m_footerHeight; }

private:
  QWidget *buildAssetCards(std::chrono::milliseconds imageTimeLimit);
  QWidget *buildPrintPanel();
  QWidget *buildModeSelects();
  QWidget *buildMargins();

  QList<BrandingAssetCardView *> m_cards;
  ErpDropdown<bool> *m_withHeader = nullptr;
  ErpDropdown<bool> *m_withFooter = nullptr;
  ErpDropdown<QString> *m_headerMode = nullptr;
  ErpDropdown<QString> *m_footerMode = nullptr;
  BrandingDimensionField *m_headerHeight = nullptr;
  BrandingDimensionField *m_footerHeight = nullptr;
  BrandingA4Sheet *m_sheet = nullptr;
};
