#pragma once
// The money of one test entry: gross total, discount, surcharge, round-off,
// net payable, the amount paid now and what stays due. Worked out from the
// catalogue and the billing boxes every time it is asked for; nothing is kept.
#include "models/catalog_records.h"

#include <QList>
#include <QString>

// The billing boxes as typed, plus the two mode flags.
struct TestEntryBillingInputs {
  QString discount = QStringLiteral("0");
  bool isPercentDiscount = false;
  QString surcharge = QStringLiteral("0");
  QString roundOff = QStringLiteral("0");
  QString paid;
  bool paidEdited = false; // the receptionist typed into Paid
};

class TestEntryBilling {
public:
  static TestEntryBilling compute(const QList<TestCatalogItem> &catalog, const QList<qint64> &selectedIds,
                                  const TestEntryBillingInputs &inputs);

  // A box's trimmed text as a finite decimal; anything else (blank, "abc",
  // "NaN", "inf", "1e999") counts as 0.
  static double readAmount(const QString &text);
  // 120 -> "120", 120.5 -> "120.50"; never "-0".
  static QString editableAmount(double amount);
  // The round-off "Auto" writes for this subtotal, discount and surcharge:
  // the signed distance to the nearest whole amount in two decimals, or "0".
  static QString autoRoundOff(double subtotal, double discount, double surcharge);

  double subtotal = 0;
  double discount = 0;
  double surcharge = 0;
  double roundOff = 0;
  double netPayable = 0;
  double paidAmount = 0;
  double due = 0;

  // Less than half a cent left counts as paid: the sums of decimal prices
  // carry binary noise that must not read as a balance.
  bool fullyPaid() const { return due < 0.005; }
  // "BALANCE DUE" or "FULLY PAID".
  QString statusLabel() const;
  // The strip's amount: the due amount in two decimals after the symbol.
  QString statusAmount(const QString &symbol) const;
  // What Paid shows while it follows the net amount.
  QString followingPaidText() const { return editableAmount(netPayable); }
};
