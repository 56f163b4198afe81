/*
 * Builds the staff page from four stacked sections and keeps them in step with the store. The
 * build methods create each widget once with placeholder figures and keep pointers to it;
 * refresh() then writes the store's session, figures and staff list into those same widgets. User
 * input goes the other way: chips and the search box change m_state and start a fetch, while row
 * buttons and the dialog call the store. refresh() uses the stored pointers unchecked, so every
 * section has to be built before its first call.
 */
#include "ui/staff/staff_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_empty_state.h"
#include "theme/erp_page_column.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"
#include "ui/staff/staff_form_dialog.h"
#include "ui/staff/staff_table.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each tone has its own case and there is no default label, so a compiler can warn when a new tone
// is left out. The last return covers a value outside the enum.
QColor toneColor(StaffTileTone tone) {
  switch (tone) {
  case StaffTileTone::doctors: return erpColor(ErpHue::cyan600);
  case StaffTileTone::operations: return erpColor(ErpColor::success);
  case StaffTileTone::security: return erpColor(ErpHue::violet600);
  }
  return erpColor(ErpHue::cyan600);
}
} // namespace

// The sections come first because refresh() writes into their widgets. The direct refresh() draws
// what the store already holds, so the page isn't blank while the fetch runs.
StaffScreen::StaffScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("StaffScreen"));
  QVBoxLayout *column = addErpPageColumn(this, QStringLiteral("staff"));
  column->addWidget(buildHeader());
  column->addWidget(buildTiles());
  column->addWidget(buildFilters());
  column->addWidget(buildDirectory());
  // Takes the spare height, so the sections stay together at the top.
  column->addStretch(1);

  // The page's own subscription: a child of the page, so it ends with it.
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  refresh();
  // Every visit reloads; the shell builds the page anew each time.
  Async::startDetached(m_store.fetchStaff());
}

QWidget *StaffScreen::buildHeader() {
  auto *add = new QPushButton(ErpIcons::glyph(ErpGlyph::personAdd, erpColor(ErpColor::white)),
                              QStringLiteral("Add Staff Member"));
  add->setObjectName(QStringLiteral("staffAdd"));
  add->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(add, ErpButtonKind::filled);
  ErpTheme::setButtonColors(add, erpColor(ErpColor::success), erpColor(ErpColor::white));
  // A click handler can't await, so the coroutine runs detached and has to check for itself that
  // the page still exists.
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(openCreateStaffDialog()); });
  m_header =
      new WebPageHeader(ErpIcons::glyph(ErpGlyph::personGear), QStringLiteral("Staff & Pathologists Management"),
                        StaffScreenState::headerSubtitle(QString()), QStringLiteral("Users & Permission"), {add});
  m_header->setObjectName(QStringLiteral("staffHeader"));
  return m_header;
}

QWidget *StaffScreen::buildTiles() {
  // Empty figures supply the labels, tags and tones; refresh() fills in the real values later.
  // Names are matched by position, so a further tile needs a further name here.
  const QList<StaffTile> tiles = StaffScreenState::tiles(StaffStatsModel{});
  const QString names[] = {QStringLiteral("staffTilePathologists"), QStringLiteral("staffTileOperations"),
                           QStringLiteral("staffTileAccounts")};
  QList<QWidget *> cells;
  for (int i = 0; i < tiles.size(); ++i) {
    const QColor tone = toneColor(tiles[i].tone);
    auto *tile = new WebLeftBorderKpiCard(tiles[i].label, tiles[i].tag, tone, tiles[i].value, tiles[i].caption, tone);
    tile->setObjectName(names[i]);
    m_tiles << tile;
    cells << tile;
  }
  m_tilesGrid = new WebResponsiveGrid(3, 12, cells);
  m_tilesGrid->setObjectName(QStringLiteral("staffTiles"));
  // The grid's own resize events arrive in eventFilter(), which picks the column count from its
  // width.
  m_tilesGrid->installEventFilter(this);
  return m_tilesGrid;
}

QWidget *StaffScreen::buildFilters() {
  auto *row = new QWidget;
  auto *flow = new ErpFlowLayout(8, 8, row);
  const QString names[] = {QStringLiteral("staffChipAll"), QStringLiteral("staffChipPathologist"),
                           QStringLiteral("staffChipTechnician"), QStringLiteral("staffChipPhlebotomist"),
                           QStringLiteral("staffChipFrontDesk")};
  const QList<StaffRoleChip> chips = StaffScreenState::chips(StaffStatsModel{});
  for (int i = 0; i < chips.size(); ++i) {
    // Copied out of the local list, because the chip's callback runs long after that list is gone.
    const QString role = chips[i].role;
    auto *chip = new ErpChoiceChip(chips[i].label, role == m_state.roleFilter, [this, role] { chooseRole(role); });
    chip->setObjectName(names[i]);
    m_chips << chip;
    flow->addWidget(chip);
  }
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("staffSearch"));
  m_search->setFixedWidth(240);
  // A slightly smaller face keeps the whole hint inside the 240 px box
  // between its search mark and its arrow.
  m_search->setFont(ErpTheme::font(12));
  // Negative side margins give the text 4 px more on each side, 8 px in all.
  m_search->setTextMargins(-4, 0, -4, 0);
  m_search->setFixedHeight(38);
  m_search->setPlaceholderText(QStringLiteral("Search Name / Email / Phone..."));
  m_search->setAccessibleName(QStringLiteral("Search staff"));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  QAction *go = m_search->addAction(ErpIcons::glyph(ErpGlyph::arrowForward, erpColor(ErpColor::primary)),
                                    QLineEdit::TrailingPosition);
  go->setObjectName(QStringLiteral("staffSearchGo"));
  go->setToolTip(QStringLiteral("Search"));
  // Typing alone changes nothing; Enter or the arrow reloads.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.search = text; });
  connect(m_search, &QLineEdit::returnPressed, this, [this] { runSearch(); });
  connect(go, &QAction::triggered, this, [this] { runSearch(); });
  flow->addWidget(m_search);
  auto *card = new ErpCard(row, m_store.profile(), QMargins(14, 12, 14, 12));
  card->setObjectName(QStringLiteral("staffFilters"));
  return card;
}

