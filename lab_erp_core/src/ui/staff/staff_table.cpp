/*
 * Draws the staff directory as rows of fixed-width cells under a heading. The column list feeds
 * both the heading, through the base class, and buildRow(), which keeps the two aligned. setRows()
 * passes new rows to the base class together with buildRow() as the builder, and the buttons in a
 * row report back through the callbacks in m_actions with the member's id. The table itself
 * changes no account.
 */
#include "ui/staff/staff_table.h"

#include "theme/erp_avatar_circle.h"
#include "theme/erp_fixed_columns.h"
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/status_pill.h"
#include "theme/web_square_action_button.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Built once and shared by the heading and the rows. The widths add up to 32 + 312 + 150 + 136 +
// 108 + 90 = 828 px.
const QList<ErpFixedColumn> &columns() {
  static const QList<ErpFixedColumn> list{
      {QStringLiteral("#"), 32, Qt::AlignLeft},
      // 940 px in all: whole beside the sidebar on a 1280 px (150 %) window.
      {QStringLiteral("Staff Member & Identity"), 312, Qt::AlignLeft},
      {QStringLiteral("Assigned Role"), 150, Qt::AlignLeft},
      {QStringLiteral("Contact Phone"), 136, Qt::AlignLeft},
      {QStringLiteral("Status"), 108, Qt::AlignLeft},
      {QStringLiteral("Actions"), 90, Qt::AlignRight},
  };
  return list;
}
// These values index columns(), from 0 for the position to 5 for the actions, so both must keep
// the same order. A column inserted in only one of them shifts the later cells to wrong widths.
enum Column { colPosition, colIdentity, colRole, colPhone, colStatus, colActions };

// Pause and play marks for the status action (filled, on the button's colour).
QIcon pauseIcon() {
  // Made on the first call and then shared by the rows, so the SVG is not parsed again for each
  // button.
  static const QIcon icon = ErpIcons::fromSvg("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                                              "<rect x='6' y='5' width='4' height='14' rx='1' fill='black'/>"
                                              "<rect x='14' y='5' width='4' height='14' rx='1' fill='black'/></svg>");
  return icon;
}
QIcon playIcon() {
  static const QIcon icon = ErpIcons::fromSvg("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                                              "<path d='M8 5v14l11-7z' fill='black'/></svg>");
  return icon;
}

} // namespace

StaffTable::StaffTable(StaffTableActions actions, QWidget *parent)
    : ErpFixedColumnsTable(columns(), QStringLiteral("staffHeading"), parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("staffTable"));
}

// The builder captures this, because the buttons it creates call m_actions on this table.
bool StaffTable::setRows(const QList<StaffRow> &rows) {
  return showRows(m_rows, rows, [this](const StaffRow &r) { return buildRow(r); });
}

