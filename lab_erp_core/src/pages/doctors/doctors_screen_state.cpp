#include "pages/doctors/doctors_screen_state.h"

DoctorsScreenState DoctorsScreenState::startingAt(const QDateTime &now) {
  DoctorsScreenState s;
  s.dayDate = now;
  s.monthDate = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
  return s;
}

void DoctorsScreenState::viewDoctorLedger(qint64 doctorId) {
  tab = kCommissionsTab;
  doctorFilterId = doctorId;
  statusFilter = QStringLiteral("all");
  ledgerSearch.clear();
}
