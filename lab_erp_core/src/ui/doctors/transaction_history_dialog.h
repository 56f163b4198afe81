#pragma once
// TransactionHistoryDialog: the recorded commission payouts of one
// commission, one doctor or all doctors, with the totals of that scope, and
// the printed statement. The scope only widens: "All for This Doctor" drops
// the commission, "Show All Doctors" drops both, each a new load. A load
// that answers after the dialog closed is dropped.
#include "pages/doctors/transaction_history_state.h"
#include "theme/erp_record_dialog.h"

#include <optional>
#include <qcorotask.h>

class ErpStore;
class ErpTextLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class TransactionHistoryDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TransactionHistoryDialog)
public:
  TransactionHistoryDialog(ErpStore &store, QString scopeName, std::optional<qint64> doctorId,
                           std::optional<qint64> commissionId, QWidget *from);

  const TransactionHistoryState &state() const { return m_state; }
  QCoro::Task<> loadHistory();
  void showDoctorOnly();
  void showAllDoctors();
  QCoro::Task<> printStatement();

private:
  QWidget *buildBody();
  QWidget *buildTable();
  void refresh();
  void setRows(const QList<TransactionRow> &rows);
  QString currency() const;

  ErpStore &m_store;
  TransactionHistoryState m_state;
  QStackedWidget *m_pages = nullptr;
  QList<ErpTextLabel *> m_figures;
  QPushButton *m_doctorOnly = nullptr;
  QPushButton *m_allDoctors = nullptr;
  QStackedWidget *m_listOrEmpty = nullptr;
  QWidget *m_table = nullptr;
  QVBoxLayout *m_rowsColumn = nullptr;
  QList<TransactionRow> m_drawnRows;
  bool m_rowsDrawn = false;
  QPushButton *m_print = nullptr;
};

// Opens the dialog (the name, or "All Referral Doctors" when none) and waits
// until it closes; it has no result.
QCoro::Task<> showTransactionHistoryDialog(QWidget *from, ErpStore &store, std::optional<QString> scopeName,
                                           std::optional<qint64> doctorId, std::optional<qint64> commissionId);
