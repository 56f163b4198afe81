/*
 * Builds the ledger's widgets once and redraws them from state that is held elsewhere. The
 * constructor stacks filters, breakdown and records; from then on refresh() puts the page's state
 * and the store's lists on screen. Clicks and typing store nothing here: a handler calls the
 * matching function in m_actions, and the outcome shows at the next refresh(). The m_drawn lists
 * remember what was last put into the doctor drop-down and the breakdown chips, so a refresh with
 * equal data leaves those alone.
 */
#include "ui/doctors/doctors_ledger_tab.h"

#include "services/store/store_view.h"
#include "theme/erp_choice_chip.h"
#include "theme/erp_data_table_scroll.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_flow_layout.h"
#include "theme/erp_hairline.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returned without a parent, so the caller must add it to a layout that owns it. A plain QFrame
// line is painted in the WindowText colour, which is why the border colour goes into that palette
// role.
QWidget *divider() {
  auto *line = new QFrame;
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  QPalette palette = line->palette();
  palette.setColor(QPalette::WindowText, erpColor(ErpColor::border));
  line->setPalette(palette);
  return line;
}
} // namespace

// m_actions has to be filled before the build methods run, because buildRecords() passes
// m_actions.table on to the commission table. The other handlers look m_actions up when they fire
// and skip a function that was left empty.
DoctorsLedgerTab::DoctorsLedgerTab(DoctorsLedgerActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("doctorsLedger"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildFilters());
  column->addWidget(divider());
  column->addWidget(buildBreakdown());
  column->addWidget(buildRecords());
}

