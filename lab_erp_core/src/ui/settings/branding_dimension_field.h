#pragma once
// A banner height field of the report branding tab: the label with a height
// icon, the number box ("px"), one small button per preset with the preset
// of the held value highlighted, and the caption.
//
// The field keeps no value: typing reports the text (onTextEdited) and a
// preset reports its number (onPreset); the owner holds both and passes them
// back through setValues.
#include "pages/settings/branding_dimension_rule.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

class BrandingDimensionField final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BrandingDimensionField)
public:
  BrandingDimensionField(const QString &label, const QColor &accent, BrandingDimensionRule rule, const QString &hint,
                         const QString &caption, std::function<void(const QString &)> onTextEdited,
                         std::function<void(int)> onPreset, QWidget *parent = nullptr);

  // The text of the number box (set only when it differs, so the caret stays
  // where the user types) and the held value the presets follow.
  void setValues(const QString &text, int held);

  QLineEdit *edit() const { return m_edit; }
  QList<QPushButton *> presetButtons() const { return m_presets; }
  // The highlighted preset's index, or -1.
  int highlightedPreset() const { return m_highlighted; }

private:
  void highlight(int index);

  BrandingDimensionRule m_rule;
  QLineEdit *m_edit;
  QList<QPushButton *> m_presets;
  int m_highlighted = -2;
};
