/*
 * Shows one doctor as a table row whose widgets are built once and then refilled. The constructor
 * makes one cell per column, setRow writes a record's texts, colours and visibility into them, and
 * resizeEvent places them with the shared column geometry. Clicks are passed to the action
 * callbacks with the id of the record currently bound. Since nothing is rebuilt between records,
 * setRow has to set every property that may differ from the previous one.
 */
#include "ui/doctors/doctor_row_widget.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "theme/erp_toggle_switch.h"
#include "theme/erp_wrapped_label.h"
#include "theme/web_square_action_button.h"
#include "ui/doctors/doctor_cells.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr ErpTextStyle kDirectoryName{12.5, 700, ErpColor::text};
constexpr ErpTextStyle kDirectoryText{12.5, 500, ErpColor::textSecondary};
constexpr ErpTextStyle kDirectoryCaption{11, 500, ErpColor::textMuted};
constexpr ErpTextStyle kDirectoryAmount{12.5, 700, ErpColor::text};

// Text over as many lines as its column needs, breaking inside a word (an
// e-mail address) where it must.
DoctorCells::WrappedText *directoryWrapped(const ErpTextStyle &style, const QString &objectName) {
  auto *l = new DoctorCells::WrappedText(style);
  l->setObjectName(objectName);
  return l;
}