// Creates the controls with placeholder contents only: no doctors in the list, no period selected.
// refresh() supplies the real values, so it must run before the row means anything.
QWidget *DoctorsLedgerTab::buildFilters() {
  auto *box = new QWidget;
  box->setObjectName(QStringLiteral("ledgerFilters"));
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(14, 14, 14, 14);
  column->setSpacing(12);

  auto *periodRow = new QHBoxLayout;
  periodRow->setSpacing(10);
  auto *periodLabel = new ErpTextLabel(QStringLiteral("PERIOD:"), ErpText::captionStrong);
  periodLabel->setContentsMargins(0, 8, 0, 0); // level with the first run of chips
  periodRow->addWidget(periodLabel, 0, Qt::AlignTop);
  auto *chipsBox = new QWidget;
  auto *chips = new ErpFlowLayout(8, 8, chipsBox);
  chips->setContentsMargins(0, 0, 0, 0);
  // A default state is enough here, since the chips are relabelled on each refresh(). What has to
  // hold is that periodChips() gives the same number of entries in the same order for every state,
  // as refresh() pairs chips and choices by index.
  for (const LedgerChoice &choice : DoctorsLedger::periodChips(DoctorsScreenState{})) {
    // The handler outlives the loop variable, so it captures its own copy of the key.
    const QString key = choice.key;
    auto *chip = new ErpChoiceChip(choice.label, false, [this, key] {
      if (m_actions.tapPeriod) m_actions.tapPeriod(key);
    });
    chip->setObjectName(QStringLiteral("ledgerPeriod_") + key);
    chips->addWidget(chip);
    m_periodChips.append(chip);
    m_periodKeys.append(key);
  }
  periodRow->addWidget(chipsBox, 1);
  column->addLayout(periodRow);

  auto *filterRow = new QHBoxLayout;
  filterRow->setSpacing(10);
  // Two optionals are nested: the outer one says that the drop-down has a value, the inner one
  // holds the doctor id, or nothing when no single doctor is chosen. std::in_place is needed
  // because a bare std::nullopt would empty the outer optional instead of making "no doctor" the
  // chosen value.
  m_doctor = new ErpDropdown<std::optional<qint64>>(std::optional<std::optional<qint64>>(std::in_place, std::nullopt),
                                                    QStringLiteral("Referral Doctor"), {},
                                                    [this](const std::optional<qint64> &id) {
                                                      if (m_actions.chooseDoctor) m_actions.chooseDoctor(id);
                                                    });
  m_doctor->setObjectName(QStringLiteral("ledgerDoctor"));
  std::vector<ErpDropdownItem<QString>> statuses;
  for (const LedgerChoice &c : DoctorsLedger::statusChoices()) statuses.push_back({c.key, c.label});
  m_status = new ErpDropdown<QString>(QStringLiteral("all"), QStringLiteral("Settlement Status"), statuses,
                                      [this](const QString &key) {
                                        if (m_actions.chooseStatus) m_actions.chooseStatus(key);
                                      });
  m_status->setObjectName(QStringLiteral("ledgerStatus"));
  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("ledgerSearch"));
  m_search->setPlaceholderText(QStringLiteral("Patient name, report no..."));
  m_search->setAccessibleName(QStringLiteral("Search the ledger"));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  // As tall as a drop-down's box (its floating label sits above the box).
  m_search->setFixedHeight(m_status->sizeHint().height() - QFontMetrics(ErpTheme::font(12, 700)).height() / 2);
  // textEdited fires for the user's typing but not for setText(), so refresh() can write into the
  // field without calling editSearch back.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
    if (m_actions.editSearch) m_actions.editSearch(text);
  });
  connect(m_search, &QLineEdit::returnPressed, this, [this] {
    if (m_actions.filter) m_actions.filter();
  });
  // Everything level with the drop-downs' boxes, below their floating labels.
  filterRow->addWidget(m_doctor, 3, Qt::AlignBottom);
  filterRow->addWidget(m_status, 3, Qt::AlignBottom);
  filterRow->addWidget(m_search, 3, Qt::AlignBottom);
  auto *filter =
      new QPushButton(ErpIcons::glyph(ErpGlyph::filter, erpColor(ErpColor::white)), QStringLiteral("Filter"));
  filter->setObjectName(QStringLiteral("ledgerFilter"));
  filter->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(filter, ErpButtonKind::filled);
  connect(filter, &QPushButton::clicked, this, [this] {
    if (m_actions.filter) m_actions.filter();
  });
  // setFixedHeight() has already resized the search field, so its height() is final here although
  // no layout has run yet.
  filter->setFixedHeight(m_search->height());
  filterRow->addWidget(filter, 0, Qt::AlignBottom);
  auto *reset = new QPushButton(ErpIcons::glyph(ErpGlyph::undo, erpColor(ErpColor::textSecondary)), QString());
  reset->setObjectName(QStringLiteral("ledgerReset"));
  reset->setToolTip(QStringLiteral("Reset filters"));
  reset->setAccessibleName(QStringLiteral("Reset filters"));
  reset->setCursor(Qt::PointingHandCursor);
  reset->setIconSize(QSize(18, 18));
  ErpTheme::setButtonKind(reset, ErpButtonKind::outlined);
  connect(reset, &QPushButton::clicked, this, [this] {
    if (m_actions.reset) m_actions.reset();
  });
  reset->setFixedSize(m_search->height() + 4, m_search->height());
  filterRow->addWidget(reset, 0, Qt::AlignBottom);
  column->addLayout(filterRow);
  return box;
}

// Daily and monthly chips share one entry box, refilled by setBreakdownChips() for whichever of
// the two is chosen. The section starts hidden and shows once refresh() finds a summary with
// entries.
QWidget *DoctorsLedgerTab::buildBreakdown() {
  m_breakdown = new QWidget;
  m_breakdown->setObjectName(QStringLiteral("ledgerBreakdown"));
  auto *column = new QVBoxLayout(m_breakdown);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(10);
  auto *titleRow = new QHBoxLayout;
  titleRow->setSpacing(8);
  titleRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::chart), 16, erpColor(ErpColor::primary)));
  m_breakdownTitle = new ErpTextLabel(QString(), ErpText::sectionTitle);
  m_breakdownTitle->setObjectName(QStringLiteral("ledgerBreakdownTitle"));
  titleRow->addWidget(m_breakdownTitle, 1);
  m_dailyChip = new ErpChoiceChip(QString(), false, [this] {
    if (m_actions.chooseBreakdown) m_actions.chooseBreakdown(DoctorsScreenState::kDaily);
  });
  m_dailyChip->setObjectName(QStringLiteral("ledgerBreakdownDaily"));
  m_monthlyChip = new ErpChoiceChip(QString(), false, [this] {
    if (m_actions.chooseBreakdown) m_actions.chooseBreakdown(DoctorsScreenState::kMonthly);
  });
  m_monthlyChip->setObjectName(QStringLiteral("ledgerBreakdownMonthly"));
  titleRow->addWidget(m_dailyChip);
  titleRow->addWidget(m_monthlyChip);
  column->addLayout(titleRow);
  m_entryBox = new QWidget;
  m_entryBox->setObjectName(QStringLiteral("ledgerBreakdownEntries"));
  m_entryFlow = new ErpFlowLayout(8, 8, m_entryBox);
  m_entryFlow->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_entryBox);
  column->addWidget(divider());
  m_breakdown->setVisible(false);
  return m_breakdown;
}

