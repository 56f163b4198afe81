#include "pages/patients/patients_directory.h"

#include "pages/page_kit/lowered_match.h"
#include "services/aside_run.h"

#include <QHash>
#include <ostream>
#include <utility>

namespace {
// Keeps one field's match from running into the next.
constexpr QChar kFieldBreak(0x1F);
} // namespace

// The texts made last over a store's list are its pages' to share (a page
// opened again over the same list finds them made), and so is a build under
// way for the list the store holds.
struct PatientsDirectory::MadeSlot {
  MadeAhead<RecordList<PatientModel>, Texts> made{&PatientsDirectory::makeTexts};
};

MadeAhead<RecordList<PatientModel>, PatientsDirectory::Texts> &PatientsDirectory::made() {
  return m_derived.slot<MadeSlot>().made;
}

void PatientsDirectory::sync(const RecordList<PatientModel> &patients) {
  if (m_texts && m_texts->list.isSharedWith(patients)) return;
  Async::letGoOnWorker(std::exchange(m_texts, made().get(patients)));
}

bool PatientsDirectory::syncOrKeep(const RecordList<PatientModel> &patients, qsizetype readAtOnce) {
  // While the first texts are made the filter looks in the records themselves.
  if (lookInRecordsWhileFirstMade(made(), m_texts, m_building, patients)) return true;
  return ::syncOrKeep(made(), m_texts, m_building, patients, readAtOnce);
}

void PatientsDirectory::prepare(const RecordList<PatientModel> &patients) {
  ::prepareAndTake(made(), m_texts, m_building, patients);
}

const RecordList<PatientModel> &PatientsDirectory::list() const {
  static const RecordList<PatientModel> none;
  return m_texts ? m_texts->list : none;
}

std::shared_ptr<PatientsDirectory::Texts> PatientsDirectory::makeTexts(const RecordList<PatientModel> &patients,
                                                                       const Texts *previous) {
  auto made = std::make_shared<Texts>();
  made->list = patients;
  made->texts.reserve(patients.size());
  const QHash<const void *, qsizetype> known =
      previous ? previous->runs.startsByKey() : QHash<const void *, qsizetype>();
  patients.forEachRun([&](std::shared_ptr<const void> key, const auto &records) {
    const qsizetype start = made->texts.size();
    // A run the last list held has its texts already.
    if (const auto from = known.constFind(key.get()); from != known.cend()) {
      made->texts.append(previous->texts.mid(*from, qsizetype(records.size())));
    } else {
      for (const auto &record : records) {
        const PatientModel &p = *record;
        QString t = p.name;
        t += kFieldBreak;
        t += p.patientId;
        t += kFieldBreak;
        t += p.phone.value_or(QString());
        t += kFieldBreak;
        t += p.referredBy.value_or(QString());
        made->texts.append(t.toLower());
      }
    }
    made->runs.add(std::move(key), start);
  });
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
  // Texts still being made on a worker are not waited for: the fields are
  // matched in place (containsLowered), as their lower-cased copies are.
  const bool textsHeld = m_texts && m_texts->list.isSharedWith(patients);
  if (!textsHeld && made().building(patients).isFinished()) sync(patients);
  const QStringList *texts = m_texts && m_texts->list.isSharedWith(patients) ? &m_texts->texts : nullptr;
  const auto passes = [&](int i) {
    if (texts) return (*texts)[i].contains(needle);
    const PatientModel &p = patients.at(i);
    const auto has = [&](const QString &field) { return containsLowered(field, needle); };
    return has(p.name) || has(p.patientId) || (p.phone && has(*p.phone)) || (p.referredBy && has(*p.referredBy));
  };
  // A text that holds the last one (the next keystroke of a word) looks
  // only among the last one's matches.
  if (m_lastList.isSharedWith(patients) && !m_lastNeedle.isEmpty() && needle.contains(m_lastNeedle)) {
    for (const int i : m_lastShown)
      if (passes(i)) shown.push_back(i);
  } else {
    for (int i = 0; i < int(patients.size()); ++i)
      if (passes(i)) shown.push_back(i);
  }
  // The last holder of a replaced year of records frees them aside.
  Async::letGoOnWorker(std::exchange(m_lastList, patients));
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