// A grey chip whose text wraps: a hospital's full name over two or three
// lines instead of an ellipsis. The fill hugs the lines drawn.
class DirectoryClinicChip : public DoctorCells::WrappedText {
public:
  // The margins are the chip's inner padding; the fill painted below is extended by the same
  // amounts.
  DirectoryClinicChip() : DoctorCells::WrappedText(ErpTextStyle{11, 600, ErpColor::textSecondary}) {
    setContentsMargins(7, 3, 7, 3);
  }

protected:
  void paintEvent(QPaintEvent *event) override {
    {
      // The painter lives in its own block so that it has ended before the base class paints the
      // text over the fill; two painters cannot be active on one widget at once.
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QRect inside = contentsRect();
      const QFontMetrics fm(font());
      int widest = 0;
      // Uses the lines as they are broken for display, so the fill matches what is drawn rather
      // than the unbroken text.
      const QStringList lines = shownLines(inside.width());
      for (const QString &line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
      const QMargins m = contentsMargins();
      // Sized to the widest line, but never beyond the widget. A widest line of 60 px gives 60 +
      // 14 + 1 - 1 = 74 px, even in a column of 124. The half pixel offsets keep the rounded edge
      // inside the widget.
      const QRectF fill(0.5, 0.5, std::min(width(), widest + m.left() + m.right() + 1) - 1.0,
                        std::min(height(), int(lines.size()) * fm.lineSpacing() + m.top() + m.bottom()) - 1.0);
      p.setPen(Qt::NoPen);
      p.setBrush(erpColor(ErpColor::fill));
      p.drawRoundedRect(fill, 6, 6);
    }
    DoctorCells::WrappedText::paintEvent(event);
  }
};

// Makes one column's cell and appends it to `cells`, so calls must follow the order of columns().
// The stretches above and below centre the items vertically. The layout is returned for callers
// that want another spacing.
QVBoxLayout *directoryCell(QWidget *row, QList<QWidget *> &cells, Qt::Alignment align, const QList<QWidget *> &items) {
  auto *box = new QWidget(row);
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  column->addStretch(1);
  for (QWidget *item : items) {
    // Items with an Ignored width fill the cell, because a wrapping text needs the full column to
    // wrap in; they are aligned through their own text alignment. Other items keep their natural
    // width and are aligned by the layout.
    if (item->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) {
      if (auto *l = qobject_cast<QLabel *>(item)) l->setAlignment((align & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
      column->addWidget(item);
    } else {
      column->addWidget(item, 0, align & Qt::AlignHorizontal_Mask);
    }
  }
  column->addStretch(1);
  cells.append(box);
  return column;
}

} // namespace

// Built on the first call and shared from then on, so rows and heading use identical geometry. The
// minimums add up to 904, the seven gaps to 42 and the padding to 20. The grow shares total 14:
// with 140 px to spare the name column gains 40, while status and actions gain nothing.
const DoctorColumns &DoctorRowWidget::columns() {
  // The minimums (with padding and gaps, 966 px) fit the card of a 1280 px
  // window, as at 1920x1080 with 150 % scaling: free text wraps in its
  // column rather than widen the table past it.
  static const DoctorColumns columns(
      {
          {{QStringLiteral("DOCTOR NAME")}, 154, 4, Qt::AlignLeft},
          {{QStringLiteral("CLINIC / HOSPITAL")}, 124, 3, Qt::AlignLeft},
          {{QStringLiteral("CONTACT DETAILS")}, 132, 3, Qt::AlignLeft},
          {{QStringLiteral("SPECIALIZATION")}, 92, 2, Qt::AlignLeft},
          {{QStringLiteral("COMMISSION RATE"), QStringLiteral("REFERRED PATIENTS")}, 100, 1, Qt::AlignHCenter},
          {{QStringLiteral("TOTAL COMMISSION"), QStringLiteral("PAID COMMISSION"), QStringLiteral("UNPAID COMMISSION")},
           112,
           1,
           Qt::AlignRight},
          {{QStringLiteral("STATUS")}, 48, 0, Qt::AlignHCenter},
          {{QStringLiteral("ACTIONS")}, 142, 0, Qt::AlignRight},
      },
      10, 6);
  return columns;
}

// Creates empty widgets only; texts and visibility come with the first setRow. The cells are added
// in the order of columns(), since they are matched to columns by position.
DoctorRowWidget::DoctorRowWidget(DoctorsTableActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("doctorRow"));

  m_name = new ErpTextLabel(QString(), kDirectoryName);
  m_name->setObjectName(QStringLiteral("doctorName"));
  m_name->setWordWrap(true);
  // Lets a long name wrap in its column instead of demanding its full width, and makes
  // directoryCell give it the whole cell.
  m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_upiLine =
      DoctorCells::iconLine(ErpGlyph::wallet, QString(), 10.5, ErpColor::textMuted, QStringLiteral("doctorUpi"));
  // iconLine returns only the surrounding box, so the label is looked up by the name passed to it.
  // The two strings must stay the same, or the pointer is null and setRow fails.
  m_upi = m_upiLine->findChild<ErpTextLabel *>(QStringLiteral("doctorUpi"));
  directoryCell(this, m_cells, Qt::AlignLeft, {m_name, m_upiLine});

  m_clinic = new DirectoryClinicChip;
  m_clinic->setObjectName(QStringLiteral("doctorClinic"));
  directoryCell(this, m_cells, Qt::AlignLeft, {m_clinic});

  m_phoneLine =
      DoctorCells::iconLine(ErpGlyph::phone, QString(), 12, ErpColor::textSecondary, QStringLiteral("doctorPhone"));
  m_phone = m_phoneLine->findChild<ErpTextLabel *>(QStringLiteral("doctorPhone"));
  m_email = directoryWrapped(kDirectoryCaption.withColor(ErpColor::textMuted), QStringLiteral("doctorEmail"));
  directoryCell(this, m_cells, Qt::AlignLeft, {m_phoneLine, m_email});

  m_specialization = directoryWrapped(kDirectoryText, QStringLiteral("doctorSpecialization"));
  directoryCell(this, m_cells, Qt::AlignLeft, {m_specialization});

  m_rate = DoctorCells::chip(QString(), ErpColor::primary, ErpColor::primarySoft, QStringLiteral("doctorRate"), true);
  // The left margin of 22 leaves room for the person icon, which starts at x = 7 and is 12 wide,
  // so 3 px remain before the number.
  m_referred = new ErpPillLabel(QString(), 12, 700, erpColor(ErpColor::textSecondary), erpColor(ErpColor::fill), 6,
                                QMarginsF(22, 2, 8, 2));
  m_referred->setObjectName(QStringLiteral("doctorReferred"));
  auto *personIcon = new ErpIconView(ErpIcons::glyph(ErpGlyph::person), 12, erpColor(ErpColor::textMuted), m_referred);
  personIcon->move(7, 3);
  directoryCell(this, m_cells, Qt::AlignHCenter, {m_rate, m_referred});

  m_total = new ErpTextLabel(QString(), kDirectoryAmount);
  m_total->setObjectName(QStringLiteral("doctorTotal"));
  m_paid = new DoctorCells::PaidLink(QString());
  m_paid->setObjectName(QStringLiteral("doctorPaid"));
  // Replaces the larger font set by the link's constructor. Its size and painting both read the
  // current font, so they follow.
  m_paid->setFont(ErpTheme::font(12.5, 700));
  m_paid->setFixedHeight(20);
  // The id is read when the click happens, not when the connection is made, so a refilled row acts
  // on its present doctor. An action left empty is skipped.
  connect(m_paid, &QPushButton::clicked, this, [this] {
    if (m_actions.paidHistory) m_actions.paidHistory(m_row.id);
  });
  m_unpaid = new ErpTextLabel(QString(), kDirectoryAmount);
  m_unpaid->setObjectName(QStringLiteral("doctorUnpaid"));
  m_settled = new ErpPillLabel(QString(), 11, 700, erpColor(ErpColor::success), erpColor(ErpColor::successSoft), 6,
                               QMarginsF(6, 1, 6, 1));
  // Shares its name with the plain unpaid label on purpose of lookup by name; setRow shows exactly
  // one of the two.
  m_settled->setObjectName(QStringLiteral("doctorUnpaid"));
  QVBoxLayout *amounts = directoryCell(this, m_cells, Qt::AlignRight, {m_total, m_paid, m_unpaid, m_settled});
  // Tighter than the usual 2 px, since this cell stacks three lines.
  amounts->setSpacing(1);

  m_active = new ErpToggleSwitch(
      true,
      [this](bool on) {
        // Passes on the wanted state together with the id; m_row itself is changed only by setRow.
        if (m_actions.toggleActive) m_actions.toggleActive(m_row.id, on);
      },
      ErpToggleSwitch::Size::small);
  m_active->setObjectName(QStringLiteral("doctorActive"));
  m_active->setAccent(erpColor(ErpHue::emerald500));
  directoryCell(this, m_cells, Qt::AlignHCenter, {m_active});

  // Two lines of actions: the labelled ones above, the square ones below.
  m_pay = DoctorCells::smallButton(QStringLiteral("Pay"), ErpGlyph::money, true, ErpColor::success,
                                   QStringLiteral("doctorPay"));
  connect(m_pay, &QPushButton::clicked, this, [this] {
    if (m_actions.pay) m_actions.pay(m_row.id);
  });
  m_ledger = DoctorCells::smallButton(QStringLiteral("Ledger"), ErpGlyph::receipt, false, ErpColor::primary,
                                      QStringLiteral("doctorLedger"));
  connect(m_ledger, &QPushButton::clicked, this, [this] {
    if (m_actions.ledger) m_actions.ledger(m_row.id);
  });
  auto *edit = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::edit), erpColor(ErpColor::primary),
                                         QStringLiteral("Edit Doctor"), [this] {
                                           if (m_actions.edit) m_actions.edit(m_row.id);
                                         });
  edit->setObjectName(QStringLiteral("doctorEdit"));
  auto *remove = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), erpColor(ErpColor::error),
                                           QStringLiteral("Delete Doctor"), [this] {
                                             if (m_actions.remove) m_actions.remove(m_row.id);
                                           });
  remove->setObjectName(QStringLiteral("doctorDelete"));
  auto *buttons = new QWidget;
  auto *grid = new QVBoxLayout(buttons);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(3);
  auto *top = new QHBoxLayout;
  top->setSpacing(6);
  // The stretch comes first in both lines, so the buttons stay at the right edge, and Ledger keeps
  // its place when Pay is hidden.
  top->addStretch(1);
  top->addWidget(m_pay);
  top->addWidget(m_ledger);
  auto *bottom = new QHBoxLayout;
  bottom->setSpacing(6);
  bottom->addStretch(1);
  bottom->addWidget(edit);
  bottom->addWidget(remove);
  grid->addLayout(top);
  grid->addLayout(bottom);
  directoryCell(this, m_cells, Qt::AlignRight, {buttons});
}

