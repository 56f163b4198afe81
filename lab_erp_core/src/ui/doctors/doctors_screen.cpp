/*
 * Runs the doctors page: tiles on top, then a card with the directory and the ledger as two tabs.
 * User actions mostly follow one path: write m_state, call refresh() to draw it at once, then
 * start a store fetch where other records are needed. refresh() reads only m_state and m_store,
 * and RefreshGate is given it as its callback. Dialogs and pickers are coroutines started
 * detached; they take their arguments by value and, where they go on to use the page after
 * waiting, first check through PageAlive that it still exists.
 */
#include "ui/doctors/doctors_screen.h"

#include "ui/reports/report_documents.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "services/print/print_service.h"
#include "theme/erp_date_picker.h"
#include "theme/erp_date_range_picker.h"
#include "theme/erp_month_picker.h"
#include "theme/erp_notice_host.h"
#include "theme/erp_page_column.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/doctors/disburse_dialog.h"
#include "ui/doctors/doctor_form_dialog.h"
#include "ui/doctors/doctors_ledger_tab.h"
#include "ui/doctors/doctors_table.h"
#include "ui/doctors/transaction_history_dialog.h"
#include "ui/page_kit/confirm_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/single_run.h"

#include "models/clock.h"

#include <QDir>
#include <QEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Used for the header's buttons and for the one in the empty directory. The button has no parent
// yet, so the caller must hand it to a header or a layout. The icon is drawn white on a filled
// button and in the text colour on an outlined one.
QPushButton *headerButton(const QString &text, ErpGlyph glyph, bool filled, const QString &objectName) {
  auto *button =
      new QPushButton(ErpIcons::glyph(glyph, filled ? erpColor(ErpColor::white) : erpColor(ErpColor::text)), text);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(button, filled ? ErpButtonKind::filled : ErpButtonKind::outlined);
  return button;
}
} // namespace

// The store is kept by reference and must outlive the page. All widgets have to be built before
// the first refresh(), which uses the tiles, tabs, tables and ledger without null checks.
DoctorsScreen::DoctorsScreen(ErpStore &store, QWidget *parent)
    : QWidget(parent), m_store(store), m_state(DoctorsScreenState::startingAt(Clock::now())) {
  setObjectName(QStringLiteral("DoctorsScreen"));
  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("doctors"));
  column->addWidget(buildHeader());
  column->addWidget(buildTiles());

  // The strip starts without tabs, because their labels carry counts; refresh() adds them.
  m_tabs = new WebTabStrip({}, m_state.tab, [this](const QString &key) { setTab(key); });
  m_tabs->setObjectName(QStringLiteral("doctorsTabs"));
  m_tabPages = new QStackedWidget;
  // The order of these two calls fixes the page indexes that refresh() uses: 0 for the directory,
  // 1 for the ledger.
  m_tabPages->addWidget(buildDirectory());
  m_tabPages->addWidget(buildLedger());
  auto *cardBody = new QWidget;
  auto *cardColumn = new QVBoxLayout(cardBody);
  cardColumn->setContentsMargins(0, 0, 0, 0);
  cardColumn->setSpacing(0);
  cardColumn->addWidget(m_tabs);
  cardColumn->addWidget(m_tabPages);
  auto *card = new WebOutlineCard(
      m_store.profile(), ErpIcons::glyph(ErpGlyph::people), QStringLiteral("Doctor Referral & Commission Management"),
      QStringLiteral("Track referral shares, individual patient commissions, and payout ledger"), {}, cardBody,
      QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("doctorsCard"));
  column->addWidget(card);
  // The stretch takes the spare height, so a short card stays at the top instead of being pulled
  // apart.
  column->addStretch(1);

  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  // Draws what the store already holds, so the page is not blank while the fetch below is running.
  refresh();
  // A visit opens on fresh lists; the shell builds the page anew each time.
  Async::startDetached(m_store.fetchDoctors());
}

