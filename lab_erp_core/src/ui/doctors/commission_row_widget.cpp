/*
 * Builds the labels, chips and buttons of a row once, mostly empty, and refills them whenever
 * another commission is bound. The widgets are grouped into column boxes, collected in m_cells in
 * the order of columns(). The row itself has no layout: its resize handler places the boxes using
 * the same column definition that the table's heading is made from. Click handlers read the id
 * from m_row at the moment of the click, so connections made once serve whichever commission is
 * bound.
 */
#include "ui/doctors/commission_row_widget.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "theme/erp_wrapped_label.h"
#include "ui/doctors/doctor_cells.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr ErpTextStyle kLedgerName{12, 700, ErpColor::text};
constexpr ErpTextStyle kLedgerText{12, 500, ErpColor::text};
constexpr ErpTextStyle kLedgerCaption{11, 500, ErpColor::textMuted};
constexpr ErpTextStyle kLedgerAmount{12.5, 700, ErpColor::text};

ErpTextLabel *ledgerLabel(const ErpTextStyle &style, const QString &objectName, bool wrap = false) {
  auto *l = new ErpTextLabel(QString(), style);
  l->setObjectName(objectName);
  if (wrap) {
    l->setWordWrap(true);
    // With an ignored width the length of the text no longer counts as a size hint, so a long name
    // wraps inside the column instead of asking for more room.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  return l;
}

// A column's box: its lines stacked and centred in the row's height, each
// at the column's alignment.
QVBoxLayout *ledgerCell(QWidget *row, QList<QWidget *> &cells, Qt::Alignment align, const QList<QWidget *> &items) {
  auto *box = new QWidget(row);
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(1);
  column->addStretch(1);
  for (QWidget *item : items) {
    // A wrapping label is added without a layout alignment so that it fills the column's width; an
    // aligned item would be held to its size hint, which is no guide for wrapped text. Its text is
    // aligned inside the label instead. Other items keep their natural size and are aligned as a
    // whole.
    if (auto *l = qobject_cast<QLabel *>(item); l && l->wordWrap()) {
      l->setAlignment((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
      column->addWidget(item);
    } else {
      column->addWidget(item, 0, align & Qt::AlignHorizontal_Mask);
    }
  }
  column->addStretch(1);
  // The position in this list is the column index. The constructor's nine calls must therefore
  // stay in the order of the nine entries in columns().
  cells.append(box);
  return column;
}

// The text is converted with fromLatin1, so it has to stay within Latin-1, and it must be a
// literal or otherwise outlive the returned struct.
struct LedgerBadgeLook {
  const char *text;
  QRgb fg;
  QRgb fill;
  ErpGlyph glyph;
};

LedgerBadgeLook ledgerBadgeLook(SettlementBadge badge) {
  switch (badge) {
  case SettlementBadge::paid: return {"PAID", ErpColor::success, ErpColor::successSoft, ErpGlyph::check};
  case SettlementBadge::partial: return {"PARTIAL", ErpColor::primary, ErpColor::primarySoft, ErpGlyph::halfCircle};
  // Pending leaves the switch for the return below, which also catches a value outside the three
  // cases, so a badge look is returned on every path.
  case SettlementBadge::pending: break;
  }
  return {"PENDING", ErpColor::warningStrong, ErpColor::warningSoft, ErpGlyph::clock};
}

// Changes only the family list, tried from left to right. Size and weight come from the widget's
// present font, so this has to run after the widget has been given its style.
void setLedgerMono(QWidget *w) {
  QFont f = w->font();
  f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
  w->setFont(f);
}

} // namespace

// The nine minimum widths add up to 920 px. Side padding of 8 px twice (16) and eight gaps of 4 px
// (32) bring that to the 968 px named below. The object is built on the first call and shared by
// the heading and all rows, so a change here moves both together.
const DoctorColumns &CommissionRowWidget::columns() {
  // The minimums (with padding and gaps, 968 px) fit the card of a 1280 px
  // window, as at 1920x1080 with 150 % scaling: free text wraps in its
  // column rather than widen the table past it.
  static const DoctorColumns columns(
      {
          {{QStringLiteral("ID"), QStringLiteral("DATE")}, 74, 0, Qt::AlignLeft},
          {{QStringLiteral("DOCTOR")}, 172, 4, Qt::AlignLeft},
          {{QStringLiteral("REFERRED PATIENT")}, 84, 3, Qt::AlignLeft},
          {{QStringLiteral("REPORT NO.")}, 124, 1, Qt::AlignLeft},
          {{QStringLiteral("TOTAL BILL"), QStringLiteral("RATE / SHARE")}, 90, 1, Qt::AlignRight},
          {{QStringLiteral("TOTAL COMM."), QStringLiteral("PAID COMM.")}, 80, 1, Qt::AlignRight},
          {{QStringLiteral("UNPAID COMM."), QStringLiteral("STATUS")}, 84, 1, Qt::AlignRight},
          {{QStringLiteral("SETTLED INFO")}, 104, 3, Qt::AlignLeft},
          {{QStringLiteral("ACTIONS")}, 108, 0, Qt::AlignRight},
      },
      8, 4);
  return columns;
}

CommissionRowWidget::CommissionRowWidget(CommissionTableActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("commissionRow"));

  m_id = ledgerLabel(kLedgerName.withColor(ErpHue::slate600), QStringLiteral("commissionId"));
  setLedgerMono(m_id);
  m_date = ledgerLabel(kLedgerCaption.withColor(ErpColor::textSecondary), QStringLiteral("commissionDate"));
  ledgerCell(this, m_cells, Qt::AlignLeft, {m_id, m_date});

  // Names take a second line rather than an ellipsis.
  m_doctor = ledgerLabel(kLedgerName, QStringLiteral("commissionDoctor"), true);
  m_clinic = ledgerLabel(kLedgerCaption, QStringLiteral("commissionClinic"), true);
  ledgerCell(this, m_cells, Qt::AlignLeft, {m_doctor, m_clinic});

  m_patient = ledgerLabel(kLedgerText, QStringLiteral("commissionPatient"), true);
  m_uhid = ledgerLabel(kLedgerCaption, QStringLiteral("commissionUhid"));
  ledgerCell(this, m_cells, Qt::AlignLeft, {m_patient, m_uhid});

  m_report = DoctorCells::chip(QString(), ErpColor::primary, ErpColor::primaryTint, QStringLiteral("commissionReport"));
  m_report->setFont(ErpTheme::font(11, 700));
  // Shares its cell and its object name with the report chip. setRow shows exactly one of the two,
  // depending on whether there is a report number.
  m_noReport = ledgerLabel(kLedgerText.withColor(ErpColor::textSecondary), QStringLiteral("commissionReport"));
  m_noReport->setText(QStringLiteral("—"));
  ledgerCell(this, m_cells, Qt::AlignLeft, {m_report, m_noReport});

  m_bill = ledgerLabel(kLedgerText, QStringLiteral("commissionBill"));
  // A fixed rate reads "₹50/test (3)": a tighter chip than the page's others.
  m_rate = new ErpPillLabel(QString(), 10.5, 700, erpColor(ErpColor::primary), erpColor(ErpColor::primarySoft), 6,
                            QMarginsF(5, 2, 5, 2));
  m_rate->setObjectName(QStringLiteral("commissionRate"));
  setLedgerMono(m_rate);
  ledgerCell(this, m_cells, Qt::AlignRight, {m_bill, m_rate});

  m_commission = ledgerLabel(kLedgerAmount, QStringLiteral("commissionAmount"));
  m_paid = new DoctorCells::PaidLink(QString());
  m_paid->setObjectName(QStringLiteral("commissionPaid"));
  m_paid->setFont(ErpTheme::font(12, 700));
  m_paid->setFixedHeight(20);
  // The action is tested first because calling an empty std::function throws. The pay and voucher
  // buttons below do the same, so a caller may leave any of the three unset.
  connect(m_paid, &QPushButton::clicked, this, [this] {
    if (m_actions.history) m_actions.history(m_row.id);
  });
  m_payments = ledgerLabel(kLedgerCaption, QStringLiteral("commissionPayments"));
  ledgerCell(this, m_cells, Qt::AlignRight, {m_commission, m_paid, m_payments});

  m_unpaid = ledgerLabel(kLedgerAmount, QStringLiteral("commissionUnpaid"));
  m_badge = new ErpPillLabel(QString(), 11, 800, erpColor(ErpColor::primary), erpColor(ErpColor::primarySoft), 10,
                             QMarginsF(22, 3, 9, 3));
  m_badge->setObjectName(QStringLiteral("commissionBadge"));
  // The icon is a plain child of the badge, outside any layout. At x 7 and 12 px wide it ends at
  // 19, which leaves 3 px before the text behind the badge's 22 px left margin. A change of icon
  // size or position needs that margin changed too.
  m_badgeIcon = new ErpIconView(ErpIcons::glyph(ErpGlyph::clock), 12, erpColor(ErpColor::primary), m_badge);
  m_badgeIcon->move(7, 4);
  ledgerCell(this, m_cells, Qt::AlignRight, {m_unpaid, m_badge});

  m_paidAt = ledgerLabel(kLedgerName, QStringLiteral("commissionPaidAt"));
  // A payment reference is what the accountant reconciles with the bank:
  // shown whole, wrapping anywhere (it has no spaces) onto a second line.
  m_reference = new DoctorCells::WrappedText(kLedgerCaption);
  m_reference->setObjectName(QStringLiteral("commissionReference"));
  m_reference->setContentsMargins(16, 0, 0, 0); // room for the receipt glyph
  (new ErpIconView(ErpIcons::glyph(ErpGlyph::receipt), 12, erpColor(ErpColor::textMuted), m_reference))->move(0, 1);
  // A second pointer to the same widget: setRow sets the text through m_reference and the
  // visibility through this one.
  m_referenceLine = m_reference;
  ledgerCell(this, m_cells, Qt::AlignLeft, {m_paidAt, m_referenceLine});

  m_pay =
      DoctorCells::smallButton(QString(), ErpGlyph::check, true, ErpColor::success, QStringLiteral("commissionPay"));

  connect(m_pay, &QPushButton::clicked, this, [this] {
    if (m_actions.pay) m_actions.pay(m_row.id);
  });
  m_voucher = DoctorCells::smallButton(QStringLiteral("Voucher"), ErpGlyph::print, false, ErpColor::textSecondary,
                                       QStringLiteral("commissionVoucher"));

  connect(m_voucher, &QPushButton::clicked, this, [this] {
    if (m_actions.voucher) m_actions.voucher(m_row.id);
  });
  QVBoxLayout *buttons = ledgerCell(this, m_cells, Qt::AlignRight, {m_pay, m_voucher});
  // Overrides the 1 px that ledgerCell puts between lines, which would leave the two stacked
  // buttons almost touching.
  buttons->setSpacing(3);
}

// Skips all work when the values equal those shown. m_bound is needed for the first call: a
// default row equals the initial m_row, and without the flag its dashes, badge and hidden parts
// would never be set.
bool CommissionRowWidget::setRow(const CommissionRow &r) {
  if (m_bound && r == m_row) return false;
  m_bound = true;
  m_row = r;
  // Lets CommissionLedgerTable::rowOf find this row through a plain QWidget pointer.
  setProperty("commissionId", r.id);
  m_id->setText(r.idText);
  m_date->setText(r.dateText);
  m_doctor->setText(r.doctorName);
  // Optional values are both cleared and hidden when absent, here and below. The widget may have
  // shown another commission before, so each part has to be reset as well as set; a hidden part
  // takes no room and the rest of the cell is centred again.
  m_clinic->setText(r.doctorClinic.value_or(QString()));
  m_clinic->setVisible(r.doctorClinic.has_value());
  m_patient->setText(r.patientName);
  m_uhid->setText(r.patientCode.value_or(QString()));
  m_uhid->setVisible(r.patientCode.has_value());
  m_report->setText(r.reportNumber.value_or(QString()));
  m_report->setVisible(r.reportNumber.has_value());
  m_noReport->setVisible(!r.reportNumber.has_value());
  m_bill->setText(r.totalBillText);
  m_rate->setText(r.rateLabel);
  m_rate->setColor(erpColor(r.fixedRate ? ErpColor::success : ErpColor::primary));
  m_rate->setFill(erpColor(r.fixedRate ? ErpColor::successSoft : ErpColor::primarySoft));
  m_commission->setText(r.commissionText);
  m_paid->setText(r.paidText);
  m_paid->updateGeometry();
  m_payments->setText(r.paymentsText.value_or(QString()));
  m_payments->setVisible(r.paymentsText.has_value());
  m_unpaid->setText(r.unpaidText);
  m_unpaid->setColor(erpColor(r.unpaidDue ? ErpColor::error : ErpColor::hint));
  const LedgerBadgeLook look = ledgerBadgeLook(r.badge);
  m_badge->setText(QString::fromLatin1(look.text));
  m_badge->setColor(erpColor(look.fg));
  m_badge->setFill(erpColor(look.fill));
  m_badgeIcon->setIcon(ErpIcons::glyph(look.glyph));
  m_badgeIcon->setColor(erpColor(look.fg));
  m_paidAt->setText(r.settledAt.value_or(QStringLiteral("—")));
  // The style is set in both cases because a reused row may hold either one: after a dash in the
  // lighter secondary style, a settled date must get its bold style back.
  m_paidAt->setTextStyle(r.settledAt ? kLedgerName : kLedgerText.withColor(ErpColor::textSecondary));
  m_reference->setText(r.settledReference.value_or(QString()));
  m_reference->setToolTip(r.settledReference.value_or(QString()));
  m_referenceLine->setVisible(r.settledReference.has_value());
  m_pay->setText(r.payText.value_or(QString()));
  m_pay->setAccessibleName(r.payText.value_or(QString()) + QStringLiteral(" commission #") + QString::number(r.id));
  m_pay->setVisible(r.payText.has_value());
  // The visible caption is the same on each row, so the id is added for screen readers: commission
  // 7 reads "Voucher for commission #7".
  m_voucher->setAccessibleName(QStringLiteral("Voucher for commission #") + QString::number(r.id));
  m_voucher->setVisible(r.canPrintVoucher);
  for (QWidget *cell : std::as_const(m_cells)) cell->updateGeometry();
  return true;
}

// The boxes are in no layout, so this is where they get their position and size. New texts alone
// do not move a column; only a new row size does.
void CommissionRowWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  columns().place(m_cells, size(), 3);
}
