/*
 * Shows one branding image with its title, state pill and hint. The box is a stack of two pages:
 * the image, which carries its own placeholder for a failed load, and a page for a card without an
 * address. setCard fills the texts and picks the page, while a failed load stays on the image page
 * and is told apart through the image's state.
 */
#include "ui/settings/branding_asset_card_view.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_network_image.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_colors.h"
#include "theme/erp_wrapped_label.h"
#include "theme/status_pill.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The placeholder icon centred in the box (a failed load).
QWidget *centredIcon(const QIcon &icon, int size) {
  auto *holder = new QWidget;
  auto *layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch(1);
  layout->addWidget(new ErpIconView(icon, size, erpColor(ErpColor::hint)), 0, Qt::AlignHCenter);
  layout->addStretch(1);
  return holder;
}

} // namespace

BrandingAssetCardView::BrandingAssetCardView(const QIcon &icon, const QColor &accent, const QIcon &placeholder,
                                             std::chrono::milliseconds imageTimeLimit, QWidget *parent)
    : ErpCardFrame(parent) {
  setObjectName(QStringLiteral("brandingAssetCard"));
  setRadius(10);
  setFill(erpColor(ErpColor::white));
  setBorder(erpColor(ErpColor::border));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);

  auto *titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(new ErpIconView(icon, 16, accent));
  m_title = new ErpTextLabel(QString(), ErpText::sectionTitle);
  m_title->setObjectName(QStringLiteral("assetCardTitle"));
  m_title->setMinimumWidth(0);
  titleRow->addWidget(m_title, 1);
  m_pill = new StatusPill(QString(), erpColor(ErpColor::success));
  m_pill->setObjectName(QStringLiteral("assetCardPill"));
  // The title row keeps the pill's height when it is hidden, so the three
  // cards line up.
  QSizePolicy keep = m_pill->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  m_pill->setSizePolicy(keep);
  titleRow->addWidget(m_pill);
  column->addLayout(titleRow);

  auto *box = new ErpCardFrame;
  box->setRadius(8);
  box->setFill(erpColor(ErpColor::fillSubtle));
  box->setBorder(erpColor(ErpColor::border));
  box->setFixedHeight(kBoxHeight);
  auto *boxLayout = new QVBoxLayout(box);
  boxLayout->setContentsMargins(6, 6, 6, 6);
  m_box = new QStackedWidget;
  // The placeholder icon is used twice, here at 32 px for a failed load and below at 26 px above
  // the text for a missing file.
  m_image = new ErpNetworkImage(centredIcon(placeholder, 32));
  m_image->setObjectName(QStringLiteral("assetCardImage"));
  m_image->setTimeLimit(imageTimeLimit);
  // Kept so that showsFailedPlaceholder can ask whether this widget is really showing.
  m_failed = m_image->fallback();
  m_noFile = new QWidget;
  m_noFile->setObjectName(QStringLiteral("assetCardNoFile"));
  auto *noFile = new QVBoxLayout(m_noFile);
  noFile->setContentsMargins(0, 0, 0, 0);
  noFile->setSpacing(4);
  noFile->addStretch(1);
  noFile->addWidget(new ErpIconView(placeholder, 26, erpColor(ErpColor::hint)), 0, Qt::AlignHCenter);
  // The italic flag is set on a local copy, so the shared caption style stays upright.
  QFont italic = ErpText::caption.font();
  italic.setItalic(true);
  auto *noFileText = new ErpTextLabel(QStringLiteral("No file uploaded"), ErpText::caption.withColor(ErpColor::hint));
  noFileText->setFont(italic);
  noFileText->setAlignment(Qt::AlignCenter);
  noFile->addWidget(noFileText);
  noFile->addStretch(1);
  // The first page added becomes the current one, so the image page is in front until setCard
  // chooses.
  m_box->addWidget(m_image);
  m_box->addWidget(m_noFile);
  boxLayout->addWidget(m_box);
  column->addWidget(box);

  m_hint = new ErpWrappedLabel(QString(), ErpText::caption, 2);
  m_hint->setObjectName(QStringLiteral("assetCardHint"));
  column->addWidget(m_hint);
}

void BrandingAssetCardView::setCard(const BrandingAssetCard &card) {
  // An equal card changes nothing, so repeated updates do not touch the image again. m_first lets
  // the first card through even if it equals the default-constructed m_card.
  if (!m_first && card == m_card) return;
  m_first = false;
  m_card = card;
  m_title->setText(card.title);
  // The title may shrink below its text width, so the tooltip offers the full text.
  m_title->setToolTip(card.title);
  m_pill->setStatus(card.pillText, erpColor(ErpColor::success));
  // The pill follows isSet while the page below follows imageUrl; the two are decided
  // independently.
  m_pill->setVisible(card.isSet);
  m_hint->setText(card.hint);
  if (card.imageUrl.isEmpty()) {
    // Clears the address as well as switching the page, so the hidden image no longer holds the
    // previous card's address.
    m_image->setUrl(QString());
    m_box->setCurrentWidget(m_noFile);
  } else {
    m_image->setUrl(card.imageUrl);
    m_box->setCurrentWidget(m_image);
  }
}

bool BrandingAssetCardView::showsFailedPlaceholder() const {
  // All three must hold: the image page is in front, the load failed and the fallback widget is
  // not hidden. A failed state alone is not enough, since the other page may cover it.
  return m_box->currentWidget() == m_image && m_image->state() == ErpNetworkImage::State::failed &&
         !m_failed->isHidden();
}

bool BrandingAssetCardView::showsNoFile() const { return m_box->currentWidget() == m_noFile; }
