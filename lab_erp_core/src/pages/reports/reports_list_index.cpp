#include "pages/reports/reports_list_index.h"

#include "pages/page_kit/lowered_match.h"
#include "services/aside_run.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

constexpr QChar kFieldBreak(0x1F); // never typed into a search box

// Days from 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
  y -= m <= 2;
  const qint64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + qint64(doe) - 719468;
}

struct Cursor {
  QStringView s;
  qsizetype i = 0;
  bool digits(int n, int &out) {
    if (i + n > s.size()) return false;
    int v = 0;
    for (int k = 0; k < n; ++k) {
      const QChar c = s[i + k];
      if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
      v = v * 10 + (c.unicode() - '0');
    }
    i += n;
    out = v;
    return true;
  }
  bool take(char c) {
    if (i < s.size() && s[i] == QLatin1Char(c)) {
      ++i;
      return true;
    }
    return false;
  }
  bool atEnd() const { return i == s.size(); }
};

// Local-time offsets by day, so 20,000 local stamps need only a few
// conversions; a day in which the offset changes (a clock change) is
// converted hour by hour, and the hour of the change itself exactly.
class LocalOffsets {
public:
  qint64 toMs(const QDate &date, int h, int mi, int sec, int ms) {
    const qint64 midnight = daysFromCivil(date.year(), unsigned(date.month()), unsigned(date.day())) * 86400000;
    const qint64 wall = midnight + (qint64(h) * 3600 + mi * 60 + sec) * 1000 + ms;
    const qint64 day = date.toJulianDay();
    auto it = m_days.constFind(day);
    if (it == m_days.constEnd()) it = m_days.insert(day, offsetOver(date, QTime(0, 0), QTime(23, 59, 59), midnight));
    if (*it) return wall + **it;
    const qint64 key = day * 24 + h;
    auto hour = m_hours.constFind(key);
    if (hour == m_hours.constEnd()) {
      const qint64 hourWall = midnight + qint64(h) * 3600000;
      hour = m_hours.insert(key, offsetOver(date, QTime(h, 0), QTime(h, 59, 59), hourWall));
    }
    if (*hour) return wall + **hour;
    return QDateTime(date, QTime(h, mi, sec, ms)).toMSecsSinceEpoch();
  }

private:
  // The one offset from wall time to the epoch between `from` and `to` of
  // `date` (`fromWall` being `from` as wall milliseconds), or none when it
  // changes in between.
  static std::optional<qint64> offsetOver(const QDate &date, const QTime &from, const QTime &to, qint64 fromWall) {
    const qint64 start = QDateTime(date, from).toMSecsSinceEpoch() - fromWall;
    const qint64 end = QDateTime(date, to).toMSecsSinceEpoch() - (fromWall + from.msecsTo(to));
    return start == end ? std::optional<qint64>(start) : std::nullopt;
  }

  QHash<qint64, std::optional<qint64>> m_days;
  QHash<qint64, std::optional<qint64>> m_hours;
};

std::optional<qint64> fastIso(QStringView t, LocalOffsets &local) {
  Cursor c{t};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  if (!c.digits(4, y) || !c.take('-') || !c.digits(2, mo) || !c.take('-') || !c.digits(2, d)) return std::nullopt;
  const QDate date(y, mo, d);
  if (!date.isValid()) return std::nullopt;
  if (!c.atEnd()) {
    if (!c.take('T') && !c.take(' ')) return std::nullopt;
    if (!c.digits(2, h) || !c.take(':') || !c.digits(2, mi)) return std::nullopt;
    if (c.take(':') && !c.digits(2, sec)) return std::nullopt;
    if (c.take('.') || c.take(',')) {
      int digit = 0, scale = 100, count = 0;
      while (c.digits(1, digit)) {
        ms += digit * scale;
        scale /= 10;
        ++count;
      }
      if (count == 0) return std::nullopt;
    }
    if (h > 23 || mi > 59 || sec > 59) return std::nullopt;
  }
  if (c.atEnd()) return local.toMs(date, h, mi, sec, ms);
  qint64 offsetMin = 0;
  if (!c.take('Z')) {
    const bool minus = c.i < t.size() && t[c.i] == QLatin1Char('-');
    if (!c.take('+') && !c.take('-')) return std::nullopt;
    int oh = 0, om = 0;
    if (!c.digits(2, oh)) return std::nullopt;
    c.take(':');
    if (!c.atEnd() && !c.digits(2, om)) return std::nullopt;
    offsetMin = (oh * 60 + om) * (minus ? -1 : 1);
  }
  if (!c.atEnd()) return std::nullopt;
  const qint64 wall = (daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400 + h * 3600 + mi * 60 + sec) * 1000 + ms;
  return wall - offsetMin * 60000;
}

