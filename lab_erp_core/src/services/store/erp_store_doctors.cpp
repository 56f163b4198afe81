// Referral doctors, their commissions and payouts: the directory and ledger
// fetch, doctor changes, the two payouts with their offline spread, and the
// payout history (online merge, offline history from cache and queue).
#include "services/store/erp_store.h"
#include "services/store/changes/store_changes.h"
#include "models/commission_money.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"
#include "services/store/store_merge.h"

#include "models/clock.h"
#include "models/number_text.h"
#include "models/record_error.h"
#include "services/async_util.h"

#include <QSet>
#include <cmath>

namespace {

// A payout's payload: whom it pays, then the payout's keys.
Json payoutPayload(const char *idKey, qint64 id, const Json &body) {
  // The id is written first, so a key of the same name in the body would overwrite it. payoutBody
  // writes no id key, which keeps the two apart.
  Json payload = Json::object();
  payload[idKey] = id;
  for (const auto &[k, v] : body.items()) payload[k] = v;
  return payload;
}

using StoreMerge::listOf;

// Records made offline (negative ids) that the server's list lacks go first,
// the last cached one foremost.
template <typename T> void keepLocalFirst(QList<T> &fresh, const QList<T> &cached) {
  // Cached ids -3, -5, 8 and a fresh list 10, 8 give -5, -3, 10, 8: each local record is put in
  // front of the one before it. A cached record with an id of zero or more is not carried over, so
  // one the server no longer lists drops out here.
  QSet<qint64> ids;
  for (const T &r : fresh) ids.insert(r.id);
  for (const T &r : cached) {
    if (r.id >= 0 || ids.contains(r.id)) continue;
    fresh.prepend(r);
    // Remembering the id keeps a local record that is cached twice from being added twice.
    ids.insert(r.id);
  }
}

// Builds the part both payouts share. Mode and reference are written even when empty, while notes
// get a key only when there is text. offlineDoctorHistory reads these same keys back from the
// queue, so a renamed key must change in both places.
Json payoutBody(double amount, const QString &mode, const QString &reference, const QString &notes) {
  Json b = Json::object();
  b["paid_amount"] = amount;
  b["payment_mode"] = jsonText(mode);
  b["payment_reference"] = jsonText(reference);
  if (!notes.isEmpty()) b["notes"] = jsonText(notes);
  return b;
}

// An integer from a queued payload: a number truncated, a text parsed.
qint64 payloadInt(const Json &v) {
  // Truncation goes toward zero: 12.9 gives 12 and -3.7 gives -3. A text must be a whole number
  // once trimmed, so " 42 " gives 42 while "4.5" gives 0, as does a value that is neither number
  // nor text.
  if (v.is_number()) return v.is_number_float() ? qint64(std::trunc(v.get<double>())) : v.get<qint64>();
  if (v.is_string()) {
    bool ok = false;
    const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? n : 0;
  }
  return 0;
}

// Text that does not parse to a finite number counts as 0.0, so one unreadable amount cannot spoil
// the sums in the offline history.
double payloadDecimal(const Json &v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return NumberText::parseFinite(QString::fromStdString(v.get<std::string>())).value_or(0.0);
  return 0.0;
}

// Makes an empty text count as absent, so that a value_or() after it supplies the fallback for
// both cases.
std::optional<QString> nonEmpty(const std::optional<QString> &v) {
  if (v && !v->isEmpty()) return v;
  return std::nullopt;
}

// Reads records from an answer; none when a list inside a record is not a
// list (the only failure a record reader has).
template <typename Read> auto readableRecords(Read read) -> std::optional<decltype(read())> {
  // Only RecordFormatError is turned into an empty result; other exceptions pass through to the
  // caller.
  try {
    return read();
  } catch (const RecordFormatError &) {
    return std::nullopt;
  }
}

} // namespace

// ---------------------------------------------------------------------------
// Directory and ledger

QCoro::Task<> ErpStore::fetchDoctors() {
  // The overload refetch() uses after a change that asks for the doctors again; it runs the full
  // fetch with a default query.
  QCoro::Task<> all = fetchDoctors(DoctorsQuery{});
  co_await std::move(all);
}

