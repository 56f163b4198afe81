#pragma once
// DoctorsLedgerTab: the "Commission Ledger & Payouts" tab of the doctors
// page. The period chips and the filter row, the period breakdown, and the
// commission table, the referred-case table or the empty state. The page
// owns the state and the operations; the tab builds its widgets once, shows
// the state and the store's lists in refresh(), and reports every choice.
#include "pages/doctors/doctors_ledger_state.h"
#include "ui/doctors/commission_ledger_table.h"

#include <QWidget>
#include <functional>
#include <optional>

class ErpChoiceChip;
class ErpFlowLayout;
class StoreView;
class ErpTextLabel;
class QLineEdit;
template <typename T> class ErpDropdown;

struct DoctorsLedgerActions {
  std::function<void(const QString &key)> tapPeriod;
  std::function<void(std::optional<qint64> doctorId)> chooseDoctor;
  std::function<void(const QString &status)> chooseStatus;
  std::function<void(const QString &text)> editSearch; // typing only writes the state
  std::function<void()> filter;                        // "Filter" and Enter
  std::function<void()> reset;
  std::function<void(const QString &breakdown)> chooseBreakdown;
  std::function<void(const Json &entry)> tapBreakdownEntry;
  CommissionTableActions table;
};

class DoctorsLedgerTab final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DoctorsLedgerTab)
public:
  explicit DoctorsLedgerTab(DoctorsLedgerActions actions, QWidget *parent = nullptr);

  void refresh(const DoctorsScreenState &state, const StoreView &store, const QString &currency);

  CommissionLedgerTable *commissionTable() const { return m_commissions; }
  ReferredCasesTable *referredTable() const { return m_referred; }
  LedgerRecords shownRecords() const { return m_shown; }
  QList<ErpChoiceChip *> periodChips() const { return m_periodChips; }
  QList<ErpChoiceChip *> breakdownEntryChips() const;

private:
  QWidget *buildFilters();
  QWidget *buildBreakdown();
  QWidget *buildRecords();
  void setBreakdownChips(const QList<BreakdownChip> &chips);

  DoctorsLedgerActions m_actions;
  QList<ErpChoiceChip *> m_periodChips;
  QStringList m_periodKeys;
  ErpDropdown<std::optional<qint64>> *m_doctor = nullptr;
  ErpDropdown<QString> *m_status = nullptr;
  QLineEdit *m_search = nullptr;
  QWidget *m_breakdown = nullptr;
  ErpTextLabel *m_breakdownTitle = nullptr;
  ErpChoiceChip *m_dailyChip = nullptr;
  ErpChoiceChip *m_monthlyChip = nullptr;
  QWidget *m_entryBox = nullptr;
  ErpFlowLayout *m_entryFlow = nullptr;
  QList<BreakdownChip> m_drawnChips;
  bool m_chipsDrawn = false;
  QList<LedgerDoctorChoice> m_drawnDoctors;
  QWidget *m_commissionScroll = nullptr;
  QWidget *m_referredScroll = nullptr;
  CommissionLedgerTable *m_commissions = nullptr;
  ReferredCasesTable *m_referred = nullptr;
  QWidget *m_empty = nullptr;
  LedgerRecords m_shown = LedgerRecords::empty;
};
