#pragma once
// StaffScreen: the "Users & Permission" page. Three figure tiles, role chips
// with a search box, and the staff directory with per-row suspend/activate
// and delete; new accounts through the "Add Staff Member" dialog. The store
// filters, counts and changes; the page keeps only its search text and role
// filter and redraws only what changed.
#include "pages/page_kit/drawn_value.h"
#include "pages/staff/staff_screen_state.h"

#include <QWidget>
#include <qcorotask.h>

class ErpChoiceChip;
class ErpStore;
class ErpTextLabel;
class QLineEdit;
class RefreshGate;
class StaffTable;
class WebLeftBorderKpiCard;
class WebOutlineCard;
class WebPageHeader;
class WebResponsiveGrid;

class StaffScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StaffScreen)
public:
  // Starts loading the staff list without waiting.
  explicit StaffScreen(ErpStore &store, QWidget *parent = nullptr);

  const StaffScreenState &state() const { return m_state; }
  // A role chip: sets the filter, redraws, then reloads with it.
  void chooseRole(const QString &role);
  // Enter in the search box or its arrow: reloads with the search as typed.
  void runSearch();
  QCoro::Task<> openCreateStaffDialog();
  void refresh();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildHeader();
  QWidget *buildTiles();
  QWidget *buildFilters();
  QWidget *buildDirectory();
  QCoro::Task<> reload();

  ErpStore &m_store;
  StaffScreenState m_state;
  RefreshGate *m_gate = nullptr;

  WebPageHeader *m_header = nullptr;
  WebResponsiveGrid *m_tilesGrid = nullptr;
  QList<WebLeftBorderKpiCard *> m_tiles;
  QList<ErpChoiceChip *> m_chips;
  QLineEdit *m_search = nullptr;
  WebOutlineCard *m_directory = nullptr;
  QWidget *m_tableScroll = nullptr;
  QWidget *m_empty = nullptr;
  StaffTable *m_table = nullptr;
  DrawnValue<QList<StaffRow>> m_drawnRows;
};
