#include "ui/doctors/doctors_table.h"

#include "ui/doctors/doctor_cells.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/erp_toggle_switch.h"
#include "theme/web_square_action_button.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kTableGap = 18;
constexpr int kTableSidePad = 16;
enum Column { colName, colClinic, colContact, colSpecialization, colRate, colReferred, colTotal, colPaid, colUnpaid, colStatus, colActions };


struct Heading {
  const char *text;
  Qt::Alignment align;
};

const Heading kHeadings[] = {
    {"DOCTOR NAME", Qt::AlignLeft},          {"CLINIC / HOSPITAL", Qt::AlignLeft},
    {"CONTACT DETAILS", Qt::AlignLeft},      {"SPECIALIZATION", Qt::AlignLeft},
    {"COMMISSION RATE", Qt::AlignHCenter},   {"REFERRED PATIENTS", Qt::AlignHCenter},
    {"TOTAL COMMISSION", Qt::AlignRight},    {"PAID COMMISSION", Qt::AlignRight},
    {"UNPAID COMMISSION", Qt::AlignRight},   {"STATUS", Qt::AlignHCenter},
    {"ACTIONS", Qt::AlignRight},
};

// A cell of its column's width holding `content` aligned as the column is.
QWidget *cell(Column column, QWidget *content, Qt::Alignment align) {
  return DoctorCells::cell(DoctorsTable::columnWidths()[column], content, align);
}

using DoctorCells::chip;
using DoctorCells::iconLine;
using DoctorCells::lines;
using DoctorCells::PaidLink;
using DoctorCells::smallButton;

} // namespace

const QList<int> &DoctorsTable::columnWidths() {
  static const QList<int> widths{210, 170, 180, 140, 130, 120, 130, 150, 160, 64, 250};
  return widths;
}