std::optional<qint64> readIso(const std::optional<QString> &text, LocalOffsets &local) {
  if (!text) return std::nullopt;
  const QStringView t = QStringView(*text).trimmed();
  if (t.isEmpty()) return std::nullopt;
  if (const std::optional<qint64> fast = fastIso(t, local)) return fast;
  QString iso = t.toString();
  if (iso.size() > 10 && iso.at(10) == QLatin1Char(' ')) iso[10] = QLatin1Char('T');
  const QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed.toMSecsSinceEpoch();
}

void appendField(QString &out, const QString *text) {
  if (text) out += *text;
  out += kFieldBreak;
}

// The texts a search looks in, in the order they are searched.
// The texts a search looks in, in the order they are searched (null for
// one the report lacks), read where they are: a year's reports are read
// without a count change of any text.
template <typename Add> void searchedFields(const DiagnosticReportModel &r, Add &&add) {
  const PatientModel *p = r.patient ? r.patient.operator->() : nullptr;
  add(&r.reportNumber);
  add(p ? &p->name : nullptr);
  add(p && p->phone ? &*p->phone : nullptr);
  add(p ? &p->patientId : nullptr);
  add(r.referredBy ? &*r.referredBy : nullptr);
}

// Appends the searched texts of reports [begin, end), lower-cased. Runs on
// a worker thread over its own shared copy of the list, read only. The texts
// of a few thousand reports go into one string, lower-cased in one pass: a
// few allocations instead of several per report, which would contend for the
// allocator with the UI thread building the page meanwhile.
void appendSearchTexts(ReportsListIndex::SearchTexts &out, const RecordList<DiagnosticReportModel> &reports,
                       qsizetype begin, qsizetype end) {
  constexpr qsizetype kLoweredAtOnce = 2048;
  constexpr size_t kRecordAhead = 24, kPatientAhead = 12, kTextAhead = 6;
  qsizetype base = 0;
  reports.forEachRun([&](const std::shared_ptr<const void> &, const auto &run) {
    const qsizetype size = qsizetype(run.size());
    for (qsizetype at = std::max(begin, base), to = std::min(end, base + size); at < to; at += kLoweredAtOnce) {
      out.appendLowered(std::min(kLoweredAtOnce, to - at), [&](qsizetype i, QString &text) {
        // The records and their texts lie apart in memory: what the reports
        // ahead read is asked for early, the report, its patient, then the
        // letters.
        const size_t j = size_t(at - base + i);
        if (j + kRecordAhead < run.size()) {
          const DiagnosticReportModel *ahead = run[j + kRecordAhead].get();
          __builtin_prefetch(&ahead->reportNumber);
          __builtin_prefetch(&ahead->patient);
          __builtin_prefetch(&ahead->referredBy);
        }
        if (j + kPatientAhead < run.size()) {
          const DiagnosticReportModel &ahead = *run[j + kPatientAhead];
          __builtin_prefetch(ahead.reportNumber.constData());
          if (ahead.patient) {
            __builtin_prefetch(&ahead.patient->name);
            __builtin_prefetch(&ahead.patient->phone);
          }
        }
        if (j + kTextAhead < run.size()) {
          const DiagnosticReportModel &ahead = *run[j + kTextAhead];
          if (ahead.patient) {
            __builtin_prefetch(ahead.patient->name.constData());
            __builtin_prefetch(ahead.patient->patientId.constData());
            if (ahead.patient->phone) __builtin_prefetch(ahead.patient->phone->constData());
          }
        }
        searchedFields(*run[j], [&text](const QString *t) { appendField(text, t); });
      });
    }
    base += size;
  });
}

ReportsListIndex::SearchTexts searchTexts(const RecordList<DiagnosticReportModel> &reports) {
  ReportsListIndex::SearchTexts out;
  out.reserve(reports.size(), 0);
  appendSearchTexts(out, reports, 0, reports.size());
  return out;
}

} // namespace

