/*
 * Builds the letterhead tab from top to bottom and ties its controls to the shared
 * SettingsScreenState. An edit travels from a control's callback into the state and then, except
 * for the margins, through stateChanged() to the page. refresh() runs the other way: it reads the
 * session and the state, sets the cards and controls, and builds the A4 sheet from the same
 * values. The constructor must create all the widgets before its closing refresh(), which uses
 * them without null checks.
 */
#include "ui/settings/settings_branding_tab.h"

#include "config/build_settings.h"
#include "models/number_text.h"
#include "pages/settings/branding_asset_card.h"
#include "pages/settings/branding_dimension_rule.h"
#include "pages/settings/branding_sheet.h"
#include "services/store/store_view.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_icons.h"
#include "theme/erp_colors.h"
#include "ui/settings/branding_a4_sheet.h"
#include "ui/settings/branding_asset_card_view.h"
#include "ui/settings/branding_dimension_field.h"
#include "ui/settings/branding_suffix.h"
#include "ui/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

namespace {

// Both halves have the same stretch, so they share the width, and top alignment keeps their labels
// level when one is taller. The returned layout has no parent: the caller must add it to another
// layout or set it on a widget, or it is never freed.
QHBoxLayout *pair(QWidget *left, QWidget *right, int spacing = 16) {
  auto *row = new QHBoxLayout;
  row->setSpacing(spacing);
  row->addWidget(left, 1, Qt::AlignTop);
  row->addWidget(right, 1, Qt::AlignTop);
  return row;
}

} // namespace

SettingsBrandingTab::SettingsBrandingTab(SettingsScreenState &state, const StoreView &store,
                                         std::function<void()> onStateChanged, QWidget *parent,
                                         std::chrono::milliseconds imageTimeLimit)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  setObjectName(QStringLiteral("settingsBrandingTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(18);
  column->addWidget(buildAssetCards(imageTimeLimit));
  column->addWidget(buildPrintPanel());
  column->addWidget(buildModeSelects());
  column->addWidget(buildMargins());
  m_sheet = new BrandingA4Sheet(imageTimeLimit);
  column->addWidget(m_sheet);
  refresh();
}

// Creates the cards with their fixed looks only; their content arrives through setCard() in
// refresh(). That method matches cards by index, so the order of `looks` must stay the same as the
// order of the list from BrandingAssetCard::cards().
QWidget *SettingsBrandingTab::buildAssetCards(std::chrono::milliseconds imageTimeLimit) {
  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("brandingAssetCards"));
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  const struct {
    ErpGlyph glyph;
    QRgb accent;
    ErpGlyph placeholder;
    const char *name;
  } looks[] = {{ErpGlyph::medicalCase, ErpColor::primary, ErpGlyph::medicalCase, "brandingLogoCard"},
               {ErpGlyph::report, ErpHue::indigo600, ErpGlyph::report, "brandingHeaderCard"},
               {ErpGlyph::receipt, ErpColor::secondary, ErpGlyph::receipt, "brandingFooterCard"}};
  for (const auto &look : looks) {
    auto *card = new BrandingAssetCardView(ErpIcons::glyph(look.glyph), erpColor(look.accent),
                                           ErpIcons::glyph(look.placeholder), imageTimeLimit);
    card->setObjectName(QString::fromUtf8(look.name));
    row->addWidget(card, 1);
    m_cards << card;
  }
  return box;
}

