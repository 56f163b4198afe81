#pragma once
// DoctorsScreen: the "Referral Doctors" page. The header, four summary tiles
// and a card with two tabs: the doctors directory and the commission ledger.
// It keeps no copy of the store's records: each refresh reads the store's
// lists, and only what changed is drawn again.
#include "pages/doctors/doctors_directory_state.h"
#include "pages/doctors/doctors_screen_state.h"

#include <QWidget>
#include <optional>
#include <qcorotask.h>

class DoctorsLedgerTab;
class DoctorsTable;
class ErpStore;
class RefreshGate;
class QLineEdit;
class QStackedWidget;
class WebIconKpiCard;
class WebResponsiveGrid;
class WebTabStrip;

class DoctorsScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DoctorsScreen)
public:
  // Starts loading the doctors and commissions without waiting.
  explicit DoctorsScreen(ErpStore &store, QWidget *parent = nullptr);

  const DoctorsScreenState &state() const { return m_state; }
  int tileColumns() const;

  // The page's operations (also reached through its buttons).
  QCoro::Task<> openDoctorDialog(std::optional<ReferralDoctorModel> doctor);
  QCoro::Task<> confirmDeleteDoctor(ReferralDoctorModel doctor);
  QCoro::Task<> toggleDoctorActive(qint64 doctorId);
  void viewDoctorLedger(qint64 doctorId);
  void setTab(const QString &key);
  void setDoctorSearch(const QString &text);

  // The commission ledger's operations. Loads are started, never awaited;
  // the lists shown are those of the load the store finished last.
  void onFilterLedger();
  void resetLedgerFilter();
  void tapPeriod(const QString &key);
  void chooseBreakdown(const QString &breakdown);
  void tapBreakdownEntry(const Json &entry);
  QCoro::Task<> pickDayDate();
  QCoro::Task<> pickMonth();
  QCoro::Task<> pickCustomDateRange();
  QCoro::Task<> exportLedgerCsv();
  QCoro::Task<> printVoucher(DoctorCommissionModel commission);
  QCoro::Task<> openSingleDisburseDialog(DoctorCommissionModel commission);
  QCoro::Task<> openDoctorDisburseDialog(ReferralDoctorModel doctor);
  QCoro::Task<> openTransactionHistoryDialog(std::optional<QString> scopeName, std::optional<qint64> doctorId,
                                             std::optional<qint64> commissionId);
  DoctorsLedgerTab *ledgerTab() const { return m_ledger; }

  // Draws what changed since the last refresh.
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildHeader();
  QWidget *buildTiles();
  QWidget *buildDirectory();
  QWidget *buildLedger();
  QString currency() const;
  std::optional<ReferralDoctorModel> doctorById(qint64 id) const;
  std::optional<DoctorCommissionModel> commissionById(qint64 id) const;

  ErpStore &m_store;
  DoctorsScreenState m_state;
  // One refresh per event-loop turn, however often the store notified.
  RefreshGate *m_gate = nullptr;

  WebResponsiveGrid *m_tilesGrid = nullptr;
  WebIconKpiCard *m_registered = nullptr;
  WebIconKpiCard *m_total = nullptr;
  WebIconKpiCard *m_paid = nullptr;
  WebIconKpiCard *m_unpaid = nullptr;
  WebTabStrip *m_tabs = nullptr;
  QStackedWidget *m_tabPages = nullptr;
  QLineEdit *m_search = nullptr;
  QStackedWidget *m_directoryBody = nullptr;
  DoctorsTable *m_table = nullptr;
  QWidget *m_empty = nullptr;
  DoctorsLedgerTab *m_ledger = nullptr;

  // What was drawn last, to skip what did not change.
  std::optional<std::pair<qint64, qint64>> m_drawnCounts;
};