std::optional<qint64> ReportsListIndex::isoToMs(const std::optional<QString> &text) {
  LocalOffsets local;
  return readIso(text, local);
}

namespace {
// The code of `text` among the distinct lower-cased texts seen so far; the
// same text as the last one (the usual run of a list) costs one comparison.
struct TextCodes {
  QList<QString> lowered;
  QHash<QString, quint16> byText;
  QString last;
  quint16 lastCode = 0;
  bool any = false;
  quint16 code(const QString &text) {
    if (any && text == last) return lastCode;
    auto it = byText.constFind(text);
    if (it == byText.constEnd()) {
      const QString lower = text.toLower();
      const qsizetype at = lowered.indexOf(lower);
      quint16 c = 0;
      if (at >= 0) {
        c = quint16(at);
      } else if (lowered.size() < 0xFFFF) {
        c = quint16(lowered.size());
        lowered.append(lower);
      } else {
        c = 0xFFFF; // beyond every table: matches no filter but "all"
      }
      it = byText.insert(text, c);
    }
    any = true;
    last = text;
    lastCode = *it;
    return lastCode;
  }
};

// The code of each lowered text of a share's table in the list's own table:
// shares merged in order meet the distinct texts in the order one pass over
// the whole list would, so the codes come out the same.
struct MergedCodes {
  QList<QString> lowered;
  QHash<QString, quint16> byLowered;
  std::vector<quint16> take(const QList<QString> &shareLowered) {
    std::vector<quint16> out;
    out.reserve(size_t(shareLowered.size()));
    for (const QString &lower : shareLowered) {
      auto it = byLowered.constFind(lower);
      if (it == byLowered.constEnd()) {
        const quint16 c = lowered.size() < 0xFFFF ? quint16(lowered.size()) : quint16(0xFFFF);
        if (c != 0xFFFF) lowered.append(lower);
        it = byLowered.insert(lower, c);
      }
      out.push_back(*it);
    }
    return out;
  }
};

// Reports read fresh before the reading is shared out: a few thousand are
// read on this thread, more on every processor (100,000 reports took about
// 95 ms on one).
constexpr qsizetype kIndexShare = 4096;
constexpr qsizetype kIndexGroup = 2048;

} // namespace

