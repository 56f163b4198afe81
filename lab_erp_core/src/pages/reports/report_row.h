#pragma once
// ReportRow: everything one row of the reports table shows, as plain values.
// The table redraws a row only when its values differ from the drawn ones.
// Looks are named kinds; the widgets give them their colours.
#include "models/patient_records.h"

#include <QString>
#include <QStringList>
#include <optional>

// The processing stage badge.
enum class ReportStageLook { verified, completed, testing, sampleIn };
// The payment badge.
enum class ReportPaymentLook { paid, partial, due };

struct ReportRow {
  qint64 reportId = 0;

  // Accession column.
  QString reportNumber;
  QString dateText;                  // sample collected, else created
  std::optional<QString> branchName; // a chip when not empty

  // Patient column.
  QString patientName;             // "Unknown Patient" without a patient
  QString uhid;                    // "N/A" without a patient
  QString ageGender;               // "35 Years / Male", "- Yrs / -"
  std::optional<QString> referrer; // "Ref: <as stored>" when not blank

  // Investigations column.
  QStringList testChips;           // the first three distinct test names
  std::optional<QString> moreChip; // "+2 more"
  QString moreTooltip;             // the names behind the more-chip, ", "-joined
  QString analytesText;            // "5 Analytes": every line, duplicates too

  // Stage column.
  ReportStageLook stage = ReportStageLook::sampleIn;
  QString stageText;
  std::optional<QString> verifiedTime; // short reported time of a verified report

  // Financial column.
  QString netText;                     // currency, 2 decimals, never negative
  std::optional<QString> struckTotal;  // the total, struck, when discounted
  std::optional<QString> discountNote; // "(-₹100)"
  ReportPaymentLook payment = ReportPaymentLook::due;
  QString paymentText; // "Paid", "Partial (Due ₹250)", "Due ₹250"

  // Actions.
  bool findingsOutlined = false; // the white "Findings" button of a verified report
  bool canCollect = false;       // balance due and sent to the server
  bool canDelete = false;        // sent to the server
  QString whatsAppTooltip;

  static ReportRow forReport(const DiagnosticReportModel &report, const QString &currency);
  bool operator==(const ReportRow &) const = default;
};