DoctorsTable::DoctorsTable(DoctorsTableActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("doctorsTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  QList<DoctorCells::Heading> headings;
  for (const Heading &h : kHeadings) headings.append({h.text, h.align});
  QWidget *heading = DoctorCells::headingRow(headings, columnWidths(), kTableGap, kTableSidePad, 40,
                                             QStringLiteral("doctorsHeading"));
  heading->setParent(this);
  column->addWidget(heading);
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  const int width = DoctorCells::tableWidth(columnWidths(), kTableGap, kTableSidePad);
  setMinimumWidth(width);
}

bool DoctorsTable::setRows(const QList<DoctorRow> &rows) {
  if (rows == m_rows && m_rebuilds > 0) return false;
  m_rows = rows;
  ++m_rebuilds;
  while (QLayoutItem *item = m_rowsColumn->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const DoctorRow &row : rows) m_rowsColumn->addWidget(buildRow(row));
  return true;
}

QWidget *DoctorsTable::buildRow(const DoctorRow &r) {
  auto *row = new QWidget(this);
  row->setObjectName(QStringLiteral("doctorRow"));
  row->setProperty("doctorId", r.id);
  row->setMinimumHeight(52);
  row->setMaximumHeight(64);
  row->setAttribute(Qt::WA_StyledBackground, false);
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(kTableSidePad, 6, kTableSidePad, 6);
  line->setSpacing(kTableGap);
  const qint64 id = r.id;

  // Name, and the payout details under it.
  auto *nameLabel = new ErpTextLabel(r.name, 13.5, 700, erpColor(ErpColor::text));
  nameLabel->setObjectName(QStringLiteral("doctorName"));
  nameLabel->setToolTip(r.name);
  QList<QWidget *> nameLines{nameLabel};
  if (r.upiText) nameLines << iconLine(ErpGlyph::wallet, *r.upiText, 11.5, ErpColor::textMuted, QStringLiteral("doctorUpi"));
  line->addWidget(cell(colName, lines(nameLines), Qt::AlignLeft));

  line->addWidget(cell(colClinic, chip(r.clinicText, ErpColor::textSecondary, ErpColor::fill,
                                    QStringLiteral("doctorClinic")),
                       Qt::AlignLeft));

  QList<QWidget *> contactLines;
  if (r.phone) contactLines << iconLine(ErpGlyph::phone, *r.phone, 12.5, ErpColor::textSecondary, QStringLiteral("doctorPhone"));
  if (r.email) {
    auto *email = new ErpTextLabel(*r.email, 12, 500, erpColor(ErpColor::textMuted));
    email->setObjectName(QStringLiteral("doctorEmail"));
    email->setToolTip(*r.email);
    contactLines << email;
  }
  line->addWidget(cell(colContact, lines(contactLines), Qt::AlignLeft));

  auto *specialization = new ErpTextLabel(r.specializationText, 13, 500, erpColor(ErpColor::textSecondary));
  specialization->setObjectName(QStringLiteral("doctorSpecialization"));
  line->addWidget(cell(colSpecialization, specialization, Qt::AlignLeft));

  line->addWidget(cell(colRate,
                       chip(r.commissionLabel, r.fixedRate ? ErpColor::success : ErpColor::primary,
                            r.fixedRate ? ErpColor::successSoft : ErpColor::primarySoft, QStringLiteral("doctorRate"), true),
                       Qt::AlignHCenter));

  auto *countBox = new ErpPillLabel(r.referredCount, 12, 700, erpColor(ErpColor::textSecondary),
                                    erpColor(ErpColor::fill), 6, QMarginsF(22, 3, 8, 3));
  countBox->setObjectName(QStringLiteral("doctorReferred"));
  auto *personIcon = new ErpIconView(ErpIcons::glyph(ErpGlyph::person), 13, erpColor(ErpColor::textMuted), countBox);
  personIcon->move(7, 4);
  line->addWidget(cell(colReferred, countBox, Qt::AlignHCenter));

  auto *totalLabel = new ErpTextLabel(r.totalText, 13, 700, erpColor(ErpColor::text));
  totalLabel->setObjectName(QStringLiteral("doctorTotal"));
  totalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(cell(colTotal, totalLabel, Qt::AlignRight));

  auto *paidLink = new PaidLink(r.paidText);
  paidLink->setObjectName(QStringLiteral("doctorPaid"));
  connect(paidLink, &QPushButton::clicked, this, [this, id] {
    if (m_actions.paidHistory) m_actions.paidHistory(id);
  });
  line->addWidget(cell(colPaid, paidLink, Qt::AlignRight));

  QWidget *unpaidView = nullptr;
  if (r.unpaidLook == DoctorUnpaidLook::settled) {
    unpaidView = chip(r.unpaidText, ErpColor::success, ErpColor::successSoft, QStringLiteral("doctorUnpaid"));
  } else {
    auto *label = new ErpTextLabel(r.unpaidText, 13, 700,
                                   erpColor(r.unpaidLook == DoctorUnpaidLook::due ? ErpColor::error : ErpColor::hint));
    label->setObjectName(QStringLiteral("doctorUnpaid"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unpaidView = label;
  }
  line->addWidget(cell(colUnpaid, unpaidView, Qt::AlignRight));

  auto *toggle = new ErpToggleSwitch(
      r.isActive,
      [this, id](bool on) {
        if (m_actions.toggleActive) m_actions.toggleActive(id, on);
      },
      ErpToggleSwitch::Size::small);
  toggle->setObjectName(QStringLiteral("doctorActive"));
  toggle->setAccessibleName(QStringLiteral("Active"));
  toggle->setAccent(erpColor(ErpHue::emerald500));
  line->addWidget(cell(colStatus, toggle, Qt::AlignHCenter));

  auto *buttons = new QWidget;
  auto *buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(6);
  if (r.canPay) {
    QPushButton *pay = smallButton(QStringLiteral("Pay"), ErpGlyph::money, true, ErpColor::success,
                                   QStringLiteral("doctorPay"));
    connect(pay, &QPushButton::clicked, this, [this, id] {
      if (m_actions.pay) m_actions.pay(id);
    });
    buttonRow->addWidget(pay);
  }
  QPushButton *ledgerButton = smallButton(QStringLiteral("Ledger"), ErpGlyph::receipt, false, ErpColor::primary,
                                          QStringLiteral("doctorLedger"));
  connect(ledgerButton, &QPushButton::clicked, this, [this, id] {
    if (m_actions.ledger) m_actions.ledger(id);
  });
  buttonRow->addWidget(ledgerButton);
  auto *edit = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::edit), erpColor(ErpColor::primary),
                                         QStringLiteral("Edit Doctor"), [this, id] {
                                           if (m_actions.edit) m_actions.edit(id);
                                         });
  edit->setObjectName(QStringLiteral("doctorEdit"));
  buttonRow->addWidget(edit);
  auto *remove = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), erpColor(ErpColor::error),
                                           QStringLiteral("Delete Doctor"), [this, id] {
                                             if (m_actions.remove) m_actions.remove(id);
                                           });
  remove->setObjectName(QStringLiteral("doctorDelete"));
  buttonRow->addWidget(remove);
  line->addWidget(cell(colActions, buttons, Qt::AlignRight));
  line->addStretch(1);
  return row;
}
