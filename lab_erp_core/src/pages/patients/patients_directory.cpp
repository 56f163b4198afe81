#include "pages/patients/patients_directory.h"

#include "pages/page_kit/lowered_match.h"
#include "services/aside_run.h"

#include <QHash>
#include <ostream>
#include <utility>

namespace {
// Keeps one field's match from running into the next.
constexpr QChar kFieldBreak(0x1F);
// How many of the texts typed on the way to the search box's text are kept
// with their matches (at most this many lists of indexes).
constexpr size_t kSearchesKept = 12;

// Whether a patient's searched fields, lower-cased, hold `needle`.
bool fieldsHold(const PatientModel &p, QStringView needle) {
  return containsLowered(p.name, needle) || containsLowered(p.patientId, needle) ||
         (p.phone && containsLowered(*p.phone, needle)) || (p.referredBy && containsLowered(*p.referredBy, needle));
}

// The patients of `patients` (or of its positions `among`, ascending) whose
// fields hold `needle`, matched in the records themselves. A record and its
// texts lie apart in memory, so the pass waits on memory more than it
// computes: what the records ahead read is asked for early, the record's
// fields first, then their letters.
void findInRecords(const RecordList<PatientModel> &patients, const std::vector<int> *among, QStringView needle,
                   std::vector<int> &out) {
  constexpr size_t kRecordAhead = 16, kTextAhead = 8;
  const auto askRecord = [](const PatientModel &p) {
    __builtin_prefetch(&p.name);
    __builtin_prefetch(&p.phone);
    __builtin_prefetch(&p.referredBy);
  };
  const auto askTexts = [](const PatientModel &p) {
    __builtin_prefetch(p.name.constData());
    __builtin_prefetch(p.patientId.constData());
    if (p.phone) __builtin_prefetch(p.phone->constData());
    if (p.referredBy) __builtin_prefetch(p.referredBy->constData());
  };
  qsizetype base = 0;
  size_t next = 0; // into `among`
  patients.forEachRun([&](const std::shared_ptr<const void> &, const auto &run) {
    const size_t size = run.size();
    if (!among) {
      for (size_t j = 0; j < size; ++j) {
        if (j + kRecordAhead < size) askRecord(*run[j + kRecordAhead]);
        if (j + kTextAhead < size) askTexts(*run[j + kTextAhead]);
        if (fieldsHold(*run[j], needle)) out.push_back(int(base + qsizetype(j)));
      }
    } else {
      const qsizetype end = base + qsizetype(size);
      const auto inRun = [&](size_t k) { return k < among->size() && (*among)[k] < end; };
      for (; inRun(next); ++next) {
        if (inRun(next + kRecordAhead)) askRecord(*run[size_t((*among)[next + kRecordAhead] - base)]);
        if (inRun(next + kTextAhead)) askTexts(*run[size_t((*among)[next + kTextAhead] - base)]);
        const int i = (*among)[next];
        if (fieldsHold(*run[size_t(i - base)], needle)) out.push_back(i);
      }
    }
    base += qsizetype(size);
  });
}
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
  if (previous) made->texts.reserve(patients.size(), previous->texts.letters());
  const QHash<const void *, qsizetype> known =
      previous ? previous->runs.startsByKey() : QHash<const void *, qsizetype>();
  patients.forEachRun([&](std::shared_ptr<const void> key, const auto &records) {
    const qsizetype start = made->texts.size();
    const qsizetype count = qsizetype(records.size());
    // A run the last list held has its texts already.
    if (const auto from = known.constFind(key.get()); from != known.cend()) {
      made->texts.appendFrom(previous->texts, *from, count);
    } else {
      made->texts.appendLowered(count, [&records](qsizetype i, QString &t) {
        const PatientModel &p = *records[size_t(i)];
        t += p.name;
        t += kFieldBreak;
        t += p.patientId;
        t += kFieldBreak;
        if (p.phone) t += *p.phone;
        t += kFieldBreak;
        if (p.referredBy) t += *p.referredBy;
      });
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
  if (!m_searchedList.isSharedWith(patients)) {
    // The last holder of a replaced year of records frees them aside.
    Async::letGoOnWorker(std::exchange(m_searchedList, patients));
    Async::letGoOnWorker(std::exchange(m_searched, {}));
  }
  // The longest text searched before that this one holds: the same text
  // (a letter or a word taken back) is answered as it was.
  size_t within = m_searched.size();
  while (within > 0 && !needle.contains(m_searched[within - 1].needle)) --within;
  if (within > 0 && m_searched[within - 1].needle == needle) {
    m_searched.resize(within);
    return m_searched.back().shown;
  }
  // Texts still being made on a worker are not waited for: the fields are
  // matched in place (containsLowered), as their lower-cased copies are.
  const bool textsHeld = m_texts && m_texts->list.isSharedWith(patients);
  if (!textsHeld && made().building(patients).isFinished()) sync(patients);
  const PackedTexts *texts = m_texts && m_texts->list.isSharedWith(patients) ? &m_texts->texts : nullptr;
  const std::vector<int> *among = within > 0 ? &m_searched[within - 1].shown : nullptr;
  if (texts) {
    if (among)
      texts->findAmong(*among, needle, shown);
    else
      texts->findAll(needle, shown);
  } else {
    findInRecords(patients, among, needle, shown);
  }
  // The texts that do not lead to this one are dropped; a few are kept.
  m_searched.resize(within);
  if (m_searched.size() >= kSearchesKept) m_searched.erase(m_searched.begin());
  m_searched.push_back({needle, shown});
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