// All three bodies are created up front and sit in the same column; refresh() picks which one is
// visible from m_shown.
QWidget *DoctorsLedgerTab::buildRecords() {
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_commissions = new CommissionLedgerTable(m_actions.table);
  m_commissionScroll = new ErpDataTableScroll(m_commissions);
  m_commissionScroll->setObjectName(QStringLiteral("commissionScroll"));
  m_referred = new ReferredCasesTable;
  m_referredScroll = new ErpDataTableScroll(m_referred);
  m_referredScroll->setObjectName(QStringLiteral("referredScroll"));

  m_empty = new QWidget;
  m_empty->setObjectName(QStringLiteral("ledgerEmpty"));
  auto *emptyColumn = new QVBoxLayout(m_empty);
  emptyColumn->setContentsMargins(24, 36, 24, 36);
  emptyColumn->setSpacing(8);
  emptyColumn->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::receipt), 52, erpColor(ErpColor::hint)), 0,
                         Qt::AlignHCenter);
  auto *title =
      new ErpTextLabel(QStringLiteral("No Commission or Referral Records Found"), 15, 800, erpColor(ErpColor::text));
  title->setObjectName(QStringLiteral("ledgerEmptyTitle"));
  emptyColumn->addWidget(title, 0, Qt::AlignHCenter);
  emptyColumn->addWidget(
      new ErpTextLabel(QStringLiteral("No referral entries match the selected doctor or period."), ErpText::emptyHint),
      0, Qt::AlignHCenter);
  // Hidden bodies take no room, so the page is as tall as the shown one.
  for (QWidget *w : {m_commissionScroll, m_referredScroll, m_empty}) {
    w->setVisible(false);
    column->addWidget(w);
  }
  return box;
}

// Reads the chips from the layout rather than from a separate list, so chips that were taken out
// and only await deletion are not returned.
QList<ErpChoiceChip *> DoctorsLedgerTab::breakdownEntryChips() const {
  QList<ErpChoiceChip *> out;
  for (int i = 0; i < m_entryFlow->count(); ++i)
    if (auto *chip = qobject_cast<ErpChoiceChip *>(m_entryFlow->itemAt(i)->widget())) out.append(chip);
  return out;
}

// Replaces the entry chips only if the list differs from the one drawn last. m_chipsDrawn covers
// the first call: m_drawnChips starts empty, so an empty first list would compare equal and
// m_entryBox would never be hidden.
void DoctorsLedgerTab::setBreakdownChips(const QList<BreakdownChip> &chips) {
  if (m_chipsDrawn && chips == m_drawnChips) return;
  m_chipsDrawn = true;
  m_drawnChips = chips;
  // takeAt() hands over the layout item, which must be deleted here; the widget is separate from
  // it. deleteLater() keeps the chip alive until control is back in the event loop, so a chip
  // whose click handler is still running is not destroyed beneath it.
  while (QLayoutItem *item = m_entryFlow->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const BreakdownChip &c : chips) {
    // Each chip keeps its own copy of the entry, so a click still works after the list passed in
    // is gone.
    const Json entry = c.entry;
    auto *chip = new ErpChoiceChip(
        c.label, false,
        [this, entry] {
          if (m_actions.tapBreakdownEntry) m_actions.tapBreakdownEntry(entry);
        },
        ErpIcons::glyph(ErpGlyph::calendar));
    chip->setObjectName(QStringLiteral("ledgerBreakdownEntry"));
    m_entryFlow->addWidget(chip);
  }
  m_entryBox->setVisible(!chips.isEmpty());
}