std::shared_ptr<ReportsListIndex::Data> ReportsListIndex::build(const RecordList<DiagnosticReportModel> &reports,
                                                                const Data *previous) {
  auto d = std::make_shared<Data>();
  d->list = reports;
  const qsizetype n = reports.size();
  d->times.resize(size_t(n));
  d->statusCodes.resize(size_t(n));
  d->paymentCodes.resize(size_t(n));
  d->dues.resize(size_t(n));
  // The list's runs of records; a run the last index read (the same run
  // object, unchanged while it is held) is copied from it, the others read.
  const QHash<const void *, qsizetype> previousStarts =
      previous ? previous->runs.startsByKey() : QHash<const void *, qsizetype>();
  struct Run {
    qsizetype begin = 0, size = 0;
    qsizetype from = -1;  // where the last index has it, or -1
    qsizetype group = -1; // the group it is read in, when read now
  };
  std::vector<Run> runs;
  // Runs read now, in groups of neighbours of a few thousand records: one
  // task, one table of texts and one set of day offsets each.
  std::vector<std::pair<qsizetype, qsizetype>> groups; // record ranges
  qsizetype freshRecords = 0;
  reports.forEachRun([&](std::shared_ptr<const void> key, const auto &records) {
    Run run{runs.empty() ? 0 : runs.back().begin + runs.back().size, qsizetype(records.size())};
    const auto known = previousStarts.constFind(key.get());
    if (known != previousStarts.constEnd()) {
      run.from = *known;
    } else {
      const bool joins =
          !runs.empty() && runs.back().group >= 0 && groups.back().second - groups.back().first < kIndexGroup;
      if (!joins) groups.emplace_back(run.begin, run.begin);
      groups.back().second += run.size;
      run.group = qsizetype(groups.size()) - 1;
      freshRecords += run.size;
    }
    d->runs.add(std::move(key), run.begin);
    runs.push_back(run);
  });
  std::vector<TextCodes> statusGroups(groups.size()), paymentGroups(groups.size());
  auto readGroup = [&](qsizetype g) {
    LocalOffsets local;
    TextCodes &statuses = statusGroups[size_t(g)];
    TextCodes &payments = paymentGroups[size_t(g)];
    for (qsizetype i = groups[size_t(g)].first; i < groups[size_t(g)].second; ++i) {
      const DiagnosticReportModel &r = reports.at(i);
      d->times[size_t(i)] = readIso(r.createdAt ? r.createdAt : r.sampleCollectedAt, local).value_or(kUndated);
      d->statusCodes[size_t(i)] = statuses.code(r.status);
      d->paymentCodes[size_t(i)] = payments.code(r.paymentStatus);
      d->dues[size_t(i)] = r.balanceDue();
    }
  };
  if (freshRecords <= kIndexShare) {
    for (qsizetype g = 0; g < qsizetype(groups.size()); ++g) readGroup(g);
  } else {
    Async::parallelForAside(qsizetype(groups.size()), readGroup);
  }
  // The last index's codes stay what they were: its texts come first, and
  // texts met since follow. A run read now has codes of its own table until
  // merged; merged in the list's order, a list read whole meets its texts in
  // the order one pass over it would.
  MergedCodes statuses, payments;
  if (freshRecords < n) {
    statuses.take(previous->statusTexts);
    payments.take(previous->paymentTexts);
  }
  qsizetype mappedGroup = -1;
  std::vector<quint16> statusMap, paymentMap;
  for (const Run &run : runs) {
    const auto to = [&](auto &field) { return field.begin() + run.begin; };
    if (run.from >= 0) {
      const auto copy = [&](const auto &from, auto &into) {
        std::copy_n(from.begin() + run.from, run.size, into.begin() + run.begin);
      };
      copy(previous->times, d->times);
      copy(previous->statusCodes, d->statusCodes);
      copy(previous->paymentCodes, d->paymentCodes);
      copy(previous->dues, d->dues);
      continue;
    }
    // A group's table is merged when its first run is met.
    if (run.group != mappedGroup) {
      mappedGroup = run.group;
      statusMap = statuses.take(statusGroups[size_t(run.group)].lowered);
      paymentMap = payments.take(paymentGroups[size_t(run.group)].lowered);
    }
    std::transform(to(d->statusCodes), to(d->statusCodes) + run.size, to(d->statusCodes),
                   [&](quint16 c) { return c < statusMap.size() ? statusMap[c] : quint16(0xFFFF); });
    std::transform(to(d->paymentCodes), to(d->paymentCodes) + run.size, to(d->paymentCodes),
                   [&](quint16 c) { return c < paymentMap.size() ? paymentMap[c] : quint16(0xFFFF); });
  }
  // Summed in the list's order, so the total is the same to the last bit
  // however the list was read.
  for (const double due : d->dues) d->counts.due += due;
  d->statusTexts = statuses.lowered;
  d->paymentTexts = payments.lowered;
  // The counts, from how many reports hold each status.
  std::vector<qint64> perStatus(size_t(d->statusTexts.size()), 0);
  for (const quint16 c : d->statusCodes)
    if (c < perStatus.size()) ++perStatus[c];
  Counts &k = d->counts;
  for (qsizetype c = 0; c < d->statusTexts.size(); ++c) {
    const QString &s = d->statusTexts.at(c);
    const qint64 count = perStatus[size_t(c)];
    const bool collected = s == QLatin1StringView("sample_collected");
    const bool running = s == QLatin1StringView("in_progress") || s == QLatin1StringView("processing");
    if (collected) k.sampleCollected += count;
    if (running) k.inProgress += count;
    if (s == QLatin1StringView("verified") || s == QLatin1StringView("approved")) k.verified += count;
    if (collected || running) k.pending += count;
    if (s == QLatin1StringView("completed")) k.completed += count;
  }
  const RecordList<DiagnosticReportModel> list = reports;
  if (!previous || freshRecords == n) {
    d->searchBuild = Async::runAside([list] { return searchTexts(list); });
    return d;
  }
  // The runs the last index read keep their texts: they are copied from its
  // search texts (waited for, or made here first), and only the runs read
  // now are lower-cased.
  std::vector<std::pair<qsizetype, qsizetype>> plan; // (from, size): from -1 for a run read now
  for (const Run &run : runs) plan.emplace_back(run.from, run.size);
  d->searchBuild = Async::runAside([list, plan = std::move(plan), last = previous->searchBuild] {
    const SearchTexts old = last.result();
    SearchTexts out;
    out.reserve(list.size(), old.letters());
    qsizetype at = 0;
    for (const auto &[from, size] : plan) {
      if (from < 0)
        appendSearchTexts(out, list, at, at + size);
      else
        out.appendFrom(old, from, size);
      at += size;
    }
    return out;
  });
  return d;
}

