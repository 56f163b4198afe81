/*
 * Turns a doctor list into finished display texts, so the view only has to place them. rows()
 * sends the list through filter() and formats each match with row(), while tiles() adds up
 * whatever list it is given without any search. Amounts pass through one helper, which keeps cells
 * and tiles at two decimals in the caller's currency.
 */
#include "pages/doctors/doctors_directory_state.h"

#include "models/number_text.h"

#include <ostream>

namespace DoctorsDirectory {
namespace {
QString directoryMoney(const QString &currency, double amount) { return NumberText::currency(currency, amount, 2); }

// Text made only of spaces counts as missing here, so it gets the fallback wording; text that
// passes is shown untrimmed.
bool blank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }
} // namespace

QList<ReferralDoctorModel> filter(const QList<ReferralDoctorModel> &doctors, const QString &search) {
  const QString needle = search.trimmed().toLower();
  if (needle.isEmpty()) return doctors;
  QList<ReferralDoctorModel> passing;
  for (const ReferralDoctorModel &d : doctors) {
    // An absent optional reads as empty text, which cannot contain the non-empty needle, so a
    // missing field never makes a doctor match.
    if (d.name.toLower().contains(needle) || d.clinicHospitalName.value_or(QString()).toLower().contains(needle) ||
        d.phone.value_or(QString()).contains(needle) || d.specialization.value_or(QString()).toLower().contains(needle))
      passing.append(d);
  }
  return passing;
}

QString upiShown(const QString &details) {
  // The limit is 25 but the cut is at 22, so 26 characters become 22 plus three dots, 25 in all,
  // and a text of 23 to 25 stays whole.
  return details.size() > 25 ? details.left(22) + QStringLiteral("...") : details;
}

DoctorRow row(const ReferralDoctorModel &d, const QString &currency) {
  DoctorRow r;
  r.id = d.id;
  r.name = d.name;
  if (d.bankUpiDetails && !d.bankUpiDetails->isEmpty()) r.upiText = upiShown(*d.bankUpiDetails);
  r.clinicText = blank(d.clinicHospitalName) ? QStringLiteral("Independent Practice") : *d.clinicHospitalName;
  if (d.phone && !d.phone->isEmpty()) r.phone = d.phone;
  if (d.email && !d.email->isEmpty()) r.email = d.email;
  r.specializationText = blank(d.specialization) ? QStringLiteral("General Practice") : *d.specialization;
  r.commissionLabel = d.commissionLabel();
  r.fixedRate = d.isFixedRate();
  r.referredCount = QString::number(d.commissionsCount);
  r.totalText = directoryMoney(currency, d.totalEarned);
  r.paidText = directoryMoney(currency, d.paidPayout);
  // Pending money decides first: 200 pending out of 500 earned is due. With nothing pending, 500
  // earned reads as settled, and a doctor who has earned nothing gets a plain zero.
  if (d.pendingPayout > 0) {
    r.unpaidLook = DoctorUnpaidLook::due;
    r.unpaidText = directoryMoney(currency, d.pendingPayout);
  } else if (d.totalEarned > 0) {
    r.unpaidLook = DoctorUnpaidLook::settled;
    r.unpaidText = QStringLiteral("Settled (") + directoryMoney(currency, 0) + QStringLiteral(")");
  } else {
    r.unpaidLook = DoctorUnpaidLook::none;
    r.unpaidText = directoryMoney(currency, 0);
  }
  r.isActive = d.isActive;
  // Same test as the due look above; keep the two in step, so a row offers payment exactly when it
  // shows an amount due.
  r.canPay = d.pendingPayout > 0;
  return r;
}

QList<DoctorRow> rows(const QList<ReferralDoctorModel> &doctors, const QString &search, const QString &currency) {
  QList<DoctorRow> out;
  for (const ReferralDoctorModel &d : filter(doctors, search)) out.append(row(d, currency));
  return out;
}

DoctorsTiles tiles(const QList<ReferralDoctorModel> &doctors, const QString &currency) {
  double total = 0, paid = 0, unpaid = 0;
  for (const ReferralDoctorModel &d : doctors) {
    total += d.totalEarned;
    paid += d.paidPayout;
    unpaid += d.pendingPayout;
  }
  return {QString::number(doctors.size()), directoryMoney(currency, total), directoryMoney(currency, paid),
          directoryMoney(currency, unpaid)};
}

// The widest limit is tested first: 920 gives 4, 919 gives 2 and 559 gives 1.
int tileColumns(int width) { return width >= 920 ? 4 : width >= 560 ? 2 : 1; }

} // namespace DoctorsDirectory

// Prints a selection of the fields, so two rows that differ only in phone or email are unequal yet
// print alike.
void PrintTo(const DoctorRow &r, std::ostream *os) {
  *os << "DoctorRow{" << r.id << ", " << r.name.toStdString() << ", upi=" << r.upiText.value_or("-").toStdString()
      << ", " << r.clinicText.toStdString() << ", " << r.specializationText.toStdString() << ", "
      << r.commissionLabel.toStdString() << ", total=" << r.totalText.toStdString()
      << ", paid=" << r.paidText.toStdString() << ", unpaid=" << r.unpaidText.toStdString()
      << ", look=" << int(r.unpaidLook) << ", pay=" << r.canPay << "}";
}
