#pragma once
// ReportsListIndex: what the directory's local filter needs of each cached
// report, worked out once per list the store holds: the report's date as
// milliseconds since the epoch and its searched texts in lower case. The
// store replaces its list on every change, so an index built for the list it
// holds now is never stale; a filter change over 20,000 reports then parses
// no date and lower-cases no text. The texts are lower-cased on a worker
// thread as soon as a list arrives, so the first search of a large list
// rarely waits for them.
#include "models/patient_records.h"
#include "models/record_list.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <limits>
#include <optional>
#include <vector>

class ReportsListIndex {
public:
  static constexpr qint64 kUndated = std::numeric_limits<qint64>::min();

  // Makes the index that of `reports` (the same shared list: kept as it is).
  void sync(const RecordList<DiagnosticReportModel> &reports);
  // created_at, or sample_collected_at when created_at is absent; kUndated
  // when that text does not read as a date-time.
  qint64 time(int index) const { return m_times[size_t(index)]; }
  // True when the lower-cased report number, patient name, phone, UHID or
  // referrer of report `index` contains `lowerNeedle`.
  bool contains(int index, const QString &lowerNeedle);

  // The ISO-8601 text as milliseconds since the epoch (local time when it
  // names no zone); the common server shapes are read directly, anything
  // else through QDateTime. None for blank or unreadable text.
  static std::optional<qint64> isoToMs(const std::optional<QString> &text);

  // Every report's searched texts, lower-cased, one after another: report i
  // spans [starts[i], starts[i + 1]) of text.
  struct SearchTexts {
    QString text;
    std::vector<qsizetype> starts;
  };

private:
  RecordList<DiagnosticReportModel> m_reports;
  std::vector<qint64> m_times;
  QFuture<SearchTexts> m_searchBuild; // started by sync
  SearchTexts m_search;               // taken from the build on first use
};
