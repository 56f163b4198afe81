#include "ui/doctors/commission_ledger_table.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_text_label.h"
#include "ui/doctors/doctor_cells.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
using DoctorCells::cell;
using DoctorCells::chip;
using DoctorCells::lines;

constexpr int kGap = 16;
constexpr int kSidePad = 16;


ErpTextLabel *text(const QString &value, const ErpTextStyle &style, const QString &objectName,
                   Qt::Alignment align = Qt::AlignLeft) {
  auto *label = new ErpTextLabel(value, style);
  label->setObjectName(objectName);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setToolTip(value);
  return label;
}

QWidget *monoText(const QString &value, const QString &objectName) {
  ErpTextLabel *label = text(value, ErpText::cellStrong.withColor(ErpHue::slate600), objectName);
  QFont f = label->font();
  f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
  label->setFont(f);
  return label;
}

void clearRows(QVBoxLayout *column) {
  while (QLayoutItem *item = column->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
}

// The settlement badge: its text, colours and glyph.
QWidget *badgeView(SettlementBadge badge) {
  struct Look { const char *text; QRgb fg; QRgb fill; ErpGlyph glyph; };
  const Look look = badge == SettlementBadge::paid      ? Look{"PAID", ErpColor::success, ErpColor::successSoft, ErpGlyph::check}
                    : badge == SettlementBadge::partial ? Look{"PARTIAL", ErpColor::primary, ErpColor::primarySoft, ErpGlyph::halfCircle}
                                                        : Look{"PENDING", ErpColor::warningStrong, ErpColor::warningSoft, ErpGlyph::clock};
  auto *pill = new ErpPillLabel(QString::fromUtf8(look.text), 11.5, 800, erpColor(look.fg), erpColor(look.fill), 11,
                                QMarginsF(24, 4, 10, 4));
  pill->setObjectName(QStringLiteral("commissionBadge"));
  auto *icon = new ErpIconView(ErpIcons::glyph(look.glyph), 12, erpColor(look.fg), pill);
  icon->move(9, 5);
  return pill;
}

QWidget *rowFrame(const QString &objectName, int minHeight, int maxHeight) {
  auto *row = new QWidget;
  row->setObjectName(objectName);
  row->setMinimumHeight(minHeight);
  if (maxHeight > 0) row->setMaximumHeight(maxHeight);
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(kSidePad, 6, kSidePad, 6);
  line->setSpacing(kGap);
  return row;
}

enum Col { cId, cDate, cDoctor, cPatient, cReport, cBill, cRate, cComm, cPaid, cUnpaid, cStatus, cSettled, cActions };
} // namespace

// ---- commissions -----------------------------------------------------------------

const QList<int> &CommissionLedgerTable::columnWidths() {
  // The report number chip ("DEMO-261216-00003") shows whole at 160.
  static const QList<int> widths{64, 92, 170, 170, 160, 104, 124, 104, 124, 112, 104, 150, 210};
  return widths;
}

CommissionLedgerTable::CommissionLedgerTable(CommissionTableActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("commissionTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  const QList<DoctorCells::Heading> headings{
      {"ID", Qt::AlignLeft},           {"DATE", Qt::AlignLeft},           {"DOCTOR", Qt::AlignLeft},
      {"REFERRED PATIENT", Qt::AlignLeft}, {"REPORT NO.", Qt::AlignLeft},  {"TOTAL BILL", Qt::AlignRight},
      {"RATE / SHARE", Qt::AlignHCenter},  {"TOTAL COMM.", Qt::AlignRight}, {"PAID COMM.", Qt::AlignRight},
      {"UNPAID COMM.", Qt::AlignRight},    {"STATUS", Qt::AlignHCenter},   {"SETTLED INFO", Qt::AlignLeft},
      {"ACTIONS", Qt::AlignRight},
  };
  QWidget *heading =
      DoctorCells::headingRow(headings, columnWidths(), kGap, kSidePad, 40, QStringLiteral("commissionHeading"));
  heading->setParent(this);
  column->addWidget(heading);
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  setMinimumWidth(DoctorCells::tableWidth(columnWidths(), kGap, kSidePad));
}

bool CommissionLedgerTable::setRows(const QList<CommissionRow> &rows) {
  if (m_built && rows == m_rows) return false;
  m_built = true;
  m_rows = rows;
  clearRows(m_rowsColumn);
  for (const CommissionRow &row : rows) m_rowsColumn->addWidget(buildRow(row));
  return true;
}

