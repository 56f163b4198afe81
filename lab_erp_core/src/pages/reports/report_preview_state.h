#pragma once
// ReportPreviewState: what the report preview shows and sends, worked out
// when it opens. The preview is a quick on-screen look at one report in the
// printed layout; its four print switches decide what the printed page, the
// bill and the PDF carry, and each change goes to the store as one flag.
//
// The values are taken once at opening: a payment or new findings saved
// while the preview is open show on its next opening.
#include "models/patient_records.h"
#include "services/store/store_queries.h"

#include <QList>
#include <QString>
#include <optional>

class StoreView;

// One result line of the preview's table.
struct ReportPreviewRow {
  QString investigation;         // the test name in capitals
  std::optional<QString> method; // trimmed; none when blank
  QString result;                // trimmed; "Pending" when blank
  bool abnormal = false;         // dark red, bold and with the badge
  std::optional<QString> badge;  // "Borderline", "Low" or "High" on an abnormal line
  QString reference;             // the reference range, "--" without one
  QString unit;                  // the units, "--" without them

  bool operator==(const ReportPreviewRow &) const = default;
};

// The blocks under the results, shown only while the comments switch is on.
struct ReportPreviewNotes {
  std::optional<QString> instruments;           // the text after "Instruments: "
  std::optional<QString> interpretation;        // the boxed interpretation
  std::optional<QString> interpretationDefault; // the text after "Interpretation: " (no box)
  std::optional<QString> conditions;            // the text after "Conditions & Limitations ..."

  bool hasUpperBlock() const { return instruments || interpretation || interpretationDefault; }
  bool isEmpty() const { return !hasUpperBlock() && !conditions; }
  bool operator==(const ReportPreviewNotes &) const = default;
};

class ReportPreviewState {
public:
  enum class Switch { header, footer, comments, signatures };

  // Everything the preview of `report` shows, from the store as it is now
  // (the signed-in lab's settings, its doctors and catalogue).
  static ReportPreviewState open(const StoreView &store, DiagnosticReportModel report);

  DiagnosticReportModel report;
  QString title; // "Report #<number> — <patient name>"

  // The patient block.
  QString patientName; // bold; "N/A" without a patient
  QString ageLine;     // "Age : 35 Years"
  QString sexLine;     // "Sex : Female"
  QString pidLine;     // "PID : QOR-P00001"
  QString collectionPlace;
  QString referrerLine;   // "Ref. By Doctor: ..."
  QString registeredLine; // "Registered on: ..."
  QString collectedLine;  // "Collected on: ..."
  QString reportedLine;   // "Reported on: ..."

  QList<ReportPreviewRow> rows; // in the report's order; empty shows the no-analytes text
  ReportPreviewNotes notes;

  // The four print switches, from the lab's settings (else their defaults).
  bool header = true;
  bool footer = true;
  bool comments = true;
  bool signatures = true;

  bool value(Switch which) const;
  // The switch takes `on`; the answer is what goes to the store: that one
  // flag and no other.
  ErpPrintSwitches setSwitch(Switch which, bool on);
  // The note blocks are shown: comments on and at least one block to show.
  bool notesShown() const { return comments && !notes.isEmpty(); }

  // The label of each switch, in display order.
  static QString switchLabel(Switch which);
};