// Adds the cells from left to right in the order of the column list; each takes its width and
// alignment from its entry there.
QWidget *StaffTable::buildRow(const StaffRow &r) {
  QHBoxLayout *line = nullptr;
  QWidget *row = ErpFixedColumns::row(QStringLiteral("staffRow"), 60, &line);
  // Ties the row widget to its member, since the position shown can change between lists.
  row->setProperty("staffId", r.id);
  const QList<ErpFixedColumn> &cols = columns();

  auto *position = new ErpTextLabel(r.position, ErpText::cellSecondary);
  position->setObjectName(QStringLiteral("staffPosition"));
  line->addWidget(ErpFixedColumns::cell(cols[colPosition], position));

  // Avatar, the name (with "YOU" on the own row) and the e-mail under it.
  auto *identity = new QWidget;
  auto *identityRow = new QHBoxLayout(identity);
  identityRow->setContentsMargins(0, 0, 0, 0);
  identityRow->setSpacing(10);
  auto *avatar = new ErpAvatarCircle(34, erpColor(ErpColor::primarySoft), erpColor(ErpColor::primary));
  avatar->setObjectName(QStringLiteral("staffAvatar"));
  avatar->setLetter(r.initial);
  identityRow->addWidget(avatar, 0, Qt::AlignVCenter);
  auto *texts = new QWidget;
  auto *textColumn = new QVBoxLayout(texts);
  textColumn->setContentsMargins(0, 0, 0, 0);
  textColumn->setSpacing(2);
  auto *nameLine = new QHBoxLayout;
  nameLine->setSpacing(6);
  auto *name = new ErpTextLabel(r.name, ErpText::cellStrong);
  name->setObjectName(QStringLiteral("staffName"));
  // The tooltip carries the whole name, however little of it fits in the column.
  name->setToolTip(r.name);
  nameLine->addWidget(name, 0);
  if (r.isSelf) {
    auto *you = new ErpPillLabel(QStringLiteral("YOU"), 10, 800, erpColor(ErpColor::white), erpColor(ErpColor::primary),
                                 5, QMarginsF(6, 1, 6, 1));
    you->setObjectName(QStringLiteral("staffYou"));
    nameLine->addWidget(you, 0, Qt::AlignVCenter);
  }
  // The stretch takes the spare width, so the "YOU" mark stays beside the name instead of drifting
  // to the right.
  nameLine->addStretch(1);
  textColumn->addLayout(nameLine);
  auto *email = new ErpTextLabel(r.email, ErpText::caption);
  email->setObjectName(QStringLiteral("staffEmail"));
  email->setToolTip(r.email);
  textColumn->addWidget(email);
  identityRow->addWidget(texts, 1);
  line->addWidget(ErpFixedColumns::cell(cols[colIdentity], identity));
  // Holds this composite cell to 312 px whatever the text length. After the 34 px avatar and the
  // 10 px gap, 268 px remain for the name and e-mail.
  identity->setFixedWidth(cols[colIdentity].width);

  auto *role = new ErpPillLabel(r.role, 11, 800, erpColor(ErpColor::textSecondary), erpColor(ErpColor::fill), 6,
                                QMarginsF(8, 3, 8, 3));
  role->setBorder(erpColor(ErpColor::border));
  role->setObjectName(QStringLiteral("staffRole"));
  role->setToolTip(r.role);
  line->addWidget(ErpFixedColumns::cell(cols[colRole], role));

  auto *phone = new ErpTextLabel(r.phone, ErpText::cellSecondary);
  phone->setObjectName(QStringLiteral("staffPhone"));
  line->addWidget(ErpFixedColumns::cell(cols[colPhone], phone));

  auto *status = new StatusPill(r.status, erpColor(r.active ? ErpColor::success : ErpColor::error));
  status->setObjectName(QStringLiteral("staffStatus"));
  line->addWidget(ErpFixedColumns::cell(cols[colStatus], status));

  // Both branches below set this, so the actions cell always receives a widget and the own row
  // keeps its column.
  QWidget *actions = nullptr;
  if (r.isSelf) {
    // Nobody suspends or deletes the account they are signed in with.
    auto *self = new ErpTextLabel(QStringLiteral("Self"), ErpText::captionStrong.withColor(ErpColor::hint));
    self->setObjectName(QStringLiteral("staffSelf"));
    actions = self;
  } else {
    // The callbacks outlive the row reference, so they capture a copy of the id and not r.
    const qint64 id = r.id;
    actions = new QWidget;
    auto *buttons = new QHBoxLayout(actions);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    // The button shows what a click will do, not the present state: an active member gets the
    // pause mark in the warning colour, a suspended one the play mark in the success colour.
    auto *toggle =
        new WebSquareActionButton(r.active ? pauseIcon() : playIcon(),
                                  erpColor(r.active ? ErpColor::warning : ErpColor::success), r.toggleTip, [this, id] {
                                    // Calling an empty std::function throws, so a table made
                                    // without this action ignores the click.
                                    if (m_actions.toggleStatus) m_actions.toggleStatus(id);
                                  });
    toggle->setObjectName(QStringLiteral("staffToggle"));
    buttons->addWidget(toggle);
    auto *remove = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), erpColor(ErpColor::error),
                                             QStringLiteral("Delete Staff"), [this, id] {
                                               if (m_actions.remove) m_actions.remove(id);
                                             });
    remove->setObjectName(QStringLiteral("staffDelete"));
    buttons->addWidget(remove);
  }
  line->addWidget(ErpFixedColumns::cell(cols[colActions], actions));
  // Extra width goes to the right of the last column, so the cells keep their places under the
  // headings.
  line->addStretch(1);
  return row;
}
