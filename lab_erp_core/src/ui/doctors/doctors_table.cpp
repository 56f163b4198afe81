#include "ui/doctors/doctors_table.h"

#include "theme/erp_virtual_rows.h"

#include <QVBoxLayout>

DoctorsTable::DoctorsTable(DoctorsTableActions actions, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("doctorsTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const DoctorColumns &columns = DoctorRowWidget::columns();
  m_body = new ErpVirtualRows(
      DoctorRowWidget::kHeight, columns.headingBand(56, QStringLiteral("doctorsHeading")), columns.minimumWidth(),
      [actions] { return new DoctorRowWidget(actions); },
      [this](QWidget *row, int index) { static_cast<DoctorRowWidget *>(row)->setRow(m_rows.value(index)); });
  m_body->setObjectName(QStringLiteral("doctorRows"));
  // Six rows beyond the view either way are bound too: a short scroll finds
  // them drawn, and a table just below the fold has its first rows ready.
  m_body->setOverscan(6 * m_body->rowHeight());
  column->addWidget(m_body);
}

bool DoctorsTable::setRows(const QList<DoctorRow> &rows) {
  if (rows == m_rows && m_rebuilds > 0) return false;
  m_rows = rows;
  ++m_rebuilds;
  showCount();
  return true;
}

void DoctorsTable::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  showCount();
}

void DoctorsTable::showCount() { m_body->setRowCount(m_active ? int(m_rows.size()) : 0); }
