#pragma once
// FindingsEditorView: the reports page while one report is open for result
// entry. It shows a FindingsEditorState (owned by the page) and writes the
// user's edits into it.
//
// Every line has one row, built once per line id and kept for as long as the
// line is on the report: typing, a derived update, a store notification or the
// detail answer only set values in place, so the field being typed in keeps
// its focus, caret and selection. A filter change only re-arranges the rows.
#include "models/patient_records.h"
#include "pages/reports/findings_editor_state.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>

class ErpStore;
class ErpTextLabel;
class ErpPillLabel;
class FindingsLineRow;
class QBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RefreshGate;
class QVBoxLayout;
class WebBlueCard;
class WebPageHeader;
template <typename T> class ErpDropdown;

// What the editor hands back to the page that hosts it. Empty callbacks make
// their control inert; without `reopen` a store answer reopens this editor.
struct FindingsEditorActions {
  std::function<void()> backToDirectory; // close and reload the directory
  std::function<void()> home;            // close without reloading
  std::function<void(const DiagnosticReportModel &)> collectDue;
  std::function<void(const DiagnosticReportModel &)> whatsApp;
  // The documents finish when their file is written and handed over; the
  // pressed button shows the busy ring until then.
  std::function<QCoro::Task<>(const DiagnosticReportModel &)> printBill;
  std::function<QCoro::Task<>(const DiagnosticReportModel &)> printA4;
  std::function<QCoro::Task<>(const DiagnosticReportModel &)> openPdf;
  std::function<void(const DiagnosticReportModel &)> reopen;
};

class FindingsEditorView final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FindingsEditorView)
public:
  FindingsEditorView(ErpStore &store, FindingsEditorState &state, FindingsEditorActions actions,
                     QWidget *parent = nullptr);
  ~FindingsEditorView() override;

  // Opens `report` (or a newer copy of the open one): every unsaved value
  // gives way to the stored one, and a saved report is asked for in detail
  // without waiting; the answer merges in without losing what was typed.
  // The server's copy of the open report made offline (after the replay) is
  // no reopening: the unsaved values move over to it.
  void openReport(const DiagnosticReportModel &report);
  // Shows the state as it is now; only what differs from the screen is set.
  void refresh();

  // The editor's actions; each finishes when its dialogs and the store have.
  QCoro::Task<> saveResults();
  QCoro::Task<> clearUnsavedValues();
  QCoro::Task<> confirmAndRemoveReportItem(qint64 lineId);
  QCoro::Task<> openAddTestDialog();
  void fillAllNormalDefaults();

  FindingsEditorState &state() { return m_state; }
  QLineEdit *resultField(qint64 lineId) const;
  QLineEdit *remarksField(qint64 lineId) const;
  QWidget *lineRow(qint64 lineId) const;
  QPushButton *saveButton() const { return m_save; }
  // The label the result field of `lineId` is drawn with.
  FindingsValueLook drawnLook(qint64 lineId) const;

protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildFrame();
  QWidget *buildToolbar();
  QWidget *buildNotesRow();
  void syncRows();
  void arrangeRows();
  void arrangeToolbar(int width);
  void onResultEdited(qint64 lineId, const QString &text);
  // Where Tab or Enter in a result value goes: the next shown line's value,
  // after the last one the notes.
  // The next shown line's value box after `resultEdit`, or the notes after
  // the last; `typedOnly` passes over the worked-out lines (Enter's road).
  QWidget *nextAfterResult(const QObject *resultEdit, bool typedOnly = false) const;
  void fillSingle(qint64 lineId);
  void reopenWith(const DiagnosticReportModel &report);
  QCoro::Task<> loadDetail(qint64 reportId);
  QCoro::Task<> addTests(qint64 reportId, QList<qint64> testIds);

  ErpStore &m_store;
  FindingsEditorState &m_state;
  FindingsEditorActions m_actions;
  RefreshGate *m_gate;

  WebPageHeader *m_header = nullptr;
  QPushButton *m_collectDue = nullptr;
  WebBlueCard *m_card = nullptr;
  QBoxLayout *m_toolbarLayout = nullptr;
  QLineEdit *m_filter = nullptr;
  ErpPillLabel *m_analytes = nullptr;
  QPushButton *m_fill = nullptr;
  QPushButton *m_addTest = nullptr;
  QVBoxLayout *m_rowsLayout = nullptr;
  ErpTextLabel *m_noMatch = nullptr;
  QPlainTextEdit *m_notes = nullptr;
  QLineEdit *m_signatory = nullptr;
  ErpDropdown<QString> *m_stage = nullptr;
  QPushButton *m_save = nullptr;

  QHash<qint64, FindingsLineRow *> m_rows;
  QHash<QString, QWidget *> m_bands;
  QList<FindingsLineGroup> m_drawnGroups;
  bool m_arranged = false;
};