// Each button starts a coroutine of this page. The handlers return at once, since a click handler
// cannot wait for a dialog to close.
QWidget *DoctorsScreen::buildHeader() {
  QPushButton *history =
      headerButton(QStringLiteral("Transaction History"), ErpGlyph::history, false, QStringLiteral("doctorsHistory"));
  connect(history, &QPushButton::clicked, this, [this] {
    // Two empty ids mean no limit to a doctor or a commission; the tile for paid commission opens
    // the same view.
    Async::startDetached(
        openTransactionHistoryDialog(QStringLiteral("All Referral Doctors"), std::nullopt, std::nullopt));
  });
  QPushButton *exportLedger = headerButton(QStringLiteral("Export Commission Ledger"), ErpGlyph::download, false,
                                           QStringLiteral("doctorsExport"));
  // Runs once at a time, its ring turning until the file is written and opened.
  SingleRun::attach(exportLedger, [this] { return exportLedgerCsv(); });
  QPushButton *add =
      headerButton(QStringLiteral("Add Referral Doctor"), ErpGlyph::add, true, QStringLiteral("doctorsAdd"));
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(openDoctorDialog(std::nullopt)); });
  auto *header = new WebPageHeader(
      ErpIcons::glyph(ErpGlyph::medicalCase), QStringLiteral("Doctor Referral & Commission Ledger"),
      QStringLiteral("Manage consulting physicians, configure referral commissions, track automated billing shares, "
                     "and record payouts."),
      QStringLiteral("Referral Doctors"), {history, exportLedger, add});
  header->setObjectName(QStringLiteral("doctorsHeader"));
  return header;
}

// The cards are created with empty values and filled by refresh(). Clicks on the paid card and
// size changes of the grid both arrive in eventFilter().
QWidget *DoctorsScreen::buildTiles() {
  auto tile = [](const QString &label, ErpGlyph glyph, QRgb fg, QRgb bg, std::optional<QString> caption,
                 const QString &objectName) {
    auto *card = new WebIconKpiCard(label, QString(), caption, ErpIcons::glyph(glyph), erpColor(fg),
                                    erpColor(ErpColor::white), erpColor(bg));
    card->setObjectName(objectName);
    return card;
  };
  m_registered = tile(QStringLiteral("Registered Doctors"), ErpGlyph::people, ErpColor::primary, ErpColor::primarySoft,
                      std::nullopt, QStringLiteral("doctorsTileRegistered"));
  m_total = tile(QStringLiteral("Total Commission"), ErpGlyph::chart, ErpHue::violet600, ErpHue::violet50, std::nullopt,
                 QStringLiteral("doctorsTileTotal"));
  m_paid = tile(QStringLiteral("Paid Commission"), ErpGlyph::checkCircle, ErpColor::success, ErpColor::successSoft,
                QStringLiteral("Click to view payout history"), QStringLiteral("doctorsTilePaid"));
  // The card's click is recognised in eventFilter(), so the pointing hand and the caption are what
  // tell the user that it can be clicked.
  m_paid->setCursor(Qt::PointingHandCursor);
  m_paid->installEventFilter(this);
  m_unpaid = tile(QStringLiteral("Unpaid Commission"), ErpGlyph::wallet, ErpColor::error, ErpColor::errorSoft,
                  std::nullopt, QStringLiteral("doctorsTileUnpaid"));
  // Four columns is only the starting point; the grid's resize events then set the number that
  // fits its width.
  m_tilesGrid = new WebResponsiveGrid(4, 12, {m_registered, m_total, m_paid, m_unpaid});
  m_tilesGrid->setObjectName(QStringLiteral("doctorsTiles"));
  m_tilesGrid->installEventFilter(this);
  return m_tilesGrid;
}

