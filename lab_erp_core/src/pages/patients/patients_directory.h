#pragma once
// The patient directory as values: which of the store's patients pass the
// search box, the texts of each row and the counts in the titles.
//
// The filter keeps the lower-cased searched texts of the list it last saw,
// shared through the store's DerivedLists by every page over that list.
// The store replaces its list on every change, so texts kept for the list it
// holds now are never stale, and a keystroke over 20,000 patients lower-cases
// nothing. The texts of a list are made from the last list's where the two
// share runs of records, so an edit lower-cases a few hundred patients; a
// list that arrives whole is lower-cased on a worker while the page goes on
// searching the list it has (syncOrKeep).
#include "models/patient_records.h"
#include "models/record_list.h"
#include "pages/page_kit/derived_lists.h"
#include "pages/page_kit/kept_while_made.h"
#include "pages/page_kit/made_ahead.h"
#include "pages/page_kit/packed_texts.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

struct PatientRow {
  qint64 id = 0;
  QString uhid;
  QString name;
  QString ageGender;            // "30 Years / Male"
  std::optional<QString> phone; // trimmed; none shows "—"
  QString referredBy;           // "Self" when absent
  QString reportsText;          // "2 REPORT(S)"

  bool operator==(const PatientRow &) const = default;
};

class PatientsDirectory {
public:
  // `derived` is the one beside the store whose patients are filtered.
  explicit PatientsDirectory(DerivedLists &derived) : m_derived(derived) {}

  // Indexes into `patients` of the patients shown for the search text, in
  // the store's order: all of them for a blank search, else those whose
  // lower-cased name, UHID, phone or referral contains the trimmed,
  // lower-cased text.
  std::vector<int> filter(const RecordList<PatientModel> &patients, const QString &search);

  static PatientRow row(const PatientModel &patient);
  static QString headerSubtitle(qsizetype held);
  static QString cardTitle(qsizetype shown);

  // Makes the searched texts those of `list`, at once (waiting for them when
  // a worker is making them).
  void sync(const RecordList<PatientModel> &list);
  // As sync, but without waiting when more than `readAtOnce` patients of
  // `list` are new to the texts held and texts are held: the texts then stay
  // those of their own list (list()), which a search is to be run over, they
  // are made on a worker, and false comes back; building() gives what to
  // watch. The next call once they are made takes them.
  bool syncOrKeep(const RecordList<PatientModel> &list, qsizetype readAtOnce);
  QFuture<void> building() const { return m_building; }
  // The list the texts held are those of (none before the first).
  const RecordList<PatientModel> &list() const;
  // Starts making the texts of `list` on a worker, so the first keystroke
  // over it finds them made, and takes them once they are (building() gives
  // what to watch until then); the page calls it when its list changes.
  void prepare(const RecordList<PatientModel> &list);

private:
  // One text per patient of `list`: its searched fields, lower-cased.
  struct Texts {
    RecordList<PatientModel> list;
    PackedTexts texts;
    HeldRuns runs;
    QFuture<void> unfinished() const { return {}; }
  };
  // `previous`, when given, holds texts of runs `list` shares with its list.
  static std::shared_ptr<Texts> makeTexts(const RecordList<PatientModel> &list, const Texts *previous);
  struct MadeSlot;
  MadeAhead<RecordList<PatientModel>, Texts> &made();
  DerivedLists &m_derived;
  std::shared_ptr<Texts> m_texts;
  QFuture<void> m_building;
  // The searches typed over one list, each text holding the one before
  // (a word as it is typed), with the patients each found: a key that takes
  // a letter or a word away finds its text here, and a key that adds one
  // looks only among the matches of the longest text its own holds.
  struct Searched {
    QString needle;
    std::vector<int> shown;
  };
  RecordList<PatientModel> m_searchedList;
  std::vector<Searched> m_searched;
};

void PrintTo(const PatientRow &row, std::ostream *os);
