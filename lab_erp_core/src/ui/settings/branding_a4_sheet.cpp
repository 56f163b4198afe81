/*
 * Draws a mock report page that follows the branding settings. The constructor builds the whole
 * widget tree once, with each banner and its text substitute both present, and then applies a
 * default sheet. From there setSheet copies new values into the existing widgets and rebuilds only
 * the signature columns when they differ. placeBanners decides which of each banner and substitute
 * pair is visible; it runs after every setSheet and again whenever an image finishes loading. The
 * frame, title bar background and backdrop are painted by paintEvent rather than by child widgets.
 */
#include "ui/settings/branding_a4_sheet.h"

#include "theme/erp_card_frame.h"
#include "theme/erp_hairline.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_network_image.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_colors.h"
#include "theme/erp_wrapped_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double kFrameRadius = 10;
// Fixes the title bar's height; paintEvent takes the dark strip's height from the bar's geometry,
// so the two stay in step when this changes.
constexpr int kTitleBarHeight = 38;

// The sheet's small print: a report is set much smaller than the screen.
constexpr ErpTextStyle kSheetText{9.5, 500, ErpColor::textSecondary};
constexpr ErpTextStyle kSheetStrong{9.5, 700, ErpColor::text};
constexpr ErpTextStyle kSheetCaption{8.5, 500, ErpColor::textMuted};
constexpr ErpTextStyle kSheetHeading{9, 800, ErpColor::textSecondary};
constexpr ErpTextStyle kLabName{17, 800, ErpColor::primary, 0.6};

// Adds vertical centring to whatever alignment is passed, so callers give only the horizontal
// part.
ErpTextLabel *sheetLabel(const QString &text, const ErpTextStyle &style, Qt::Alignment align = Qt::AlignLeft) {
  auto *label = new ErpTextLabel(text, style);
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

// One row of the sample results table, columns weighted 2.2 : 1.0 : 1.2 : 0.8.
QWidget *tableRow(const QStringList &cells, bool heading) {
  // A card frame with square corners serves as the row, so the fill runs straight to the table's
  // edges.
  auto *row = new ErpCardFrame;
  row->setRadius(0);
  row->setFill(heading ? erpColor(ErpColor::fill) : erpColor(ErpColor::white));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(8, heading ? 5 : 6, 8, heading ? 5 : 6);
  layout->setSpacing(6);
  // Layout stretch factors are integers, so the column ratios are scaled by ten. There is one
  // weight per column, so a row may hold at most four cells.
  const int weights[] = {22, 10, 12, 8};
  for (int i = 0; i < cells.size(); ++i) {
    const ErpTextStyle style = heading ? kSheetHeading : (i == 0 ? kSheetStrong : kSheetText);
    auto *cell = sheetLabel(cells[i], style);
    // With no minimum width a long text cannot widen its column, which keeps the columns of
    // separate rows lined up.
    cell->setMinimumWidth(0);
    layout->addWidget(cell, weights[i]);
  }
  return row;
}

} // namespace

// The order matters: the title bar and sheet must be built before the images are wired, and the
// first setSheet needs all the widgets in place.
BrandingA4Sheet::BrandingA4Sheet(std::chrono::milliseconds imageTimeLimit, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("brandingA4Preview"));
  auto *column = new QVBoxLayout(this);
  // One pixel stays free on each side so that the children do not cover the border drawn by
  // paintEvent.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  column->addWidget(buildTitleBar());

  auto *backdrop = new QWidget;
  auto *centre = new QHBoxLayout(backdrop);
  centre->setContentsMargins(16, 16, 16, 16);
  // Equal stretches on both sides keep the fixed-width sheet centred when the panel is wider.
  centre->addStretch(1);
  centre->addWidget(buildSheet());
  centre->addStretch(1);
  column->addWidget(backdrop);

  // Both images were created by buildSheet above. A finished load can turn out to be a failure, so
  // the choice between banner and text is made again each time.
  for (ErpNetworkImage *image : {m_headerImage, m_footerImage}) {
    image->setTimeLimit(imageTimeLimit);
    connect(image, &ErpNetworkImage::finished, this, [this] { placeBanners(); });
  }
  // Starts from a sheet built from default input, so the preview is complete before the owner
  // supplies its own values. As the first call, it also builds the signature row.
  setSheet(BrandingSheet::build({}));
}