// The last index made over a store's list is its pages' to share, and so is
// the build the shell started for the list the store holds.
struct ReportsListIndex::MadeSlot {
  // The last index is only read by a build: every field but the search texts
  // taken on first use is fixed once it is made, and those are not read.
  MadeAhead<RecordList<DiagnosticReportModel>, Data> made{&ReportsListIndex::build};
};

MadeAhead<RecordList<DiagnosticReportModel>, ReportsListIndex::Data> &ReportsListIndex::made(DerivedLists &derived) {
  return derived.slot<MadeSlot>().made;
}

void ReportsListIndex::prepare(DerivedLists &derived, const RecordList<DiagnosticReportModel> &reports) {
  made(derived).prepare(reports);
}

void ReportsListIndex::sync(const RecordList<DiagnosticReportModel> &reports) {
  if (m_data && m_data->list.isSharedWith(reports)) return;
  // Runs of records the last index read are taken from it: a change to one
  // report reads the few hundred records it shares a run with again.
  take(made(m_derived).get(reports));
}

bool ReportsListIndex::syncOrKeep(const RecordList<DiagnosticReportModel> &reports, qsizetype readAtOnce) {
  return ::syncOrKeep(made(m_derived), m_data, m_building, reports, readAtOnce);
}

const RecordList<DiagnosticReportModel> &ReportsListIndex::list() const {
  static const RecordList<DiagnosticReportModel> none;
  return m_data ? m_data->list : none;
}

void ReportsListIndex::take(std::shared_ptr<Data> made) {
  Async::letGoOnWorker(std::exchange(m_data, std::move(made)));
}

ReportsListIndex::SearchTexts &ReportsListIndex::searched() {
  SearchTexts &search = m_data->search;
  if (search.size() == 0 && !m_data->list.isEmpty()) search = m_data->searchBuild.result();
  return search;
}

bool ReportsListIndex::contains(int index, const QString &lowerNeedle) { return searched().holds(index, lowerNeedle); }

void ReportsListIndex::findAll(const QString &lowerNeedle, std::vector<int> &out) {
  if (m_data->list.isEmpty()) return;
  searched().findAll(lowerNeedle, out);
}

void ReportsListIndex::findAmong(const std::vector<int> &among, const QString &lowerNeedle, std::vector<int> &out) {
  if (m_data->list.isEmpty()) return;
  searched().findAmong(among, lowerNeedle, out);
}

bool ReportsListIndex::readyFor(const RecordList<DiagnosticReportModel> &reports, qsizetype readAtOnce) {
  m_building = {};
  if (m_data) return true;
  MadeAhead<RecordList<DiagnosticReportModel>, Data> &ahead = made(m_derived);
  if (ahead.last() || reports.size() <= readAtOnce) return true;
  ahead.prepare(reports);
  if (ahead.madeFor(reports)) return true;
  m_building = ahead.building(reports);
  if (m_building.isFinished()) {
    m_building = {};
    return true;
  }
  return false;
}

struct ReportsListIndex::RecordReader::Offsets {
  LocalOffsets local;
};

ReportsListIndex::RecordReader::RecordReader() : m_offsets(std::make_unique<Offsets>()) {}
ReportsListIndex::RecordReader::~RecordReader() = default;

qint64 ReportsListIndex::RecordReader::time(const DiagnosticReportModel &r) {
  return readIso(r.createdAt ? r.createdAt : r.sampleCollectedAt, m_offsets->local).value_or(kUndated);
}

bool ReportsListIndex::RecordReader::contains(const DiagnosticReportModel &report, const QString &lowerNeedle) {
  bool found = false;
  searchedFields(report, [&](const QString *t) {
    if (!found) found = containsLowered(t ? QStringView(*t) : QStringView(), lowerNeedle);
  });
  return found;
}

