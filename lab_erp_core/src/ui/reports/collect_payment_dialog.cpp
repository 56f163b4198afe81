#include "ui/reports/collect_payment_dialog.h"

#include "theme/erp_components.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

CollectPaymentDialog::CollectPaymentDialog(CollectPaymentState state, QWidget *parent)
    : QDialog(parent), m_state(std::move(state)) {
  setObjectName(QStringLiteral("collectPaymentDialog"));
  setWindowTitle(m_state.title);
  setModal(true);
  setFixedWidth(kWidth);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(20, 18, 20, 18);
  column->setSpacing(14);
  auto *title = new ErpTextLabel(m_state.title, 15, 800, QColor::fromRgba(ErpColor::darkText), this);
  title->setObjectName(QStringLiteral("collectPaymentTitle"));
  column->addWidget(title);

  m_amount = new ErpTextField(QStringLiteral("Amount Received"), QString(), this);
  m_amount->setObjectName(QStringLiteral("collectPaymentAmount"));
  m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_amount->setText(m_state.amountText);
  connect(m_amount->edit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_state.amountText = text; });
  column->addWidget(m_amount);

  std::vector<ErpDropdownItem<QString>> modes;
  for (const QString &mode : CollectPaymentState::paymentModes()) modes.push_back({mode, mode});
  m_mode = new ErpDropdown<QString>(m_state.paymentMode, QStringLiteral("Payment Mode"), modes,
                                    [this](const QString &mode) {
                                      m_state.choosePaymentMode(mode);
                                      m_mode->setValue(m_state.paymentMode);
                                    },
                                    {}, this);
  m_mode->setObjectName(QStringLiteral("collectPaymentMode"));
  column->addWidget(m_mode);

  auto *buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("collectPaymentCancel"));
  ErpTheme::setButtonKind(cancel, ErpButtonKind::text);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto *record = new QPushButton(QStringLiteral("Record"), this);
  record->setObjectName(QStringLiteral("collectPaymentRecord"));
  ErpTheme::setButtonKind(record, ErpButtonKind::filled);
  record->setDefault(true);
  connect(record, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(cancel);
  buttons->addWidget(record);
  column->addLayout(buttons);
}
