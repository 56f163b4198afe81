#pragma once
// The right column of the test entry page: category chips, the test search,
// the test list, the selected tests and the bill. It shows the page's state
// and writes the receptionist's changes into it; the money rules live in
// TestEntryBilling.
#include "models/catalog_records.h"
#include "pages/entry/entry_catalog_view.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class StoreView;
class ErpCardFrame;
class ErpChoiceChip;
class ErpTextLabel;
class QHBoxLayout;
class QLineEdit;
class QListView;
class QPushButton;
class TestEntryScreenState;
class TestListModel;
class WebBlueCard;
class ErpFlowLayout;
template <typename T> class ErpDropdown;

class TestEntryBillingPanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TestEntryBillingPanel)
public:
  // `changed` redraws the page after a change made here.
  TestEntryBillingPanel(const StoreView &store, TestEntryScreenState &state, std::function<void()> changed,
                        QWidget *parent = nullptr);
  ~TestEntryBillingPanel() override;

  void refresh(const QString &symbol);

  QListView *testList() const { return m_list; }
  // The line of the test list at `row`: its header link or its tick row.
  QRect lineRect(int row) const;
  QRect headerLinkRect(int row) const;
  // A click on a line: a test row ticks or unticks, a header's link selects
  // or unselects its group.
  void clickLine(int row, bool onLink);

  // The panel's Tab stops in the order of the work: the search, the test
  // list (one stop), the discount chips (one stop: the arrows move between
  // them, Space picks), then the bill's fields top to bottom.
  QList<QWidget *> billingChain() const;
  // Stops that only refine the work (category chips, the selected tests'
  // remove buttons, "Auto" and "Full" beside their boxes): reachable, after
  // the page's save buttons.
  QList<QWidget *> refiningStops() const;
  // The discount's mode and quick chips, left to right.
  QList<QWidget *> discountChips() const;
  // True once after chips were built again, whose Tab stops need placing.
  bool takeChainChanged() {
    const bool was = m_chainChanged;
    m_chainChanged = false;
    return was;
  }
  // Enter in the bill's last fields (paid amount, mode) runs this.
  void setOnEnterInLastField(std::function<void()> run) { m_enterInLastField = std::move(run); }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildBill();
  QLineEdit *moneyBox(const QString &objectName, const QString &hint);
  void changed() { m_changed(); }
  void rebuildCategoryChips(const QStringList &categories);
  void refreshSelectedChips(const QString &symbol);

  const StoreView &m_store;
  TestEntryScreenState &m_state;
  std::function<void()> m_changed;
  std::function<void()> m_enterInLastField;
  bool m_chainChanged = true;
  // The one discount chip Tab stops on: the last one the arrows reached.
  void setDiscountStop(QWidget *chip);
  QList<QWidget *> m_quickChips;
  QPushButton *m_roundOffAuto = nullptr;
  QPushButton *m_paidFull = nullptr;

  WebBlueCard *m_card = nullptr;
  QWidget *m_chipRow = nullptr;
  ErpFlowLayout *m_chipLayout = nullptr;
  QStringList m_drawnCategories;
  QList<ErpChoiceChip *> m_categoryChips;
  QLineEdit *m_search = nullptr;
  QListView *m_list = nullptr;
  ErpTextLabel *m_emptyList = nullptr;
  TestListModel *m_model = nullptr;
  // What the list, the chips and the groups were last drawn from.
  bool m_drawnOnce = false;
  QList<TestCatalogItem> m_drawnCatalog;
  QString m_drawnCategory;
  QString m_drawnSearch;
  QList<qint64> m_drawnSelectedIds;
  QList<TestCatalogGroup> m_drawnGroups;
  ErpCardFrame *m_selectedBox = nullptr;
  ErpTextLabel *m_selectedTitle = nullptr;
  ErpFlowLayout *m_selectedFlow = nullptr;
  QList<TestCatalogItem> m_drawnSelected;
  QList<std::pair<qint64, QPushButton *>> m_selectedChips; // in the flow's order
  QString m_drawnSymbol;

  ErpTextLabel *m_gross = nullptr;
  ErpChoiceChip *m_flatChip = nullptr;
  ErpChoiceChip *m_percentChip = nullptr;
  ErpTextLabel *m_discountLabel = nullptr;
  QLineEdit *m_discount = nullptr;
  QLineEdit *m_discountReason = nullptr;
  ErpTextLabel *m_deducted = nullptr;
  QLineEdit *m_approver = nullptr;
  ErpTextLabel *m_surchargeLabel = nullptr;
  QLineEdit *m_surcharge = nullptr;
  ErpTextLabel *m_roundOffLabel = nullptr;
  QLineEdit *m_roundOff = nullptr;
  ErpTextLabel *m_net = nullptr;
  ErpTextLabel *m_paidLabel = nullptr;
  QLineEdit *m_paid = nullptr;
  ErpDropdown<QString> *m_mode = nullptr;
  ErpCardFrame *m_statusStrip = nullptr;
  ErpTextLabel *m_statusLabel = nullptr;
  ErpTextLabel *m_statusAmount = nullptr;
};
