#pragma once
// The patient directory as values: which of the store's patients pass the
// search box, the texts of each row and the counts in the titles.
//
// The filter keeps the lower-cased searched texts of the list it last saw,
// shared through the store's DerivedLists by every page over that list.
// The store replaces its list on every change, so texts kept for the list it
// holds now are never stale, and a keystroke over 20,000 patients lower-cases
// nothing.
#include "models/patient_records.h"
#include "models/record_list.h"
#include "pages/page_kit/derived_lists.h"
#include "pages/page_kit/last_made.h"

#include <QList>
#include <QString>
#include <QStringList>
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

  // Works out the searched texts of `list` ahead of the first search (the
  // page does it once it has drawn, so the first keystroke finds them ready).
  void sync(const RecordList<PatientModel> &list);

private:
  // One text per patient of `list`: its searched fields, lower-cased.
  struct Texts {
    RecordList<PatientModel> list;
    QStringList texts;
  };
  static std::shared_ptr<const Texts> makeTexts(const RecordList<PatientModel> &list);
  DerivedLists &m_derived;
  std::shared_ptr<const Texts> m_texts;
  // The last search: its list, its text and the patients it found.
  RecordList<PatientModel> m_lastList;
  QString m_lastNeedle;
  std::vector<int> m_lastShown;
};

void PrintTo(const PatientRow &row, std::ostream *os);
