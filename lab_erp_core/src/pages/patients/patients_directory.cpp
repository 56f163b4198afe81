#include "pages/patients/patients_directory.h"

#include <ostream>

namespace {
// Keeps one field's match from running into the next.
constexpr QChar kFieldBreak(0x1F);
} // namespace

void PatientsDirectory::sync(const RecordList<PatientModel> &patients) {
  if (m_built && m_indexed == patients) return;
  m_indexed = patients;
  m_texts.clear();
  m_texts.reserve(patients.size());
  for (const PatientModel &p : patients) {
    QString t = p.name;
    t += kFieldBreak;
    t += p.patientId;
    t += kFieldBreak;
    t += p.phone.value_or(QString());
    t += kFieldBreak;
    t += p.referredBy.value_or(QString());
    m_texts.append(t.toLower());
  }
  m_built = true;
}

std::vector<int> PatientsDirectory::filter(const RecordList<PatientModel> &patients, const QString &search) {
  const QString needle = search.trimmed().toLower();
  std::vector<int> shown;
  if (needle.isEmpty()) {
    shown.resize(size_t(patients.size()));
    for (int i = 0; i < int(patients.size()); ++i) shown[size_t(i)] = i;
    return shown;
  }
  sync(patients);
  for (int i = 0; i < int(m_texts.size()); ++i)
    if (m_texts[i].contains(needle)) shown.push_back(i);
  return shown;
}

PatientRow PatientsDirectory::row(const PatientModel &p) {
  PatientRow r;
  r.id = p.id;
  r.uhid = p.patientId;
  r.name = p.name;
  r.ageGender = QString::number(p.age) + QLatin1Char(' ') + p.ageUnit + QStringLiteral(" / ") + p.gender;
  const QString phone = p.phone.value_or(QString()).trimmed();
  if (!phone.isEmpty()) r.phone = phone;
  r.referredBy = p.referredBy.value_or(QStringLiteral("Self"));
  r.reportsText = QString::number(p.reportsCount) + QStringLiteral(" REPORT(S)");
  return r;
}

QString PatientsDirectory::headerSubtitle(qsizetype held) {
  return QStringLiteral("Patient Directory & Registration (") + QString::number(held) +
         QStringLiteral(" registered patients)");
}

QString PatientsDirectory::cardTitle(qsizetype shown) {
  return QStringLiteral("Patient Directory & Registration (") + QString::number(shown) + QStringLiteral(" shown)");
}

void PrintTo(const PatientRow &r, std::ostream *os) {
  *os << "PatientRow{" << r.id << ", " << r.uhid.toStdString() << ", " << r.name.toStdString() << ", "
      << r.ageGender.toStdString() << ", phone=" << r.phone.value_or(QStringLiteral("-")).toStdString() << ", "
      << r.referredBy.toStdString() << ", " << r.reportsText.toStdString() << "}";
}
