#pragma once
// FindingsEditorState: what the findings editor of one open report holds
// while results are typed: the text of every line's result and remarks, the
// abnormal marks, the PCV / basophil lines typed by hand, the notes, the
// signatory and the stage, and the findings body a save sends.
//
// Every value is keyed by line id and lives until the next opening, so a
// store notification or the detail answer never loses what was typed. The
// view reads this state and writes the user's edits into it; nothing here
// touches a widget or the server.
#include "models/json.h"
#include "models/patient_records.h"
#include "models/session.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

// One band of the findings table: lines of one trimmed category.
struct FindingsLineGroup {
  QString category;      // "General Investigation" for a blank category
  QList<qint64> lineIds; // report order
  bool operator==(const FindingsLineGroup &) const = default;
};

// How a result field is drawn.
enum class FindingsValueLook { empty, normal, abnormal };

struct FindingsStageOption {
  QString value;
  QString label;
};

class FindingsEditorState {
public:
  // ---- The open report and its per-line values ----------------------------
  std::optional<DiagnosticReportModel> openReport; // none: the editor is closed
  QHash<qint64, QString> resultTexts;              // result per line id, as typed
  QHash<qint64, QString> remarksTexts;             // remarks per line id
  QHash<qint64, bool> abnormalFlags;               // abnormal mark per line id
  QSet<qint64> manualDerivedIds;                   // PCV / basophils typed by hand
  QString paramFilter;                             // the quick parameter filter
  QString notes;                                   // pathologist clinical notes
  QString signatory;                               // "Verified By Signatory"
  QString stage = QStringLiteral("completed");     // sent as the report's status
  std::optional<QString> fillDefaultsLabel;        // "<n> Defaults Loaded!" after a fill

  // The four report stages, in the order the selector lists them.
  static const QList<FindingsStageOption> &stageOptions();

  // ---- Opening and refreshing -----------------------------------------------
  // Takes `report` into the editor: every earlier value is dropped, each line
  // starts from its stored result, remarks and mark; the signatory falls back
  // to the lab's third signature title, then the signed-in user, then
  // "Chief Pathologist" when nobody is signed in.
  void open(const DiagnosticReportModel &report, const std::optional<LabSession> &session);
  // Whether the opened report is worth a detail request (saved on the server).
  bool wantsDetail() const;
  // Brings the lines in line with `newer` without touching what was typed:
  // gone lines lose their values, new lines start from their stored ones.
  void syncLines(const DiagnosticReportModel &newer);
  // The detail answer for the open report: lines synced, untouched notes take
  // the newer text, the newer copy becomes the open report. False (and
  // nothing changed) when another report is open by now.
  bool applyDetail(const DiagnosticReportModel &newer);
  // The open report was made on this workstation and the replay has put the
  // server's copy (`successor`, a new id with new line ids) in its place:
  // the editor goes on with that copy and keeps everything typed so far,
  // each line's values moving to the server's line for the same test.
  void moveTo(const DiagnosticReportModel &successor);

  // ---- Editing ----------------------------------------------------------------
  // The user typed `text` into a line's result: manual marks, the line's
  // flag, then every derived value and its flag.
  void editResult(qint64 lineId, const QString &text);
  void editRemarks(qint64 lineId, const QString &text) { remarksTexts[lineId] = text; }
  // The "Abnormal" box: only the mark changes.
  void setAbnormal(qint64 lineId, bool abnormal) { abnormalFlags[lineId] = abnormal; }
  // Recomputes the derived values into the results and flags them. A value
  // the editor derived earlier whose rule no longer gives one (an input
  // emptied, not a finite number, or out of the rule's range) is cleared.
  void applyDerived();
  // One suggested normal into a line (the lightning button).
  void fillSingle(qint64 lineId, const QString &normal);
  // Every empty line (also those the filter hides) takes its suggested
  // normal; manual lines that hold a value are left alone. Gives the count.
  int fillAll();
  // "Clear All": every result emptied, every flag false, no manual marks.
  void clearValues();

  // ---- Reading ------------------------------------------------------------------
  const DiagnosticReportItemModel *line(qint64 lineId) const;
  QString resultText(qint64 lineId) const { return resultTexts.value(lineId); }
  bool isAbnormal(qint64 lineId) const { return abnormalFlags.value(lineId, false); }
  FindingsValueLook look(qint64 lineId) const;
  // The findings body: one map per line in report order, keys in order
  // id, item_id, result_value, is_abnormal, remarks.
  QList<Json> resultsPayload() const;
  // The lines the quick filter lets through, grouped by category in the order
  // of their first line.
  QList<FindingsLineGroup> visibleGroups() const;
  int visibleCount() const;
  bool isVisible(const DiagnosticReportItemModel &line) const;
  QString analytesText() const;
  QString fillButtonText() const;
  // A line whose value the editor works out from others (MCV, MCH, MCHC,
  // globulin...), which nobody types; the PCV and basophils, which a lab
  // may measure, are typed lines.
  bool isWorkedOut(qint64 lineId) const;

  // ---- Header texts -------------------------------------------------------------
  static QString titleText(const DiagnosticReportModel &report);
  static QString subtitleText(const DiagnosticReportModel &report);
  static QString cardTitleText(const DiagnosticReportModel &report);
  // "Collect Due (₹250)", or none when nothing is due or the report is still
  // only on this workstation.
  static std::optional<QString> collectDueText(const DiagnosticReportModel &report, const QString &currencySymbol);
  static QString categoryOf(const DiagnosticReportItemModel &line);

private:
  void reindex();
  bool isManualKind(qint64 lineId) const;
  void flagFromVerdict(qint64 lineId, const QString &text, bool falseWithoutVerdict);

  // Lines whose current result the editor derived (not typed, filled or
  // stored by hand): they follow their inputs, and go when the inputs do.
  QSet<qint64> m_derivedIds;
  QString m_openingNotes;
  QHash<qint64, int> m_indexById;   // line id -> position in openReport->items
  QHash<qint64, QString> m_keyById; // line id -> calculation key
};
