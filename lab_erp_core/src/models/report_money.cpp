#include "models/report_money.h"

#include <algorithm>
#include <cmath>

double ReportMoney::snapToCent(double v) {
  const double cents = std::round(v * 100.0);
  return std::fabs(v * 100.0 - cents) < 1e-6 ? cents / 100.0 : v;
}

ReportMoney ReportMoney::of(double gross, double discount, double surcharge, double roundOff,
                            std::optional<double> paid) {
  ReportMoney m;
  m.gross = snapToCent(gross);
  m.discount = snapToCent(discount);
  m.surcharge = surcharge;
  m.roundOff = roundOff;
  m.net = snapToCent(std::max(0.0, m.gross - m.discount + m.surcharge + m.roundOff));
  // Taken as given: an over-payment leaves nothing due, a negative figure (a
  // refund) adds to what is due; a form that wants neither cuts its box.
  m.paid = !paid ? m.net : std::isfinite(*paid) ? *paid : 0.0;
  m.due = snapToCent(std::max(0.0, m.net - m.paid));
  return m;
}

QString ReportMoney::paymentStatus() const {
  if (fullyPaid()) return QStringLiteral("paid");
  return paid > 0.0 ? QStringLiteral("partial") : QStringLiteral("due");
}
