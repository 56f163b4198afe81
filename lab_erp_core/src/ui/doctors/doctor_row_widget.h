#pragma once
// One row of the doctors directory, built once and bound to whichever doctor
// scrolls into its place: setRow only sets texts, colours and which parts
// show. Eight columns over eleven fields: the commission rate above the
// referred count and the three commission amounts one above the other, and
// the four actions on two lines, so a row fits a 1366 px screen whole.
#include "pages/doctors/doctors_directory_state.h"
#include "ui/doctors/doctor_columns.h"

#include <QWidget>
#include <functional>

class ErpPillLabel;
class ErpTextLabel;
class QLabel;
class ErpToggleSwitch;
class QPushButton;
namespace DoctorCells {
class PaidLink;
}

struct DoctorsTableActions {
  std::function<void(qint64 id, bool active)> toggleActive;
  std::function<void(qint64 id)> pay;
  std::function<void(qint64 id)> ledger;
  std::function<void(qint64 id)> edit;
  std::function<void(qint64 id)> remove;
  std::function<void(qint64 id)> paidHistory;
};

class DoctorRowWidget final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DoctorRowWidget)
public:
  static constexpr int kHeight = 64;
  static const DoctorColumns &columns();

  explicit DoctorRowWidget(DoctorsTableActions actions, QWidget *parent = nullptr);

  void setRow(const DoctorRow &row);
  const DoctorRow &row() const { return m_row; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  DoctorsTableActions m_actions;
  DoctorRow m_row;
  bool m_bound = false;
  QList<QWidget *> m_cells;
  ErpTextLabel *m_name;
  QWidget *m_upiLine;
  ErpTextLabel *m_upi;
  QLabel *m_clinic;
  QWidget *m_phoneLine;
  ErpTextLabel *m_phone;
  QLabel *m_email;
  QLabel *m_specialization;
  ErpPillLabel *m_rate;
  ErpPillLabel *m_referred;
  ErpTextLabel *m_total;
  DoctorCells::PaidLink *m_paid;
  ErpTextLabel *m_unpaid;
  ErpPillLabel *m_settled;
  ErpToggleSwitch *m_active;
  QPushButton *m_pay;
  QPushButton *m_ledger;
};
