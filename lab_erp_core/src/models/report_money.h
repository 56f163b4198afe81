#pragma once
// A report's money by one rule: net payable, what counts as paid, what stays
// due and the payment status. The test entry's billing, the store's offline
// copy of a test entry, the report record and the create-report dialog all
// take their figures from here, so a bill made offline and the same bill
// made online agree on what is due.
#include <QString>
#include <optional>

struct ReportMoney {
  double gross = 0; // the tests' prices added up
  double discount = 0;
  double surcharge = 0;
  double roundOff = 0; // signed
  double net = 0;      // gross - discount + surcharge + round-off, never below 0
  double paid = 0;     // as given (none: the net); not a number counts as 0
  double due = 0;      // net - paid

  // `paid` none: the bill is paid in full (an entry that names no payment).
  // The figures are taken as given: how a form reads its boxes (the billing
  // page cuts a discount to the gross and the paid amount to the net, and
  // counts negative ones as 0) is the form's own; the offline copy must not cut a discount to a gross that
  // lacks the prices of tests it has not cached. Gross, discount, net and due
  // are taken to the cent when they lie within a hair of one, so sums of
  // decimal prices carry no binary noise.
  static ReportMoney of(double gross, double discount, double surcharge, double roundOff, std::optional<double> paid);

  // Less than half a cent left counts as paid: binary noise in sums of
  // decimal prices must not read as a balance.
  bool fullyPaid() const { return due < 0.005; }
  // "paid" when fully paid (so also whenever the net is 0), "partial" when
  // something was paid, else "due".
  QString paymentStatus() const;

  // `v` itself unless it lies within 1e-6 of a whole cent, then that cent:
  // 0.1 + 0.2 gives 0.3, 469.5 stays 469.5, 0.125 stays 0.125.
  static double snapToCent(double v);

  bool operator==(const ReportMoney &) const = default;
};
