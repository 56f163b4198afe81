#pragma once
// "Collect Payment — #<number>": the amount received (prefilled with the due)
// and the payment mode, on the record-dialog frame. "Record" saves, "Cancel"
// cancels, Escape or a click outside dismisses. The dialog only collects the
// values; the page records the payment after it closes.
#include "pages/reports/collect_payment_state.h"
#include "theme/erp_record_dialog.h"

class ErpTextField;
template <typename T> class ErpDropdown;

class CollectPaymentDialog final : public ErpRecordDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CollectPaymentDialog)
public:
  static constexpr int kWidth = 340;

  CollectPaymentDialog(CollectPaymentState state, QWidget *parent);

  const CollectPaymentState &state() const { return m_state; }
  ErpTextField *amountField() const { return m_amount; }

private:
  CollectPaymentState m_state;
  ErpTextField *m_amount;
  ErpDropdown<QString> *m_mode;
};
