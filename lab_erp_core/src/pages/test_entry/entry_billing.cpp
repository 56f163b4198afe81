#include "pages/test_entry/entry_billing.h"

#include "models/number_text.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {
double roundHalfAway(double v) { return std::round(v); } // std::round ties away from zero

// Sums and differences of decimal prices carry binary noise (0.1 + 0.2 is
// 0.30000000000000004); a value within a hair of a whole cent is that cent,
// so the boxes read "695", not "695.00", and bodies carry no noise.
double snapToCent(double v) {
  const double cents = std::round(v * 100.0);
  return std::fabs(v * 100.0 - cents) < 1e-6 ? cents / 100.0 : v;
}
} // namespace

double TestEntryBilling::readAmount(const QString &text) {
  return NumberText::parseFinite(text.trimmed()).value_or(0.0);
}

QString TestEntryBilling::editableAmount(double amount) { return NumberText::editableAmount(amount); }

QString TestEntryBilling::autoRoundOff(double subtotal, double discount, double surcharge) {
  double b = std::max(0.0, subtotal - discount + surcharge);
  // Take the sum to the cent first: 4.6 - 1.1 is 3.4999999999999996 in
  // binary and must round as the 3.50 it stands for.
  b = snapToCent(b);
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
  const double v = readAmount(in.discount);
  const double rawDiscount = in.isPercentDiscount ? b.subtotal * std::clamp(v, 0.0, 100.0) / 100.0 : v;
  b.subtotal = snapToCent(b.subtotal);
  b.discount = snapToCent(std::clamp(rawDiscount, 0.0, std::max(0.0, b.subtotal)));
  b.surcharge = std::max(0.0, readAmount(in.surcharge));
  b.roundOff = readAmount(in.roundOff);
  b.netPayable = snapToCent(std::max(0.0, b.subtotal - b.discount + b.surcharge + b.roundOff));
  b.paidAmount = in.paidEdited ? std::clamp(readAmount(in.paid), 0.0, b.netPayable) : b.netPayable;
  b.due = snapToCent(std::max(0.0, b.netPayable - b.paidAmount));
  return b;
}

QString TestEntryBilling::statusLabel() const {
  return fullyPaid() ? QStringLiteral("FULLY PAID") : QStringLiteral("BALANCE DUE");
}

QString TestEntryBilling::statusAmount(const QString &symbol) const { return NumberText::currency(symbol, due, 2); }
