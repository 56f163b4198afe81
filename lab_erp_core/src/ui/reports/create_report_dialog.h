#pragma once
// CreateReportDialog: "New Diagnostic Report Requisition". Picks a registered
// patient, the referrer and the tests, shows the bill and creates the report
// through the store itself: it closes (accepted) only once the store has
// answered a report, and stays open with everything entered when the store
// fails. The close button, "Cancel" and "Register New Patient" close it
// without a report; a click outside or Escape dismisses it.
//
// The patients, tests and doctors are the store's at opening. Editors are
// built once; a change only sets what differs, so typing in the search,
// discount or paid field never loses focus or caret.
#include "models/patient_records.h"
#include "pages/reports/create_report_state.h"
#include "theme/erp_barrier_dialog.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <optional>

class ErpStore;
class ErpTextLabel;
class ErpPillLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class RefreshGate;
class SingleRun;
template <typename T> class ErpDropdown;

class CreateReportDialog final : public ErpBarrierDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CreateReportDialog)
public:
  // The patient selector's entry "-- Choose Existing Patient --".
  static constexpr qint64 kNoPatient = std::numeric_limits<qint64>::min();

  CreateReportDialog(ErpStore &store, QWidget *from);

  CreateReportState &state() { return m_state; }
  // The report the store created; set when the dialog accepted.
  const std::optional<DiagnosticReportModel> &createdReport() const { return m_created; }
  // "Register New Patient" closed the dialog.
  bool wantsNewPatient() const { return m_wantsNewPatient; }

  // "Generate Report & Enter Findings".
  QCoro::Task<> generate();
  // Shows the state: only what differs from the screen is set.
  void refresh();

protected:
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  QWidget *buildHeader();
  QWidget *buildBody();
  QWidget *buildFooter();
  QWidget *buildBilling(QWidget *parent);
  void fitHeight();
  void rebuildResults();
  void rebuildChosen();

  ErpStore &m_store;
  CreateReportState m_state;
  std::optional<DiagnosticReportModel> m_created;
  bool m_wantsNewPatient = false;
  RefreshGate *m_gate;

  QWidget *m_header = nullptr;
  QWidget *m_footer = nullptr;
  QScrollArea *m_scroll = nullptr;
  QLabel *m_message = nullptr;
  ErpDropdown<qint64> *m_patient = nullptr;
  ErpDropdown<QString> *m_referrer = nullptr;
  ErpPillLabel *m_badge = nullptr;
  QList<QPushButton *> m_quickPicks;
  QLineEdit *m_search = nullptr;
  QWidget *m_resultsBox = nullptr;
  QVBoxLayout *m_results = nullptr;
  QList<qint64> m_drawnResults;
  QList<qint64> m_drawnResultsChosen;
  QVBoxLayout *m_chosen = nullptr;
  QList<qint64> m_drawnChosen;
  ErpTextLabel *m_gross = nullptr;
  QLineEdit *m_discount = nullptr;
  ErpTextLabel *m_net = nullptr;
  QLineEdit *m_paid = nullptr;
  ErpTextLabel *m_status = nullptr;
  ErpDropdown<QString> *m_mode = nullptr;
  ErpTextLabel *m_footerText = nullptr;
  QPushButton *m_generate = nullptr;
  SingleRun *m_generateRun = nullptr;
};