// The bar sets no background of its own; its light texts rely on the dark strip that paintEvent
// fills behind it.
QWidget *BrandingA4Sheet::buildTitleBar() {
  m_titleBar = new QWidget;
  m_titleBar->setObjectName(QStringLiteral("brandingA4TitleBar"));
  m_titleBar->setFixedHeight(kTitleBarHeight);
  auto *row = new QHBoxLayout(m_titleBar);
  row->setContentsMargins(14, 0, 14, 0);
  row->setSpacing(8);
  row->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::eye), 15, erpColor(ErpColor::sidebarAccent)));
  row->addWidget(new ErpTextLabel(QStringLiteral("INTERACTIVE LIVE A4 SHEET PRINT SIMULATION"), 11, 800,
                                  erpColor(ErpColor::white), nullptr, 0.6));
  row->addStretch(1);
  row->addWidget(
      new ErpTextLabel(QStringLiteral("210mm x 297mm (A4 Portrait)"), 11, 600, erpColor(ErpColor::sidebarMuted)));
  return m_titleBar;
}

// Stacks the page from top to bottom and keeps pointers to the parts that setSheet changes. Each
// banner and its text substitute are added next to each other in the column, so whichever is
// visible takes the same place.
QWidget *BrandingA4Sheet::buildSheet() {
  auto *sheet = new ErpCardFrame;
  sheet->setObjectName(QStringLiteral("brandingSheet"));
  sheet->setRadius(2);
  sheet->setFill(erpColor(ErpColor::white));
  const ErpBoxShadow shadow{withAlphaFraction(erpColor(ErpColor::black), 0.14), 4, 16};
  sheet->setShadow(shadow);
  const QMargins room = shadow.margins();
  // The shadow's side margins are added to the width so that the shadow does not take its room
  // from the 520 px page.
  sheet->setFixedWidth(kSheetWidth + room.left() + room.right());
  auto *column = new QVBoxLayout(sheet);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(0);

  // Header: the banner, or the text letterhead in its place.
  m_headerImage = new ErpNetworkImage;
  m_headerImage->setObjectName(QStringLiteral("sheetHeaderImage"));
  m_headerImage->setFit(ErpNetworkImage::Fit::cover);
  m_headerImage->setCornerRadius(3);
  // The fixed height holds the banner's place while it loads, so the rows below do not move when
  // the picture arrives.
  m_headerImage->setFixedHeight(kHeaderImageHeight);
  column->addWidget(m_headerImage);

  m_fallbackHeader = new QWidget;
  m_fallbackHeader->setObjectName(QStringLiteral("sheetFallbackHeader"));
  auto *letterhead = new QVBoxLayout(m_fallbackHeader);
  letterhead->setContentsMargins(0, 4, 0, 0);
  letterhead->setSpacing(3);
  // The name and address start empty; setSheet fills them, even while the banner hides this
  // letterhead.
  m_labName = sheetLabel(QString(), kLabName, Qt::AlignHCenter);
  m_labName->setObjectName(QStringLiteral("sheetLabName"));
  m_labAddress = sheetLabel(QString(), kSheetCaption.withWeight(600), Qt::AlignHCenter);
  m_labAddress->setObjectName(QStringLiteral("sheetLabAddress"));
  letterhead->addWidget(m_labName);
  letterhead->addWidget(m_labAddress);
  letterhead->addSpacing(6);
  letterhead->addWidget(new ErpHairline(erpColor(ErpColor::borderStrong)));
  column->addWidget(m_fallbackHeader);

  column->addSpacing(10);
  column->addWidget(buildPatientStrip());
  column->addSpacing(10);
  column->addWidget(buildResultsTable());
  column->addSpacing(12);
  // Room a real report's further results and remarks would take.
  column->addStretch(1);

  m_signatureRow = new QWidget;
  m_signatureRow->setObjectName(QStringLiteral("sheetSignatureRow"));
  // Keeps room for the signatures even when no column is enabled, as the row then has no content
  // to give it a height.
  m_signatureRow->setMinimumHeight(46);
  m_signatureLayout = new QHBoxLayout(m_signatureRow);
  m_signatureLayout->setContentsMargins(0, 0, 0, 0);
  m_signatureLayout->setSpacing(10);
  column->addWidget(m_signatureRow);
  column->addSpacing(10);

  // Footer: the banner, or the disclaimer under a hairline.
  m_footerImage = new ErpNetworkImage;
  m_footerImage->setObjectName(QStringLiteral("sheetFooterImage"));
  m_footerImage->setFit(ErpNetworkImage::Fit::cover);
  m_footerImage->setCornerRadius(3);
  m_footerImage->setFixedHeight(kFooterImageHeight);
  column->addWidget(m_footerImage);

  m_fallbackFooter = new QWidget;
  m_fallbackFooter->setObjectName(QStringLiteral("sheetFallbackFooter"));
  auto *disclaimer = new QVBoxLayout(m_fallbackFooter);
  disclaimer->setContentsMargins(0, 0, 0, 0);
  disclaimer->setSpacing(6);
  disclaimer->addWidget(new ErpHairline(erpColor(ErpColor::borderStrong)));
  // The disclaimer wraps, unlike the single-line labels above, and is filled by setSheet.
  m_footerText = new ErpWrappedLabel(QString(), kSheetCaption, 2);
  m_footerText->setObjectName(QStringLiteral("sheetFooterText"));
  m_footerText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  disclaimer->addWidget(m_footerText);
  column->addWidget(m_fallbackFooter);

  // A full A4 page at this width would be 735 px high (520 * 297 / 210); three fifths of that
  // gives a minimum of 441. The integer steps run from left to right, so putting 3 / 5 in brackets
  // would make the result 0.
  sheet->setMinimumHeight(kSheetWidth * 297 / 210 * 3 / 5);
  return sheet;
}

