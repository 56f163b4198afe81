#include "pages/reports/reports_list_index.h"

#include <QDateTime>
#include <QHash>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <numeric>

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

void appendField(QString &out, const std::optional<QString> &text) {
  if (text) out += *text;
  out += kFieldBreak;
}

// Runs on a worker thread over its own shared copy of the list, read only.
// The texts go into one string, lower-cased in one pass: a few allocations
// instead of several per report, which would contend for the allocator with
// the UI thread building the page meanwhile.
ReportsListIndex::SearchTexts searchTexts(const RecordList<DiagnosticReportModel> &reports) {
  auto fields = [](const DiagnosticReportModel &r, auto &&add) {
    add(r.reportNumber);
    add(r.patient ? std::optional(r.patient->name) : std::nullopt);
    add(r.patient ? r.patient->phone : std::nullopt);
    add(r.patient ? std::optional(r.patient->patientId) : std::nullopt);
    add(r.referredBy);
  };
  qsizetype total = 0;
  for (const DiagnosticReportModel &r : reports)
    fields(r, [&total](const std::optional<QString> &t) { total += (t ? t->size() : 0) + 1; });
  ReportsListIndex::SearchTexts out;
  out.starts.reserve(size_t(reports.size()) + 1);
  QString all;
  all.reserve(total);
  for (const DiagnosticReportModel &r : reports) {
    out.starts.push_back(all.size());
    fields(r, [&all](const std::optional<QString> &t) { appendField(all, t); });
  }
  out.starts.push_back(all.size());
  out.text = std::move(all).toLower();
  if (out.text.size() == out.starts.back()) return out;
  // A few characters lower-case to longer texts; then the report bounds are
  // found again text by text.
  out.text.clear();
  for (qsizetype i = 0; i < reports.size(); ++i) {
    out.starts[size_t(i)] = out.text.size();
    fields(reports.at(i), [&out](const std::optional<QString> &t) {
      if (t) out.text += t->toLower();
      out.text += kFieldBreak;
    });
  }
  out.starts.back() = out.text.size();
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

// Reports per share of an index: a list of a few thousand is read on this
// thread, a longer one on every processor (100,000 reports took about 95 ms
// on one).
constexpr qsizetype kIndexShare = 4096;

} // namespace

std::shared_ptr<ReportsListIndex::Data> ReportsListIndex::build(const RecordList<DiagnosticReportModel> &reports) {
  auto d = std::make_shared<Data>();
  d->reports = reports;
  const qsizetype n = reports.size();
  d->times.resize(size_t(n));
  d->statusCodes.resize(size_t(n));
  d->paymentCodes.resize(size_t(n));
  std::vector<double> dues(static_cast<size_t>(n));
  const qsizetype shares = std::max<qsizetype>(1, (n + kIndexShare - 1) / kIndexShare);
  std::vector<TextCodes> statusShares(static_cast<size_t>(shares)), paymentShares(static_cast<size_t>(shares));
  auto readShare = [&](qsizetype share) {
    LocalOffsets local;
    TextCodes &statuses = statusShares[size_t(share)];
    TextCodes &payments = paymentShares[size_t(share)];
    const qsizetype end = std::min(n, (share + 1) * kIndexShare);
    for (qsizetype i = share * kIndexShare; i < end; ++i) {
      const DiagnosticReportModel &r = reports.at(i);
      d->times[size_t(i)] = readIso(r.createdAt ? r.createdAt : r.sampleCollectedAt, local).value_or(kUndated);
      d->statusCodes[size_t(i)] = statuses.code(r.status);
      d->paymentCodes[size_t(i)] = payments.code(r.paymentStatus);
      dues[size_t(i)] = r.balanceDue();
    }
  };
  if (shares == 1) {
    readShare(0);
  } else {
    QList<qsizetype> order(shares);
    std::iota(order.begin(), order.end(), 0);
    QtConcurrent::blockingMap(order, readShare);
  }
  // A share's codes are places in its own table until merged.
  MergedCodes statuses, payments;
  for (qsizetype share = 0; share < shares; ++share) {
    const std::vector<quint16> statusMap = statuses.take(statusShares[size_t(share)].lowered);
    const std::vector<quint16> paymentMap = payments.take(paymentShares[size_t(share)].lowered);
    const qsizetype end = std::min(n, (share + 1) * kIndexShare);
    for (qsizetype i = share * kIndexShare; i < end; ++i) {
      quint16 &st = d->statusCodes[size_t(i)], &pay = d->paymentCodes[size_t(i)];
      st = st < statusMap.size() ? statusMap[st] : quint16(0xFFFF);
      pay = pay < paymentMap.size() ? paymentMap[pay] : quint16(0xFFFF);
    }
  }
  // Summed in the list's order, so the total is the same to the last bit
  // however the list was shared out.
  for (const double due : dues) d->counts.due += due;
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
  d->searchBuild = QtConcurrent::run([list] { return searchTexts(list); });
  return d;
}

void ReportsListIndex::sync(const RecordList<DiagnosticReportModel> &reports) {
  if (m_data && m_data->reports.isSharedWith(reports) && m_data->times.size() == size_t(reports.size())) return;
  // The pages live on the UI thread; the last index made is theirs to share.
  static std::shared_ptr<Data> lastMade;
  if (lastMade && lastMade->reports.isSharedWith(reports) && lastMade->times.size() == size_t(reports.size())) {
    m_data = lastMade;
    return;
  }
  m_data = build(reports);
  lastMade = m_data;
}

bool ReportsListIndex::contains(int index, const QString &lowerNeedle) {
  SearchTexts &search = m_data->search;
  if (search.starts.empty() && !m_data->reports.isEmpty()) search = m_data->searchBuild.result();
  const qsizetype from = search.starts[size_t(index)];
  return QStringView(search.text).sliced(from, search.starts[size_t(index) + 1] - from).contains(lowerNeedle);
}
