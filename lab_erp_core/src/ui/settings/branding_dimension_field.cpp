/*
 * Lets the user set a pixel height by typing or by pressing a preset, without storing the value.
 * Both inputs go out through callbacks, and the owner answers with setValues, which updates the
 * box and the highlighted button. Pressing a preset therefore changes nothing on screen until the
 * owner calls back.
 */
#include "ui/settings/branding_dimension_field.h"

#include "theme/erp_flow_layout.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_theme.h"
#include "theme/erp_wrapped_label.h"
#include "ui/settings/branding_suffix.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shared by the presets label and the buttons so that they line up within a row.
constexpr int kPresetHeight = 30;
} // namespace

BrandingDimensionField::BrandingDimensionField(const QString &label, const QColor &accent, BrandingDimensionRule rule,
                                               const QString &hint, const QString &caption,
                                               std::function<void(const QString &)> onTextEdited,
                                               std::function<void(int)> onPreset, QWidget *parent)
    : QWidget(parent), m_rule(std::move(rule)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(7);

  auto *labelRow = new QHBoxLayout;
  labelRow->setSpacing(6);
  labelRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::halfCircle), 13, accent));
  auto *title = new ErpTextLabel(label, ErpText::label);
  title->setMinimumWidth(0);
  labelRow->addWidget(title, 1);
  column->addLayout(labelRow);

  m_edit = new QLineEdit;
  m_edit->setObjectName(QStringLiteral("dimensionEdit"));
  m_edit->setPlaceholderText(hint);
  m_edit->setFont(ErpTheme::font(14, 700));
  BrandingSuffix::attach(m_edit, QStringLiteral("px"));
  m_edit->setAccessibleName(label);
  // textEdited fires only for the user's typing, so the setText call in setValues does not come
  // back through this callback.
  connect(m_edit, &QLineEdit::textEdited, this, [onTextEdited](const QString &text) {
    if (onTextEdited) onTextEdited(text);
  });
  column->addWidget(m_edit);

  // Wraps when the presets do not fit beside the label (four header presets
  // in a half-width column).
  auto *presetBox = new QWidget;
  auto *presetRow = new ErpFlowLayout(6, 6, presetBox);
  presetRow->setContentsMargins(0, 0, 0, 0);
  auto *presetsLabel = new ErpTextLabel(QStringLiteral("Presets:"), ErpText::captionStrong);
  presetsLabel->setFixedHeight(kPresetHeight);
  presetRow->addWidget(presetsLabel);
  // Reads m_rule rather than the rule parameter, which was moved from in the initializer list.
  for (const BrandingDimensionRule::Preset &preset : m_rule.presets) {
    auto *button = new QPushButton(preset.label);
    button->setObjectName(QStringLiteral("dimensionPreset%1").arg(preset.value));
    button->setCursor(Qt::PointingHandCursor);
    ErpTheme::setButtonKind(button, ErpButtonKind::outlined);
    ErpTheme::setButtonRadius(button, 6);
    button->setFont(ErpTheme::font(11.5, 500));
    button->setFixedHeight(kPresetHeight);
    // The number is copied into the click handler, which runs long after the loop has ended.
    const int value = preset.value;
    connect(button, &QPushButton::clicked, this, [onPreset, value] {
      if (onPreset) onPreset(value);
    });
    presetRow->addWidget(button);
    // Buttons are kept in the order of the rule's presets, so an index from highlightedPreset also
    // picks the right button.
    m_presets << button;
  }
  column->addWidget(presetBox);

  auto *captionLabel = new ErpWrappedLabel(caption, ErpText::caption, 2);
  column->addWidget(captionLabel);
}

// The text and the held number are passed separately because the box may contain text that differs
// from the value in force; the highlight follows only the number.
void BrandingDimensionField::setValues(const QString &text, int held) {
  if (m_edit->text() != text) m_edit->setText(text);
  highlight(m_rule.highlightedPreset(held));
}

void BrandingDimensionField::highlight(int index) {
  // m_highlighted starts at -2, which differs even from -1 for no match, so the first call always
  // styles every button. Later calls with the same index return at once.
  if (index == m_highlighted) return;
  m_highlighted = index;
  for (int i = 0; i < m_presets.size(); ++i) {
    QPushButton *button = m_presets[i];
    const bool on = i == index;
    button->setProperty("highlighted", on);
    button->setFont(ErpTheme::font(11.5, on ? 700 : 500));
    if (on) {
      ErpTheme::setButtonColors(button, erpColor(ErpColor::primaryTint), erpColor(ErpColor::primary));
      ErpTheme::setButtonBorder(button, erpColor(ErpColor::primary));
    } else {
      // Setting an invalid QVariant removes a dynamic property, so a button that loses the
      // highlight drops its own fill and text colours instead of keeping the old ones.
      button->setProperty("erpFill", QVariant());
      button->setProperty("erpText", QVariant());
      ErpTheme::setButtonBorder(button, QColor());
    }
  }
}
