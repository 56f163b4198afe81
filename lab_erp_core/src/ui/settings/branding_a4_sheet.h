#pragma once
// The report branding tab's live A4 preview: a framed panel with a dark title
// bar over a grey backdrop holding a 520 px white sheet: the header banner
// (or the text letterhead when there is none, it is switched off or it does
// not load), a sample patient strip and results table, one signature column
// per enabled block and the footer banner or disclaimer.
#include "pages/settings/branding_sheet.h"

#include <QWidget>
#include <chrono>

class ErpNetworkImage;
class ErpTextLabel;
class ErpWrappedLabel;
class QHBoxLayout;

class BrandingA4Sheet final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BrandingA4Sheet)
public:
  static constexpr int kSheetWidth = 520;
  static constexpr int kHeaderImageHeight = 60;
  static constexpr int kFooterImageHeight = 35;

  explicit BrandingA4Sheet(std::chrono::milliseconds imageTimeLimit, QWidget *parent = nullptr);

  // Shows `sheet`; images load again only when their address changed, and the
  // signature row is rebuilt only when its columns changed.
  void setSheet(const BrandingSheet &sheet);
  const BrandingSheet &sheet() const { return m_sheet; }

  ErpNetworkImage *headerImage() const { return m_headerImage; }
  ErpNetworkImage *footerImage() const { return m_footerImage; }
  // True while the text letterhead (or disclaimer) stands in for the banner.
  bool showsFallbackHeader() const;
  bool showsFallbackFooter() const;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QWidget *buildTitleBar();
  QWidget *buildSheet();
  QWidget *buildPatientStrip();
  QWidget *buildResultsTable();
  void placeBanners();
  void rebuildSignatures();

  BrandingSheet m_sheet;
  bool m_first = true;
  QWidget *m_titleBar = nullptr;
  ErpNetworkImage *m_headerImage = nullptr;
  QWidget *m_fallbackHeader = nullptr;
  ErpTextLabel *m_labName = nullptr;
  ErpTextLabel *m_labAddress = nullptr;
  QWidget *m_signatureRow = nullptr;
  QHBoxLayout *m_signatureLayout = nullptr;
  ErpNetworkImage *m_footerImage = nullptr;
  QWidget *m_fallbackFooter = nullptr;
  ErpWrappedLabel *m_footerText = nullptr;
};