// Builds the search row above a stack of two bodies, the table and the empty notice, between which
// refresh() switches.
QWidget *DoctorsScreen::buildDirectory() {
  auto *page = new QWidget;
  page->setObjectName(QStringLiteral("doctorsDirectory"));
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto *searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(16, 14, 16, 14);
  searchRow->setSpacing(10);
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("doctorSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search doctor by name, clinic, phone, or specialty..."));
  m_search->setAccessibleName(QStringLiteral("Search doctors"));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true);
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { setDoctorSearch(text); });
  searchRow->addWidget(m_search, 1);
  auto *searchButton =
      new QPushButton(ErpIcons::glyph(ErpGlyph::filter, erpColor(ErpColor::white)), QStringLiteral("Search"));
  searchButton->setObjectName(QStringLiteral("doctorSearchButton"));
  ErpTheme::setButtonKind(searchButton, ErpButtonKind::filled);
  // Typing already filters through setDoctorSearch(), so the button just draws the current state
  // again.
  connect(searchButton, &QPushButton::clicked, this, [this] { refresh(); });
  searchRow->addWidget(searchButton);
  column->addLayout(searchRow);
  auto *divider = new QFrame;
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  QPalette dividerPalette = divider->palette();
  dividerPalette.setColor(QPalette::WindowText, erpColor(ErpColor::border));
  divider->setPalette(dividerPalette);
  column->addWidget(divider);

  DoctorsTableActions actions;
  // The row also reports the wanted state, but it is dropped: the store call takes just the id and
  // toggles the doctor.
  actions.toggleActive = SingleRun::perRecord([this](qint64 id, bool) { return toggleDoctorActive(id); });
  actions.ledger = [this](qint64 id) { viewDoctorLedger(id); };
  // Rows report ids, and the doctor is looked up at the moment of the click. If it has left the
  // store's list by then, nothing opens. The same goes for the paid history, edit and remove
  // actions.
  actions.pay = [this](qint64 id) {
    if (auto doctor = doctorById(id)) Async::startDetached(openDoctorDisburseDialog(*doctor));
  };
  actions.paidHistory = [this](qint64 id) {
    if (auto doctor = doctorById(id))
      Async::startDetached(openTransactionHistoryDialog(doctor->name, id, std::nullopt));
  };
  actions.edit = [this](qint64 id) {
    if (auto doctor = doctorById(id)) Async::startDetached(openDoctorDialog(*doctor));
  };
  actions.remove = [this](qint64 id) {
    if (auto doctor = doctorById(id)) Async::startDetached(confirmDeleteDoctor(*doctor));
  };
  m_table = new DoctorsTable(actions);
  m_directoryBody = new QStackedWidget;
  // Must stay the first widget added, as refresh() reaches the table through widget(0).
  m_directoryBody->addWidget(new ErpDataTableScroll(m_table));

  m_empty = new QWidget;
  m_empty->setObjectName(QStringLiteral("doctorsEmpty"));
  auto *emptyColumn = new QVBoxLayout(m_empty);
  emptyColumn->setContentsMargins(24, 36, 24, 36);
  emptyColumn->setSpacing(8);
  emptyColumn->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::medicalCase), 56, erpColor(ErpColor::hint)), 0,
                         Qt::AlignHCenter);
  auto *emptyTitle =
      new ErpTextLabel(QStringLiteral("No Referral Doctors Registered Yet"), 15, 800, erpColor(ErpColor::text));
  emptyTitle->setObjectName(QStringLiteral("doctorsEmptyTitle"));
  emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
  emptyColumn->addWidget(new ErpTextLabel(QStringLiteral("Register referring physicians and hospitals to automatically "
                                                         "calculate referral shares upon patient billing."),
                                          12.5, 400, erpColor(ErpColor::textMuted)),
                         0, Qt::AlignHCenter);
  QPushButton *emptyAdd =
      headerButton(QStringLiteral("Add Referral Doctor"), ErpGlyph::add, true, QStringLiteral("doctorsEmptyAdd"));
  connect(emptyAdd, &QPushButton::clicked, this, [this] { Async::startDetached(openDoctorDialog(std::nullopt)); });
  emptyColumn->addSpacing(6);
  emptyColumn->addWidget(emptyAdd, 0, Qt::AlignHCenter);
  m_directoryBody->addWidget(m_empty);
  column->addWidget(m_directoryBody);
  return page;
}