QWidget *CommissionLedgerTable::rowOf(qint64 commissionId) const {
  for (QWidget *row : findChildren<QWidget *>(QStringLiteral("commissionRow")))
    if (row->property("commissionId").toLongLong() == commissionId && !row->property("commissionId").isNull())
      return row;
  return nullptr;
}

QWidget *CommissionLedgerTable::buildRow(const CommissionRow &r) {
  QWidget *row = rowFrame(QStringLiteral("commissionRow"), 52, 64);
  row->setParent(this);
  row->setProperty("commissionId", r.id);
  auto *line = static_cast<QHBoxLayout *>(row->layout());
  const QList<int> &w = columnWidths();
  const qint64 id = r.id;

  line->addWidget(cell(w[cId], monoText(r.idText, QStringLiteral("commissionId")), Qt::AlignLeft));
  line->addWidget(cell(w[cDate], text(r.dateText, ErpText::cellSecondary, QStringLiteral("commissionDate")), Qt::AlignLeft));

  QList<QWidget *> doctorLines{text(r.doctorName, ErpText::cellStrong, QStringLiteral("commissionDoctor"))};
  if (r.doctorClinic) doctorLines << text(*r.doctorClinic, ErpText::cellCaption, QStringLiteral("commissionClinic"));
  line->addWidget(cell(w[cDoctor], lines(doctorLines), Qt::AlignLeft));

  QList<QWidget *> patientLines{text(r.patientName, ErpText::cell, QStringLiteral("commissionPatient"))};
  if (r.patientCode) patientLines << text(*r.patientCode, ErpText::cellCaption, QStringLiteral("commissionUhid"));
  line->addWidget(cell(w[cPatient], lines(patientLines), Qt::AlignLeft));

  QWidget *report = r.reportNumber
                        ? static_cast<QWidget *>(chip(*r.reportNumber, ErpColor::primary, ErpColor::primaryTint,
                                                      QStringLiteral("commissionReport")))
                        : text(QStringLiteral("—"), ErpText::cellSecondary, QStringLiteral("commissionReport"));
  line->addWidget(cell(w[cReport], report, Qt::AlignLeft));

  line->addWidget(cell(w[cBill], text(r.totalBillText, ErpText::cell, QStringLiteral("commissionBill"), Qt::AlignRight),
                       Qt::AlignRight));
  line->addWidget(cell(w[cRate],
                       chip(r.rateLabel, r.fixedRate ? ErpColor::success : ErpColor::primary,
                            r.fixedRate ? ErpColor::successSoft : ErpColor::primarySoft, QStringLiteral("commissionRate"), true),
                       Qt::AlignHCenter));
  line->addWidget(cell(w[cComm],
                       text(r.commissionText, ErpText::cellStrong, QStringLiteral("commissionAmount"), Qt::AlignRight),
                       Qt::AlignRight));

  auto *paid = new DoctorCells::PaidLink(r.paidText);
  paid->setObjectName(QStringLiteral("commissionPaid"));
  connect(paid, &QPushButton::clicked, this, [this, id] {
    if (m_actions.history) m_actions.history(id);
  });
  QList<QWidget *> paidLines{paid};
  if (r.paymentsText)
    paidLines << text(*r.paymentsText, ErpText::cellCaption, QStringLiteral("commissionPayments"), Qt::AlignRight);
  QWidget *paidBox = lines(paidLines);
  static_cast<QVBoxLayout *>(paidBox->layout())->setAlignment(Qt::AlignRight);
  for (QWidget *item : paidLines) paidBox->layout()->setAlignment(item, Qt::AlignRight);
  line->addWidget(cell(w[cPaid], paidBox, Qt::AlignRight));

  line->addWidget(cell(w[cUnpaid],
                       text(r.unpaidText, ErpText::cellStrong.withColor(r.unpaidDue ? ErpColor::error : ErpColor::hint),
                            QStringLiteral("commissionUnpaid"), Qt::AlignRight),
                       Qt::AlignRight));
  line->addWidget(cell(w[cStatus], badgeView(r.badge), Qt::AlignHCenter));

  QWidget *settled = nullptr;
  if (r.settledAt) {
    QList<QWidget *> settledLines{text(*r.settledAt, ErpText::cellStrong, QStringLiteral("commissionPaidAt"))};
    if (r.settledReference)
      settledLines << DoctorCells::iconLine(ErpGlyph::receipt, *r.settledReference, 11.5, ErpColor::textMuted,
                                            QStringLiteral("commissionReference"));
    settled = lines(settledLines);
  } else {
    settled = text(QStringLiteral("—"), ErpText::cellSecondary, QStringLiteral("commissionPaidAt"));
  }
  line->addWidget(cell(w[cSettled], settled, Qt::AlignLeft));

  auto *buttons = new QWidget;
  auto *buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(6);
  if (r.payText) {
    QPushButton *pay = DoctorCells::smallButton(*r.payText, ErpGlyph::check, true, ErpColor::success,
                                                QStringLiteral("commissionPay"));
    connect(pay, &QPushButton::clicked, this, [this, id] {
      if (m_actions.pay) m_actions.pay(id);
    });
    buttonRow->addWidget(pay);
  }
  if (r.canPrintVoucher) {
    QPushButton *voucher = DoctorCells::smallButton(QStringLiteral("Voucher"), ErpGlyph::print, false,
                                                    ErpColor::textSecondary, QStringLiteral("commissionVoucher"));
    connect(voucher, &QPushButton::clicked, this, [this, id] {
      if (m_actions.voucher) m_actions.voucher(id);
    });
    buttonRow->addWidget(voucher);
  }
  line->addWidget(cell(w[cActions], buttons, Qt::AlignRight));
  line->addStretch(1);
  return row;
}

