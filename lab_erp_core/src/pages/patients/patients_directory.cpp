#include "pages/patients/patients_directory.h"

#include <ostream>

namespace {
// Keeps one field's match from running into the next.
constexpr QChar kFieldBreak(0x1F);
} // namespace

void PatientsDirectory::sync(const RecordList<PatientModel> &patients) {
  if (m_texts && m_texts->list.isSharedWith(patients)) return;
  // The page opened again over the same list finds them made.
  m_texts = m_derived.slot<LastMade<Texts>>().get(patients, [&] { return makeTexts(patients); });
}

std::shared_ptr<const PatientsDirectory::Texts> PatientsDirectory::makeTexts(const RecordList<PatientModel> &patients) {
  auto made = std::make_shared<Texts>();
  made->list = patients;
  made->texts.reserve(patients.size());
  for (const PatientModel &p : patients) {
    QString t = p.name;
    t += kFieldBreak;
    t += p.patientId;
    t += kFieldBreak;
    t += p.phone.value_or(QString());
    t += kFieldBreak;
    t += p.referredBy.value_or(QString());
    made->texts.append(t.toLower());
  }
  return made;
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
  const QStringList &texts = m_texts->texts;
  // A text that holds the last one (the next keystroke of a word) looks
  // only among the last one's matches.
  if (m_lastList.isSharedWith(patients) && !m_lastNeedle.isEmpty() && needle.contains(m_lastNeedle)) {
    for (const int i : m_lastShown)
      if (texts[i].contains(needle)) shown.push_back(i);
  } else {
    for (int i = 0; i < int(texts.size()); ++i)
      if (texts[i].contains(needle)) shown.push_back(i);
  }
  m_lastList = patients;
  m_lastNeedle = needle;
  m_lastShown = shown;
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
