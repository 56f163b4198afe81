#pragma once
// ReportsListIndex: what the directory's local filter needs of each cached
// report, worked out once per list the store holds: the report's date as
// milliseconds since the epoch and its searched texts in lower case. The
// store replaces its list on every change, so an index built for the list it
// holds now is never stale; a filter change over 20,000 reports then parses
// no date, lower-cases no text and compares no status text, and the counts
// of the tiles and pills are read, not recounted. The texts are lower-cased on a worker
// thread as soon as a list arrives, so the first search of a large list
// rarely waits for them.
#include "models/patient_records.h"
#include "models/record_list.h"
#include "pages/page_kit/derived_lists.h"
#include "pages/page_kit/kept_while_made.h"
#include "pages/page_kit/made_ahead.h"
#include "pages/page_kit/packed_texts.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class ReportsListIndex {
public:
  static constexpr qint64 kUndated = std::numeric_limits<qint64>::min();

  // The counts the tiles and pills show, over the whole list.
  struct Counts {
    qint64 sampleCollected = 0;
    qint64 inProgress = 0; // in_progress or processing
    qint64 verified = 0;   // verified or approved
    qint64 pending = 0;    // collected or in progress
    qint64 completed = 0;
    double due = 0; // the sum of the balances due
  };

  // `derived` is the one beside the store whose reports are indexed.
  explicit ReportsListIndex(DerivedLists &derived) : m_derived(derived) {}

  // Makes the index that of `reports` (the same shared list: kept as it is).
  // The index of the list last indexed over `derived` is kept there, so a
  // page opened again over the same list finds it made.
  void sync(const RecordList<DiagnosticReportModel> &reports);
  // As sync, but without waiting when the index of `reports` takes long to
  // make (more than `readAtOnce` records the index held does not hold) and
  // an index is held: this one, or the last one made over `derived` for an
  // older list. The index then stays that of its own list, the build goes on
  // on a worker, and false comes back; building() gives what to watch. Once
  // the build and its search texts are made, the next call takes them.
  bool syncOrKeep(const RecordList<DiagnosticReportModel> &reports, qsizetype readAtOnce);
  // Whether the index can be that of `reports`, or of the list it is held
  // for, without waiting: false while nothing is held and the first index of
  // a list of more than `readAtOnce` records is still being made on a worker
  // (a first visit just after the list arrived, when making it takes longer
  // than a frame). building() then gives what to watch; meanwhile what the
  // page shows is read from the records themselves (RecordReader).
  bool readyFor(const RecordList<DiagnosticReportModel> &reports, qsizetype readAtOnce);
  // What to wait for before syncOrKeep can take the index it is building: an
  // empty future when there is nothing to wait for.
  QFuture<void> building() const { return m_building; }
  // The list the index is that of.
  const RecordList<DiagnosticReportModel> &list() const;
  // Starts making the index of `reports` on a worker thread, so the page's
  // first visit finds it made: the shell calls it whenever the store's list
  // changes. A sync of the same list over the same `derived` takes the
  // build's index, waiting for it when it is under way and running it when
  // it is still queued.
  static void prepare(DerivedLists &derived, const RecordList<DiagnosticReportModel> &reports);
  // created_at, or sample_collected_at when created_at is absent; kUndated
  // when that text does not read as a date-time.
  qint64 time(int index) const { return m_data->times[size_t(index)]; }
  qsizetype size() const { return m_data ? qsizetype(m_data->times.size()) : 0; }
  // True when the lower-cased report number, patient name, phone, UHID or
  // referrer of report `index` contains `lowerNeedle`.
  bool contains(int index, const QString &lowerNeedle);
  // The reports (in order, or those of `among`, ascending) whose searched
  // texts contain `lowerNeedle`, appended to `out`: one pass over the packed
  // texts.
  void findAll(const QString &lowerNeedle, std::vector<int> &out);
  void findAmong(const std::vector<int> &among, const QString &lowerNeedle, std::vector<int> &out);
  const Counts &counts() const { return m_data->counts; }
  // A report's status and payment status as their place among the distinct
  // lower-cased texts of the list, read once per list.
  quint16 statusCode(int index) const { return m_data->statusCodes[size_t(index)]; }
  quint16 paymentCode(int index) const { return m_data->paymentCodes[size_t(index)]; }
  const QList<QString> &statusTexts() const { return m_data->statusTexts; }
  const QList<QString> &paymentTexts() const { return m_data->paymentTexts; }

  // The ISO-8601 text as milliseconds since the epoch (local time when it
  // names no zone); the common server shapes are read directly, anything
  // else through QDateTime. None for blank or unreadable text.
  static std::optional<qint64> isoToMs(const std::optional<QString> &text);

  // What the index holds of each report, read from the record itself, with
  // the same results: for a page drawn before its list's first index is made.
  class RecordReader {
  public:
    RecordReader();
    ~RecordReader();
    // As time() of the report's index.
    qint64 time(const DiagnosticReportModel &report);
    // As contains() of the report's index.
    static bool contains(const DiagnosticReportModel &report, const QString &lowerNeedle);
    // The counts of `reports` as an index of them holds them, and in
    // `fromDay` how many reports are dated at or after the local midnight
    // `dayStart` of `day`. A pass over the records that parses only the dates
    // that may fall on or after `day`.
    Counts count(const RecordList<DiagnosticReportModel> &reports, const QDate &day, qint64 dayStart, qint64 &fromDay);

  private:
    struct Offsets;
    std::unique_ptr<Offsets> m_offsets;
  };

  // Every report's searched texts, lower-cased, one after another: report i
  // spans [starts[i], starts[i + 1]) of them.
  using SearchTexts = PackedTexts;

private:
  struct Data {
    RecordList<DiagnosticReportModel> list;
    std::vector<qint64> times;
    std::vector<quint16> statusCodes;
    std::vector<quint16> paymentCodes;
    QList<QString> statusTexts;
    QList<QString> paymentTexts;
    Counts counts;
    std::vector<double> dues;
    // The list's runs of records as it held them, so the next list's index
    // reads only new runs.
    HeldRuns runs;
    QFuture<SearchTexts> searchBuild; // started by sync
    SearchTexts search;               // taken from the build on first use
    // An index is taken once its search texts are made too.
    QFuture<void> unfinished() const { return QFuture<void>(searchBuild); }
  };
  // `previous`, when given, is an index whose unchanged runs are copied.
  static std::shared_ptr<Data> build(const RecordList<DiagnosticReportModel> &reports, const Data *previous);
  struct MadeSlot;
  static MadeAhead<RecordList<DiagnosticReportModel>, Data> &made(DerivedLists &derived);

  // The search texts, taken from their build (waited for) on first use.
  SearchTexts &searched();
  // Takes `made` as the index, the one let go of dropped on a worker.
  void take(std::shared_ptr<Data> made);

  DerivedLists &m_derived;
  std::shared_ptr<Data> m_data;
  QFuture<void> m_building;
};