// ---- referred cases ----------------------------------------------------------------

const QList<int> &ReferredCasesTable::columnWidths() {
  static const QList<int> widths{180, 190, 190, 150, 120, 90, 120};
  return widths;
}

ReferredCasesTable::ReferredCasesTable(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("referredTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  const QList<DoctorCells::Heading> headings{
      {"DATE", Qt::AlignLeft},       {"DOCTOR", Qt::AlignLeft},      {"PATIENT", Qt::AlignLeft},
      {"REPORT NO.", Qt::AlignLeft}, {"NET BILL", Qt::AlignRight},   {"RATE", Qt::AlignHCenter},
      {"STATUS", Qt::AlignHCenter},
  };
  QWidget *heading =
      DoctorCells::headingRow(headings, columnWidths(), kGap, kSidePad, 40, QStringLiteral("referredHeading"));
  heading->setParent(this);
  column->addWidget(heading);
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  setMinimumWidth(DoctorCells::tableWidth(columnWidths(), kGap, kSidePad));
}

bool ReferredCasesTable::setRows(const QList<ReferredCaseRow> &rows) {
  if (m_built && rows == m_rows) return false;
  m_built = true;
  m_rows = rows;
  clearRows(m_rowsColumn);
  for (const ReferredCaseRow &row : rows) m_rowsColumn->addWidget(buildRow(row));
  return true;
}

QWidget *ReferredCasesTable::buildRow(const ReferredCaseRow &r) {
  QWidget *row = rowFrame(QStringLiteral("referredRow"), 48, 0);
  row->setParent(this);
  auto *line = static_cast<QHBoxLayout *>(row->layout());
  const QList<int> &w = columnWidths();
  line->addWidget(cell(w[0], text(r.dateText, ErpText::cellSecondary.withColor(ErpColor::textMuted),
                                  QStringLiteral("referredDate")),
                       Qt::AlignLeft));
  line->addWidget(cell(w[1], text(r.doctorName, ErpText::cellStrong, QStringLiteral("referredDoctor")), Qt::AlignLeft));
  line->addWidget(cell(w[2], text(r.patientName, ErpText::cell, QStringLiteral("referredPatient")), Qt::AlignLeft));
  line->addWidget(cell(w[3], text(r.reportNumber, ErpText::cellStrong.withColor(ErpColor::primary),
                                  QStringLiteral("referredReport")),
                       Qt::AlignLeft));
  line->addWidget(cell(w[4], text(r.netBillText, ErpText::cell, QStringLiteral("referredBill"), Qt::AlignRight),
                       Qt::AlignRight));
  line->addWidget(cell(w[5], text(r.rateText, ErpText::cell, QStringLiteral("referredRate"), Qt::AlignHCenter),
                       Qt::AlignHCenter));
  line->addWidget(cell(w[6], chip(r.statusText, ErpColor::textSecondary, ErpColor::fill, QStringLiteral("referredStatus")),
                       Qt::AlignHCenter));
  line->addStretch(1);
  return row;
}
