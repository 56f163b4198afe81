#include "ui/doctors/doctors_table.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "theme/erp_toggle_switch.h"
#include "theme/web_square_action_button.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 18;
constexpr int kSidePad = 16;
enum Column { colName, colClinic, colContact, colSpecialization, colRate, colReferred, colTotal, colPaid, colUnpaid, colStatus, colActions };

QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }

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
  auto *box = new QWidget;
  box->setFixedWidth(DoctorsTable::columnWidths()[column]);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 0, align | Qt::AlignVCenter);
  return box;
}

QWidget *lines(const QList<QWidget *> &items) {
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  for (QWidget *item : items) column->addWidget(item);
  return box;
}

QWidget *iconLine(ErpGlyph glyph, const QString &text, double px, QRgb rgba, const QString &objectName) {
  auto *box = new QWidget;
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 13, color(rgba), box));
  auto *label = new ErpTextLabel(text, px, 500, color(rgba), box);
  label->setObjectName(objectName);
  label->setToolTip(text);
  row->addWidget(label, 1);
  return box;
}

ErpPillLabel *chip(const QString &text, QRgb fg, QRgb fill, const QString &objectName, bool mono = false) {
  auto *pill = new ErpPillLabel(text, 12, 700, color(fg), color(fill), 6, QMarginsF(8, 3, 8, 3));
  pill->setObjectName(objectName);
  if (mono) {
    QFont f = pill->font();
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
    pill->setFont(f);
  }
  return pill;
}

// The paid amount: green, dotted underline, with a history glyph; a tap opens
// the doctor's payout history.
class PaidLink : public QPushButton {
public:
  PaidLink(const QString &text, QWidget *parent = nullptr) : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setFont(ErpTheme::font(13, 700));
    setToolTip(QStringLiteral("View payout history"));
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 20, fm.height() + 6);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor green = color(ErpColor::greenDark);
    const QFontMetrics fm(font());
    const int textW = fm.horizontalAdvance(text());
    const int x = width() - textW - 18;
    p.drawPixmap(x, (height() - 13) / 2, ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::refresh), QSize(13, 13), green,
                                                          devicePixelRatioF()));
    p.setFont(font());
    p.setPen(green);
    const QRect textRect(x + 17, 0, textW + 1, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
    QPen dotted(green, 1, Qt::DotLine);
    p.setPen(dotted);
    const int baseline = (height() + fm.ascent() - fm.descent()) / 2 + 2;
    p.drawLine(textRect.left(), baseline, textRect.left() + textW, baseline);
  }
};

