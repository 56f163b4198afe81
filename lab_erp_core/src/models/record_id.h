#pragma once
// An id that names which kind of record it belongs to. Operations that take
// ids of two kinds (a report and one of its lines) take them in this form,
// so passing them in the wrong order, or as bare integers, does not compile.
//
//   store.removeReportItem(ReportLineId{line.id}, ReportId{report.id});
#include <QtGlobal>

template <typename Kind> struct RecordId {
  constexpr explicit RecordId(qint64 id) : value(id) {}
  qint64 value;
  friend constexpr bool operator==(RecordId, RecordId) = default;
};

struct ReportIdKind;
struct ReportLineIdKind;
using ReportId = RecordId<ReportIdKind>;
using ReportLineId = RecordId<ReportLineIdKind>;
