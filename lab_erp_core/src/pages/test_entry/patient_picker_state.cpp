#include "pages/test_entry/patient_picker_state.h"

PatientPickerState::PatientPickerState(QList<PatientModel> cached) : m_cached(std::move(cached)), m_shown(m_cached) {}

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
  m_shown = answer.isEmpty() ? filterLocal(m_cached, text) : answer;
  return true;
}

QList<PatientModel> PatientPickerState::filterLocal(const QList<PatientModel> &cached, const QString &text) {
  if (text.isEmpty()) return cached;
  QList<PatientModel> out;
  for (const PatientModel &p : cached) {
    if (p.name.contains(text, Qt::CaseInsensitive) || p.patientId.contains(text, Qt::CaseInsensitive) ||
        (p.phone && p.phone->contains(text)))
      out.append(p);
  }
  return out;
}

PatientPickerRow PatientPickerState::rowOf(const PatientModel &p) {
  const QString phone = p.phone && !p.phone->isEmpty() ? *p.phone : QStringLiteral("No phone");
  return {p.displayName() + QStringLiteral(" (") + p.patientId + QLatin1Char(')'),
          QStringList{p.ageDisplay(), p.gender, phone}.join(QStringLiteral(" · "))};
}