namespace {
// What a status counts as, looked up by its text once per distinct text: a
// list holds a handful of statuses, each repeated thousands of times.
struct StatusKinds {
  enum : quint8 { collected = 1, running = 2, verified = 4, completed = 8 };
  QHash<QString, quint8> byText;
  QString last;
  quint8 lastKind = 0;
  bool any = false;
  quint8 kind(const QString &text) {
    if (any && text == last) return lastKind;
    auto it = byText.constFind(text);
    if (it == byText.constEnd()) {
      // As the index counts: over the lower-cased text.
      const QString s = text.toLower();
      quint8 k = 0;
      if (s == QLatin1StringView("sample_collected")) k |= collected;
      if (s == QLatin1StringView("in_progress") || s == QLatin1StringView("processing")) k |= running;
      if (s == QLatin1StringView("verified") || s == QLatin1StringView("approved")) k |= verified;
      if (s == QLatin1StringView("completed")) k |= completed;
      it = byText.insert(text, k);
    }
    any = true;
    last = text;
    lastKind = *it;
    return lastKind;
  }
};

// Whether `text`, which starts with a date written "yyyy-MM-dd", names a day
// before `before` (written the same way): the same order as text and as
// dates. A time and zone after it move the moment by less than the margin
// the caller leaves.
bool startsBefore(QStringView text, const QString &before) {
  if (text.size() < 10) return false;
  for (qsizetype i = 0; i < 10; ++i) {
    const char16_t c = text[i].unicode();
    const bool dash = i == 4 || i == 7;
    if (dash ? c != u'-' : (c < u'0' || c > u'9')) return false;
  }
  return text.first(10) < QStringView(before);
}
} // namespace

ReportsListIndex::Counts ReportsListIndex::RecordReader::count(const RecordList<DiagnosticReportModel> &reports,
                                                               const QDate &day, qint64 dayStart, qint64 &fromDay) {
  // A date written a week before `day` is before its midnight whatever its
  // time and zone (a zone is at most a few days off, as read here), so it is
  // not parsed.
  const QString before = day.addDays(-7).toString(Qt::ISODate);
  Counts k;
  StatusKinds kinds;
  fromDay = 0;
  const auto read = [&](const DiagnosticReportModel &r) {
    const quint8 kind = kinds.kind(r.status);
    if (kind & StatusKinds::collected) ++k.sampleCollected;
    if (kind & StatusKinds::running) ++k.inProgress;
    if (kind & StatusKinds::verified) ++k.verified;
    if (kind & (StatusKinds::collected | StatusKinds::running)) ++k.pending;
    if (kind & StatusKinds::completed) ++k.completed;
    // Summed in the list's order, as the index sums them.
    k.due += r.balanceDue();
    const OptionalText &stamp = r.createdAt ? r.createdAt : r.sampleCollectedAt; // no copy
    if (!stamp || startsBefore(QStringView(*stamp).trimmed(), before)) return;
    const qint64 t = time(r);
    if (t != kUndated && t >= dayStart) ++fromDay;
  };
  // The records and their texts lie apart in memory, so the pass waits on
  // memory more than it computes: what the records ahead read is asked for
  // early, the record first, then the texts it points to, then their letters.
  constexpr size_t kRecordAhead = 24, kBoxAhead = 12, kTextAhead = 6;
  reports.forEachRun([&](const std::shared_ptr<const void> &, const auto &run) {
    const size_t size = run.size();
    for (size_t j = 0; j < size; ++j) {
      if (j + kRecordAhead < size) {
        const DiagnosticReportModel *ahead = run[j + kRecordAhead].get();
        __builtin_prefetch(&ahead->status);
        __builtin_prefetch(&ahead->roundOffAmount);
        __builtin_prefetch(&ahead->createdAt);
      }
      if (j + kBoxAhead < size) {
        const DiagnosticReportModel &ahead = *run[j + kBoxAhead];
        __builtin_prefetch(ahead.status.constData());
        if (ahead.createdAt) __builtin_prefetch(&*ahead.createdAt);
      }
      if (j + kTextAhead < size) {
        const DiagnosticReportModel &ahead = *run[j + kTextAhead];
        if (ahead.createdAt) __builtin_prefetch(ahead.createdAt->constData());
      }
      read(*run[j]);
    }
  });
  return k;
}
