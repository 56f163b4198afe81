/*
 * Builds small form pieces for the record dialogs and updates them later through free functions.
 * The banner is handed out as a plain widget whose text label is found again by object name, while
 * the status switch hands back pointers to its parts. These functions keep no state between calls,
 * so the caller holds on to what it was given.
 */
#include "ui/catalog/catalog_dialog_parts.h"

#include "theme/erp_card_frame.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_labeled_field.h"
#include "theme/erp_record_dialog.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/erp_toggle_switch.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

namespace CatalogDialogParts {

QWidget *labeled(const QString &label, bool required, QWidget *field) {
  // A name the caller has set wins; otherwise the label is used before it is put in capitals.
  if (field->accessibleName().isEmpty()) field->setAccessibleName(label);
  return new ErpLabeledField(label.toUpper(), required, field);
}

QWidget *errorBanner(const QString &objectName) {
  auto *banner = new ErpCardFrame;
  banner->setObjectName(objectName);
  banner->setRadius(8);
  banner->setFill(erpColor(ErpColor::errorTint));
  banner->setBorder(erpColor(ErpColor::errorBorder));
  auto *row = new QHBoxLayout(banner);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(8);
  row->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::error), 18, erpColor(ErpColor::error)), 0, Qt::AlignVCenter);
  auto *text = new ErpTextLabel(QString(), 12.5, 600, erpColor(ErpColor::error));
  // setBannerText and bannerText look for this name: catalogCategoryError gives
  // catalogCategoryErrorText. Changing the suffix here alone would leave the banner without its
  // text.
  text->setObjectName(objectName + QStringLiteral("Text"));
  text->setWordWrap(true);
  row->addWidget(text, 1);
  banner->hide();
  return banner;
}

void setBannerText(QWidget *banner, const std::optional<QString> &text) {
  if (auto *label = banner->findChild<ErpTextLabel *>(banner->objectName() + QStringLiteral("Text")))
    label->setText(text.value_or(QString()));
  // Presence decides, not length: an empty string still shows the banner, and nullopt hides it.
  banner->setVisible(text.has_value());
}

QString bannerText(const QWidget *banner) {
  // isHidden asks about the banner itself, so this also works while its window is not yet on
  // screen.
  if (banner->isHidden()) return QString();
  const auto *label = banner->findChild<ErpTextLabel *>(banner->objectName() + QStringLiteral("Text"));
  return label ? label->text() : QString();
}

StatusSwitch statusSwitch(bool on, std::function<void(bool)> onChanged, const QString &objectName) {
  auto *box = new QWidget;
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(10);
  auto *toggle = new ErpToggleSwitch(on, std::move(onChanged));
  toggle->setObjectName(objectName);
  toggle->setAccessibleName(QStringLiteral("Status"));
  toggle->setAccent(erpColor(ErpHue::emerald500));
  auto *text = new ErpTextLabel(QString(), 13, 600, erpColor(ErpColor::text));
  text->setObjectName(objectName + QStringLiteral("Text"));
  row->addWidget(toggle, 0, Qt::AlignVCenter);
  row->addWidget(text, 0, Qt::AlignVCenter);
  row->addStretch(1);
  StatusSwitch s{box, toggle, text};
  showStatus(s, on);
  return s;
}

void showStatus(const StatusSwitch &status, bool on) {
  status.toggle->setOn(on);
  status.text->setText(on ? QStringLiteral("Active") : QStringLiteral("Inactive"));
  status.text->setColor(erpColor(on ? ErpColor::text : ErpColor::hint));
}

void refitBody(ErpRecordDialog *dialog) {
  // Posted, so the fit runs from the event loop after the current change; the queue then owns the
  // event.
  if (QWidget *body = dialog->body()) QCoreApplication::postEvent(body, new QEvent(QEvent::LayoutRequest));
}

void moveToFooterStart(QPushButton *button) {
  auto *row = button->parentWidget() ? qobject_cast<QBoxLayout *>(button->parentWidget()->layout()) : nullptr;
  if (!row) return;
  // removeWidget only takes the button out of the layout, it keeps its parent; index 0 then puts
  // it before everything else.
  row->removeWidget(button);
  row->insertWidget(0, button);
}

} // namespace CatalogDialogParts
