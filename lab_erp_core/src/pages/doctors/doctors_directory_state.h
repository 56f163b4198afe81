#pragma once
// The doctors directory as values: which doctors pass the search, the row
// texts of each, the four summary tiles and the tile columns for a width.
// Everything is computed from the store's list at each refresh; nothing is
// kept between refreshes.
#include "models/doctor_records.h"

#include <QList>
#include <QString>
#include <optional>

// What the "UNPAID COMMISSION" cell shows.
enum class DoctorUnpaidLook { due, settled, none };

struct DoctorRow {
  qint64 id = 0;
  QString name;
  // The payout details as shown under the name (cut after 22 characters with
  // "..." when longer than 25); none when the doctor has none.
  std::optional<QString> upiText;
  QString clinicText;
  std::optional<QString> phone;
  std::optional<QString> email;
  QString specializationText;
  QString commissionLabel;
  bool fixedRate = false;
  QString referredCount;
  QString totalText;
  QString paidText;
  DoctorUnpaidLook unpaidLook = DoctorUnpaidLook::none;
  QString unpaidText;
  bool isActive = true;
  bool canPay = false;

  bool operator==(const DoctorRow &) const = default;
};

struct DoctorsTiles {
  QString registered;
  QString total;
  QString paid;
  QString unpaid;
  bool operator==(const DoctorsTiles &) const = default;
};

namespace DoctorsDirectory {
// The doctors that pass the search, in the store's order. The trimmed,
// lower-cased text is looked for in the name, the clinic, the phone (as
// stored) and the specialization.
QList<ReferralDoctorModel> filter(const QList<ReferralDoctorModel> &doctors, const QString &search);
DoctorRow row(const ReferralDoctorModel &doctor, const QString &currency);
QList<DoctorRow> rows(const QList<ReferralDoctorModel> &doctors, const QString &search, const QString &currency);
// Sums over every doctor, whatever the search.
DoctorsTiles tiles(const QList<ReferralDoctorModel> &doctors, const QString &currency);
// Payout details as the name cell shows them.
QString upiShown(const QString &details);
// 4 columns from 920 px, 2 from 560 px, else 1.
int tileColumns(int width);
} // namespace DoctorsDirectory

void PrintTo(const DoctorRow &row, std::ostream *os);