// Safe to call repeatedly with the same data. The order matters in places: drop-down items go in
// before the selected value, and m_shown is worked out before the tables and their visibility
// depend on it.
void DoctorsLedgerTab::refresh(const DoctorsScreenState &state, const StoreView &store, const QString &currency) {
  const QList<LedgerChoice> periods = DoctorsLedger::periodChips(state);
  for (int i = 0; i < periods.size(); ++i) {
    m_periodChips[i]->setLabel(periods[i].label);
    m_periodChips[i]->setSelected(periods[i].key == state.periodFilter);
  }

  const QList<LedgerDoctorChoice> doctors = DoctorsLedger::doctorChoices(store.doctors());
  // Setting the items again is skipped while the choices are equal, since refresh() also runs for
  // changes that have nothing to do with doctors.
  if (doctors != m_drawnDoctors) {
    m_drawnDoctors = doctors;
    std::vector<ErpDropdownItem<std::optional<qint64>>> items;
    for (const LedgerDoctorChoice &d : doctors) items.push_back({d.doctorId, d.label});
    m_doctor->setItems(std::move(items));
  }
  // Wrapped as in buildFilters(): an empty doctorFilterId must arrive as the chosen "no doctor"
  // value, not as a drop-down without a value.
  m_doctor->setValue(std::optional<std::optional<qint64>>(std::in_place, state.doctorFilterId));
  m_status->setValue(state.statusFilter);
  // setText() would move the cursor to the end, so the field is written only when the state
  // differs from it, as after a reset. While the user types, editSearch is expected to have stored
  // the same text already.
  if (m_search->text() != state.ledgerSearch) m_search->setText(state.ledgerSearch);

  const QList<Json> &daily = store.dailySummary();
  const QList<Json> &monthly = store.monthlySummary();
  // One non-empty summary is enough. With 0 daily and 3 monthly entries the section shows, and
  // while daily is chosen breakdownChips() receives the empty daily list.
  const bool hasBreakdown = !daily.isEmpty() || !monthly.isEmpty();
  m_breakdown->setVisible(hasBreakdown);
  if (hasBreakdown) {
    m_breakdownTitle->setText(DoctorsLedger::breakdownTitle(store.periodLabel(), store.referredCases().size()));
    m_dailyChip->setLabel(DoctorsLedger::dailyChipLabel(daily.size()));
    m_monthlyChip->setLabel(DoctorsLedger::monthlyChipLabel(monthly.size()));
    // Any value other than kMonthly counts as daily, so exactly one of the two chips is selected.
    const bool isMonthly = state.breakdown == DoctorsScreenState::kMonthly;
    m_dailyChip->setSelected(!isMonthly);
    m_monthlyChip->setSelected(isMonthly);
    setBreakdownChips(DoctorsLedger::breakdownChips(isMonthly ? monthly : daily, currency));
  }

  m_shown = DoctorsLedger::records(store.commissions().size(), store.referredCases().size());
  // The rows are bound only while this tab is shown: the page opens on its
  // directory, and a year of commissions is not laid out behind it.
  m_commissions->setActive(state.tab == DoctorsScreenState::kCommissionsTab);
  // A table that is not the shown one gets an empty list, so it keeps no rows from an earlier
  // filter.
  m_commissions->setCommissions(
      m_shown == LedgerRecords::commissions ? store.commissions() : QList<DoctorCommissionModel>{}, currency);
  m_referred->setRows(m_shown == LedgerRecords::referredCases
                          ? DoctorsLedger::referredCaseRows(store.referredCases(), currency)
                          : QList<ReferredCaseRow>{});
  // All three compare against the same m_shown, so no two bodies can be visible together.
  m_commissionScroll->setVisible(m_shown == LedgerRecords::commissions);
  m_referredScroll->setVisible(m_shown == LedgerRecords::referredCases);
  m_empty->setVisible(m_shown == LedgerRecords::empty);
}