QPushButton *smallButton(const QString &text, ErpGlyph glyph, bool filled, QRgb rgba, const QString &objectName) {
  auto *button = new QPushButton(ErpIcons::glyph(glyph, filled ? color(ErpColor::white) : color(rgba)), text);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(28);
  button->setIconSize(QSize(14, 14));
  button->setFont(ErpTheme::font(12, 700));
  ErpTheme::setButtonKind(button, filled ? ErpButtonKind::filled : ErpButtonKind::outlined);
  if (filled) button->setProperty("erpFill", color(rgba));
  else button->setProperty("erpText", color(rgba));
  button->setProperty("erpRadius", 6);
  return button;
}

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
  auto *heading = new QWidget(this);
  heading->setObjectName(QStringLiteral("doctorsHeading"));
  heading->setFixedHeight(40);
  auto *headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(kSidePad, 0, kSidePad, 0);
  headingRow->setSpacing(kGap);
  for (int c = 0; c <= colActions; ++c) {
    auto *label = new ErpTextLabel(QString::fromUtf8(kHeadings[c].text), 11.5, 800, color(ErpColor::mutedText));
    label->setAlignment(kHeadings[c].align | Qt::AlignVCenter);
    headingRow->addWidget(cell(Column(c), label, kHeadings[c].align));
  }
  headingRow->addStretch(1);
  column->addWidget(heading);
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  int width = 2 * kSidePad + kGap * (int(columnWidths().size()) - 1);
  for (int w : columnWidths()) width += w;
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
  line->setContentsMargins(kSidePad, 6, kSidePad, 6);
  line->setSpacing(kGap);
  const qint64 id = r.id;

  // Name, and the payout details under it.
  auto *nameLabel = new ErpTextLabel(r.name, 13.5, 700, color(ErpColor::darkText));
  nameLabel->setObjectName(QStringLiteral("doctorName"));
  nameLabel->setToolTip(r.name);
  QList<QWidget *> nameLines{nameLabel};
  if (r.upiText) nameLines << iconLine(ErpGlyph::wallet, *r.upiText, 11.5, ErpColor::mutedText, QStringLiteral("doctorUpi"));
  line->addWidget(cell(colName, lines(nameLines), Qt::AlignLeft));

  line->addWidget(cell(colClinic, chip(r.clinicText, ErpColor::secondaryText, ErpColor::lightFill,
                                    QStringLiteral("doctorClinic")),
                       Qt::AlignLeft));

  QList<QWidget *> contactLines;
  if (r.phone) contactLines << iconLine(ErpGlyph::phone, *r.phone, 12.5, ErpColor::secondaryText, QStringLiteral("doctorPhone"));
  if (r.email) {
    auto *email = new ErpTextLabel(*r.email, 12, 500, color(ErpColor::mutedText));
    email->setObjectName(QStringLiteral("doctorEmail"));
    email->setToolTip(*r.email);
    contactLines << email;
  }
  line->addWidget(cell(colContact, lines(contactLines), Qt::AlignLeft));

  auto *spec = new ErpTextLabel(r.specializationText, 13, 500, color(ErpColor::secondaryText));
  spec->setObjectName(QStringLiteral("doctorSpecialization"));
  line->addWidget(cell(colSpecialization, spec, Qt::AlignLeft));

  line->addWidget(cell(colRate,
                       chip(r.commissionLabel, r.fixedRate ? ErpColor::greenDark : ErpColor::brandBlue,
                            r.fixedRate ? ErpColor::greenSoft : ErpColor::blueSoft, QStringLiteral("doctorRate"), true),
                       Qt::AlignHCenter));

  auto *countBox = new ErpPillLabel(r.referredCount, 12, 700, color(ErpColor::secondaryText),
                                    color(ErpColor::lightFill), 6, QMarginsF(22, 3, 8, 3));
  countBox->setObjectName(QStringLiteral("doctorReferred"));
  auto *personIcon = new ErpIconView(ErpIcons::glyph(ErpGlyph::person), 13, color(ErpColor::mutedText), countBox);
  personIcon->move(7, 4);
  line->addWidget(cell(colReferred, countBox, Qt::AlignHCenter));

  auto *totalLabel = new ErpTextLabel(r.totalText, 13, 700, color(ErpColor::darkText));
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
    unpaidView = chip(r.unpaidText, ErpColor::greenDark, ErpColor::greenSoft, QStringLiteral("doctorUnpaid"));
  } else {
    auto *label = new ErpTextLabel(r.unpaidText, 13, 700,
                                   color(r.unpaidLook == DoctorUnpaidLook::due ? ErpColor::errorRed : ErpColor::hint));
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
  toggle->setAccent(color(ErpColor::green));
  line->addWidget(cell(colStatus, toggle, Qt::AlignHCenter));

  auto *buttons = new QWidget;
  auto *buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(6);
  if (r.canPay) {
    QPushButton *pay = smallButton(QStringLiteral("Pay"), ErpGlyph::wallet, true, ErpColor::greenDark,
                                   QStringLiteral("doctorPay"));
    connect(pay, &QPushButton::clicked, this, [this, id] {
      if (m_actions.pay) m_actions.pay(id);
    });
    buttonRow->addWidget(pay);
  }
  QPushButton *ledgerButton = smallButton(QStringLiteral("Ledger"), ErpGlyph::receipt, false, ErpColor::brandBlue,
                                          QStringLiteral("doctorLedger"));
  connect(ledgerButton, &QPushButton::clicked, this, [this, id] {
    if (m_actions.ledger) m_actions.ledger(id);
  });
  buttonRow->addWidget(ledgerButton);
  auto *edit = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::edit), color(ErpColor::brandBlue),
                                         QStringLiteral("Edit Doctor"), [this, id] {
                                           if (m_actions.edit) m_actions.edit(id);
                                         });
  edit->setObjectName(QStringLiteral("doctorEdit"));
  buttonRow->addWidget(edit);
  auto *remove = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), color(ErpColor::errorRed),
                                           QStringLiteral("Delete Doctor"), [this, id] {
                                             if (m_actions.remove) m_actions.remove(id);
                                           });
  remove->setObjectName(QStringLiteral("doctorDelete"));
  buttonRow->addWidget(remove);
  line->addWidget(cell(colActions, buttons, Qt::AlignRight));
  line->addStretch(1);
  return row;
}