// Builds the panel with the two print switches above the two banner heights. The controls start
// from the state or from fixed hints, and each callback captures `this`, which holds because the
// controls are children of the tab and die with it.
QWidget *SettingsBrandingTab::buildPrintPanel() {
  auto *panel = new ErpCardFrame;
  panel->setObjectName(QStringLiteral("brandingPrintPanel"));
  panel->setRadius(10);
  panel->setFill(erpColor(ErpColor::fillSubtle));
  panel->setBorder(erpColor(ErpColor::border));
  auto *column = new QVBoxLayout(panel);
  column->setContentsMargins(16, 14, 16, 16);
  column->setSpacing(16);
  column->addWidget(SettingsWidgets::sectionHeader(ErpIcons::glyph(ErpGlyph::print),
                                                   QStringLiteral("Global Print Preferences & Dimension Sizing")));

  const QIcon print = ErpIcons::glyph(ErpGlyph::print);
  m_withHeader =
      new ErpDropdown<bool>(m_state.printWithHeader, QString(),
                            {{true, QStringLiteral("✓ Print WITH Header by Default (For Plain A4 Paper)")},
                             {false, QStringLiteral("✗ Print WITHOUT Header by Default (For Pre-Printed Stationery)")}},
                            [this](const bool &on) {
                              // Marked first, so the print fields are already locked against a
                              // store refresh when stateChanged() tells the page.
                              m_state.markPrintEdited();
                              m_state.printWithHeader = on;
                              stateChanged();
                            });
  m_withHeader->setObjectName(QStringLiteral("brandingPrintWithHeader"));
  m_withFooter = new ErpDropdown<bool>(m_state.printWithFooter, QString(),
                                       {{true, QStringLiteral("✓ Print WITH Footer by Default")},
                                        {false, QStringLiteral("✗ Print WITHOUT Footer by Default")}},
                                       [this](const bool &on) {
                                         // Same order as for the header: lock, write, then tell
                                         // the page.
                                         m_state.markPrintEdited();
                                         m_state.printWithFooter = on;
                                         stateChanged();
                                       });
  m_withFooter->setObjectName(QStringLiteral("brandingPrintWithFooter"));
  column->addLayout(
      pair(SettingsWidgets::labeledSelect(
               QStringLiteral("DEFAULT PRINT HEADER STATE (GLOBAL)"), m_withHeader,
               QStringLiteral("Global default for all reports. Can still be toggled with 1-click on any patient report "
                              "screen."),
               print, erpColor(ErpColor::primary)),
           SettingsWidgets::labeledSelect(
               QStringLiteral("DEFAULT PRINT FOOTER STATE (GLOBAL)"), m_withFooter,
               QStringLiteral("Controls whether the footer banner & disclaimer block print by default."), print,
               erpColor(ErpColor::primary))));

  // The field has two ways to report an edit. The first callback passes on text exactly as typed,
  // which may be incomplete or invalid; the second passes on a whole number. The state has a
  // separate method for each, so the rules for reading the text stay out of this tab.
  m_headerHeight = new BrandingDimensionField(
      QStringLiteral("REPORT HEADER HEIGHT SIZE"), erpColor(ErpHue::indigo600), BrandingDimensionRule::header(),
      QStringLiteral("140"),
      QStringLiteral("Rendered height of the header banner on printable reports (default: 140px)."),
      [this](const QString &text) {
        // The text stays as typed; the held value follows the whole text.
        m_state.typeHeaderHeight(text);
        stateChanged();
      },
      [this](int value) {
        // A chosen height arrives as a number, so there is no text to interpret here.
        m_state.chooseHeaderHeight(value);
        stateChanged();
      });
  m_headerHeight->setObjectName(QStringLiteral("brandingHeaderHeight"));
  // Works like the header field, but with its own dimension rule, a hint of 80 and the footer's
  // pair of state methods. Mixing up the pairs would make one field change the other's height.
  m_footerHeight = new BrandingDimensionField(
      QStringLiteral("REPORT FOOTER HEIGHT SIZE"), erpColor(ErpColor::secondary), BrandingDimensionRule::footer(),
      QStringLiteral("80"),
      QStringLiteral("Rendered height of the footer banner on printable reports (default: 80px)."),
      [this](const QString &text) {
        m_state.typeFooterHeight(text);
        stateChanged();
      },
      [this](int value) {
        m_state.chooseFooterHeight(value);
        stateChanged();
      });
  m_footerHeight->setObjectName(QStringLiteral("brandingFooterHeight"));
  // Leaving a field (or Enter) completes its edit: a later invalid text falls
  // back to what is held then.
  for (BrandingDimensionField *field : {m_headerHeight, m_footerHeight})
    connect(field->edit(), &QLineEdit::editingFinished, this, [this] { m_state.endHeightEdit(); });
  column->addLayout(pair(m_headerHeight, m_footerHeight));
  return panel;
}

