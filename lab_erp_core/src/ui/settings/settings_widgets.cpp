/*
 * Assembles small form pieces from plain container widgets, layouts and themed labels, and hands
 * each back as one widget. The parts are made without a parent and become children of the returned
 * widget through its layout, so the caller places one object and the rest goes with it. An editor
 * or select passed in joins that same tree. The builders keep no state, so they can be called in
 * any order.
 */
#include "ui/settings/settings_widgets.h"

#include "theme/erp_components.h"
#include "theme/erp_wrapped_label.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QWidget *captionLabel(const QString &caption) {
  auto *label = new ErpWrappedLabel(caption, ErpText::caption, 2);
  label->setObjectName(QStringLiteral("settingsCaption"));
  return label;
}
} // namespace

namespace SettingsWidgets {

QWidget *sectionHeader(const QIcon &icon, const QString &title) {
  auto *row = new QWidget;
  row->setObjectName(QStringLiteral("settingsSection"));
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  auto *glyph = new QLabel;
  // The pixmap is tinted once, at the pixel ratio known when the row is built, and the label is
  // fixed at the icon's logical size.
  glyph->setPixmap(ErpIcons::tinted(icon, QSize(17, 17), erpColor(ErpColor::primary), row->devicePixelRatioF()));
  glyph->setFixedSize(17, 17);
  line->addWidget(glyph);
  auto *text = new ErpTextLabel(title, ErpText::sectionTitle.withWeight(800));
  text->setObjectName(QStringLiteral("settingsSectionTitle"));
  line->addWidget(text, 1);
  return row;
}

QWidget *labeledField(const QString &label, QWidget *field, const QString &caption, bool required) {
  // Without a caption there is nothing to stack, so the labelled field is returned directly and no
  // outer box is made.
  if (caption.isEmpty()) return new ErpLabeledField(label, required, field);
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  column->addWidget(new ErpLabeledField(label, required, field));
  column->addWidget(captionLabel(caption));
  return box;
}

QWidget *labeledSelect(const QString &label, QWidget *select, const QString &caption, const QIcon &icon,
                       const QColor &iconColor, bool required) {
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  auto *head = new QHBoxLayout;
  head->setContentsMargins(0, 0, 0, 0);
  head->setSpacing(6);
  if (!icon.isNull()) {
    auto *glyph = new QLabel;
    // An invalid colour, which is what the default argument gives, falls back to the muted text
    // colour.
    glyph->setPixmap(ErpIcons::tinted(icon, QSize(13, 13),
                                      iconColor.isValid() ? iconColor : erpColor(ErpColor::textMuted),
                                      box->devicePixelRatioF()));
    glyph->setFixedSize(13, 13);
    head->addWidget(glyph);
  }
  auto *text = new ErpTextLabel(label, ErpText::label);
  text->setObjectName(QStringLiteral("selectLabel"));
  if (!required) {
    // Ignored takes the label's own width out of the layout's reckoning, so a long label can't
    // widen the column.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(text, 1);
  } else {
    // The mark stands right after the text, as on the labelled fields.
    auto *titled = new QHBoxLayout;
    titled->setSpacing(0);
    // Maximum stops the text from growing past its size hint. The spare width goes to the stretch
    // behind the mark instead of opening a gap before it.
    text->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    titled->addWidget(text);
    auto *mark = new ErpTextLabel(QStringLiteral(" *"), ErpText::label.withColor(ErpColor::error).withWeight(800));
    mark->setObjectName(QStringLiteral("requiredMark"));
    titled->addWidget(mark);
    titled->addStretch(1);
    head->addLayout(titled, 1);
  }
  column->addLayout(head);
  // The visible label is a separate widget, so the select needs its name set here for assistive
  // tools.
  select->setAccessibleName(label);
  column->addWidget(select);
  if (!caption.isEmpty()) column->addWidget(captionLabel(caption));
  return box;
}

} // namespace SettingsWidgets
