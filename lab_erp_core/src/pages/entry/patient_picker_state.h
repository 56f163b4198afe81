#pragma once
// The existing-patient picker's list: the cached patients at opening, then
// for every keystroke the server's matches or, when it finds none, the cached
// patients that match locally. Answers may come back out of order; one for an
// older text never replaces the list shown for a newer one.
#include "models/patient_records.h"
#include "models/record_list.h"
#include "pages/page_kit/derived_lists.h"
#include "pages/page_kit/made_ahead.h"
#include "pages/page_kit/packed_texts.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

struct PatientPickerRow {
  QString title;    // "Name (UHID)"
  QString subtitle; // "30 Years · Male · 98..." ("No phone" without one)
  bool operator==(const PatientPickerRow &) const = default;
};

class PatientPickerState {
public:
  // The patients shown: a list, or those of a list at some positions. A key
  // that matches most of a year's patients is shown without a shared copy of
  // each match (200,000 patients: a cache miss on each record's count, and
  // as many when the list before is let go of); a row is looked up when drawn.
  class Shown {
  public:
    Shown() = default;
    explicit Shown(RecordList<PatientModel> all) : m_from(std::move(all)) {}
    Shown(RecordList<PatientModel> from, std::shared_ptr<const std::vector<qsizetype>> at)
        : m_from(std::move(from)), m_at(std::move(at)) {}
    qsizetype size() const { return m_at ? qsizetype(m_at->size()) : m_from.size(); }
    bool isEmpty() const { return size() == 0; }
    const PatientModel &at(qsizetype i) const { return m_from.at(m_at ? (*m_at)[size_t(i)] : i); }
    const PatientModel &operator[](qsizetype i) const { return at(i); }
    const PatientModel &first() const { return at(0); }

    class const_iterator {
    public:
      const_iterator(const Shown *shown, qsizetype i) : m_shown(shown), m_i(i) {}
      const PatientModel &operator*() const { return m_shown->at(m_i); }
      const PatientModel *operator->() const { return &m_shown->at(m_i); }
      const_iterator &operator++() {
        ++m_i;
        return *this;
      }
      bool operator==(const const_iterator &other) const { return m_i == other.m_i; }

    private:
      const Shown *m_shown;
      qsizetype m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

  private:
    RecordList<PatientModel> m_from;
    std::shared_ptr<const std::vector<qsizetype>> m_at; // all of m_from without it
  };

  // `derived` is the one beside the store whose patients are `cached`.
  PatientPickerState(DerivedLists &derived, RecordList<PatientModel> cached);

  // A keystroke: remembers the text and gives the ticket its answer carries.
  quint64 beginSearch(const QString &text);
  // Takes the answer to `ticket`; false (nothing changes) when a newer
  // search has already been shown.
  bool takeAnswer(quint64 ticket, const QList<PatientModel> &answer);

  const QString &text() const { return m_text; }
  const Shown &shown() const { return m_shown; }

  // Every cached patient whose lower-cased name or UHID contains the
  // lower-cased text, or whose phone contains the text as typed; all of them
  // for an empty text. Store order, no limit. Folds the texts afresh.
  static RecordList<PatientModel> filterLocal(const RecordList<PatientModel> &cached, const QString &text);
  static PatientPickerRow rowOf(const PatientModel &p);
  // Starts folding the texts of `cached` on a worker thread, so the first
  // keystroke of a picker opened over it finds them made (100,000 patients
  // took 70-100 ms on that keystroke): the shell calls it whenever the
  // store's list changes. A picker over the same list takes the folding,
  // waiting for it when it is under way and making it when it is queued.
  static void prepare(DerivedLists &derived, const RecordList<PatientModel> &cached);

private:
  // The lower-cased names, UHIDs and phones of a list, made once per list:
  // the picker opened again over the same cache finds them made. Patient p's
  // texts are entries 3p (name), 3p + 1 (UHID) and 3p + 2 (phone) of one
  // block, so a keystroke over a year's patients reads memory in order
  // instead of three heap texts a patient.
  struct Folded {
    PackedTexts texts;
  };
  static std::shared_ptr<const Folded> fold(const RecordList<PatientModel> &cached);
  struct MadeSlot;
  static MadeAhead<RecordList<PatientModel>, const Folded> &made(DerivedLists &derived);
  // The local filter, over the folded texts; a text that holds the last one
  // filtered looks only among the last one's matches.
  Shown filterCached(const QString &text);

  DerivedLists &m_derived;
  RecordList<PatientModel> m_cached;
  std::shared_ptr<const Folded> m_folded;
  QString m_lastFiltered;
  std::shared_ptr<const std::vector<qsizetype>> m_lastMatches;
  Shown m_shown;
  QString m_text;
  QHash<quint64, QString> m_pendingTexts;
  quint64 m_issued = 0;
  quint64 m_shownTicket = 0;
};
