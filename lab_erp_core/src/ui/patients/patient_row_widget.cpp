/*
 * Lays out one table row in the constructor and afterwards changes only its texts and what is
 * visible. The cells ignore the width their content asks for and share one horizontal layout by
 * stretch factors, so the columns line up from row to row. The buttons are wired once and read
 * m_row.id when clicked, so after setRow() they act on the patient now shown. A row equal to the
 * one already bound is skipped.
 */
#include "ui/patients/patient_row_widget.h"

#include "theme/erp_components.h"
#include "theme/erp_theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// A cell's content gives way to the column share instead of widening the row.
template <typename W> W *shrinking(W *w) {
  // Ignored drops the width hint, so a long text cannot widen its column; the height still follows
  // the content.
  w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return w;
}
} // namespace

PatientRowWidget::PatientRowWidget(PatientRowActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("patientRow"));
  auto *line = new QHBoxLayout(this);
  // Thin top and bottom margins leave a long name or referrer the room of
  // three lines when the window is narrow (1280 px, as at 150 % on a 1920
  // px screen).
  line->setContentsMargins(16, 4, 16, 4);
  line->setSpacing(12);

  // Each cell sits in its own box so that the shares hold whatever it holds.
  auto cell = [line](int column, QWidget *content, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
    auto *box = new QWidget;
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *inner = new QHBoxLayout(box);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(6);
    inner->addWidget(content, 0, align);
    // The stretch takes the spare width and keeps the content at the left; right-aligned content
    // needs that width on its other side.
    if (!(align & Qt::AlignRight)) inner->addStretch(1);
    // The shares add up to 100, so each is a percentage of what margins and gaps leave. In a row
    // 960 wide, 32 go to the margins and 72 to six gaps of 12, leaving 856: the first share of 13
    // gives about 111, the last of 23 about 197.
    line->addWidget(box, kShares[column]);
    return inner;
  };

  m_uhid = new ErpPillLabel(QString(), 12, 800, erpColor(ErpHue::navy), erpColor(ErpColor::primaryTint), 6,
                            QMarginsF(8, 3, 8, 3));
  m_uhid->setBorder(erpColor(ErpColor::primarySoft));
  m_uhid->setObjectName(QStringLiteral("patientUhid"));
  cell(0, m_uhid);

  // Long names, ages and referrers take a second line of the row rather
  // than an ellipsis.
  m_name = shrinking(new ErpTextLabel(QString(), ErpText::cellStrong));
  m_name->setObjectName(QStringLiteral("patientName"));
  m_name->setWordWrap(true);
  // Added directly and not through cell(), whose alignment and stretch would keep the label from
  // filling the column; the text wraps at the label's own width.
  line->addWidget(m_name, kShares[1]);

  m_ageGender = shrinking(new ErpTextLabel(QString(), ErpText::cellSecondary));
  m_ageGender->setObjectName(QStringLiteral("patientAgeGender"));
  m_ageGender->setWordWrap(true);
  line->addWidget(m_ageGender, kShares[2]);

  // Holds both forms of the cell, logo with number and the dash; setRow() shows one and hides the
  // other, so rebinding creates no widgets.
  m_phoneCell = new QWidget;
  m_phoneCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto *phoneLine = new QHBoxLayout(m_phoneCell);
  phoneLine->setContentsMargins(0, 0, 0, 0);
  phoneLine->setSpacing(6);
  m_logo = new ErpWhatsAppIcon(13, erpColor(ErpColor::whatsapp));
  m_logo->setObjectName(QStringLiteral("patientPhoneLogo"));
  phoneLine->addWidget(m_logo);
  m_phone = shrinking(new ErpTextLabel(QString(), 13, 600, erpColor(ErpColor::whatsapp)));
  m_phone->setObjectName(QStringLiteral("patientPhone"));
  phoneLine->addWidget(m_phone, 1);
  m_noPhone = new ErpTextLabel(QStringLiteral("—"), ErpText::cellSecondary);
  m_noPhone->setObjectName(QStringLiteral("patientNoPhone"));
  phoneLine->addWidget(m_noPhone);
  line->addWidget(m_phoneCell, kShares[3]);

  m_referredBy = shrinking(new ErpTextLabel(QString(), ErpText::cell));
  m_referredBy->setObjectName(QStringLiteral("patientReferredBy"));
  m_referredBy->setWordWrap(true);
  line->addWidget(m_referredBy, kShares[4]);

  m_reports = new StatusPill(QString(), erpColor(ErpColor::primary));
  m_reports->setObjectName(QStringLiteral("patientReports"));
  cell(5, m_reports);

  auto *newReport =
      new QPushButton(ErpIcons::glyph(ErpGlyph::addBox, erpColor(ErpColor::white)), QStringLiteral("New Report"));
  newReport->setObjectName(QStringLiteral("patientNewReport"));
  newReport->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(newReport, ErpButtonKind::filled);
  ErpTheme::setButtonColors(newReport, erpColor(ErpColor::success), erpColor(ErpColor::white));
  newReport->setFont(ErpTheme::font(12, 700));
  newReport->setFixedHeight(28); // level with the square buttons beside it
  connect(newReport, &QPushButton::clicked, this, [this] {
    // An action may be left empty, and calling an empty std::function throws, hence the test here
    // and in the other two buttons.
    if (m_actions.newReport) m_actions.newReport(m_row.id);
  });
  auto *edit = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::edit), erpColor(ErpColor::primary),
                                         QStringLiteral("Edit Patient"), [this] {
                                           if (m_actions.edit) m_actions.edit(m_row.id);
                                         });
  edit->setObjectName(QStringLiteral("patientEdit"));
  auto *remove = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), erpColor(ErpColor::error),
                                           QStringLiteral("Delete Patient"), [this] {
                                             if (m_actions.remove) m_actions.remove(m_row.id);
                                           });
  remove->setObjectName(QStringLiteral("patientDelete"));
  auto *actionsBox = new QWidget;
  actionsBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto *actionsLine = new QHBoxLayout(actionsBox);
  actionsLine->setContentsMargins(0, 0, 0, 0);
  actionsLine->setSpacing(6);
  // The leading stretch pushes the three buttons to the right end of their column.
  actionsLine->addStretch(1);
  actionsLine->addWidget(newReport);
  actionsLine->addWidget(edit);
  actionsLine->addWidget(remove);
  line->addWidget(actionsBox, kShares[6]);
}

void PatientRowWidget::setRow(const PatientRow &row) {
  // m_bound covers the first call: a row equal to the default-constructed m_row would otherwise be
  // taken as already shown.
  if (m_bound && row == m_row) return;
  m_bound = true;
  m_row = row;
  setProperty("patientId", row.id);
  m_uhid->setText(row.uhid);
  m_name->setText(row.name);
  m_ageGender->setText(row.ageGender);
  // An absent phone also clears the text, so the previous patient's number does not linger in the
  // hidden label.
  m_phone->setText(row.phone.value_or(QString()));
  m_phone->setVisible(row.phone.has_value());
  m_logo->setVisible(row.phone.has_value());
  m_noPhone->setVisible(!row.phone.has_value());
  m_referredBy->setText(row.referredBy);
  m_reports->setText(row.reportsText);
  // The pill's size hint can change with its text, for example when a count gains a digit; this
  // tells the layout to ask for it again.
  m_reports->updateGeometry();
  m_uhid->updateGeometry();
}
