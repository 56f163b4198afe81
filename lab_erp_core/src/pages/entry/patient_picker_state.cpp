#include "pages/entry/patient_picker_state.h"

PatientPickerState::PatientPickerState(DerivedLists &derived, RecordList<PatientModel> cached)
    : m_derived(derived), m_cached(std::move(cached)), m_shown(m_cached) {}

quint64 PatientPickerState::beginSearch(const QString &text) {
  m_text = text;
  m_pendingTexts.insert(++m_issued, text);
  return m_issued;
}

bool PatientPickerState::takeAnswer(quint64 ticket, const QList<PatientModel> &answer) {
  const QString text = m_pendingTexts.take(ticket);
  if (ticket <= m_shownTicket) return false;
  // Answers older than this one can no longer be shown.
  for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end();)
    it = it.key() < ticket ? m_pendingTexts.erase(it) : std::next(it);
  m_shownTicket = ticket;
  m_shown = answer.isEmpty() ? filterCached(text) : answer;
  return true;
}

RecordList<PatientModel> PatientPickerState::filterLocal(const RecordList<PatientModel> &cached, const QString &text) {
  DerivedLists own;
  PatientPickerState once(own, cached);
  return once.filterCached(text);
}

std::shared_ptr<const PatientPickerState::Folded> PatientPickerState::fold(const RecordList<PatientModel> &cached) {
  auto f = std::make_shared<Folded>();
  f->names.reserve(cached.size());
  f->uhids.reserve(cached.size());
  f->phones.reserve(cached.size());
  for (const PatientModel &p : cached) {
    f->names.append(p.name.toLower());
    f->uhids.append(p.patientId.toLower());
    f->phones.append(p.phone.value_or(QString()));
  }
  return f;
}

// The last folding made over a store's list is its pickers' to share, and so
// is the one the shell started for the list the store holds.
struct PatientPickerState::MadeSlot {
  MadeAhead<RecordList<PatientModel>, const Folded> made{
      [](const RecordList<PatientModel> &cached, const Folded *) { return fold(cached); }};
};

MadeAhead<RecordList<PatientModel>, const PatientPickerState::Folded> &PatientPickerState::made(DerivedLists &derived) {
  return derived.slot<MadeSlot>().made;
}

void PatientPickerState::prepare(DerivedLists &derived, const RecordList<PatientModel> &cached) {
  made(derived).prepare(cached);
}

RecordList<PatientModel> PatientPickerState::filterCached(const QString &text) {
  if (text.isEmpty()) return m_cached;
  if (!m_folded) m_folded = made(m_derived).get(m_cached);
  const Folded &f = *m_folded;
  const QString needle = text.toLower();
  const auto matches = [&](qsizetype i) {
    return f.names[i].contains(needle) || f.uhids[i].contains(needle) || f.phones[i].contains(text);
  };
  std::vector<qsizetype> found;
  if (!m_lastFiltered.isEmpty() && text.contains(m_lastFiltered)) {
    for (const qsizetype i : m_lastMatches)
      if (matches(i)) found.push_back(i);
  } else {
    for (qsizetype i = 0; i < m_cached.size(); ++i)
      if (matches(i)) found.push_back(i);
  }
  m_lastFiltered = text;
  m_lastMatches = found;
  return m_cached.pick(found);
}

PatientPickerRow PatientPickerState::rowOf(const PatientModel &p) {
  const QString phone = p.phone && !p.phone->isEmpty() ? *p.phone : QStringLiteral("No phone");
  return {p.displayName() + QStringLiteral(" (") + p.patientId + QLatin1Char(')'),
          QStringList{p.ageDisplay(), p.gender, phone}.join(QStringLiteral(" · "))};
}
