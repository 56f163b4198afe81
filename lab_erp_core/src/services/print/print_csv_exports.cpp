// CSV exports of the reports directory and the commission ledger: UTF-8
// without a byte-order mark, line feeds only, every text quoted with inner
// quotes doubled, numbers unquoted with fixed decimals. A text that a
// spreadsheet would take for a formula gets a leading single quote.
#include "models/commission_money.h"
#include "services/print/print_service.h"

#include "models/clock.h"
#include "models/doctor_records.h"
#include "models/number_text.h"
#include "models/patient_records.h"

#include <QDir>

namespace {

class CsvText {
public:
  explicit CsvText(const char *header) {
    m_bytes.append(header);
    m_bytes.append('\n');
  }
  CsvText &text(const std::optional<QString> &value) {
    separate();
    QByteArray v = value.value_or(QString()).toUtf8();
    // A patient named "=HYPERLINK(...)" must stay a name when the file is
    // opened in a spreadsheet: a text cell starting like a formula is
    // prefixed with "'", which spreadsheets read as "this is text".
    if (!v.isEmpty() && QByteArray("=+-@\t\r").contains(v.front())) v.prepend('\'');
    v.replace('"', "\"\"");
    m_bytes.append('"');
    m_bytes.append(v);
    m_bytes.append('"');
    return *this;
  }
  CsvText &money(double value) { return raw(NumberText::fixed(value, 2)); }
  CsvText &raw(const QString &value) {
    separate();
    m_bytes.append(value.toUtf8());
    return *this;
  }
  void endRow() {
    m_bytes.append('\n');
    m_rowOpen = false;
  }
  const QByteArray &bytes() const { return m_bytes; }

private:
  void separate() {
    if (m_rowOpen) m_bytes.append(',');
    m_rowOpen = true;
  }
  QByteArray m_bytes;
  bool m_rowOpen = false;
};

QString exportStamp() { return Clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss")); }

} // namespace

QCoro::Task<QString> DesktopPrintService::exportReportsCsv(QList<DiagnosticReportModel> reports) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Exports"));
  const QString dir = co_await std::move(dirTask);
  CsvText csv("Report Number,Patient Name,UHID,Phone,Referred By,Status,Payment Status,Total,Discount,Paid,Balance");
  for (const DiagnosticReportModel &r : std::as_const(reports)) {
    const std::optional<PatientModel> &p = r.patient;
    csv.text(r.reportNumber)
        .text(p ? std::optional(p->name) : std::nullopt)
        .text(p ? std::optional(p->patientId) : std::nullopt)
        .text(p ? p->phone : std::nullopt)
        .text(r.referredBy)
        .text(r.status)
        .text(r.paymentStatus)
        .money(r.totalAmount)
        .money(r.discountAmount)
        .money(r.paidAmount)
        .money(r.balanceDue())
        .endRow();
  }
  const QString path = QDir(dir).filePath(QStringLiteral("Reports_") + exportStamp() + QStringLiteral(".csv"));
  writeFileFlushed(path, csv.bytes());
  co_return path;
}

QCoro::Task<QString> DesktopPrintService::exportDoctorLedgerCsv(QList<DoctorCommissionModel> commissions) {
  QCoro::Task<QString> dirTask = exportDir(QStringLiteral("Exports"));
  const QString dir = co_await std::move(dirTask);
  CsvText csv("ID,Doctor Name,Hospital/Clinic,Patient,Bill Amount (INR),Commission %,Total Commission (INR),"
              "Paid Commission (INR),Unpaid Commission (INR),Status,Paid At,Payment Reference");
  for (const DoctorCommissionModel &c : std::as_const(commissions)) {
    csv.raw(QString::number(c.id))
        .text(c.doctorName)
        .text(c.doctorClinicHospitalName)
        .text(c.patientName)
        .money(c.totalBillAmount)
        .raw(NumberText::fixed(c.commissionPercentage, 1) + QLatin1Char('%'))
        .money(c.commissionAmount)
        .money(c.paidAmount)
        .money(CommissionMoney::of(c).unpaid)
        .text(c.status.toUpper())
        .text(c.paidAt)
        .text(c.paymentReference)
        .endRow();
  }
  const QString path =
      QDir(dir).filePath(QStringLiteral("doctor-commissions-") + exportStamp() + QStringLiteral(".csv"));
  writeFileFlushed(path, csv.bytes());
  QCoro::Task<> opening = openTarget(path);
  co_await std::move(opening);
  co_return path;
}