// Connects the ledger tab's reports to this page's state and operations. The three table actions
// look the commission up by id in the store's current list and do nothing if it is no longer
// there.
QWidget *DoctorsScreen::buildLedger() {
  DoctorsLedgerActions actions;
  actions.tapPeriod = [this](const QString &key) { tapPeriod(key); };
  // refresh() shows the new choice at once, before the fetch has an answer. The state must be
  // written first, because onFilterLedger() builds its query from it.
  actions.chooseDoctor = [this](std::optional<qint64> id) {
    m_state.doctorFilterId = id;
    refresh();
    onFilterLedger();
  };
  actions.chooseStatus = [this](const QString &status) {
    m_state.statusFilter = status;
    refresh();
    onFilterLedger();
  };
  // No refresh and no fetch here: the text takes effect when the filter action runs or another
  // filter change sends the query.
  actions.editSearch = [this](const QString &text) { m_state.ledgerSearch = text; };
  actions.filter = [this] { onFilterLedger(); };
  actions.reset = [this] { resetLedgerFilter(); };
  actions.chooseBreakdown = [this](const QString &breakdown) { chooseBreakdown(breakdown); };
  actions.tapBreakdownEntry = [this](const Json &entry) { tapBreakdownEntry(entry); };
  actions.table.pay = [this](qint64 id) {
    if (auto c = commissionById(id)) Async::startDetached(openSingleDisburseDialog(*c));
  };
  actions.table.voucher = [this](qint64 id) {
    if (auto c = commissionById(id)) Async::startDetached(printVoucher(*c));
  };
  // Passing the commission's id as well as its doctor's narrows the history to this one entry,
  // unlike the directory's action, which passes the doctor alone.
  actions.table.history = [this](qint64 id) {
    if (auto c = commissionById(id))
      Async::startDetached(openTransactionHistoryDialog(c->doctorName, c->referralDoctorId, c->id));
  };
  m_ledger = new DoctorsLedgerTab(std::move(actions));
  return m_ledger;
}

// Without a session there is no lab to ask, so the rupee sign stands in.
QString DoctorsScreen::currency() const {
  return m_store.session() ? m_store.session()->lab.currencySymbol() : QStringLiteral("₹");
}

// Returns a copy, not a reference into the store's list, so a dialog can hold on to the doctor
// while a fetch replaces that list. An unknown id gives an empty result, which callers must test.
std::optional<ReferralDoctorModel> DoctorsScreen::doctorById(qint64 id) const {
  for (const ReferralDoctorModel &d : m_store.doctors())
    if (d.id == id) return d;
  return std::nullopt;
}

// Works like doctorById(), on the commissions loaded at present; an entry that the current filter
// left out of them is not found.
std::optional<DoctorCommissionModel> DoctorsScreen::commissionById(qint64 id) const {
  for (const DoctorCommissionModel &c : m_store.commissions())
    if (c.id == id) return c;
  return std::nullopt;
}

int DoctorsScreen::tileColumns() const { return m_tilesGrid->columns(); }

// Watches two widgets from buildTiles() and consumes nothing: QWidget::eventFilter() returns
// false, so both still handle their own events.
bool DoctorsScreen::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tilesGrid && event->type() == QEvent::Resize) {
    const int columns = DoctorsDirectory::tileColumns(m_tilesGrid->width());
    // Sets the columns only when the number changes, so dragging the window edge does not lay the
    // tiles out again at every step.
    if (columns != m_tilesGrid->columns()) m_tilesGrid->setColumns(columns);
  }
  // Acts on release, and only inside the card, so a user who presses and then slides off can still
  // back out. position() is relative to the watched card, as rect() is.
  if (watched == m_paid && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
      m_paid->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
    Async::startDetached(
        openTransactionHistoryDialog(QStringLiteral("All Referral Doctors"), std::nullopt, std::nullopt));
  return QWidget::eventFilter(watched, event);
}

// No fetch is needed, since both tabs draw from lists the store already holds.
void DoctorsScreen::setTab(const QString &key) {
  m_state.tab = key;
  refresh();
}

// The filter works on the doctors in memory, so each keystroke redraws the page without asking the
// store for anything.
void DoctorsScreen::setDoctorSearch(const QString &text) {
  m_state.doctorSearch = text;
  refresh();
}

