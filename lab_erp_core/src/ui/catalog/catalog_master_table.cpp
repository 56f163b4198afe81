/*
 * Shows categories as rows of widgets under a heading, with the row widgets kept and reused
 * between updates. setRows makes widgets as needed, rewrites those whose data changed and hides
 * the surplus. A row's edit and delete buttons report the id it holds at the moment of the click,
 * so a reused widget acts on its current category. Heading and rows build their columns from the
 * same widths, padding and gaps; a change to one side alone would put the columns out of line.
 */
#include "ui/catalog/catalog_master_table.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_colors.h"
#include "theme/status_pill.h"
#include "theme/web_square_action_button.h"
#include "ui/catalog/catalog_colors.h"
#include "ui/catalog/catalog_table_cells.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// The values index kWidths and headings(), so all three must keep the same order and length.
enum Column { colNumber, colName, colTests, colStatus, colAction };
// 0 marks the column that stretches; it gets kNameMinimum as its least width instead.
constexpr int kWidths[] = {40, 0, 80, 100, 120};
constexpr int kNameMinimum = 260;

// Used for the heading cells and the row cells alike, so a title sits over its values.
Qt::Alignment alignOf(Column c) {
  switch (c) {
  case colTests:
  case colStatus: return Qt::AlignHCenter;
  case colAction: return Qt::AlignRight;
  default: return Qt::AlignLeft;
  }
}

// The 30 x 30 rounded square in the category's tint holding a flask.
class CategorySquare : public QWidget {
public:
  CategorySquare() {
    setFixedSize(30, 30);
    m_icon = new ErpIconView(ErpIcons::glyph(ErpGlyph::flask), 16, erpColor(ErpColor::primary), this);
    // Centred by hand: (30 - 16) / 2 = 7 px on each side.
    m_icon->setGeometry(7, 7, 16, 16);
  }
  void setColor(const QColor &color) {
    // The icon and m_color both start as primary, so skipping an equal colour leaves them in step.
    if (color == m_color) return;
    m_color = color;
    m_icon->setColor(color);
    update();
  }
  QColor color() const { return m_color; }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlphaFraction(m_color, 0.14));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }

private:
  ErpIconView *m_icon;
  QColor m_color = erpColor(ErpColor::primary);
};
} // namespace

// One reusable row: the constructor builds its cells without data and setRow fills them, as often
// as needed. It copies the callbacks, so it does not depend on the actions object it was built
// from.
class CatalogMasterRowWidget : public CatalogTableRow {
public:
  CatalogMasterRowWidget(const CatalogMasterTableActions &actions, QWidget *parent) : CatalogTableRow(parent) {
    setObjectName(QStringLiteral("catalogMasterRow"));
    setFixedHeight(CatalogTableCells::kRowHeight + 6);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(CatalogTableCells::kSidePad, 0, CatalogTableCells::kSidePad, 0);
    line->setSpacing(CatalogTableCells::kGap);
    auto add = [&](Column c, QWidget *content) {
      QWidget *box = CatalogTableCells::cell(kWidths[c], content, alignOf(c));
      if (c == colName) box->setMinimumWidth(kNameMinimum);
      // Only the zero-width column gets a stretch factor, so extra width goes to it.
      line->addWidget(box, kWidths[c] == 0 ? 1 : 0);
    };
    m_number = new ErpTextLabel(QString(), ErpText::cellSecondary.withColor(ErpColor::textMuted));
    m_number->setObjectName(QStringLiteral("catalogMasterNumber"));
    add(colNumber, m_number);

    auto *nameBox = new QWidget;
    auto *nameRow = new QHBoxLayout(nameBox);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(10);
    m_square = new CategorySquare;
    m_square->setObjectName(QStringLiteral("catalogMasterSquare"));
    nameRow->addWidget(m_square, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    m_name = new ErpTextLabel(QString(), ErpText::cellStrong);
    m_name->setObjectName(QStringLiteral("catalogMasterName"));
    m_description = new ErpTextLabel(QString(), ErpText::cellCaption);
    m_description->setObjectName(QStringLiteral("catalogMasterDescription"));
    texts->addWidget(m_name);
    texts->addWidget(m_description);
    nameRow->addLayout(texts, 1);
    add(colName, nameBox);

    m_tests = new ErpTextLabel(QString(), ErpText::cellStrong);
    m_tests->setObjectName(QStringLiteral("catalogMasterTests"));
    m_tests->setAlignment(Qt::AlignCenter);
    add(colTests, m_tests);
    m_status = new StatusPill(QString(), erpColor(ErpColor::success));
    m_status->setObjectName(QStringLiteral("catalogMasterStatus"));
    add(colStatus, m_status);

    // Global categories show a note in place of the buttons.
    m_action = new QStackedWidget;
    auto *buttons = new QWidget;
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(6);
    // Pushes the buttons to the right edge, in line with the column's heading.
    buttonRow->addStretch(1);
    // The handler reads m_id through this when clicked; copying the id here would fix it at 0, its
    // value before setRow.
    m_edit = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::edit), erpColor(ErpColor::primary),
                                       QStringLiteral("Edit Category"), [this, onEdit = actions.edit] {
                                         if (onEdit) onEdit(m_id);
                                       });
    m_edit->setObjectName(QStringLiteral("catalogMasterEdit"));
    m_delete = new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::trash), erpColor(ErpColor::error),
                                         QStringLiteral("Delete Category"), [this, onRemove = actions.remove] {
                                           if (onRemove) onRemove(m_id);
                                         });
    m_delete->setObjectName(QStringLiteral("catalogMasterDelete"));
    buttonRow->addWidget(m_edit);
    buttonRow->addWidget(m_delete);
    m_action->addWidget(buttons);
    m_global = new ErpTextLabel(QStringLiteral("Global Master"), ErpText::captionStrong.withColor(ErpColor::hint));
    m_global->setObjectName(QStringLiteral("catalogMasterGlobal"));
    m_global->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_action->addWidget(m_global);
    // Room for the 28 px buttons, and the same height for both pages.
    m_action->setFixedHeight(30);
    add(colAction, m_action);
  }

  void setRow(const CatalogMasterRow &r) {
    m_id = r.id;
    setProperty("categoryId", r.id);
    m_number->setText(r.number);
    const QColor color = CatalogColors::forTone(r.tone);
    m_square->setColor(color);
    m_name->setText(r.name);
    m_name->setToolTip(r.name);
    m_description->setText(r.description.value_or(QString()));
    m_description->setToolTip(r.description.value_or(QString()));
    // Hiding the label frees its line for the name; a description that is present but empty keeps
    // its line.
    m_description->setVisible(r.description.has_value());
    m_tests->setText(r.testsCount);
    m_status->setStatus(CatalogColors::statusText(r.isActive), CatalogColors::status(r.isActive));
    // The buttons' page is reached as the parent of m_edit, because adding a widget to a layout
    // gives it the layout's owner as parent.
    m_action->setCurrentWidget(r.isGlobal ? static_cast<QWidget *>(m_global) : m_edit->parentWidget());
    // Hidden pages of a stack still count as children: keep the buttons out
    // of reach for a global category.
    m_edit->setEnabled(!r.isGlobal);
    m_delete->setEnabled(!r.isGlobal);
  }

