#include "pages/entry/entry_billing.h"

#include "models/number_text.h"
#include "models/report_money.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
double roundHalfAway(double v) { return std::round(v); } // std::round ties away from zero
} // namespace

double TestEntryBilling::readAmount(const QString &text) {
  return NumberText::parseFinite(text.trimmed()).value_or(0.0);
}

QString TestEntryBilling::editableAmount(double amount) { return NumberText::editableAmount(amount); }

QString TestEntryBilling::autoRoundOff(double subtotal, double discount, double surcharge) {
  // The net before any round-off, by the money rule: taken to the cent, as
  // 4.6 - 1.1 is 3.4999999999999996 in binary and must round as the 3.50 it
  // stands for.
  const double b = ReportMoney::of(subtotal, discount, surcharge, 0, std::nullopt).net;
  const double r = roundHalfAway(b) - b;
  if (std::fabs(r) < 0.001) return QStringLiteral("0");
  return NumberText::fixed(r, 2);
}

TestEntryBilling TestEntryBilling::compute(const QList<TestCatalogItem> &catalog, const QList<qint64> &selectedIds,
                                           const TestEntryBillingInputs &in) {
  TestEntryBilling b;
  if (!selectedIds.isEmpty()) {
    if (selectedIds.size() <= 8) {
      for (const TestCatalogItem &t : catalog)
        if (selectedIds.contains(t.id)) b.subtotal += t.price;
    } else {
      const QSet<qint64> ids(selectedIds.cbegin(), selectedIds.cend());
      for (const TestCatalogItem &t : catalog)
        if (ids.contains(t.id)) b.subtotal += t.price;
    }
  }
  // The boxes as the page reads them: a percent within 0..100, a discount
  // within 0..gross, no negative surcharge, Paid within 0..net; the money
  // rule does the rest.
  const double v = readAmount(in.discount);
  const double discount = in.isPercentDiscount ? b.subtotal * std::clamp(v, 0.0, 100.0) / 100.0 : v;
  const double gross = ReportMoney::snapToCent(b.subtotal);
  const double cutDiscount = std::clamp(discount, 0.0, std::max(0.0, gross));
  const double surcharge = std::max(0.0, readAmount(in.surcharge));
  const double roundOff = readAmount(in.roundOff);
  ReportMoney money = ReportMoney::of(gross, cutDiscount, surcharge, roundOff, std::nullopt);
  if (in.paidEdited)
    money = ReportMoney::of(gross, cutDiscount, surcharge, roundOff, std::clamp(readAmount(in.paid), 0.0, money.net));
  b.subtotal = money.gross;
  b.discount = money.discount;
  b.surcharge = money.surcharge;
  b.roundOff = money.roundOff;
  b.netPayable = money.net;
  b.paidAmount = money.paid;
  b.due = money.due;
  return b;
}

QString TestEntryBilling::statusLabel() const {
  return fullyPaid() ? QStringLiteral("FULLY PAID") : QStringLiteral("BALANCE DUE");
}

QString TestEntryBilling::statusAmount(const QString &symbol) const { return NumberText::currency(symbol, due, 2); }