// Builds the two print mode dropdowns. Both write the same set of stored constants and differ only
// in their labels and in the state member they change.
QWidget *SettingsBrandingTab::buildModeSelects() {
  // Takes a pointer to a state member and returns the callback that writes to it, so header and
  // footer share one body. The inner lambda copies `mode`, because the parameter is gone once
  // onMode() returns while the dropdown keeps the callback for later.
  const auto onMode = [this](QString SettingsScreenState::*mode) {
    return [this, mode](const QString &value) {
      // An empty value names no mode. Leaving before markPrintEdited() keeps the last mode and
      // does not lock the print fields for a choice that was not made.
      if (value.isEmpty()) return;
      m_state.markPrintEdited();
      m_state.*mode = value;
      stateChanged();
    };
  };
  m_headerMode = new ErpDropdown<QString>(
      m_state.printHeaderMode, QString(),
      {{SettingsScreenState::kBanner, QStringLiteral("Uploaded Header Banner Image (Recommended)")},
       {SettingsScreenState::kCustomText,
        QStringLiteral("Standard Clinical Text Letterhead (Lab Name, Logo & Details)")},
       {SettingsScreenState::kNone,
        QStringLiteral("Leave Blank / Pre-Printed Stationary (For Physical Printed Letterheads)")}},
      onMode(&SettingsScreenState::printHeaderMode));
  m_headerMode->setObjectName(QStringLiteral("brandingHeaderMode"));
  m_footerMode = new ErpDropdown<QString>(
      m_state.printFooterMode, QString(),
      {{SettingsScreenState::kBanner, QStringLiteral("Uploaded Footer Banner Image")},
       {SettingsScreenState::kCustomText,
        QStringLiteral("Standard Digital Signatures & Verification Block (Recommended)")},
       {SettingsScreenState::kNone,
        QStringLiteral("Leave Blank / Pre-Printed Stationary (For Physical Pre-Printed Paper)")}},
      onMode(&SettingsScreenState::printFooterMode));
  m_footerMode->setObjectName(QStringLiteral("brandingFooterMode"));
  auto *box = new QWidget;
  auto *row =
      pair(SettingsWidgets::labeledSelect(
               QStringLiteral("REPORT HEADER PRINT MODE"), m_headerMode,
               QStringLiteral("Choose how the header is rendered when printing or exporting PDF reports.")),
           SettingsWidgets::labeledSelect(
               QStringLiteral("REPORT FOOTER PRINT MODE"), m_footerMode,
               QStringLiteral("Controls whether the uploaded footer banner or standard signature block displays.")));
  // A layout set directly on a widget takes the style's default margins, unlike one nested in
  // another layout. Zero keeps this row flush with the other blocks.
  row->setContentsMargins(0, 0, 0, 0);
  box->setLayout(row);
  return box;
}

QWidget *SettingsBrandingTab::buildMargins() {
  // Each margin has two state members: the text in the box, reached through `holder`, and the
  // number in millimetres, reached through `mm`. lineFor() is given the text member, and the
  // callback keeps the number in step with it. `mm` is captured by value because the callback
  // outlives this method.
  const auto margin = [this](Holder holder, double SettingsScreenState::*mm, const QString &name) {
    QLineEdit *edit = lineFor(holder, name, QStringLiteral("0"), [this, mm](const QString &text) {
      // No limit and no redraw: an unreadable text counts as no margin.
      m_state.markPrintEdited();
      // "35" sets 35.0, while a text that does not parse, such as "abc", sets 0.0. The box itself
      // is not changed here, so the user can go on typing.
      m_state.*mm = NumberText::parseFinite(text).value_or(0.0);
    });
    BrandingSuffix::attach(edit, QStringLiteral("mm"));
    return edit;
  };
  auto *box = new QWidget;
  auto *row = pair(
      SettingsWidgets::labeledField(
          QStringLiteral("PRE-PRINTED TOP MARGIN SPACE (IN MM)"),
          margin(&SettingsScreenState::topMarginCtrl, &SettingsScreenState::topMarginMm,
                 QStringLiteral("brandingTopMargin")),
          QStringLiteral("Space left at top of report when using physical pre-printed letterhead sheets (e.g. 35mm).")),
      SettingsWidgets::labeledField(
          QStringLiteral("PRE-PRINTED BOTTOM MARGIN SPACE (IN MM)"),
          margin(&SettingsScreenState::bottomMarginCtrl, &SettingsScreenState::bottomMarginMm,
                 QStringLiteral("brandingBottomMargin")),
          QStringLiteral("Space left at bottom of report when using physical pre-printed stationary (e.g. 25mm).")));
  row->setContentsMargins(0, 0, 0, 0);
  box->setLayout(row);
  return box;
}