// Reached from a directory row. The state object makes the change; the refresh then shows it, and
// the fetch loads the records for the query that results.
void DoctorsScreen::viewDoctorLedger(qint64 doctorId) {
  m_state.viewDoctorLedger(doctorId);
  refresh();
  onFilterLedger();
}

// Redraws the whole page from m_state and the store and starts no fetch, so it may be called as
// often as needed. The tiles are computed from all doctors, while the directory rows are also
// narrowed by the search text.
void DoctorsScreen::refresh() {
  const QList<ReferralDoctorModel> &doctors = m_store.doctors();
  const QString symbol = currency();
  const DoctorsTiles tiles = DoctorsDirectory::tiles(doctors, symbol);
  m_registered->setValue(tiles.registered);
  m_total->setValue(tiles.total);
  m_paid->setValue(tiles.paid);
  m_unpaid->setValue(tiles.unpaid);

  // The tabs are set anew only when a count changes. With 12 doctors and 40 commissions the pair
  // is {12, 40}; typing in the search leaves it so and the strip is not touched, while a 13th
  // doctor makes it {13, 40} and the labels are replaced.
  const std::pair<qint64, qint64> counts{doctors.size(), m_store.commissions().size()};
  if (m_drawnCounts != counts) {
    m_drawnCounts = counts;
    m_tabs->setTabs({{DoctorsScreenState::kDirectoryTab, QStringLiteral("Doctors Directory"),
                      ErpIcons::glyph(ErpGlyph::person), counts.first},
                     {DoctorsScreenState::kCommissionsTab, QStringLiteral("Commission Ledger & Payouts"),
                      ErpIcons::glyph(ErpGlyph::receipt), counts.second}});
  }
  // Applied on every refresh and after setTabs(), so the selection follows m_state even when the
  // tabs were just replaced.
  m_tabs->setSelectedKey(m_state.tab);
  // Any key other than the commissions tab's falls back to the directory, matching the test that
  // activates the table below.
  m_tabPages->setCurrentIndex(m_state.tab == DoctorsScreenState::kCommissionsTab ? 1 : 0);

  const QList<DoctorRow> rows = DoctorsDirectory::rows(doctors, m_state.doctorSearch, symbol);
  // Only the shown tab's table holds rows, so the hidden one neither builds
  // row widgets nor makes the card as tall as its list.
  m_table->setActive(m_state.tab != DoctorsScreenState::kCommissionsTab);
  m_table->setRows(rows);
  m_directoryBody->setCurrentWidget(rows.isEmpty() ? m_empty : m_directoryBody->widget(0));
  // The ledger gets the same state, store and currency symbol in the same pass, so both tabs agree
  // on what they show.
  m_ledger->refresh(m_state, m_store, symbol);
}

// An empty doctor opens the form for a new entry, a filled one for editing. PageAlive is created
// before the wait because the page can be destroyed while the dialog is open; it must be tested
// before any member is used again. An empty result means nothing was saved and ends without a
// fetch.
QCoro::Task<> DoctorsScreen::openDoctorDialog(std::optional<ReferralDoctorModel> doctor) {
  PageAlive page(this);
  QCoro::Task<std::optional<QString>> shown = showDoctorFormDialog(this, m_store, std::move(doctor));
  const std::optional<QString> saved = co_await std::move(shown);
  if (!page || !saved) co_return;
  Async::startDetached(m_store.fetchDoctors());
}

// Takes the doctor by value, since its id is still needed after the dialog closes and the store's
// list may have changed by then. Only an explicit yes on a page that still exists reaches the
// delete call.
QCoro::Task<> DoctorsScreen::confirmDeleteDoctor(ReferralDoctorModel doctor) {
  PageAlive page(this);
  QCoro::Task<bool> asked =
      showConfirmDialog(this, QStringLiteral("Delete Referral Doctor"),
                        QStringLiteral("Remove doctor [") + doctor.name + QStringLiteral("] from referral list?"),
                        QStringLiteral("Cancel"), QStringLiteral("Delete Doctor"));
  const bool confirmed = co_await std::move(asked);
  if (!page || !confirmed) co_return;
  QCoro::Task<bool> call = m_store.deleteDoctor(doctor.id);
  // Nothing after this wait uses the page, so no second check is needed.
  co_await std::move(call);
}