// Fixed sample text that setSheet never touches, so no pointers to these labels are kept.
QWidget *BrandingA4Sheet::buildPatientStrip() {
  auto *strip = new ErpCardFrame;
  strip->setObjectName(QStringLiteral("sheetPatientStrip"));
  strip->setRadius(3);
  strip->setFill(erpColor(ErpColor::fillSubtle));
  strip->setBorder(erpColor(ErpColor::border));
  auto *row = new QHBoxLayout(strip);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(10);
  auto *left = new QVBoxLayout;
  left->setSpacing(2);
  left->addWidget(sheetLabel(QStringLiteral("Patient: Mr. Rohan Verma"), kSheetStrong));
  left->addWidget(sheetLabel(QStringLiteral("Age / Sex: 42 Y / Male   •   PID-2026-0142"), kSheetText));
  auto *right = new QVBoxLayout;
  right->setSpacing(2);
  right->addWidget(sheetLabel(QStringLiteral("Report Date: 14 Dec 2026"), kSheetText, Qt::AlignRight));
  right->addWidget(sheetLabel(QStringLiteral("Ref. By: Dr. S. Mehta"), kSheetText, Qt::AlignRight));
  // Equal stretch gives each side half of the strip, with the right half's labels aligned to the
  // outer edge.
  row->addLayout(left, 1);
  row->addLayout(right, 1);
  return strip;
}

// Builds a heading and two sample rows from constants. Each row is a separate layout, so the
// columns line up only because tableRow gives every row the same weights and margins.
QWidget *BrandingA4Sheet::buildResultsTable() {
  auto *table = new ErpCardFrame;
  table->setObjectName(QStringLiteral("sheetResultsTable"));
  table->setRadius(3);
  table->setFill(erpColor(ErpColor::white));
  table->setBorder(erpColor(ErpColor::border));
  auto *column = new QVBoxLayout(table);
  // The one pixel margin leaves the table's border visible around the filled rows.
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);
  column->addWidget(tableRow({QStringLiteral("Investigation"), QStringLiteral("Observed"), QStringLiteral("Reference"),
                              QStringLiteral("Unit")},
                             true));
  column->addWidget(new ErpHairline(erpColor(ErpColor::border)));
  column->addWidget(tableRow({QStringLiteral("Hemoglobin (Hb)"), QStringLiteral("14.2"), QStringLiteral("13.0 - 17.0"),
                              QStringLiteral("g/dL")},
                             false));
  column->addWidget(new ErpHairline(erpColor(ErpColor::fill)));
  column->addWidget(tableRow({QStringLiteral("Total WBC Count"), QStringLiteral("7,400"),
                              QStringLiteral("4,000 - 11,000"), QStringLiteral("/cumm")},
                             false));
  return table;
}

