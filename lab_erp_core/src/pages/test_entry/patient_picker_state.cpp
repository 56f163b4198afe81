#include "pages/test_entry/patient_picker_state.h"

PatientPickerState::PatientPickerState(RecordList<PatientModel> cached) : m_cached(std::move(cached)), m_shown(m_cached) {}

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
  PatientPickerState once(cached);
  return once.filterCached(text);
}

RecordList<PatientModel> PatientPickerState::filterCached(const QString &text) {
  if (text.isEmpty()) return m_cached;
  if (m_foldedNames.size() != m_cached.size()) {
    m_foldedNames.clear();
    m_foldedUhids.clear();
    m_foldedNames.reserve(m_cached.size());
    m_foldedUhids.reserve(m_cached.size());
    for (const PatientModel &p : std::as_const(m_cached)) {
      m_foldedNames.append(p.name.toLower());
      m_foldedUhids.append(p.patientId.toLower());
    }
  }
  const QString needle = text.toLower();
  RecordList<PatientModel> out;
  for (qsizetype i = 0; i < m_cached.size(); ++i) {
    const PatientModel &p = m_cached[i];
    if (m_foldedNames[i].contains(needle) || m_foldedUhids[i].contains(needle) || (p.phone && p.phone->contains(text)))
      out.append(p);
  }
  return out;
}

PatientPickerRow PatientPickerState::rowOf(const PatientModel &p) {
  const QString phone = p.phone && !p.phone->isEmpty() ? *p.phone : QStringLiteral("No phone");
  return {p.displayName() + QStringLiteral(" (") + p.patientId + QLatin1Char(')'),
          QStringList{p.ageDisplay(), p.gender, phone}.join(QStringLiteral(" · "))};
}
