/*
 * Lays out the accreditation and tax numbers side by side, with the two letterhead texts below
 * them. lineFor() and textFor() tie each editor to a member of the shared settings state, so the
 * class keeps no widget pointers and leaves its whole refresh to refreshEditors().
 */
#include "ui/settings/settings_compliance_tab.h"

#include "theme/erp_components.h"
#include "ui/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

SettingsComplianceTab::SettingsComplianceTab(SettingsScreenState &state, const StoreView &store,
                                             std::function<void()> onStateChanged, QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  using SettingsWidgets::labeledField;
  using S = SettingsScreenState;
  setObjectName(QStringLiteral("settingsComplianceTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(SettingsWidgets::sectionHeader(ErpIcons::glyph(ErpGlyph::checkCircle),
                                                   QStringLiteral("Clinical Compliance, Accreditation & Tax Regimes")));
  auto *row = new QHBoxLayout;
  row->setSpacing(14);
  // Equal stretch lets the two fields share the row, and top alignment keeps their labels level
  // when one help text wraps onto more lines.
  row->addWidget(
      labeledField(QStringLiteral("NABL Accreditation / License No."),
                   lineFor(&S::nablCtrl, QStringLiteral("settingsNabl"), QStringLiteral("e.g. NABL-MC-2026-9001")),
                   QStringLiteral("Printed on clinical reports alongside NABL trust badge.")),
      1, Qt::AlignTop);
  row->addWidget(
      labeledField(QStringLiteral("GST / Tax Identification Number"),
                   lineFor(&S::gstCtrl, QStringLiteral("settingsGst"), QStringLiteral("e.g. 27AAACA1234A1Z5")),
                   QStringLiteral("Included in official billing receipts and invoices.")),
      1, Qt::AlignTop);
  column->addLayout(row);
  column->addWidget(
      labeledField(QStringLiteral("Letterhead Header Subtitle / Motto Text"),
                   textFor(&S::headerTextCtrl, QStringLiteral("settingsHeaderText"),
                           QStringLiteral("e.g. Meron Pathology: A NABL Accredited Diagnostic Laboratory"), 2),
                   QStringLiteral("Displayed below lab name in text-based letterheads.")));
  // The branding tab reads the same footerTextCtrl for its A4 sheet, so a change made here appears
  // there at that tab's next refresh if both work on one state.
  column->addWidget(labeledField(
      QStringLiteral("Report Footer Disclaimer & Verification Notice"),
      textFor(&S::footerTextCtrl, QStringLiteral("settingsFooterText"),
              QStringLiteral("e.g. Reports electronically signed. For digital QR verification, scan code on report."),
              2),
      QStringLiteral("Printed at the very bottom of patient diagnostic reports.")));
  // Takes up the spare height so that the fields stay together at the top.
  column->addStretch(1);
}

// The tab shows nothing outside its editors, so no session value has to be read here.
void SettingsComplianceTab::refresh() { refreshEditors(); }