void DoctorRowWidget::setRow(const DoctorRow &r) {
  // An unchanged record costs no repainting or new layout. The flag is needed for the first call:
  // a record equal to a default-constructed one would otherwise be skipped and the row left
  // unfilled.
  if (m_bound && r == m_row) return;
  m_bound = true;
  m_row = r;
  setProperty("doctorId", r.id);
  m_name->setText(r.name);
  m_upi->setText(r.upiText.value_or(QString()));
  m_upi->setToolTip(r.upiText.value_or(QString()));
  // The whole line is hidden, icon included. A hidden item takes no space, so the name alone is
  // then centred in its cell.
  m_upiLine->setVisible(r.upiText.has_value());
  m_clinic->setText(r.clinicText);
  m_phone->setText(r.phone.value_or(QString()));
  m_phoneLine->setVisible(r.phone.has_value());
  m_email->setText(r.email.value_or(QString()));
  m_email->setVisible(r.email.has_value());
  m_specialization->setText(r.specializationText);
  m_rate->setText(r.commissionLabel);
  // Both colours are set on every call, because the row may have shown a doctor with the other
  // kind of rate before.
  m_rate->setColor(erpColor(r.fixedRate ? ErpColor::success : ErpColor::primary));
  m_rate->setFill(erpColor(r.fixedRate ? ErpColor::successSoft : ErpColor::primarySoft));
  m_referred->setText(r.referredCount);
  m_total->setText(r.totalText);
  m_paid->setText(r.paidText);
  // The link's width depends on its text, so the layout has to be told to ask for the size again.
  m_paid->updateGeometry();
  const bool settled = r.unpaidLook == DoctorUnpaidLook::settled;
  // The label not in use is emptied as well as hidden, so no amount of an earlier record stays in
  // it.
  m_unpaid->setText(settled ? QString() : r.unpaidText);
  // Only an amount that is due appears in the error colour; any other look shown by this label
  // uses the hint colour.
  m_unpaid->setColor(erpColor(r.unpaidLook == DoctorUnpaidLook::due ? ErpColor::error : ErpColor::hint));
  m_unpaid->setVisible(!settled);
  m_settled->setText(settled ? r.unpaidText : QString());
  m_settled->setVisible(settled);
  m_active->setOn(r.isActive);
  // The switch has no text of its own, so assistive tools get the doctor's name with it; the
  // buttons below are told apart the same way.
  m_active->setAccessibleName(QStringLiteral("Active: ") + r.name);
  m_pay->setVisible(r.canPay);
  m_pay->setAccessibleName(QStringLiteral("Pay ") + r.name);
  m_ledger->setAccessibleName(QStringLiteral("Ledger of ") + r.name);
  // The cells are positioned by hand rather than by a layout of the row, so each one announces
  // that its wanted size may have changed.
  for (QWidget *cell : std::as_const(m_cells)) cell->updateGeometry();
}

void DoctorRowWidget::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The same horizontal spans as in the heading band, which keeps cells under their titles; only
  // the vertical padding differs.
  columns().place(m_cells, size(), 3);
}
