/*
 * Draws one sample as five cells whose widths follow fixed shares, and offers the step to its next
 * status. The constructor builds the widgets empty; setRow then fills them and can be called again
 * with another sample, so one widget serves many. The button's handler reads the stored row when
 * pressed, which ties it to the sample shown at that moment.
 */
#include "ui/samples/sample_row_widget.h"

#include "theme/erp_components.h"
#include "theme/erp_theme.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// A cell holding `content` at its own width, left in its column share.
QWidget *cell(QWidget *content) {
  // The trailing stretch takes the spare width, so a pill stays as wide as its text instead of
  // filling the column.
  auto *box = new QWidget;
  // Ignored drops the content's width from the layout's sums; otherwise a long tube name would
  // widen its column and push the row out of line with the others.
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto *line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  line->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
  line->addStretch(1);
  return box;
}
} // namespace

QColor SampleRowWidget::tubeColor(SampleTube tube) {
  switch (tube) {
  case SampleTube::purple: return erpColor(ErpHue::violet600);
  case SampleTube::red: return erpColor(ErpColor::error);
  case SampleTube::blue: return erpColor(ErpHue::blue600);
  case SampleTube::grey: return erpColor(ErpHue::gray600);
  case SampleTube::amber: return erpColor(ErpColor::warning);
  case SampleTube::cyan: return erpColor(ErpHue::cyan600);
  // Slate shares the secondary text colour with any value outside the cases, through the return
  // below.
  case SampleTube::slate: break;
  }
  return erpColor(ErpColor::textSecondary);
}

SampleRowWidget::SampleRowWidget(std::function<void(qint64, QString)> advance, QWidget *parent)
    : QWidget(parent), m_advance(std::move(advance)) {
  setObjectName(QStringLiteral("sampleRow"));
  auto *line = new QHBoxLayout(this);
  line->setContentsMargins(16, 6, 16, 6);
  line->setSpacing(12);

  m_barcode = new ErpTextLabel(QString(), 13, 800, erpColor(ErpColor::text), nullptr, 1.1);
  QFont mono = m_barcode->font();
  mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  mono.setStyleHint(QFont::Monospace);
  m_barcode->setFont(mono);
  m_barcode->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_barcode->setObjectName(QStringLiteral("sampleBarcode"));
  // The shares add up to 100. At 900 px, the margins take 32 and the four gaps 48, which leaves
  // 820; the barcode's 20 gives it 164 px.
  line->addWidget(m_barcode, kShares[0]);

  m_patient = new ErpTextLabel(QString(), ErpText::cellStrong);
  m_patient->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_patient->setObjectName(QStringLiteral("samplePatient"));
  line->addWidget(m_patient, kShares[1]);

  m_tube = new ErpPillLabel(QString(), 11.5, 700, erpColor(ErpColor::white), erpColor(ErpColor::textSecondary), 11,
                            QMarginsF(10, 3, 10, 3));
  m_tube->setObjectName(QStringLiteral("sampleTube"));
  line->addWidget(cell(m_tube), kShares[2]);

  m_stage = new StatusPill(QString(), erpColor(ErpColor::warning));
  m_stage->setObjectName(QStringLiteral("sampleStage"));
  line->addWidget(cell(m_stage), kShares[3]);

  auto *advanceBox = new QWidget;
  advanceBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto *advanceLine = new QHBoxLayout(advanceBox);
  advanceLine->setContentsMargins(0, 0, 0, 0);
  m_button = new QPushButton;
  m_button->setObjectName(QStringLiteral("sampleAdvance"));
  m_button->setCursor(Qt::PointingHandCursor);
  m_button->setFont(ErpTheme::font(12, 700));
  m_button->setFixedHeight(30);
  ErpTheme::setButtonKind(m_button, ErpButtonKind::filled);
  // Stays enabled while an update runs: a second press sends the same step again.
  connect(m_button, &QPushButton::clicked, this, [this] {
    // Id and status come from m_row now, not from when the handler was connected, so a rebound row
    // advances its current sample. A row without a step sends nothing.
    if (m_row.step && m_advance) m_advance(m_row.id, m_row.step->nextStatus);
  });
  advanceLine->addWidget(m_button, 0, Qt::AlignLeft | Qt::AlignVCenter);
  m_done = new ErpTextLabel(QStringLiteral("Completed"), ErpText::cellStrong.withColor(ErpColor::success));
  m_done->setObjectName(QStringLiteral("sampleCompleted"));
  advanceLine->addWidget(m_done, 0, Qt::AlignLeft | Qt::AlignVCenter);
  advanceLine->addStretch(1);
  line->addWidget(advanceBox, kShares[4]);
}

void SampleRowWidget::setRow(const SampleRow &row) {
  // An unchanged row skips all the widget work. m_bound makes the first call go through even when
  // the row equals the default-constructed m_row, which would otherwise leave the cells unfilled.
  if (m_bound && row == m_row) return;
  m_bound = true;
  m_row = row;
  setProperty("sampleId", row.id);
  m_barcode->setText(row.barcode);
  m_patient->setText(row.patientText);
  m_tube->setText(row.sampleType);
  m_tube->setFill(tubeColor(row.tube));
  // A new text can change the pill's width, so the layout is told to ask for its size again.
  m_tube->updateGeometry();
  const StatusPill::Look look = StatusPill::reportStatusLook(row.status);
  m_stage->setStatus(look.label, look.color);
  m_stage->updateGeometry();
  // Either the button or the "Completed" label shows, never both: a row with a next step has the
  // button, one without has the label.
  m_button->setVisible(row.step.has_value());
  m_done->setVisible(!row.step.has_value());
  if (row.step) m_button->setText(row.step->buttonText);
}
