#pragma once
// One row of the patient directory: the UHID chip, name, age and gender,
// phone with the messaging logo (or "—"), referral, report count and the
// three actions. Built once and rebound to other patients as the table
// scrolls: setRow only sets texts.
#include "pages/patients/patients_directory.h"

#include <QWidget>
#include <functional>

class ErpPillLabel;
class ErpTextLabel;
class ErpWhatsAppIcon;
class StatusPill;

struct PatientRowActions {
  std::function<void(qint64 patientId)> newReport;
  std::function<void(qint64 patientId)> edit;
  std::function<void(qint64 patientId)> remove;
};

class PatientRowWidget final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PatientRowWidget)
public:
  static constexpr int kHeight = 54;
  static constexpr int kMinimumWidth = 960;
  // Column shares of the row and the header.
  static constexpr int kShares[7] = {13, 16, 10, 13, 14, 11, 23};

  explicit PatientRowWidget(PatientRowActions actions, QWidget *parent = nullptr);

  void setRow(const PatientRow &row);
  const PatientRow &row() const { return m_row; }

private:
  PatientRowActions m_actions;
  PatientRow m_row;
  bool m_bound = false;
  ErpPillLabel *m_uhid;
  ErpTextLabel *m_name;
  ErpTextLabel *m_ageGender;
  QWidget *m_phoneCell;
  ErpWhatsAppIcon *m_logo;
  ErpTextLabel *m_phone;
  ErpTextLabel *m_noPhone;
  ErpTextLabel *m_referredBy;
  StatusPill *m_reports;
};