private:
  qint64 m_id = 0;
  ErpTextLabel *m_number;
  CategorySquare *m_square;
  ErpTextLabel *m_name;
  ErpTextLabel *m_description;
  ErpTextLabel *m_tests;
  StatusPill *m_status;
  QStackedWidget *m_action;
  WebSquareActionButton *m_edit;
  WebSquareActionButton *m_delete;
  ErpTextLabel *m_global;
};

CatalogMasterTable::CatalogMasterTable(CatalogMasterTableActions actions, QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("catalogMasterTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *heading = new CatalogTableRow(this, true);
  heading->setObjectName(QStringLiteral("catalogMasterHeading"));
  heading->setFixedHeight(40);
  auto *line = new QHBoxLayout(heading);
  line->setContentsMargins(CatalogTableCells::kSidePad, 0, CatalogTableCells::kSidePad, 0);
  line->setSpacing(CatalogTableCells::kGap);
  const QStringList texts = headings();
  for (int c = colNumber; c <= colAction; ++c) {
    QWidget *box = CatalogTableCells::cell(kWidths[c], CatalogTableCells::heading(texts[c], alignOf(Column(c))),
                                           alignOf(Column(c)));
    if (c == colName) box->setMinimumWidth(kNameMinimum);
    line->addWidget(box, kWidths[c] == 0 ? 1 : 0);
  }
  column->addWidget(heading);
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setContentsMargins(0, 0, 0, 0);
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  // Five columns have four gaps. The fixed widths add up to 340 px, so the least width is 600 px
  // plus two side pads and four gaps.
  int width = 2 * CatalogTableCells::kSidePad + kNameMinimum + 4 * CatalogTableCells::kGap;
  for (int w : kWidths) width += w;
  setMinimumWidth(width);
}

QStringList CatalogMasterTable::headings() {
  return {QStringLiteral("#"), QStringLiteral("Category Name"), QStringLiteral("Tests"), QStringLiteral("Status"),
          QStringLiteral("Action")};
}

// Brings the row widgets in line with the given rows. Widgets are not deleted here: going from 10
// rows to 3 hides seven, and going on to 5 shows two of them again, refilled because their index
// is past the end of the last stored list.
void CatalogMasterTable::setRows(const QList<CatalogMasterRow> &rows) {
  while (m_rowWidgets.size() < rows.size()) {
    auto *row = new CatalogMasterRowWidget(m_actions, this);
    m_rowsColumn->addWidget(row);
    m_rowWidgets << row;
  }
  for (int i = 0; i < m_rowWidgets.size(); ++i) {
    CatalogMasterRowWidget *row = m_rowWidgets[i];
    const bool used = i < rows.size();
    // Equal rows are skipped to save needless label updates. The index test comes before
    // m_rows[i], which would otherwise read past the end of a shorter old list.
    if (used && (i >= m_rows.size() || !(m_rows[i] == rows[i]) || row->isHidden())) row->setRow(rows[i]);
    row->setVisible(used);
  }
  // Stored last, since the loop compares against the previous list.
  m_rows = rows;
}