// Two requests run one after the other, first the directory and then the ledger, under a single
// turn. If the second fails, the doctors already merged stay in m_lists, but this run neither goes
// online nor persists. The query is taken by value because its fields are read again after the
// first co_await.
QCoro::Task<> ErpStore::fetchDoctors(DoctorsQuery q) {
  const FetchTurn asked = fetchTurn(ListFetch::doctors);
  QueryParams period;
  // "all" means no period limit and is expressed by leaving the parameter out, as is an empty
  // filter.
  if (q.dateFilter && !q.dateFilter->isEmpty() && *q.dateFilter != QLatin1String("all"))
    period.append({QStringLiteral("date_filter"), *q.dateFilter});
  // A blank value sends no parameter at all; "  lee " is sent as "lee".
  auto addTrimmed = [](QueryParams &to, const char *key, const std::optional<QString> &v) {
    if (!v) return;
    const QString t = v->trimmed();
    if (!t.isEmpty()) to.append({QString::fromLatin1(key), t});
  };
  addTrimmed(period, "date", q.date);
  addTrimmed(period, "month", q.month);
  addTrimmed(period, "date_from", q.dateFrom);
  addTrimmed(period, "date_to", q.dateTo);

  QueryParams doctorQuery;
  addTrimmed(doctorQuery, "search", q.search);
  // The period narrows both requests, while this search text goes to the directory only. The
  // ledger has its own text, commissionSearch, sent under the same key "search".
  doctorQuery.append(period);
  QCoro::Task<Json> first = m_api->get(StoreOps::pathOf(StoreOps::Reads::doctors), doctorQuery, m_limits.shortRequest);
  ServerOutcome a = co_await attempt(std::move(first), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(a, {"doctors"});
  if (!a.answered()) {
    if (a.unreachable())
      setOffline();
    else
      m_errorMessage = a.message;
    notify();
    co_return;
  }
  QList<ReferralDoctorModel> doctors = listOf<ReferralDoctorModel>(jsonAt(a.answer, "doctors"));
  // Must run before m_lists.doctors is replaced, since the old list is where the local records
  // come from. keepChangesIn then works on the merged list.
  keepLocalFirst(doctors, m_lists.doctors);
  keepChangesIn(doctors, &StoreLists::doctors, asked, StoreOps::Kind::doctor);
  m_lists.doctors = std::move(doctors);

  QueryParams commissionQuery = period;
  // Doctor and status narrow the ledger only. The list that comes back replaces the cached one,
  // and keepLocalFirst carries over only local records, not server records outside the filter.
  if (q.doctorId) commissionQuery.append({QStringLiteral("doctor_id"), QString::number(*q.doctorId)});
  if (q.commissionStatus && *q.commissionStatus != QLatin1String("all"))
    commissionQuery.append({QStringLiteral("status"), *q.commissionStatus});
  addTrimmed(commissionQuery, "search", q.commissionSearch);
  QCoro::Task<Json> second =
      m_api->get(QString::fromLatin1(StoreOps::Reads::commissions), commissionQuery, m_limits.shortRequest);
  ServerOutcome b = co_await attempt(std::move(second), OfflineWhen::anyNonRejection);
  // Checked again because the session may have changed during the second request too.
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(b, {"commissions"});
  if (!b.answered()) {
    if (b.unreachable())
      setOffline();
    else
      m_errorMessage = b.message;
    notify();
    co_return;
  }
  // A commission whose payment history is not a list makes the ledger
  // unreadable: a failed fetch, so the cache stays (the server did answer).
  std::optional<QList<DoctorCommissionModel>> read =
      readableRecords([&] { return listOf<DoctorCommissionModel>(jsonAt(b.answer, "commissions")); });
  if (!read) {
    m_errorMessage = QStringLiteral("The server's answer holds a commission that could not be read; the records on "
                                    "this computer are kept.");
    notify();
    co_return;
  }
  QList<DoctorCommissionModel> commissions = std::move(*read);
  keepLocalFirst(commissions, m_lists.commissions);
  keepChangesIn(commissions, &StoreLists::commissions, asked);
  m_lists.commissions = std::move(commissions);
  // Gives an empty list when the value is not a list, so a summary missing from the answer clears
  // the cached one instead of leaving figures from an earlier period beside the new ledger.
  auto maps = [](const Json &list) {
    QList<Json> out;
    if (list.is_array())
      for (const Json &e : list) out.append(asMap(e));
    return out;
  };
  m_lists.dailySummary = maps(jsonAt(b.answer, "daily_summary"));
  m_lists.monthlySummary = maps(jsonAt(b.answer, "monthly_summary"));
  m_lists.referredCases = maps(jsonAt(b.answer, "referred_cases"));
  // Without a label in the answer's period the screen shows "All Dates".
  const auto label = asNullableStr(jsonAt(asMap(jsonAt(b.answer, "period")), "label"));
  m_lists.periodLabel = label ? *label : QStringLiteral("All Dates");
  // Set only here, once both answers are in and the ledger could be read.
  setOnline();
  Async::startDetached(persistLocalDatabase());
  notify();
}

// ---------------------------------------------------------------------------
// Doctor changes

QCoro::Task<bool> ErpStore::saveDoctor(Json form, std::optional<qint64> doctorId) {
  if (!form.is_object()) form = Json::object();
  // An id selects updateDoctor and is put into the form; without one the form goes to addDoctor
  // unchanged.
  QCoro::Task<bool> run = change(doctorId ? StoreChanges::updateDoctor : StoreChanges::addDoctor,
                                 doctorId ? StoreOps::withIdFirst(*doctorId, form) : form);
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::deleteDoctor(qint64 doctorId) {
  QCoro::Task<bool> run = change(StoreChanges::deleteDoctor, Json{{"doctor_id", doctorId}});
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::toggleDoctorStatus(qint64 doctorId) {
  // Only the id is sent: the payload names no target state, so the outcome depends on the status
  // the doctor has when the change is applied.
  QCoro::Task<bool> run = change(StoreChanges::toggleDoctorStatus, Json{{"doctor_id", doctorId}});
  co_return co_await std::move(run);
}

// ---------------------------------------------------------------------------
// Payouts

QString ErpStore::recorderName() const { return m_session ? m_session->user.name : QStringLiteral("Administrator"); }

QCoro::Task<bool> ErpStore::disburseDoctorCommission(qint64 doctorId, double amount, QString paymentMode,
                                                     QString paymentReference, QString notes) {
  // Pays a doctor as a whole and names no commission. A payout of 500 in cash to doctor 7 without
  // notes becomes doctor_id 7, paid_amount 500, payment_mode "Cash" and an empty
  // payment_reference.
  QCoro::Task<bool> run =
      change(StoreChanges::disburseDoctor,
             payoutPayload("doctor_id", doctorId, payoutBody(amount, paymentMode, paymentReference, notes)));
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::disburseSingleCommission(qint64 commissionId, double amount, QString paymentMode,
                                                     QString paymentReference, QString notes) {
  // Pays one commission; the doctor is not in the payload, so the offline history has to look him
  // up through the cached commission.
  QCoro::Task<bool> run =
      change(StoreChanges::disburseCommission,
             payoutPayload("commission_id", commissionId, payoutBody(amount, paymentMode, paymentReference, notes)));
  co_return co_await std::move(run);
}

// ---------------------------------------------------------------------------
// Payout history

QCoro::Task<DoctorTransactionData> ErpStore::fetchDoctorTransactions(std::optional<qint64> commissionId,
                                                                     std::optional<qint64> doctorId) {
  // Holds on to the session rather than taking a fetch turn: the answer is added to the cache and
  // does not replace a list.
  const SessionTicket asked = sessionTicket();
  // While offline no request is tried, and the history comes straight from cache and queue.
  if (!m_isOffline) {
    QueryParams query;
    if (doctorId) query.append({QStringLiteral("doctor_id"), QString::number(*doctorId)});
    if (commissionId) query.append({QStringLiteral("commission_id"), QString::number(*commissionId)});
    QCoro::Task<Json> request = m_api->get(QString::fromLatin1(StoreOps::Reads::doctorTransactions), query);
    ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
    // The caller gets an empty history, because the answer belongs to a session that has ended and
    // must not enter the present cache.
    if (!isCurrent(asked)) co_return DoctorTransactionData{}; // signed out or in again meanwhile
    requireLists(r, {"transactions"});
    // A history whose transactions are not a list is a failed fetch: the
    // history this computer has is given instead.
    std::optional<DoctorTransactionData> read;
    // Stays empty both for a failed request and for an answer that cannot be read. The unreadable
    // answer is neither rejected nor unreachable, so it falls through to the offline history
    // without switching the store offline.
    if (r.answered()) read = readableRecords([&] { return DoctorTransactionData::fromJson(r.answer); });
    if (read) {
      const DoctorTransactionData &data = *read;
      // Rows are recognised by commission, payment time and amount, for example "12|time|500".
      // Rows that agree in all three count as one payment in the cache.
      auto keyOf = [](const DoctorTransactionModel &t) {
        return QStringLiteral("%1|%2|%3").arg(t.commissionId).arg(t.paidAtFormatted, NumberText::shortest(t.amount));
      };
      // The cache only grows here. The answer may cover a single doctor or commission, so a cached
      // row missing from it says nothing about whether the payment exists. The caller receives the
      // server's answer itself, not the merged cache.
      QSet<QString> known;
      for (const DoctorTransactionModel &t : std::as_const(m_lists.doctorTransactions)) known.insert(keyOf(t));
      for (const DoctorTransactionModel &t : data.transactions) {
        const QString k = keyOf(t);
        if (known.contains(k)) continue;
        // Also stops a row that is repeated within the same answer.
        known.insert(k);
        m_lists.doctorTransactions.append(t);
      }
      Async::startDetached(persistLocalDatabase());
      co_return data;
    }
    // A refusal does not fall back to the cached rows: the caller gets an empty history whose
    // scope name tells of the error.
    if (r.rejected()) {
      recordFailure(QStringLiteral("Load Transactions Failed"), r.message);
      notify();
      DoctorTransactionData empty;
      empty.scopeName = QStringLiteral("Error loading transactions");
      co_return empty;
    }
    if (r.unreachable()) setOffline();
  }
  co_return offlineDoctorHistory(commissionId, doctorId);
}

// Builds the history from three sources: cached transactions, payouts still waiting in the queue,
// and cached commissions for names and totals. It changes nothing in the store.
DoctorTransactionData ErpStore::offlineDoctorHistory(std::optional<qint64> commissionId,
                                                     std::optional<qint64> doctorId) const {
  // A filter that is not given lets every row pass; when both are given, a cached row must match
  // both.
  QList<DoctorTransactionModel> cached;
  for (const DoctorTransactionModel &t : std::as_const(m_lists.doctorTransactions)) {
    if (doctorId && t.doctorId != *doctorId) continue;
    if (commissionId && t.commissionId != *commissionId) continue;
    cached.append(t);
  }
  // The pointer leads into the cached list and is used only within this call, during which the
  // list does not change. Null means the doctor is not cached.
  auto doctorById = [this](qint64 id) -> const ReferralDoctorModel * {
    for (const ReferralDoctorModel &d : std::as_const(m_lists.doctors))
      if (d.id == id) return &d;
    return nullptr;
  };
  auto commissionById = [this](qint64 id) -> const DoctorCommissionModel * {
    for (const DoctorCommissionModel &c : std::as_const(m_lists.commissions))
      if (c.id == id) return &c;
    return nullptr;
  };

  QList<DoctorTransactionModel> queued;
  for (const OfflineQueueAction &a : std::as_const(m_pendingQueue)) {
    const Json &p = a.payload;
    DoctorTransactionModel row;
    if (a.type == QLatin1String(StoreOps::Type::disburseDoctor)) {
      const qint64 id = payloadInt(jsonAt(p, "doctor_id"));
      if (doctorId && *doctorId != id) continue;
      // Zero stands for a payout that belongs to no single commission; it also takes part in the
      // comparison with the cached rows below.
      row.commissionId = 0;
      row.doctorId = id;
      const ReferralDoctorModel *d = doctorById(id);
      row.doctorName = d ? d->name : QStringLiteral("Referral Doctor");
      row.clinic = d ? d->clinicHospitalName : std::nullopt;
      row.patientName = QStringLiteral("Offline Disbursed");
    } else if (a.type == QLatin1String(StoreOps::Type::disburseSingleCommission)) {
      const qint64 id = payloadInt(jsonAt(p, "commission_id"));
      if (commissionId && *commissionId != id) continue;
      row.commissionId = id;
      // The commission may be gone from the cache. The row is still shown, with doctor id 0 and
      // placeholder names, so the payment is not lost from the total.
      const DoctorCommissionModel *c = commissionById(id);
      row.doctorId = c ? c->referralDoctorId : 0;
      row.doctorName =
          c ? nonEmpty(c->doctorName).value_or(QStringLiteral("Referral Doctor")) : QStringLiteral("Referral Doctor");
      row.clinic = c ? c->doctorClinicHospitalName : std::nullopt;
      row.patientName = c ? nonEmpty(c->patientName).value_or(QStringLiteral("N/A")) : QStringLiteral("N/A");
      row.reportNumber = c ? c->reportNumber : std::nullopt;
    } else {
      // Other kinds of queued changes are not payments.
      continue;
    }
    // Marks the payment as not yet with the server. The search for its cached twin below relies on
    // the same word.
    row.commissionStatus = QStringLiteral("PENDING");
    row.amount = payloadDecimal(jsonAt(p, "paid_amount"));
    // Only a null mode becomes "Cash"; an empty text is not replaced.
    row.paymentMode = jsonAt(p, "payment_mode").is_null() ? QStringLiteral("Cash") : asStr(jsonAt(p, "payment_mode"));
    // payoutBody writes the reference even when it is empty, so an empty one needs the fallback as
    // well.
    row.paymentReference =
        nonEmpty(asNullableStr(jsonAt(p, "payment_reference"))).value_or(QStringLiteral("OFFLINE-QUEUED"));
    row.notes = nonEmpty(asNullableStr(jsonAt(p, "notes")));
    row.recordedBy = recorderName();
    // Sixteen characters keep a time such as yyyy-MM-ddTHH:mm:ss down to the minute.
    row.paidAtFormatted = a.createdAt.left(16);
    // Prepending puts the action furthest back in the queue at the top.
    queued.prepend(row);

    // The ledger row the offline payout left in the cache stands for the
    // same payment: the queued row replaces it so the payment counts once.
    for (qsizetype i = 0; i < cached.size(); ++i) {
      const DoctorTransactionModel &t = cached.at(i);
      // Every part must agree, the amount exactly. The queued time has a "T" between day and hour
      // where the cached row has a space, so it is replaced for the comparison only.
      if (t.commissionStatus == QLatin1String("PENDING") && t.commissionId == row.commissionId &&
          t.doctorId == row.doctorId && t.amount == row.amount &&
          t.paidAtFormatted == QString(row.paidAtFormatted).replace(QLatin1Char('T'), QLatin1Char(' '))) {
        // One queued row removes at most one cached row. Two equal payouts of 500 in the same
        // minute, each with its cached row, therefore leave two rows and 1000 in total. Leaving
        // the loop at once also means the index is not used after the removal.
        cached.removeAt(i);
        break;
      }
    }
  }

  DoctorTransactionData out;
  // The doctor takes precedence for the title when both filters are given.
  if (doctorId) {
    const ReferralDoctorModel *d = doctorById(*doctorId);
    out.scopeName = d ? d->name + QStringLiteral(" (Offline History)") : QStringLiteral("Doctor #%1").arg(*doctorId);
  } else if (commissionId) {
    out.scopeName = QStringLiteral("Commission #%1 (Offline History)").arg(*commissionId);
  } else {
    out.scopeName = QStringLiteral("All Referral Doctors (Offline Local Storage)");
  }
  out.doctorId = doctorId;
  out.commissionId = commissionId;
  // Waiting payments come first, followed by the cached rows that no queued row replaced.
  out.transactions = queued + cached;
  double total = 0;
  for (const DoctorCommissionModel &c : std::as_const(m_lists.commissions))
    if (!doctorId || c.referralDoctorId == *doctorId) total += c.commissionAmount;
  double paid = 0;
  // Queued payouts count as paid already, which is why their cached twins had to be removed first.
  for (const DoctorTransactionModel &t : out.transactions) paid += t.amount;
  out.totalCommission = total;
  out.totalPaid = paid;
  // Never negative: commissions of 1000 with 300 cached and 200 queued leave 500 unpaid, while
  // payments of 1200 leave 0.
  out.totalUnpaid = total - paid > 0 ? total - paid : 0.0;
  out.transactionCount = out.transactions.size();
  return out;
}
