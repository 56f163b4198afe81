/*
 * Runs a patient search in which answers may arrive out of order. beginSearch() hands out rising
 * tickets, and takeAnswer() shows an answer only if its ticket is newer than the one on show. An
 * empty answer falls back to filtering the cached list, using lower-cased copies that pickers
 * share and prepare() can build ahead on a worker thread. The shared copies have no lock, so
 * everything except fold() must stay on one thread.
 */
#include "pages/test_entry/patient_picker_state.h"

#include <QtConcurrent/QtConcurrentRun>

PatientPickerState::PatientPickerState(RecordList<PatientModel> cached) : m_cached(std::move(cached)), m_shown(m_cached) {}

quint64 PatientPickerState::beginSearch(const QString &text) {
  m_text = text;
  // The text is kept per ticket so that the fallback filters by what this search asked, even if
  // more has been typed since.
  m_pendingTexts.insert(++m_issued, text);
  return m_issued;
}

bool PatientPickerState::takeAnswer(quint64 ticket, const QList<PatientModel> &answer) {
  const QString text = m_pendingTexts.take(ticket);
  // With tickets 1 to 3 issued and 2 answered first, 1 is refused later while 3 can still replace
  // 2.
  if (ticket <= m_shownTicket) return false;
  // Answers older than this one can no longer be shown.
  for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end();)
    it = it.key() < ticket ? m_pendingTexts.erase(it) : std::next(it);
  m_shownTicket = ticket;
  m_shown = answer.isEmpty() ? filterCached(text) : answer;
  return true;
}

// The picker is thrown away, but its folding stays in the shared slot, so repeated calls on the
// same list do not fold again.
RecordList<PatientModel> PatientPickerState::filterLocal(const RecordList<PatientModel> &cached, const QString &text) {
  PatientPickerState once(cached);
  return once.filterCached(text);
}

// Runs on a worker thread too, so it touches nothing but its argument. Index i means the same
// patient in all three lists; phones are not lower-cased, as they are matched against the text as
// typed.
std::shared_ptr<const PatientPickerState::Folded> PatientPickerState::fold(const RecordList<PatientModel> &cached) {
  auto f = std::make_shared<Folded>();
  f->cached = cached;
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

// The picker lives on the UI thread; the last folding made is its to share,
// and so is the one the shell started for the list the store holds.
struct PatientPickerState::Shared {
  std::shared_ptr<const Folded> last;
  RecordList<PatientModel> pendingList;
  QFuture<std::shared_ptr<const Folded>> pending;

  // Compares shared storage and size, not contents, which keeps the check cheap.
  static bool isOf(const RecordList<PatientModel> &list, const RecordList<PatientModel> &cached) {
    return list.isSharedWith(cached) && list.size() == cached.size();
  }
  // A folding that has ended becomes the last one made.
  void adoptFinished() {
    // result() blocks on an unfinished future, so a running task is left alone.
    if (!pending.isValid() || !pending.isFinished()) return;
    last = pending.result();
    pending = {};
    pendingList = {};
  }
};

PatientPickerState::Shared &PatientPickerState::shared() {
  static Shared s;
  return s;
}

void PatientPickerState::prepare(const RecordList<PatientModel> &cached) {
  Shared &s = shared();
  s.adoptFinished();
  if (s.last && Shared::isOf(s.last->cached, cached)) return;
  if (s.pending.isValid() && Shared::isOf(s.pendingList, cached)) return;
  // A task still running for another list is replaced here, and its result is never adopted.
  s.pendingList = cached;
  s.pending = QtConcurrent::run([cached] { return fold(cached); });
}

std::shared_ptr<const PatientPickerState::Folded> PatientPickerState::foldedOf(const RecordList<PatientModel> &cached) {
  Shared &s = shared();
  s.adoptFinished();
  if (s.last && Shared::isOf(s.last->cached, cached)) return s.last;
  if (s.pending.isValid() && Shared::isOf(s.pendingList, cached)) {
    // Waiting on a pool task's future runs it here when it is still queued.
    s.last = s.pending.result();
    s.pending = {};
    s.pendingList = {};
    return s.last;
  }
  s.last = fold(cached);
  return s.last;
}

RecordList<PatientModel> PatientPickerState::filterCached(const QString &text) {
  if (text.isEmpty()) return m_cached;
  if (!m_folded) m_folded = foldedOf(m_cached);
  const Folded &f = *m_folded;
  const QString needle = text.toLower();
  const auto matches = [&](qsizetype i) {
    return f.names[i].contains(needle) || f.uhids[i].contains(needle) || f.phones[i].contains(text);
  };
  std::vector<qsizetype> found;
  // Whatever contains the longer text also contains the shorter one inside it, so going from "an"
  // to "ann" rescans only the earlier matches; "bo" after "an" scans the whole list.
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
  // A missing phone and an empty one read the same.
  const QString phone = p.phone && !p.phone->isEmpty() ? *p.phone : QStringLiteral("No phone");
  return {p.displayName() + QStringLiteral(" (") + p.patientId + QLatin1Char(')'),
          QStringList{p.ageDisplay(), p.gender, phone}.join(QStringLiteral(" · "))};
}