void BrandingA4Sheet::setSheet(const BrandingSheet &sheet) {
  // Compared before m_sheet is overwritten, since afterwards the two would always be equal.
  // m_first forces a build on the first call, when an empty column list would otherwise look
  // unchanged.
  const bool columnsChanged = m_first || sheet.signatureColumns != m_sheet.signatureColumns;
  m_sheet = sheet;
  m_labName->setText(sheet.labName);
  m_labAddress->setText(sheet.labAddress);
  m_footerText->setText(sheet.footerText);
  // An absent address is passed on as an empty string. Both addresses are set before placeBanners
  // runs below, because it reads the state of the images.
  m_headerImage->setUrl(sheet.headerImageUrl.value_or(QString()));
  m_footerImage->setUrl(sheet.footerImageUrl.value_or(QString()));
  if (columnsChanged) rebuildSignatures();
  m_first = false;
  placeBanners();
}

// isHidden reflects the explicit setVisible calls, so the answer is right even before the window
// is shown, when isVisible would still be false.
bool BrandingA4Sheet::showsFallbackHeader() const { return !m_fallbackHeader->isHidden(); }
bool BrandingA4Sheet::showsFallbackFooter() const { return !m_fallbackFooter->isHidden(); }

void BrandingA4Sheet::placeBanners() {
  // A banner stands while it loads or once loaded; a missing or failed one
  // gives way to the text letterhead or disclaimer.
  const auto shows = [](const std::optional<QString> &url, const ErpNetworkImage *image) {
    // With an address, a loading image counts as shown and only the failed state brings the text
    // back. Without an address the image's state does not matter.
    return url.has_value() && image->state() != ErpNetworkImage::State::failed;
  };
  const bool header = shows(m_sheet.headerImageUrl, m_headerImage);
  const bool footer = shows(m_sheet.footerImageUrl, m_footerImage);
  // Each pair gets opposite values, so exactly one of banner and substitute is visible.
  m_headerImage->setVisible(header);
  m_fallbackHeader->setVisible(!header);
  m_footerImage->setVisible(footer);
  m_fallbackFooter->setVisible(!footer);
}

// Replaces all signature blocks with new ones from m_sheet, so m_sheet must already hold the new
// columns.
void BrandingA4Sheet::rebuildSignatures() {
  // takeAt returns null once the layout is empty, which ends the loop. It hands over the item, and
  // deleting an item does not delete its widget, so both are deleted, the widget first because it
  // is reached through the item.
  while (QLayoutItem *item = m_signatureLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const BrandingSheet::SignatureColumn &c : m_sheet.signatureColumns) {
    // Any value other than left or center falls to the right.
    const Qt::Alignment align = c.align == BrandingSheet::Align::left     ? Qt::AlignLeft
                                : c.align == BrandingSheet::Align::center ? Qt::AlignHCenter
                                                                          : Qt::AlignRight;
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("sheetSignature%1").arg(c.block));
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    // The stretch pushes the line and texts to the bottom of the block, leaving the space above
    // for the signature.
    stack->addStretch(1);
    // The line a signatory signs above.
    auto *line = new ErpHairline(erpColor(ErpColor::borderStrong));
    line->setFixedWidth(110);
    stack->addWidget(line, 0, align);
    stack->addSpacing(3);
    auto *title = sheetLabel(c.title, kSheetStrong, align);
    title->setObjectName(QStringLiteral("sheetSignatureTitle"));
    auto *qualification = sheetLabel(c.qualification, kSheetCaption, align);
    qualification->setObjectName(QStringLiteral("sheetSignatureQualification"));
    stack->addWidget(title);
    stack->addWidget(qualification);
    // Equal stretch shares the row evenly: two columns get half each and a single one gets the
    // full width, less the spacing between them.
    m_signatureLayout->addWidget(block, 1);
  }
}

// Paints the backdrop and title strip clipped to the rounded frame, then the border on top.
void BrandingA4Sheet::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // A 1 px pen is centred on its path, so the half pixel inset keeps the stroke inside the widget.
  // At a width of 600 the box runs from 0.5 to 599.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(box, kFrameRadius, kFrameRadius);
  p.save();
  p.setClipPath(outline);
  p.fillRect(rect(), erpColor(ErpColor::border));
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. The bar starts at y 1 and
  // is 38 high, so bottom() is 38 and the strip is 39 px high, which also covers the top margin.
  p.fillRect(QRectF(0, 0, width(), m_titleBar->geometry().bottom() + 1), erpColor(ErpColor::text));
  // Drops the clip before the border is drawn; the clip follows the middle of the stroke and would
  // cut away its outer half.
  p.restore();
  p.setPen(QPen(erpColor(ErpColor::borderStrong), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(outline);
}
