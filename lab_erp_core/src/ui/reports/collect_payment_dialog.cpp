/*
 * Collects an amount and a payment mode into m_state, which the page reads through state() after
 * the dialog closes. Edits go straight into the state, so nothing has to be gathered when "Record"
 * is pressed.
 */
#include "ui/reports/collect_payment_dialog.h"

#include "theme/erp_components.h"

#include <QPushButton>
#include <QVBoxLayout>

// The base class is initialised before m_state, so the title is read before the state is moved
// from.
CollectPaymentDialog::CollectPaymentDialog(CollectPaymentState state, QWidget *parent)
    : ErpRecordDialog(parent, state.title), m_state(std::move(state)) {
  setObjectName(QStringLiteral("collectPaymentDialog"));

  auto *form = new QWidget;
  auto *column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  m_amount = new ErpTextField(QStringLiteral("Amount Received"), QString(), form);
  m_amount->setObjectName(QStringLiteral("collectPaymentAmount"));
  m_amount->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // setText() doesn't emit textEdited, so prefilling never counts as an edit.
  m_amount->setText(m_state.amountText);
  connect(m_amount->edit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_state.amountText = text; });
  column->addWidget(m_amount);

  std::vector<ErpDropdownItem<QString>> modes;
  for (const QString &mode : CollectPaymentState::paymentModes()) modes.push_back({mode, mode});
  m_mode = new ErpDropdown<QString>(
      m_state.paymentMode, QStringLiteral("Payment Mode"), modes,
      [this](const QString &mode) {
        m_state.choosePaymentMode(mode);
        // Shows the mode the state holds after the choice, which keeps the two in step.
        m_mode->setValue(m_state.paymentMode);
      },
      {}, form);
  m_mode->setObjectName(QStringLiteral("collectPaymentMode"));
  column->addWidget(m_mode);
  setBody(form, kWidth);

  addCancelButton()->setObjectName(QStringLiteral("collectPaymentCancel"));
  QPushButton *record = addSaveButton(QStringLiteral("Record"));
  record->setObjectName(QStringLiteral("collectPaymentRecord"));
  record->setDefault(true);
}
