#pragma once
// What the A4 simulation sheet of the report branding tab shows, worked out
// from the lab and the page's print fields: which banner images to load (none
// draws the text header or footer in their place), the texts of the fallback
// header and footer, and one signature column per enabled block.
//
// The sheet deliberately ignores the print modes, the banner heights and the
// margins: it is a sketch of the page, the banners always drawn at 60 and
// 35 px.
#include "models/session.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

class BrandingSheet {
public:
  enum class Align { left, center, right };

  struct SignatureColumn {
    int block = 1; // 1, 2 or 3
    QString title;
    QString qualification;
    Align align = Align::left;
    bool operator==(const SignatureColumn &) const = default;
  };

  // One signatory block as the page holds it.
  struct Signatory {
    bool enabled = true;
    QString title;         // the "Name / Designation Title" text as typed
    QString qualification; // as typed
    QString defaultTitle;  // shown when the title is blank
  };

  struct Inputs {
    std::optional<LabInfo> lab;
    std::optional<QString> headerImageUrl;
    std::optional<QString> footerImageUrl;
    bool printWithHeader = true;
    bool printWithFooter = true;
    std::array<Signatory, 3> signatories;
    QString footerText; // the disclaimer field as typed
  };

  std::optional<QString> headerImageUrl; // none: the fallback header
  std::optional<QString> footerImageUrl; // none: the fallback footer
  QString labName;
  QString labAddress;
  QString footerText;
  QList<SignatureColumn> signatureColumns;

  static BrandingSheet build(const Inputs &in);

  // The banner address of the lab: its own URL, else the settings path, made
  // absolute against the server's base address; none when both are blank or
  // there is no lab.
  static std::optional<QString> headerImageUrlOf(const std::optional<LabInfo> &lab, const QString &baseUrl);
  static std::optional<QString> footerImageUrlOf(const std::optional<LabInfo> &lab, const QString &baseUrl);

  static QString defaultBlock1Title() { return QStringLiteral("Medical Lab Technician"); }
  static QString defaultFooterText() {
    return QStringLiteral("This is a computer-verified diagnostic report authenticated via NABL standards.");
  }

  bool operator==(const BrandingSheet &) const = default;
};
