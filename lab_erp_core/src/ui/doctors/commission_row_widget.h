#pragma once
// One row of the commission ledger, built once and bound to whichever
// commission scrolls into its place: setRow only sets texts, colours and
// which parts show. Ten columns over thirteen fields: the id above the date,
// the bill above the rate, the commission above what was paid of it, and the
// unpaid part above the settlement badge, so a row with every action fits a
// 1366 px screen.
#include "pages/doctors/doctors_ledger_state.h"
#include "ui/doctors/doctor_columns.h"

#include <QWidget>
#include <functional>

class ErpIconView;
class ErpPillLabel;
class ErpTextLabel;
class QLabel;
class QPushButton;
namespace DoctorCells {
class PaidLink;
}

struct CommissionTableActions {
  std::function<void(qint64 commissionId)> pay;
  std::function<void(qint64 commissionId)> voucher;
  std::function<void(qint64 commissionId)> history;
};

class CommissionRowWidget final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CommissionRowWidget)
public:
  static constexpr int kHeight = 64;
  static const DoctorColumns &columns();

  explicit CommissionRowWidget(CommissionTableActions actions, QWidget *parent = nullptr);

  // True when the values differed from those shown.
  bool setRow(const CommissionRow &row);
  const CommissionRow &row() const { return m_row; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  CommissionTableActions m_actions;
  CommissionRow m_row;
  bool m_bound = false;
  QList<QWidget *> m_cells;
  ErpTextLabel *m_id;
  ErpTextLabel *m_date;
  ErpTextLabel *m_doctor;
  ErpTextLabel *m_clinic;
  ErpTextLabel *m_patient;
  ErpTextLabel *m_uhid;
  ErpPillLabel *m_report;
  ErpTextLabel *m_noReport;
  ErpTextLabel *m_bill;
  ErpPillLabel *m_rate;
  ErpTextLabel *m_commission;
  DoctorCells::PaidLink *m_paid;
  ErpTextLabel *m_payments;
  ErpTextLabel *m_unpaid;
  ErpPillLabel *m_badge;
  ErpIconView *m_badgeIcon;
  ErpTextLabel *m_paidAt;
  QWidget *m_referenceLine;
  QLabel *m_reference;
  QPushButton *m_pay;
  QPushButton *m_voucher;
};