QWidget *StaffScreen::buildDirectory() {
  // The table or the empty text, one shown at a time; the body takes the
  // height of the one shown.
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Both callbacks pass only the record's id to the store. The table's rows change when refresh()
  // next reads the store's list.
  m_table = new StaffTable({SingleRun::perRecord([this](qint64 id) { return m_store.toggleStaffStatus(id); }),
                            SingleRun::perRecord([this](qint64 id) { return m_store.deleteStaff(id); })});
  m_tableScroll = new ErpDataTableScroll(m_table);
  column->addWidget(m_tableScroll);
  m_empty =
      erpEmptyStateLabel(QStringLiteral("No staff accounts found matching filter."), QStringLiteral("staffEmpty"));
  column->addWidget(m_empty);
  m_directory = new WebOutlineCard(m_store.profile(), ErpIcons::glyph(ErpGlyph::people),
                                   QStringLiteral("Laboratory Staff Directory"), StaffScreenState::directorySubtitle(0),
                                   {}, body, QMargins(0, 0, 0, 0));
  m_directory->setObjectName(QStringLiteral("staffDirectory"));
  return m_directory;
}

// Sets the columns only when the count differs, so a resize that stays within one layout causes no
// regrouping. The event always goes on to the base class, so the grid still handles its own
// resize.
bool StaffScreen::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_tilesGrid && event->type() == QEvent::Resize) {
    const int columns = StaffScreenState::tileColumns(m_tilesGrid->width());
    if (columns != m_tilesGrid->columns()) m_tilesGrid->setColumns(columns);
  }
  return QWidget::eventFilter(watched, event);
}

// The redraw before the fetch marks the new chip at once; the rows still come from the list the
// store holds at that moment.
void StaffScreen::chooseRole(const QString &role) {
  m_state.roleFilter = role;
  refresh();
  Async::startDetached(reload());
}

// The text needs no reading here, since each edit has already put it in m_state.
void StaffScreen::runSearch() { Async::startDetached(reload()); }

QCoro::Task<> StaffScreen::reload() {
  // The store trims both and leaves out empty ones.
  QCoro::Task<> fetch = m_store.fetchStaff(m_state.search, m_state.roleFilter);
  co_await std::move(fetch);
}

// Safe to repeat: it sets values on existing widgets and adds none. Tiles and chips are matched by
// index, so the state must return them in the same number and order for real figures as for the
// empty ones used when building.
void StaffScreen::refresh() {
  const std::optional<LabSession> &session = m_store.session();
  m_header->setSubtitle(StaffScreenState::headerSubtitle(session ? session->lab.name : QString()));
  const StaffStatsModel &stats = m_store.staffStats();
  const QList<StaffTile> tiles = StaffScreenState::tiles(stats);
  for (int i = 0; i < tiles.size(); ++i) {
    m_tiles[i]->setValue(tiles[i].value);
    m_tiles[i]->setCaption(tiles[i].caption);
  }
  const QList<StaffRoleChip> chips = StaffScreenState::chips(stats);
  for (int i = 0; i < chips.size(); ++i) {
    m_chips[i]->setLabel(chips[i].label);
    m_chips[i]->setSelected(chips[i].role == m_state.roleFilter);
  }
  const QList<StaffMemberModel> &staff = m_store.staff();
  m_directory->setSubtitle(StaffScreenState::directorySubtitle(staff.size()));
  // Without a session there is no own id, so no row can be matched to the signed-in account.
  const std::optional<qint64> selfId = session ? std::optional<qint64>(session->user.id) : std::nullopt;
  // The table is touched only when the computed rows differ from those last drawn. The own id is
  // part of that computation, so a change of session can redraw an unchanged staff list.
  if (m_drawnRows.update(StaffScreenState::rows(staff, selfId))) m_table->setRows(m_drawnRows.value());
  // Exactly one of the two is shown: with 0 members the empty text, with 1 or more the table.
  m_tableScroll->setVisible(!staff.isEmpty());
  m_empty->setVisible(staff.isEmpty());
}

// Waits for the dialog, then sends its form to the store. The page or the dialog may be destroyed
// during the wait, so both are tracked before it begins.
QCoro::Task<> StaffScreen::openCreateStaffDialog() {
  PageAlive page(this);
  auto *dialog = new StaffFormDialog(this);
  QPointer<StaffFormDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> created = co_await std::move(shown);
  // The page is checked first, before anything of it is used. A missing result counts as false,
  // the same as Cancel, and the dialog must still exist because its form is read next.
  if (!page || !created.value_or(false) || !guard) co_return;
  const std::optional<Json> body = guard->form().body();
  if (!body) co_return;
  // The store raises its own alert and reloads the list.
  QCoro::Task<bool> call = m_store.createStaff(*body);
  // Nothing of the page is used after this wait, so it may close while the account is being
  // created.
  co_await std::move(call);
}