// Needs no PageAlive: the store is called before the wait and no member is used after it. The task
// ends when the store call does, which is what SingleRun has to wait for.
QCoro::Task<> DoctorsScreen::toggleDoctorActive(qint64 doctorId) {
  QCoro::Task<bool> call = m_store.toggleDoctorStatus(doctorId);
  co_await std::move(call);
}

// ---- commission ledger -------------------------------------------------------------

void DoctorsScreen::onFilterLedger() { Async::startDetached(m_store.fetchDoctors(m_state.ledgerQuery())); }

// Fetches without a query, unlike onFilterLedger(), so the store loads without any ledger filter.
// The refresh before it clears the controls at once.
void DoctorsScreen::resetLedgerFilter() {
  m_state.resetLedgerFilter();
  refresh();
  Async::startDetached(m_store.fetchDoctors());
}

// The state decides what a tap means. The three picking cases return early, because their
// coroutines do their own refresh and fetch once a date is chosen; only the fetch case goes on to
// the two calls at the end.
void DoctorsScreen::tapPeriod(const QString &key) {
  switch (m_state.tapPeriod(key)) {
  case LedgerPeriodTap::pickDay: Async::startDetached(pickDayDate()); return;
  case LedgerPeriodTap::pickMonth: Async::startDetached(pickMonth()); return;
  case LedgerPeriodTap::pickRange: Async::startDetached(pickCustomDateRange()); return;
  case LedgerPeriodTap::fetch: break;
  }
  refresh();
  onFilterLedger();
}

// The store holds the daily and the monthly summary side by side, so switching between them is a
// redraw without a fetch.
void DoctorsScreen::chooseBreakdown(const QString &breakdown) {
  m_state.breakdown = breakdown;
  refresh();
}

void DoctorsScreen::tapBreakdownEntry(const Json &entry) {
  // A false result means that the entry gave no filter to apply, so neither a redraw nor a fetch
  // follows.
  if (!m_state.applyBreakdownEntry(entry)) return;
  refresh();
  onFilterLedger();
}

namespace {
// The earliest day offered by both the day picker and the range picker.
const QDate kFirstPickable(2020, 1, 1);
}

// Opens on the day held in the state. The last day offered is 365 days from now, not a calendar
// year, so if a 29 February lies between it falls one day short of the same date next year.
// Cancelling applies nothing and starts no fetch.
QCoro::Task<> DoctorsScreen::pickDayDate() {
  PageAlive page(this);
  const QDateTime now = Clock::now();
  QCoro::Task<std::optional<QDate>> picked =
      ErpDatePicker::pick(this, m_state.dayDate.date(), kFirstPickable, now.addDays(365).date());
  const std::optional<QDate> day = co_await std::move(picked);
  if (!page || !day) co_return;
  m_state.applyPickedDay(*day);
  refresh();
  onFilterLedger();
}

// Follows the same steps as pickDayDate(), but hands the picker no earliest or latest day.
QCoro::Task<> DoctorsScreen::pickMonth() {
  PageAlive page(this);
  QCoro::Task<std::optional<QDate>> picked =
      ErpMonthPicker::pick(this, m_state.monthDate.date(), QStringLiteral("Select Month (Monthly Filter)"));
  const std::optional<QDate> month = co_await std::move(picked);
  if (!page || !month) co_return;
  m_state.applyPickedMonth(*month);
  refresh();
  onFilterLedger();
}

// The state proposes the range the picker opens with, given the current time. Both ends of the
// answer are applied in one call, so no refresh or query sees a new start with an old end.
QCoro::Task<> DoctorsScreen::pickCustomDateRange() {
  PageAlive page(this);
  const QDateTime now = Clock::now();
  const auto [start, end] = m_state.rangePickerInitial(now);
  QCoro::Task<std::optional<ErpDateRange>> picked =
      ErpDateRangePicker::pick(this, ErpDateRange{start, end}, kFirstPickable, now.addDays(365).date());
  const std::optional<ErpDateRange> range = co_await std::move(picked);
  if (!page || !range) co_return;
  m_state.applyPickedRange(range->start, range->end);
  refresh();
  onFilterLedger();
}

