/*
 * Builds patient, line and report records in memory with fixed defaults: reports() calls report()
 * for each index, report() calls patient(), and the caller's edit runs last, so a test states only
 * what differs.
 */
#pragma once
// Small builders of report records for the reports page's tests and bench.
#include "models/patient_records.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace reportbuild {

inline PatientModel patient(const QString &name, const QString &uhid = QStringLiteral("QOR-P00001"),
                            std::optional<QString> phone = std::nullopt) {
  PatientModel p;
  p.id = 1;
  p.patientId = uhid;
  p.name = name;
  p.age = 35;
  p.phone = std::move(phone);
  return p;
}

inline DiagnosticReportItemModel line(qint64 id, const QString &testName, double price = 100) {
  DiagnosticReportItemModel i;
  i.id = id;
  i.testName = testName;
  i.price = price;
  return i;
}

// A paid, unfiled report of 1000 with one patient; `edit` changes the rest.
inline DiagnosticReportModel report(qint64 id, const std::function<void(DiagnosticReportModel &)> &edit = {}) {
  DiagnosticReportModel r;
  r.id = id;
  // Zeros fill the number to five digits: id 7 becomes REP-00007.
  r.reportNumber = QStringLiteral("REP-%1").arg(id, 5, 10, QLatin1Char('0'));
  r.patient = patient(QStringLiteral("Patient %1").arg(id));
  r.totalAmount = 1000;
  r.paidAmount = 1000;
  // Last, so that the edit can overwrite any default set above.
  if (edit) edit(r);
  return r;
}

// Ids start at 1 but `edit` gets the index from 0: index 0 goes with id 1.
inline QList<DiagnosticReportModel> reports(int count,
                                            const std::function<void(DiagnosticReportModel &, int)> &edit = {}) {
  QList<DiagnosticReportModel> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i)
    out.append(report(i + 1, [&](DiagnosticReportModel &r) {
      if (edit) edit(r, i);
    }));
  return out;
}

} // namespace reportbuild
