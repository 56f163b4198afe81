#pragma once
// The rules of one banner height field on the report branding tab.
//
// A typed value is taken only while it is a whole number from 20 to 500; the
// number then held is limited to the field's own range (the header never
// goes below 30 px, the footer never above 400 px). The field keeps the text
// as typed even when the held number differs, so the user sees what they
// wrote and the pill and presets show what will be saved.
#include <QList>
#include <QString>
#include <optional>

class BrandingDimensionRule {
public:
  struct Preset {
    QString label;
    int value = 0;
    bool operator==(const Preset &) const = default;
  };

  static constexpr int kTypedMin = 20;
  static constexpr int kTypedMax = 500;

  int heldMin = 0;
  int heldMax = 0;
  QList<Preset> presets;

  static const BrandingDimensionRule &header();
  static const BrandingDimensionRule &footer();

  // `value` brought into the held range.
  int held(int value) const;
  // The number a typed text hands to the setter (not yet limited to the held
  // range), or none when the trimmed text is not a whole number from 20 to
  // 500.
  static std::optional<int> typed(const QString &text);
  // The held value after typing `text`; none leaves the held value as it was.
  std::optional<int> heldAfterTyping(const QString &text) const;
  // The index of the preset shown highlighted for `heldValue`, or -1.
  int highlightedPreset(int heldValue) const;
};