// Writes the file, then reports either the failure or the place it was saved. The page is checked
// before both messages, since it may have been left while the file was being written.
QCoro::Task<> DoctorsScreen::exportLedgerCsv() {
  PageAlive page(this);
  // Counted before the wait: a fetch may replace the commissions in the meantime, and the notice
  // must give the number that was handed to the export.
  const qsizetype rows = m_store.commissions().size();
  std::optional<QString> path;
  QString failure;
  // An exception leaves path empty and its text in failure, so the code after the block can tell
  // the two outcomes apart by path alone.
  try {
    // The commissions as the store holds them now, whatever filter loaded them.
    QCoro::Task<QString> written = DesktopPrintService::exportDoctorLedgerCsv(m_store.commissions());
    path = co_await std::move(written);
  } catch (const std::exception &e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!page) co_return;
  if (!path) {
    m_store.triggerAlert(QStringLiteral("Export Failed"),
                         QStringLiteral("The commission ledger could not be written: ") + failure);
    co_return;
  }
  // The path is appended after arg() has run, so a percent sign in a folder name is not taken for
  // a placeholder.
  ErpNotice notice{QStringLiteral("Exported %1 commission(s) to ").arg(rows) + QDir::toNativeSeparators(*path)};
  notice.duration = std::chrono::milliseconds(6000);
  ErpNoticeHost::show(this, std::move(notice));
}

QCoro::Task<> DoctorsScreen::printVoucher(DoctorCommissionModel commission) {
  // The voucher is written from the session, which is dereferenced below, so without one there is
  // nothing to print.
  if (!m_store.session()) co_return;
  ReportDocuments::PageTexts texts{
      QStringLiteral("The voucher could not be written: "), QStringLiteral("Could Not Open the Voucher"),
      QStringLiteral("The voucher was saved to "), QStringLiteral("Voucher opened for printing: ")};
  QCoro::Task<> printing = ReportDocuments::printPage(
      this, m_store, DesktopPrintService::writeCommissionVoucherHtml(std::move(commission), *m_store.session()),
      std::move(texts));
  co_await std::move(printing);
}

// Pays one commission. value_or(false) treats an empty answer like a plain no, so only a confirmed
// payment on a living page loads the lists again.
QCoro::Task<> DoctorsScreen::openSingleDisburseDialog(DoctorCommissionModel commission) {
  PageAlive page(this);
  QCoro::Task<std::optional<bool>> shown = showSingleCommissionDisburseDialog(this, m_store, std::move(commission));
  const std::optional<bool> paid = co_await std::move(shown);
  if (!page || !paid.value_or(false)) co_return;
  Async::startDetached(m_store.fetchDoctors());
}

// The same sequence for a doctor's commissions taken together; the fetch afterwards brings the new
// paid and unpaid amounts to the tiles and rows.
QCoro::Task<> DoctorsScreen::openDoctorDisburseDialog(ReferralDoctorModel doctor) {
  PageAlive page(this);
  QCoro::Task<std::optional<bool>> shown = showDoctorAggregateDisburseDialog(this, m_store, std::move(doctor));
  const std::optional<bool> paid = co_await std::move(shown);
  if (!page || !paid.value_or(false)) co_return;
  Async::startDetached(m_store.fetchDoctors());
}

// The one way into the history for all callers, and the two ids set its scope: both empty for all
// doctors, a doctor's id alone for that doctor, both for a single commission. The page is not used
// after the wait, so it needs no check.
QCoro::Task<> DoctorsScreen::openTransactionHistoryDialog(std::optional<QString> scopeName,
                                                          std::optional<qint64> doctorId,
                                                          std::optional<qint64> commissionId) {
  QCoro::Task<> shown = showTransactionHistoryDialog(this, m_store, std::move(scopeName), doctorId, commissionId);
  co_await std::move(shown);
}
