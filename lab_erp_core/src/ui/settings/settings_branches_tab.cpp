/*
 * Draws the branches tab: widgets are built once in the constructor, and refresh() fills in the
 * title, pills and rows from the store. Reads go through m_store, while sync, upload and branch
 * creation go through m_operations, which is bound to the same store object. Row widgets are
 * rebuilt only when their values differ from those last drawn. Adding a branch is a coroutine that
 * waits for a dialog and then hands the form's body to the store.
 */
#include "ui/settings/settings_branches_tab.h"

#include "models/clock.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_flow_layout.h"
#include "theme/erp_hairline.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_theme.h"
#include "theme/status_pill.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/single_run.h"
#include "ui/settings/add_branch_dialog.h"
#include "ui/settings/branch_row_view.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The switch has no default label, so a compiler can warn when a new tone is added without a
// colour. The last return covers a value outside the enumerators.
QColor toneColor(BranchesTabValues::Tone tone) {
  switch (tone) {
  case BranchesTabValues::Tone::blue: return erpColor(ErpColor::primary);
  case BranchesTabValues::Tone::slate: return erpColor(ErpHue::slate600);
  case BranchesTabValues::Tone::green: return erpColor(ErpColor::success);
  }
  return erpColor(ErpColor::primary);
}

// The button has no parent yet; it gets one, and with it an owner, when the caller puts it into a
// layout that belongs to a widget.
QPushButton *button(const QString &text, ErpGlyph glyph, ErpButtonKind kind, const QString &objectName) {
  auto *b = new QPushButton(ErpIcons::glyph(glyph), text);
  b->setObjectName(objectName);
  b->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(b, kind);
  return b;
}

} // namespace

// m_operations is a reference, so the store must outlive the tab.
SettingsBranchesTab::SettingsBranchesTab(SettingsScreenState &state, ErpStore &store,
                                         std::function<void()> onStateChanged, QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent), m_operations(store) {
  setObjectName(QStringLiteral("settingsBranchesTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  auto *head = new QHBoxLayout;
  head->setSpacing(10);
  m_title = new ErpTextLabel(QString(), ErpText::cardTitle);
  m_title->setObjectName(QStringLiteral("branchesTitle"));
  m_title->setMinimumWidth(0);
  // The stretch gives the title the spare width, which moves the buttons to the right end.
  head->addWidget(m_title, 1);
  QPushButton *force = button(QStringLiteral("Force Cloud Sync"), ErpGlyph::refresh, ErpButtonKind::outlined,
                              QStringLiteral("branchesForceSync"));
  // Started, never awaited: the store reports the outcome and the page's
  // save buttons follow its busy flag meanwhile.
  connect(force, &QPushButton::clicked, this, [this] { Async::startDetached(m_operations.syncBootstrap()); });
  head->addWidget(force);
  // The text is left empty because refresh() sets it from the queue count, or hides the button.
  m_upload = button(QString(), ErpGlyph::upload, ErpButtonKind::outlined, QStringLiteral("branchesUploadQueue"));
  ErpTheme::setButtonColors(m_upload, erpColor(ErpColor::warningTint), erpColor(ErpColor::warningStrong));
  SingleRun::attach(m_upload, [this] { return m_operations.syncPendingQueue(); }); // the queue goes once
  head->addWidget(m_upload);
  QPushButton *add = button(QStringLiteral("Add Collection Center"), ErpGlyph::add, ErpButtonKind::filled,
                            QStringLiteral("branchesAdd"));
  ErpTheme::setButtonColors(add, erpColor(ErpColor::success), erpColor(ErpColor::white));
  // Nobody waits for this task, so addBranchDialog() has to notice by itself when the tab is gone.
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(addBranchDialog()); });
  head->addWidget(add);
  column->addLayout(head);

  auto *pillsBox = new QWidget;
  pillsBox->setObjectName(QStringLiteral("branchesPills"));
  auto *pills = new ErpFlowLayout(8, 8, pillsBox);
  pills->setContentsMargins(0, 0, 0, 0);
  // The pills are made once and reused; refresh() changes only their text and colour.
  for (int i = 0; i < 3; ++i) {
    auto *pill = new StatusPill(QString(), erpColor(ErpColor::primary));
    pill->setObjectName(QStringLiteral("branchesPill%1").arg(i + 1));
    pills->addWidget(pill);
    m_pills << pill;
  }
  column->addWidget(pillsBox);
  column->addWidget(new ErpHairline(erpColor(ErpColor::border)));

  m_rowsBox = new QWidget;
  m_rowsBox->setObjectName(QStringLiteral("branchesRows"));
  m_rowsLayout = new QVBoxLayout(m_rowsBox);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(0);
  column->addWidget(m_rowsBox);
  m_empty = new ErpTextLabel(BranchesTabValues::emptyText(), ErpText::emptyState);
  m_empty->setObjectName(QStringLiteral("branchesEmpty"));
  column->addWidget(m_empty);
  column->addStretch(1);

  // This comes last because refresh() writes to the widgets made above.
  refresh();
}

void SettingsBranchesTab::refresh() {
  const QList<BranchModel> &branches = m_store.branches();
  m_title->setText(BranchesTabValues::title(branches.size()));
  const std::optional<QString> upload = BranchesTabValues::uploadLabel(m_operations.pendingQueueCount());
  // No label means there is nothing to offer, so the button is hidden and its old text does not
  // matter.
  m_upload->setVisible(upload.has_value());
  if (upload) m_upload->setText(*upload);

  const QList<BranchesTabValues::Pill> pills = BranchesTabValues::pills(m_store.session());
  // Pairs pills by position and stops at the shorter list, so neither index can run past its end.
  for (int i = 0; i < m_pills.size() && i < pills.size(); ++i)
    m_pills[i]->setStatus(pills[i].text, toneColor(pills[i].tone));

  const QList<BranchesTabValues::Row> rows = BranchesTabValues::rows(branches);
  // m_first makes the first pass draw whatever the comparison says. Later, equal rows keep their
  // widgets and cause no rebuild.
  if (m_first || rows != m_drawnRows) {
    m_first = false;
    m_drawnRows = rows;
    // takeAt(0) moves the remaining items up and returns null once the layout is empty. The taken
    // item does not own its widget, so both are deleted here.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    for (int i = 0; i < rows.size(); ++i) {
      // A line goes before each row but the first: 3 rows give row, line, row, line, row.
      if (i > 0) m_rowsLayout->addWidget(new ErpHairline(erpColor(ErpColor::fill)));
      m_rowsLayout->addWidget(new BranchRowView(rows[i]));
    }
  }
  // The list and the empty text are opposites: one is shown exactly when the other is hidden.
  m_rowsBox->setVisible(!rows.isEmpty());
  m_empty->setVisible(rows.isEmpty());
}

QCoro::Task<> SettingsBranchesTab::addBranchDialog() {
  // The tab and the dialog may both be destroyed while this coroutine is suspended, so the guards
  // are set up before the first wait.
  PageAlive tab(this);
  auto *dialog = new AddBranchDialog(this);
  QPointer<AddBranchDialog> guard(dialog);
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> created = co_await std::move(shown);
  // The tab is checked before any member is used. An empty `created` also compares unequal to
  // true, so no answer and false both end here.
  if (!tab || !guard || created != true) co_return;
  // The store call runs after the dialog has closed; the tab stays usable.
  const std::optional<Json> body = guard->form().body(Clock::nowMs());
  if (!body) co_return;
  QCoro::Task<bool> call = m_operations.createBranch(*body);
  // No member is touched after this wait, so the tab may close while the store is still working.
  co_await std::move(call);
}
