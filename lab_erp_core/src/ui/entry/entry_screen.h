#pragma once
// The New Test Entry page: registers a patient (or links one on record),
// records the visit and sample, selects and bills the tests and saves it all
// as one test entry, optionally printing the bill or the case sheet.
//
// The page's state (pages/entry) holds every value; the widgets are
// built once and refresh() only sets what differs, so a store notification
// never disturbs the editor being typed in.
#include "models/json.h"
#include "models/patient_records.h"
#include "pages/entry/entry_screen_state.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcorotask.h>

class RefreshGate;
class SingleRun;
class ErpStore;
class ErpCardFrame;
class ErpTextLabel;
class QAbstractButton;
class QBoxLayout;
class ErpMultilineField;
class ErpToggleSwitch;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TestEntryBillingPanel;
class QHBoxLayout;
class QVBoxLayout;
class WebResponsiveGrid;
class ErpDropdownBase;
template <typename T> class ErpDropdown;

class TestEntryScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TestEntryScreen)
public:
  using SavedCallback = std::function<void(const DiagnosticReportModel &)>;
  // `initialPatient` is loaded into the form once, here. `derived` is the
  // one kept beside `store` (the shell's).
  TestEntryScreen(ErpStore &store, DerivedLists &derived, std::optional<PatientModel> initialPatient,
                  SavedCallback onSaved, QWidget *parent = nullptr);
  ~TestEntryScreen() override;

  // The patient the page was opened with.
  const std::optional<PatientModel> &formPatient() const { return m_formPatient; }
  const TestEntryScreenState &state() const { return m_state; }

  // The three save buttons; completes when the save and its printout are over.
  QCoro::Task<> submit(bool openBill = false, bool openCaseSheet = false);
  // "Select Existing Patient" and a tap on the UHID box.
  QCoro::Task<> openPatientPicker();
  // The referral "Add": the doctor form, then the doctors fetched again.
  QCoro::Task<> addReferralDoctor();

  // Sets every widget from the state and the store; rebuilds nothing.
  void refresh();

private:
  struct TextBinding {
    QLineEdit *edit;
    QString TestEntryScreenState::*field;
  };

  QWidget *buildLeftColumn();
  QWidget *buildPatientCard();
  QWidget *buildSampleCard();
  QWidget *buildNotesCard();
  QWidget *buildActionBar();
  // A box bound to one text of the state: typing writes the state, then `after`.
  QLineEdit *textBox(const QString &objectName, const QString &hint, QString TestEntryScreenState::*field,
                     std::function<void()> after = {});
  ErpMultilineField *notesBox(const QString &objectName, const QString &hint, QString TestEntryScreenState::*field);
  ErpDropdown<QString> *selector(const QString &objectName, const QList<std::pair<QString, QString>> &choices,
                                 std::function<std::optional<QString>()> value,
                                 std::function<void(const QString &)> choose);
  // A line of four fields: side by side, or two and two on a narrow form.
  WebResponsiveGrid *fourFields(const QList<QWidget *> &fields);
  // The tests, the bill and the saves: in the side column, or under the form.
  void placeBilling(bool beside);
  void arrange(int width);
  // Puts the Tab stops in the order of the work: patient, sample and notes,
  // the test search and list, the bill, the saves, then the chips.
  void orderTabChain();
  // Enter in the bill's last fields: "Save Entry" when the form can be saved.
  void saveFromKeyboard();
  // Asks whether the numeric approver was meant as the discount: true to apply.
  QCoro::Task<bool> askDiscountPrompt(QString value);
  // Writes the bill or the case sheet of the saved entry, hands it to the
  // system and waits for its answer; then a notice says where the file went,
  // or an alert says it could not be written or names the file the system
  // would not open.
  QCoro::Task<> printSaved(DiagnosticReportModel report, bool bill);

  ErpStore &m_store;
  DerivedLists &m_derived;
  std::optional<PatientModel> m_formPatient;
  SavedCallback m_onSaved;
  TestEntryScreenState m_state;
  RefreshGate *m_gate = nullptr;

  QScrollArea *m_scroll = nullptr;
  QVBoxLayout *m_column = nullptr;
  QWidget *m_side = nullptr;
  QVBoxLayout *m_sideColumn = nullptr;
  QScrollArea *m_sideScroll = nullptr;
  QHBoxLayout *m_saveRow = nullptr;
  bool m_billingBeside = false;
  QList<WebResponsiveGrid *> m_fourFieldRows;
  QList<WebResponsiveGrid *> m_threeFieldRows;
  QBoxLayout *m_identityRows = nullptr;
  QBoxLayout *m_ageReferralRow = nullptr;
  QList<TextBinding> m_texts;
  QList<std::pair<ErpMultilineField *, QString TestEntryScreenState::*>> m_notes;
  QList<std::function<void()>> m_selectorRefreshers;
  ErpCardFrame *m_linkedBanner = nullptr;
  ErpTextLabel *m_linkedText = nullptr;
  QPushButton *m_uhidBox = nullptr;
  ErpTextLabel *m_nameError = nullptr;
  ErpDropdown<QString> *m_referral = nullptr;
  QPushButton *m_addReferral = nullptr;
  QList<ReferralChoice> m_drawnReferrals;
  QWidget *m_branchField = nullptr;
  ErpDropdown<qint64> *m_branch = nullptr;
  QList<BranchModel> m_drawnBranches;
  ErpCardFrame *m_statStrip = nullptr;
  ErpToggleSwitch *m_stat = nullptr;
  QList<QPushButton *> m_actions;
  SingleRun *m_saveRun = nullptr;
  QPushButton *m_clear = nullptr;
  QWidget *m_leftColumn = nullptr;
  QWidget *m_actionBar = nullptr;
  TestEntryBillingPanel *m_billing = nullptr;
};
