/*
 * Fills two tables in different ways. The commission table keeps the list and turns an entry into
 * display values only when the virtual rows ask for its index; a new list, a new currency or a
 * change of active state all end in one row-count call that binds the visible rows again. The
 * referred-cases table builds a widget per entry and rebuilds the whole set when the list differs.
 * In both, heading and rows take their widths from the same column source, which keeps them
 * aligned.
 */
#include "ui/doctors/commission_ledger_table.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_text_label.h"
#include "theme/erp_virtual_rows.h"
#include "ui/doctors/doctor_cells.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
using DoctorCells::cell;
using DoctorCells::chip;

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

// takeAt hands the layout item to the caller, so it is deleted here. The widget goes through
// deleteLater instead, which keeps it valid until control returns to the event loop, even if one
// of its own signals led to this call.
void clearRows(QVBoxLayout *column) {
  while (QLayoutItem *item = column->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
}

// A maxHeight of 0 means no upper limit. The layout installed here must stay a QHBoxLayout,
// because buildRow casts to that type without a check.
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

} // namespace

// ---- commissions -----------------------------------------------------------------

CommissionLedgerTable::CommissionLedgerTable(CommissionTableActions actions, QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("commissionTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const DoctorColumns &columns = CommissionRowWidget::columns();
  // The factory makes nothing but CommissionRowWidget, which is what allows the static_cast in the
  // binder. The factory holds its own copy of the actions and passes a further copy to each row it
  // makes.
  m_body = new ErpVirtualRows(
      CommissionRowWidget::kHeight, columns.headingBand(44, QStringLiteral("commissionHeading")),
      columns.minimumWidth(), [actions] { return new CommissionRowWidget(actions); },
      [this](QWidget *row, int index) { static_cast<CommissionRowWidget *>(row)->setRow(rowAt(index)); });
  m_body->setObjectName(QStringLiteral("commissionRows"));
  // Six rows beyond the view either way are bound too: a short scroll finds
  // them drawn, and a table just below the fold has its first rows ready.
  m_body->setOverscan(6 * m_body->rowHeight());
  column->addWidget(m_body);
}

void CommissionLedgerTable::setCommissions(const QList<DoctorCommissionModel> &commissions, const QString &currency) {
  m_commissions = commissions;
  m_currency = currency;
  showCount();
}

// Going inactive drops the rows but keeps the list, so becoming active again needs no new
// setCommissions call. A table starts inactive, so a list set before the first setActive(true) is
// stored without showing rows.
void CommissionLedgerTable::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  showCount();
}

void CommissionLedgerTable::showCount() {
  // Binds the rows now in view again; each row redraws only what changed.
  m_body->setRowCount(m_active ? int(m_commissions.size()) : 0);
}

CommissionRow CommissionLedgerTable::rowAt(qsizetype index) const {
  // An index outside the list gives a default row, where at() would assert.
  if (index < 0 || index >= m_commissions.size()) return {};
  return DoctorsLedger::commissionRow(m_commissions.at(index), m_currency);
}

// Matches on the property that CommissionRowWidget::setRow writes, so the answer holds only until
// that row is bound to another commission.
QWidget *CommissionLedgerTable::rowOf(qint64 commissionId) const {
  for (QWidget *row : m_body->rowsInView())
    if (row->property("commissionId").toLongLong() == commissionId) return row;
  return nullptr;
}

// ---- referred cases ----------------------------------------------------------------

const QList<int> &ReferredCasesTable::columnWidths() {
  // One width per heading, in the order that buildRow reads as w[0] to w[6]. They add up to 900 px
  // before gaps and side padding.
  static const QList<int> widths{150, 170, 170, 130, 100, 70, 110};
  return widths;
}

ReferredCasesTable::ReferredCasesTable(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("referredTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  const QList<DoctorCells::Heading> headings{
      {"DATE", Qt::AlignLeft},       {"DOCTOR", Qt::AlignLeft},    {"PATIENT", Qt::AlignLeft},
      {"REPORT NO.", Qt::AlignLeft}, {"NET BILL", Qt::AlignRight}, {"RATE", Qt::AlignHCenter},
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
  // m_built lets the first call through: an empty first list equals the empty m_rows and would
  // otherwise be reported as no change.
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
  line->addWidget(cell(
      w[0], text(r.dateText, ErpText::cellSecondary.withColor(ErpColor::textMuted), QStringLiteral("referredDate")),
      Qt::AlignLeft));
  line->addWidget(cell(w[1], text(r.doctorName, ErpText::cellStrong, QStringLiteral("referredDoctor")), Qt::AlignLeft));
  line->addWidget(cell(w[2], text(r.patientName, ErpText::cell, QStringLiteral("referredPatient")), Qt::AlignLeft));
  line->addWidget(cell(
      w[3], text(r.reportNumber, ErpText::cellStrong.withColor(ErpColor::primary), QStringLiteral("referredReport")),
      Qt::AlignLeft));
  line->addWidget(
      cell(w[4], text(r.netBillText, ErpText::cell, QStringLiteral("referredBill"), Qt::AlignRight), Qt::AlignRight));
  line->addWidget(
      cell(w[5], text(r.rateText, ErpText::cell, QStringLiteral("referredRate"), Qt::AlignHCenter), Qt::AlignHCenter));
  line->addWidget(cell(w[6],
                       chip(r.statusText, ErpColor::textSecondary, ErpColor::fill, QStringLiteral("referredStatus")),
                       Qt::AlignHCenter));
  // Spare width collects after the last cell instead of being spread between the columns.
  line->addStretch(1);
  return row;
}