// Copies the current session and state into the widgets. It can be called at any time after
// construction and also serves as the first draw.
void SettingsBrandingTab::refresh() {
  const std::optional<LabSession> &session = m_store.session();
  // Without a session `lab` stays empty and is handed on like that, so the address helpers, the
  // cards and the sheet all have to accept a missing lab.
  const std::optional<LabInfo> lab = session ? std::optional<LabInfo>(session->lab) : std::nullopt;
  const QString baseUrl = m_store.baseUrl();
  // Both addresses are worked out once and used for the cards and the sheet, so the two cannot
  // show different images.
  const std::optional<QString> headerUrl = BrandingSheet::headerImageUrlOf(lab, baseUrl);
  const std::optional<QString> footerUrl = BrandingSheet::footerImageUrlOf(lab, baseUrl);

  // int() cuts off any fraction instead of rounding it: a held height of 140.9 would be passed on
  // as 140.
  const QList<BrandingAssetCard> cards =
      BrandingAssetCard::cards(lab, headerUrl, footerUrl, int(m_state.headerHeightPx), int(m_state.footerHeightPx));
  // Matches cards by position and stops at the shorter list, so a difference in length cannot
  // cause an index out of range.
  for (int i = 0; i < m_cards.size() && i < cards.size(); ++i) m_cards[i]->setCard(cards[i]);

  m_withHeader->setValue(m_state.printWithHeader);
  m_withFooter->setValue(m_state.printWithFooter);
  m_headerMode->setValue(m_state.printHeaderMode);
  m_footerMode->setValue(m_state.printFooterMode);
  // Text and number are passed separately because they can differ: an invalid text stays as typed
  // while the state still holds a usable height.
  m_headerHeight->setValues(m_state.headerHeightCtrl, int(m_state.headerHeightPx));
  m_footerHeight->setValues(m_state.footerHeightCtrl, int(m_state.footerHeightPx));
  // The margin boxes come from lineFor() and have no member in this class, so their texts are left
  // to this call.
  refreshEditors();

  // The inputs mix the stored lab with the values currently held in the state, so edits show up in
  // the sheet as soon as the page refreshes the tab. A further setting can affect the sheet only
  // once it is passed on here.
  BrandingSheet::Inputs in;
  in.lab = lab;
  in.headerImageUrl = headerUrl;
  in.footerImageUrl = footerUrl;
  in.printWithHeader = m_state.printWithHeader;
  in.printWithFooter = m_state.printWithFooter;
  // The blocks are listed in the order 1, 2, 3, each with its switch, title, qualification and
  // default title. The first default comes from BrandingSheet, the other two from the build
  // settings, so they are changed in different places.
  in.signatories = {BrandingSheet::Signatory{m_state.sig1Enabled, m_state.sig1TitleCtrl, m_state.sig1QualCtrl,
                                             BrandingSheet::defaultBlock1Title()},
                    BrandingSheet::Signatory{m_state.sig2Enabled, m_state.sig2TitleCtrl, m_state.sig2QualCtrl,
                                             BuildSettings::sig2TitleDefault()},
                    BrandingSheet::Signatory{m_state.sig3Enabled, m_state.sig3TitleCtrl, m_state.sig3QualCtrl,
                                             BuildSettings::sig3TitleDefault()}};
  in.footerText = m_state.footerTextCtrl;
  m_sheet->setSheet(BrandingSheet::build(in));
}
