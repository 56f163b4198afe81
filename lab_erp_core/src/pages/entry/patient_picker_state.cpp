/*
 * Matches patients for a picker while the user types. A keystroke gets a ticket from beginSearch,
 * and its answer comes back through takeAnswer, which refuses any ticket not above the one already
 * shown. An empty answer falls back to filterCached, which searches one block of lower-cased
 * texts, three entries a patient, and keeps its last text and matches so that a longer text can be
 * narrowed from them. The block is made once per list and shared through the DerivedLists slot.
 */
#include "pages/entry/patient_picker_state.h"

PatientPickerState::PatientPickerState(DerivedLists &derived, RecordList<PatientModel> cached)
    : m_derived(derived), m_cached(std::move(cached)), m_shown(m_cached) {}

quint64 PatientPickerState::beginSearch(const QString &text) {
  m_text = text;
  m_pendingTexts.insert(++m_issued, text);
  return m_issued;
}

bool PatientPickerState::takeAnswer(quint64 ticket, const QList<PatientModel> &answer) {
  // Taken out before the ticket is judged, so a refused answer leaves no text behind. With tickets
  // 1 to 3 issued and 2 answered first, the text of 1 is dropped, that of 3 stays, and 1 is
  // refused when it arrives.
  const QString text = m_pendingTexts.take(ticket);
  if (ticket <= m_shownTicket) return false;
  // Answers older than this one can no longer be shown.
  for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end();)
    it = it.key() < ticket ? m_pendingTexts.erase(it) : std::next(it);
  m_shownTicket = ticket;
  // Filters by the text this ticket was issued for; m_text may already hold a newer one.
  m_shown = answer.isEmpty() ? filterCached(text) : Shown(RecordList<PatientModel>(answer));
  return true;
}

RecordList<PatientModel> PatientPickerState::filterLocal(const RecordList<PatientModel> &cached, const QString &text) {
  DerivedLists own;
  PatientPickerState once(own, cached);
  once.filterCached(text);
  // No matches are kept only for an empty text, which stands for the whole list.
  return once.m_lastMatches ? cached.pick(*once.m_lastMatches) : cached;
}

std::shared_ptr<const PatientPickerState::Folded> PatientPickerState::fold(const RecordList<PatientModel> &cached) {
  auto f = std::make_shared<Folded>();
  f->texts.appendLowered(cached.size() * 3, [&](qsizetype i, QString &out) {
    // Entry 7 is patient 2's UHID: 7 / 3 = 2, 7 % 3 = 1. A missing phone still takes up its entry,
    // empty, or the numbering would shift.
    const PatientModel &p = cached.at(i / 3);
    switch (i % 3) {
    case 0: out += p.name; break;
    case 1: out += p.patientId; break;
    default:
      if (p.phone) out += *p.phone;
    }
  });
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

PatientPickerState::Shown PatientPickerState::filterCached(const QString &text) {
  if (text.isEmpty()) {
    m_lastFiltered.clear();
    m_lastMatches.reset();
    return Shown(m_cached);
  }
  if (!m_folded) m_folded = made(m_derived).get(m_cached);
  const PackedTexts &texts = m_folded->texts;
  const QString needle = text.toLower();
  // The block holds the phones lower-cased, where a phone is matched as
  // typed: a phone's hit is a candidate, checked against the phone itself.
  std::vector<int> hits;
  // Whatever contains the longer text also contains the shorter, so "rav" after "ra" needs only
  // the last matches. The test is case-sensitive: "rav" after "Ra" searches everything again. A
  // non-empty m_lastFiltered implies m_lastMatches is set.
  if (!m_lastFiltered.isEmpty() && text.contains(m_lastFiltered)) {
    std::vector<int> among;
    among.reserve(m_lastMatches->size() * 3);
    for (const qsizetype p : *m_lastMatches)
      for (int k = 0; k < 3; ++k) among.push_back(int(p * 3 + k));
    texts.findAmong(among, needle, hits);
  } else {
    texts.findAll(needle, hits);
  }
  auto found = std::make_shared<std::vector<qsizetype>>();
  found->reserve(hits.size());
  for (const int hit : hits) {
    const qsizetype p = hit / 3;
    // Drops repeats only because one patient's hits are adjacent: 12 and 14 both give patient 4.
    if (!found->empty() && found->back() == p) continue;
    // The phone is set here, since a non-empty needle cannot hit the empty entry of a missing one.
    if (hit % 3 == 2 && !m_cached.at(p).phone->contains(text)) continue;
    found->push_back(p);
  }
  m_lastFiltered = text;
  m_lastMatches = found;
  return Shown(m_cached, std::move(found));
}

PatientPickerRow PatientPickerState::rowOf(const PatientModel &p) {
  const QString phone = p.phone && !p.phone->isEmpty() ? *p.phone : QStringLiteral("No phone");
  return {p.displayName() + QStringLiteral(" (") + p.patientId + QLatin1Char(')'),
          QStringList{p.ageDisplay(), p.gender, phone}.join(QStringLiteral(" · "))};
}
