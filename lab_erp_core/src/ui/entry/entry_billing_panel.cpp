/*
 * Builds the billing card of the entry page: category chips, a searchable test list, the selected
 * tests as removable chips, and the bill from gross total down to payment status. Clicks, keys and
 * typing are written into the shared TestEntryScreenState and, where something drawn depends on
 * them, followed by changed(). refresh() goes the other way and draws store and state into the
 * widgets, comparing them with the m_drawn members to skip what is already shown. The constructor
 * leaves the list and the figures blank, so refresh() has to run before the card shows real
 * content. The store and the state are held by reference and must outlive the panel.
 */
#include "ui/entry/entry_billing_panel.h"

#include "models/number_text.h"
#include "pages/entry/entry_choices.h"
#include "pages/entry/entry_screen_state.h"
#include "services/store/store_view.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_choice_chip.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_flow_layout.h"
#include "theme/erp_icons.h"
#include "theme/erp_labeled_field.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "theme/web_blue_card.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kHeaderHeight = 30;
// The least height of a test line. sizeHint() makes a line taller when its name wraps, and takes
// exactly this height as the sign that the name fitted on one line.
constexpr int kTestHeight = 34;
constexpr int kListHeight = 250;

QString amountText(const QString &symbol, double v) { return NumberText::currency(symbol, v, 2); }

// Made unselected and without a parent: refresh() sets the mark, and the layout the chip is added
// to gives it its parent.
ErpChoiceChip *chip(const QString &objectName, const QString &text, std::function<void()> onTap) {
  auto *c = new ErpChoiceChip(text, false, std::move(onTap));
  c->setObjectName(objectName);
  return c;
}

ErpCardFrame *tintedBox(const QString &objectName, QRgb fill, QRgb border) {
  auto *box = new ErpCardFrame;
  box->setObjectName(objectName);
  box->setRadius(10);
  box->setFill(erpColor(fill));
  box->setBorder(erpColor(border));
  return box;
}

// Takes the label as a widget, where ErpLabeledField is given a fixed text, so that the caller can
// keep it and change its wording with the currency or the kind of discount.
QWidget *withLabel(ErpTextLabel *label, QWidget *field) {
  auto *w = new QWidget;
  auto *column = new QVBoxLayout(w);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  column->addWidget(label);
  column->addWidget(field);
  return w;
}
} // namespace

// The flattened test list: group headers and test rows, drawn on demand.
class TestListModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;
  // Replaces the whole list under a model reset and rebuilds both lookups in one pass. Header rows
  // are appended as they come, so entry g of m_headerRows is the row of group g as long as the
  // lines hold one header per group, in group order. Two groups of two and three tests give
  // headers at rows 0 and 3. The ticks are left as they are; setSelection() brings them up to
  // date.
  void setLines(const QList<TestCatalogGroup> &groups, const QList<TestCatalogLine> &lines) {
    beginResetModel();
    m_groups = groups;
    m_lines = lines;
    m_rowOfTest.clear();
    m_headerRows.clear();
    m_rowOfTest.reserve(m_lines.size());
    for (int row = 0; row < m_lines.size(); ++row) {
      if (m_lines[row].isHeader)
        m_headerRows.append(row);
      else
        m_rowOfTest.insert(m_lines[row].test.id, row);
    }
    endResetModel();
  }
  // Only the lines whose tick (or whose group's link) changed are told, so
  // that a tick costs its line and not a pass over the whole list.
  void setSelection(const QList<qint64> &ids, const QString &symbol) {
    // As a set, ids given in another order or given twice count as the same selection and cause no
    // repaint.
    QSet<qint64> now(ids.cbegin(), ids.cend());
    // The symbol stands before the price on each test line, so a new one touches the whole list
    // and the search for single changed lines would gain nothing.
    if (symbol != m_symbol) {
      m_selected = std::move(now);
      m_symbol = symbol;
      if (!m_lines.isEmpty()) emit dataChanged(index(0), index(int(m_lines.size()) - 1));
      return;
    }
    if (now == m_selected) return;
    QList<int> rows;
    QSet<int> groups;
    const auto changedId = [&](qint64 id) {
      // A multi-hash keeps the entries of one key side by side, so the walk ends at the first
      // other key. An id that the present category or search leaves out has no entry and adds no
      // row.
      for (auto at = m_rowOfTest.constFind(id); at != m_rowOfTest.cend() && at.key() == id; ++at) {
        rows.append(*at);
        groups.insert(m_lines[*at].group);
      }
    };
    // The two loops together give the ids that differ. Going from {1, 2} to {2, 3}, the first
    // finds 3, the second finds 1, and 2 is left alone.
    for (qint64 id : std::as_const(now))
      if (!m_selected.contains(id)) changedId(id);
    for (qint64 id : std::as_const(m_selected))
      if (!now.contains(id)) changedId(id);
    // Replaced before the signals go out, because whoever receives them reads the new ticks back
    // through isSelected().
    m_selected = std::move(now);
    // A tick can turn its group's link from "Select All" to "Unselect All", so the header is
    // repainted along with the test.
    for (int g : std::as_const(groups)) rows.append(m_headerRows.value(g, -1));
    std::sort(rows.begin(), rows.end());
    // Neighbouring lines go as one range.
    for (qsizetype i = 0; i < rows.size();) {
      // Rows 0, 3, 4, 5 go out as two signals, 0 alone and 3 to 5. This needs the rows sorted.
      qsizetype j = i;
      while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1) ++j;
      if (rows[i] >= 0) emit dataChanged(index(rows[i]), index(rows[j]));
      i = j + 1;
    }
  }
  // Without a range check: the row must belong to the present list. The reference points into
  // m_lines and ends with the next setLines().
  const TestCatalogLine &line(int row) const { return m_lines[row]; }
  const TestCatalogGroup &group(int g) const { return m_groups[g]; }
  bool isSelected(qint64 id) const { return m_selected.contains(id); }
  // Judges the tests in m_groups, which refresh() builds for the current category and search, so
  // tests outside that view don't count. A group without tests is not "all selected", which keeps
  // its link at "Select All".
  bool groupAllSelected(int g) const {
    for (const TestCatalogItem &t : m_groups[g].tests)
      if (!m_selected.contains(t.id)) return false;
    return !m_groups[g].tests.isEmpty();
  }
  const QString &symbol() const { return m_symbol; }
  // A flat list has no children, so a valid parent must give 0.
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || index.row() >= m_lines.size()) return {};
    const TestCatalogLine &l = m_lines[index.row()];
    if (role == Qt::DisplayRole)
      return l.isHeader ? m_groups[l.group].category.toUpper() : TestCatalogView::rowText(l.test);
    // A screen reader reads a test by its name and price, and whether it is
    // ticked; a group's line by what Space does there.
    if (role == Qt::AccessibleTextRole) {
      if (l.isHeader)
        return m_groups[l.group].category + QStringLiteral(", ") +
               (groupAllSelected(l.group) ? QStringLiteral("Unselect All") : QStringLiteral("Select All"));
      return TestCatalogView::rowText(l.test) + QStringLiteral(", ") + m_symbol + NumberText::fixed(l.test.price, 0) +
             (isSelected(l.test.id) ? QStringLiteral(", selected") : QStringLiteral(", not selected"));
    }
    // Gives the tick to whoever asks the model by role; the delegate paints its box from
    // isSelected() instead.
    if (role == Qt::CheckStateRole && !l.isHeader) return isSelected(l.test.id) ? Qt::Checked : Qt::Unchecked;
    return {};
  }

private:
  QList<TestCatalogGroup> m_groups;
  // Each line names its group by position in m_groups, so the two lists are replaced together and
  // must come from the same call.
  QList<TestCatalogLine> m_lines;
  QMultiHash<qint64, int> m_rowOfTest; // a catalogue may repeat an id
  QList<int> m_headerRows; // by group
  // May hold ids that have no line in the present list, since a search hides tests without
  // unticking them.
  QSet<qint64> m_selected;
  QString m_symbol;
};

namespace {
// Shared by the painting and the click test, so that the place that reacts is the place that is
// drawn. For a text 70 wide in a header 300 wide and 30 high at the origin, w is 78, the left edge
// 299 - 10 - 78 = 211 and the height 22.
QRect linkRectIn(const QRect &row, const QString &text) {
  const int w = QFontMetrics(ErpTheme::font(12, 700)).horizontalAdvance(text) + 8;
  return QRect(row.right() - 10 - w, row.top() + 4, w, row.height() - 8);
}
// The link's width follows from this text, so the painting and the click test must both take it
// from here.
QString linkTextOf(const TestListModel &model, int group) {
  return model.groupAllSelected(group) ? QStringLiteral("Unselect All") : QStringLiteral("Select All");
}

// Paints and measures the lines straight from the model's own types, not through item roles. The
// model and the view are borrowed; the view is needed for the width the names have to wrap in.
class TestListDelegate : public QStyledItemDelegate {
public:
  TestListDelegate(const TestListModel *model, const QListView *view, QObject *parent)
      : QStyledItemDelegate(parent), m_model(model), m_view(view) {}
  // The name's box on a line `width` wide, beside the price.
  static QRect nameRect(const QRect &line, const QString &price) {
    const int priceWidth = QFontMetrics(ErpTheme::font(13, 700)).horizontalAdvance(price);
    // Margin, tick box and gap: 12 + 16 + 10 puts the name 38 from the left. paint() draws the box
    // with the same 12 and 16, so change them together.
    const int left = line.left() + 12 + 16 + 10;
    return QRect(left, line.top(), line.right() - 12 - priceWidth - 12 - left, line.height());
  }
  // A long name takes a second line rather than losing its end. The view
  // asks for every line's size whenever it lays the list out again (a new
  // list, a new width), and measuring a wrapped text is what costs: each
  // line is measured once for each width the list has had lately. The
  // heights are kept for the program, not the page, since the shell builds
  // the page anew on each visit and the catalogue measures the same each time
  // (the lines' font is the theme's, the same for the whole program).
  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override {
    const TestCatalogLine &l = m_model->line(index.row());
    // Only the height is worked out; the width returned is a fixed 300, and wrapping goes by the
    // viewport's width.
    if (l.isHeader) return {300, kHeaderHeight};
    const int width = m_view->viewport()->width();
    const QString &symbol = m_model->symbol();
    QList<Heights> &measured = keptHeights();
    auto at = std::find_if(measured.begin(), measured.end(),
                           [&](const Heights &h) { return h.width == width && h.symbol == symbol; });
    if (at == measured.end()) {
      // The entry added longest ago goes, however lately it was used.
      if (measured.size() >= kWidthsKept) measured.removeFirst();
      measured.append(Heights{width, symbol, {}});
      // Found again after the append, since adding to or removing from the list ends the earlier
      // iterator.
      at = measured.end() - 1;
    }
    const MeasureKey key{l.test.name, l.test.code, l.test.price};
    const auto known = at->heights.constFind(key);
    if (known != at->heights.cend()) return {300, *known};
    // A name that took one line at a narrower width takes one line here too
    // (a wider box never wraps more): the list gaining or losing its scroll
    // bar then measures nothing again but the names that wrapped.
    for (const Heights &other : std::as_const(measured)) {
      // Passes over this width's own entry and the wider ones. A name that took one line at 400
      // settles the matter for 420 but says nothing about 380.
      if (other.width >= width || other.symbol != symbol) continue;
      const auto narrower = other.heights.constFind(key);
      // A height above one line is not carried over, because the wider box may need fewer lines.
      if (narrower != other.heights.cend() && *narrower == kTestHeight) {
        at->heights.insert(key, kTestHeight);
        return {300, kTestHeight};
      }
    }
    const QString price = m_model->symbol() + NumberText::fixed(l.test.price, 0);
    const QRect box = nameRect(QRect(0, 0, width, kTestHeight), price);
    const QFontMetrics fm(ErpTheme::font(13));
    // The 1000 is just room to wrap downwards. The width is kept at 1 or more because a narrow
    // list with a long price could otherwise give a box of zero or negative width.
    const QRect needed = fm.boundingRect(QRect(0, 0, std::max(1, box.width()), 1000), Qt::TextWordWrap,
                                         TestCatalogView::rowText(l.test));
    // The 14 is space around the text. Text 20 high gives 34, the least height; text 32 high gives
    // 46.
    const int height = std::max(kTestHeight, needed.height() + 14);
    // A catalogue is some thousands of tests; a list of far more names
    // than that (searches over a changing catalogue) starts again.
    if (at->heights.size() > 50000) at->heights.clear();
    at->heights.insert(key, height);
    return {300, height};
  }
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    const TestCatalogLine &l = m_model->line(index.row());
    const QRect r = option.rect;
    // The view draws its lines with one painter, so the pen, brush and font set here have to be
    // put back before the next line.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (l.isHeader) {
      p->fillRect(r, erpColor(ErpColor::fill));
      p->setFont(ErpTheme::font(11, 800, 0.6));
      p->setPen(erpColor(ErpColor::textSecondary));
      const QString link = linkTextOf(*m_model, l.group);
      const QRect linkRect = linkRectIn(r, link);
      // The category starts 12 in and stops 4 short of the link. With the link at 211 on a line
      // starting at 0, the text gets 195 and ends at 206.
      p->drawText(QRect(r.left() + 12, r.top(), linkRect.left() - r.left() - 16, r.height()),
                  Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
      p->setFont(ErpTheme::font(12, 700));
      p->setPen(erpColor(ErpColor::primary));
      p->drawText(linkRect, Qt::AlignCenter, link);
    } else {
      if (option.state & QStyle::State_MouseOver) p->fillRect(r, erpColor(ErpColor::primaryTint));
      const bool ticked = m_model->isSelected(l.test.id);
      // 16 square, 12 from the left and centred on the line's height, so it stays in the middle
      // when a wrapped name makes the line taller.
      const QRectF box(r.left() + 12, r.center().y() - 8, 16, 16);
      p->setPen(QPen(erpColor(ticked ? ErpColor::primary : ErpColor::hint), 1.5));
      p->setBrush(ticked ? erpColor(ErpColor::primary) : QColor(Qt::white));
      p->drawRoundedRect(box, 3, 3);
      if (ticked) {
        p->setPen(QPen(erpColor(ErpColor::white), 2));
        // The tick's three points are measured from the corner of the 16 by 16 box and have to be
        // changed with its size.
        p->drawPolyline(QPolygonF(
            {box.topLeft() + QPointF(3.5, 8), box.topLeft() + QPointF(7, 11.5), box.topLeft() + QPointF(12.5, 4.5)}));
      }
      QFont priceFont = ErpTheme::font(13, 700);
      const QString price = m_model->symbol() + NumberText::fixed(l.test.price, 0);
      const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(price);
      // The same box that sizeHint() measured the name in. Were the two worked out differently, a
      // name could wrap here into more lines than the row has height for.
      const QRect text = nameRect(r, price);
      QFont nameFont = ErpTheme::font(13);
      p->setFont(nameFont);
      p->setPen(erpColor(ErpColor::text));
      // Font, text and word wrap must match what sizeHint() measured with.
      p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, TestCatalogView::rowText(l.test));
      p->setFont(priceFont);
      p->setPen(erpColor(ErpColor::success));
      p->drawText(QRect(r.right() - 12 - priceWidth, r.top(), priceWidth, r.height()),
                  Qt::AlignRight | Qt::AlignVCenter, price);
      p->setPen(QPen(erpColor(ErpColor::border), 1));
      p->drawLine(r.bottomLeft(), r.bottomRight());
    }
    p->restore();
  }

private:
  // What a test line's height depends on, besides the width and the symbol.
  struct MeasureKey {
    // The test's id is left out on purpose of the key: a renamed or repriced test simply makes a
    // new key, so a changed catalogue needs no clearing, and tests with equal texts and price
    // share one height.
    QString name, code;
    double price;
    bool operator==(const MeasureKey &) const = default;
    // Hashes the same three fields that == compares. A field added to the struct has to be added
    // here too if it is to spread the keys.
    friend size_t qHash(const MeasureKey &k, size_t seed = 0) { return qHashMulti(seed, k.name, k.code, k.price); }
  };
  // The heights known for one list width and one symbol. The symbol counts because it is part of
  // the price, whose width decides how much is left for the name.
  struct Heights {
    int width;
    QString symbol;
    QHash<MeasureKey, int> heights;
  };
  // The list's width changes as the bill's scroll bar comes and goes and
  // with the page's width, so a few widths are kept, not one.
  static constexpr qsizetype kWidthsKept = 4;
  // Painting is the UI thread's alone.
  static QList<Heights> &keptHeights() {
    static QList<Heights> kept;
    return kept;
  }

  const TestListModel *m_model;
  const QListView *m_view;
};
} // namespace

// Sets up the widgets and their handlers from top to bottom, with the list's model in place before
// the delegate that reads it. Texts that depend on the currency or the state are left empty or
// provisional here and are set by refresh().
TestEntryBillingPanel::TestEntryBillingPanel(const StoreView &store, TestEntryScreenState &state,
                                             std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), m_store(store), m_state(state), m_changed(std::move(onChanged)) {
  setObjectName(QStringLiteral("entryBillingPanel"));
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  // Category chips, wrapping onto a second run rather than scrolling
  // sideways: every category stays one click away on a narrow card.
  m_chipRow = new QWidget;
  m_chipRow->setObjectName(QStringLiteral("entryCategoryChips"));
  m_chipLayout = new ErpFlowLayout(8, 8, m_chipRow);
  m_chipLayout->setContentsMargins(0, 0, 0, 0);
  column->addWidget(m_chipRow);

  m_search = new QLineEdit;
  m_search->setObjectName(QStringLiteral("entryTestSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search test name or code (CBC, LFT, TSH)..."));
  m_search->setAccessibleName(QStringLiteral("Search tests"));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::textMuted)), QLineEdit::LeadingPosition);
  // textEdited is sent for the user's typing and not for setText(), so refresh() can write into
  // the box without starting another round. The other boxes of the bill rely on the same thing.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
    m_state.testSearch = text;
    changed();
  });
  column->addWidget(m_search);

  // The list box: a view over the flattened lines, so thousands of tests cost
  // only the rows on screen.
  auto *listBox = new ErpCardFrame;
  listBox->setRadius(8);
  listBox->setBorder(erpColor(ErpColor::border));
  // The list and the "no tests" message take turns inside this fixed height, so a search that
  // finds little or nothing does not move the bill below it.
  listBox->setFixedHeight(kListHeight);
  auto *listColumn = new QVBoxLayout(listBox);
  listColumn->setContentsMargins(1, 1, 1, 1);
  m_model = new TestListModel(this);
  m_list = new QListView;
  m_list->setObjectName(QStringLiteral("entryTestList"));
  m_list->setAccessibleName(QStringLiteral("Tests: arrows to move, Space to tick"));
  m_list->setTabKeyNavigation(false); // one Tab stop; the arrows move inside
  m_list->setModel(m_model);
  // A view owns neither its delegate nor its model. The delegate is freed as a child of the list,
  // the model as a child of the panel.
  m_list->setItemDelegate(new TestListDelegate(m_model, m_list, m_list));
  // The lines are measured again at a new width (a long name may wrap).
  m_list->setResizeMode(QListView::Adjust);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setMouseTracking(true);
  // The ticks live in the state, not in the view's selection. The current line still moves with
  // the arrows, and that is what Space and Enter act on.
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Mouse events arrive at the viewport, key and focus events at the list itself, so both are
  // watched.
  m_list->viewport()->installEventFilter(this);
  m_list->installEventFilter(this);
  listColumn->addWidget(m_list);
  m_emptyList = new ErpTextLabel(QStringLiteral("No tests found in catalog."), 13, 500, erpColor(ErpColor::textMuted));
  m_emptyList->setObjectName(QStringLiteral("entryTestListEmpty"));
  m_emptyList->setAlignment(Qt::AlignCenter);
  listColumn->addWidget(m_emptyList);
  column->addWidget(listBox);

  // The selected tests.
  m_selectedBox = tintedBox(QStringLiteral("entrySelectedTests"), ErpColor::primaryTint, ErpColor::primaryBorder);
  auto *selectedColumn = new QVBoxLayout(m_selectedBox);
  selectedColumn->setContentsMargins(12, 10, 12, 12);
  selectedColumn->setSpacing(8);
  m_selectedTitle = new ErpTextLabel(QString(), 12, 800, erpColor(ErpColor::textSecondary));
  selectedColumn->addWidget(m_selectedTitle);
  auto *chips = new QWidget;
  m_selectedFlow = new ErpFlowLayout(6, 6, chips);
  m_selectedFlow->setContentsMargins(0, 0, 0, 0);
  selectedColumn->addWidget(chips);
  column->addWidget(m_selectedBox);

  column->addWidget(buildBill());

  m_card = new WebBlueCard(m_store.profile(), ErpIcons::glyph(ErpGlyph::listCheck),
                           QStringLiteral("Select Tests (0 selected)"), body);
  m_card->setObjectName(QStringLiteral("entryTestsCard"));
  outer->addWidget(m_card);
}

TestEntryBillingPanel::~TestEntryBillingPanel() = default;

// The input hint only guides an on-screen keyboard and checks nothing: any text can still be
// typed, and the handlers pass it to the state as it stands.
QLineEdit *TestEntryBillingPanel::moneyBox(const QString &objectName, const QString &hint) {
  auto *edit = new QLineEdit;
  edit->setObjectName(objectName);
  edit->setPlaceholderText(hint);
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return edit;
}

// Makes the bill's widgets and connects them, without showing any figure. Handlers that need
// prices read m_store.tests() when they run and not here, so a later click works on the catalogue
// the store holds by then.
QWidget *TestEntryBillingPanel::buildBill() {
  const QList<TestCatalogItem> &catalog = m_store.tests();
  Q_UNUSED(catalog);
  auto *bill = new QWidget;
  auto *column = new QVBoxLayout(bill);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(12);

  auto *grossRow = new QHBoxLayout;
  grossRow->addWidget(new ErpTextLabel(QStringLiteral("Gross Total"), 14, 700, erpColor(ErpColor::textSecondary)));
  grossRow->addStretch(1);
  m_gross = new ErpTextLabel(QString(), 16, 800, erpColor(ErpColor::text));
  m_gross->setObjectName(QStringLiteral("entryGrossTotal"));
  grossRow->addWidget(m_gross);
  column->addLayout(grossRow);

  // Discount.
  auto *discountBox = tintedBox(QStringLiteral("entryDiscountBox"), ErpColor::successTint, ErpColor::successBorder);
  auto *d = new QVBoxLayout(discountBox);
  d->setContentsMargins(12, 10, 12, 12);
  d->setSpacing(10);
  auto *heading = new QHBoxLayout;
  heading->setSpacing(6);
  heading->addWidget(new ErpTextLabel(QStringLiteral("Discount"), 13, 800, erpColor(ErpColor::success)));
  heading->addStretch(1);
  // This label stands until refresh() replaces it with the currency sign it is given.
  m_flatChip = chip(QStringLiteral("entryDiscountFlat"), QStringLiteral("₹ Flat"), [this] {
    m_state.setPercentDiscount(false, m_store.tests());
    changed();
  });
  m_percentChip = chip(QStringLiteral("entryDiscountPercent"), QStringLiteral("% Percent"), [this] {
    m_state.setPercentDiscount(true, m_store.tests());
    changed();
  });
  heading->addWidget(m_flatChip);
  heading->addWidget(m_percentChip);
  d->addLayout(heading);
  auto *quick = new QWidget;
  auto *quickFlow = new ErpFlowLayout(6, 6, quick);
  quickFlow->setContentsMargins(0, 0, 0, 0);
  for (int pct : TestEntryChoices::quickDiscounts()) {
    ErpChoiceChip *q =
        chip(QStringLiteral("entryQuickDiscount%1").arg(pct), QStringLiteral("%1%").arg(pct), [this, pct] {
          m_state.applyQuickDiscount(pct, m_store.tests());
          changed();
        });
    quickFlow->addWidget(q);
    // Kept in the order made, which is also the order in which the arrow keys reach them after the
    // two kind chips.
    m_quickChips.append(q);
  }
  d->addWidget(quick);
  // Has to follow the loop above, since discountChips() reads m_quickChips; a chip added later
  // would get no arrow keys.
  for (QWidget *c : discountChips()) c->installEventFilter(this);
  setDiscountStop(m_flatChip);
  m_discount = moneyBox(QStringLiteral("entryDiscount"), QStringLiteral("0"));
  connect(m_discount, &QLineEdit::textEdited, this, [this](const QString &t) {
    m_state.setDiscountText(t, m_store.tests());
    changed();
  });
  m_discountLabel = new ErpTextLabel(QString(), 12, 700, erpColor(ErpColor::textSecondary));
  m_discountReason = moneyBox(QStringLiteral("entryDiscountReason"), QStringLiteral("Optional concession reason"));
  // The box takes words, so the number hint that moneyBox() set is taken back.
  m_discountReason->setInputMethodHints(Qt::ImhNone);
  // Stored without changed(), since nothing else on this panel is drawn from the reason. The
  // approver's name below is handled the same way.
  connect(m_discountReason, &QLineEdit::textEdited, this, [this](const QString &t) { m_state.discountReason = t; });
  auto *discountRow = new QHBoxLayout;
  discountRow->setSpacing(10);
  discountRow->addWidget(withLabel(m_discountLabel, m_discount), 2);
  discountRow->addWidget(new ErpLabeledField(QStringLiteral("Discount Reason"), false, m_discountReason), 3);
  d->addLayout(discountRow);
  auto *deductedRow = new QHBoxLayout;
  deductedRow->addWidget(new ErpTextLabel(QStringLiteral("Discount Deducted:"), 12, 700, erpColor(ErpColor::success)));
  deductedRow->addStretch(1);
  m_deducted = new ErpTextLabel(QString(), 13, 800, erpColor(ErpColor::success));
  m_deducted->setObjectName(QStringLiteral("entryDiscountDeducted"));
  deductedRow->addWidget(m_deducted);
  d->addLayout(deductedRow);
  m_approver = moneyBox(QStringLiteral("entryDiscountGivenBy"), QString());
  m_approver->setInputMethodHints(Qt::ImhNone);
  connect(m_approver, &QLineEdit::textEdited, this, [this](const QString &t) { m_state.discountGivenBy = t; });
  d->addWidget(new ErpLabeledField(QStringLiteral("Approved By (Name)"), false, m_approver));
  column->addWidget(discountBox);

  // Surcharge and round-off.
  m_surcharge = moneyBox(QStringLiteral("entrySurcharge"), QStringLiteral("0"));
  connect(m_surcharge, &QLineEdit::textEdited, this, [this](const QString &t) {
    m_state.setSurchargeText(t, m_store.tests());
    changed();
  });
  m_roundOff = moneyBox(QStringLiteral("entryRoundOff"), QStringLiteral("0"));
  connect(m_roundOff, &QLineEdit::textEdited, this, [this](const QString &t) {
    m_state.setRoundOffText(t, m_store.tests());
    changed();
  });
  auto *autoButton = new QPushButton(QStringLiteral("Auto"));
  autoButton->setObjectName(QStringLiteral("entryRoundOffAuto"));
  autoButton->setAccessibleName(QStringLiteral("Round off automatically"));
  // Kept so that refiningStops() can list it; billingChain() goes from the round-off box straight
  // on to the paid box. The "Full" button is treated alike.
  m_roundOffAuto = autoButton;
  ErpTheme::setButtonKind(autoButton, ErpButtonKind::text);
  connect(autoButton, &QPushButton::clicked, this, [this] {
    m_state.autoRoundOff(m_store.tests());
    changed();
  });
  auto *roundOff = new QWidget;
  auto *roundOffRow = new QHBoxLayout(roundOff);
  roundOffRow->setContentsMargins(0, 0, 0, 0);
  roundOffRow->setSpacing(4);
  roundOffRow->addWidget(m_roundOff, 1);
  roundOffRow->addWidget(autoButton);
  // Both labels carry the currency sign, which is not known here, so refresh() writes them.
  m_surchargeLabel = new ErpTextLabel(QString(), 12, 700, erpColor(ErpColor::textSecondary));
  m_roundOffLabel = new ErpTextLabel(QString(), 12, 700, erpColor(ErpColor::textSecondary));
  auto *adjustRow = new QHBoxLayout;
  adjustRow->setSpacing(10);
  adjustRow->addWidget(withLabel(m_surchargeLabel, m_surcharge), 1);
  adjustRow->addWidget(withLabel(m_roundOffLabel, roundOff), 1);
  column->addLayout(adjustRow);

  // Net payable.
  auto *netBox = tintedBox(QStringLiteral("entryNetBox"), ErpColor::primaryTint, ErpColor::primaryBorder);
  auto *netRow = new QHBoxLayout(netBox);
  netRow->setContentsMargins(14, 12, 14, 12);
  netRow->addWidget(new ErpTextLabel(QStringLiteral("Net Payable Amount"), 14, 800, erpColor(ErpColor::primary)));
  netRow->addStretch(1);
  m_net = new ErpTextLabel(QString(), 20, 800, erpColor(ErpColor::primary));
  m_net->setObjectName(QStringLiteral("entryNetPayable"));
  netRow->addWidget(m_net);
  column->addWidget(netBox);

  // Paid now and the mode.
  m_paid = moneyBox(QStringLiteral("entryPaid"), QStringLiteral("0"));
  connect(m_paid, &QLineEdit::textEdited, this, [this](const QString &t) {
    m_state.typePaid(t);
    changed();
  });
  auto *full = new QPushButton(QStringLiteral("Full"));
  full->setObjectName(QStringLiteral("entryPaidFull"));
  full->setAccessibleName(QStringLiteral("Pay the full amount"));
  m_paidFull = full;
  ErpTheme::setButtonKind(full, ErpButtonKind::text);
  connect(full, &QPushButton::clicked, this, [this] {
    m_state.fullPaid(m_store.tests());
    changed();
  });
  auto *paid = new QWidget;
  auto *paidRow = new QHBoxLayout(paid);
  paidRow->setContentsMargins(0, 0, 0, 0);
  paidRow->setSpacing(4);
  paidRow->addWidget(m_paid, 1);
  paidRow->addWidget(full);
  std::vector<ErpDropdownItem<QString>> modes;
  for (const TestEntryChoice &c : TestEntryChoices::paymentModes()) modes.push_back({c.value, c.text, {}});
  m_mode = new ErpDropdown<QString>(m_state.paymentMode, QString(), std::move(modes), [this](const QString &v) {
    m_state.paymentMode = v;
    changed();
  });
  m_mode->setObjectName(QStringLiteral("entryPaymentMode"));
  // Enter in the payment row, the bill's last, saves the entry (see eventFilter).
  m_paid->installEventFilter(this);
  // The keys go to the combo box inside the dropdown, so the filter is put there and not on m_mode
  // itself.
  m_mode->comboBox()->installEventFilter(this);
  m_paidLabel = new ErpTextLabel(QString(), 12, 700, erpColor(ErpColor::textSecondary));
  auto *payRow = new QHBoxLayout;
  payRow->setSpacing(10);
  payRow->addWidget(withLabel(m_paidLabel, paid), 3);
  payRow->addWidget(new ErpLabeledField(QStringLiteral("Mode"), false, m_mode), 2);
  column->addLayout(payRow);

  // No fill is set here: refresh() gives the success colour when the bill is paid up and the error
  // colour otherwise, with the white texts standing on either.
  m_statusStrip = new ErpCardFrame;
  m_statusStrip->setObjectName(QStringLiteral("entryPaymentStatus"));
  m_statusStrip->setRadius(8);
  auto *status = new QHBoxLayout(m_statusStrip);
  status->setContentsMargins(14, 10, 14, 10);
  m_statusLabel = new ErpTextLabel(QString(), 13, 800, erpColor(ErpColor::white), nullptr, 0.6);
  m_statusLabel->setObjectName(QStringLiteral("entryPaymentStatusLabel"));
  m_statusAmount = new ErpTextLabel(QString(), 15, 800, erpColor(ErpColor::white));
  m_statusAmount->setObjectName(QStringLiteral("entryPaymentStatusAmount"));
  status->addWidget(m_statusLabel);
  status->addStretch(1);
  status->addWidget(m_statusAmount);
  column->addWidget(m_statusStrip);
  return bill;
}

// Makes the whole row anew for a changed list of categories. The new chips start unmarked;
// refresh() marks the selected one right after.
void TestEntryBillingPanel::rebuildCategoryChips(const QStringList &categories) {
  // A chip may be going away inside its own click: take it out now, free it later.
  for (ErpChoiceChip *c : std::as_const(m_categoryChips)) {
    c->setParent(nullptr);
    c->deleteLater();
  }
  m_categoryChips.clear();
  for (int i = 0; i < categories.size(); ++i) {
    // A copy for the handler: `categories` belongs to the caller and need not exist any more when
    // the chip is clicked.
    const QString category = categories[i];
    ErpChoiceChip *c = chip(QStringLiteral("entryCategory%1").arg(i), category, [this, category] {
      m_state.selectedCategory = category;
      changed();
    });
    m_chipLayout->addWidget(c);
    m_categoryChips.append(c);
  }
  // refiningStops() now gives other widgets than before, so a Tab order built from the old ones no
  // longer holds.
  m_chainChanged = true;
}

// Draws m_drawnSelected, which refresh() must set first. Each chip still wanted is taken out of
// `kept`, so what remains there has lost its test. With chips for 4 and 7 and a selection of 7 and
// 9, the chip of 7 stays, 9 gets a new one and 4 goes.
void TestEntryBillingPanel::refreshSelectedChips(const QString &symbol) {
  // A chip stays while its test stays selected: only its texts are set, and
  // only a chip of a newly ticked test is made, so a tick costs one chip and
  // not the whole row of them.
  QHash<qint64, QPushButton *> kept;
  for (const auto &[id, b] : std::as_const(m_selectedChips)) kept.insert(id, b);
  QList<std::pair<qint64, QPushButton *>> shown;
  shown.reserve(m_drawnSelected.size());
  for (const TestCatalogItem &t : std::as_const(m_drawnSelected)) {
    QPushButton *b = kept.take(t.id);
    if (!b) {
      b = new QPushButton(ErpIcons::glyph(ErpGlyph::close), QString());
      b->setObjectName(QStringLiteral("entrySelectedChip%1").arg(t.id));
      b->setCursor(Qt::PointingHandCursor);
      ErpTheme::setButtonKind(b, ErpButtonKind::outlined);
      b->setLayoutDirection(Qt::RightToLeft); // the delete mark after the text
      // The handler keeps the id alone, since `t` lasts for one turn of the loop and the name or
      // price may change while the chip stays.
      const qint64 id = t.id;
      connect(b, &QPushButton::clicked, this, [this, id] {
        m_state.setTestSelected(id, false, m_store.tests());
        changed();
      });
    }
    const QString text = t.name + QStringLiteral(" · ") + symbol + NumberText::fixed(t.price, 0);
    // Set only when different, as a new text makes the button work out its size again and the row
    // lay itself out.
    if (b->text() != text) b->setText(text);
    const QString remove = QStringLiteral("Remove ") + t.name;
    if (b->toolTip() != remove) {
      b->setToolTip(remove);
      b->setAccessibleName(remove);
    }
    shown.append({t.id, b});
  }
  // A chip may be going away inside its own click: take it out now, free it later.
  for (QPushButton *gone : std::as_const(kept)) {
    m_selectedFlow->removeWidget(gone);
    gone->setParent(nullptr);
    gone->deleteLater();
  }
  // Compares ids and buttons in order. When only a name, price or symbol changed, the two lists
  // are equal, so the layout and the Tab order are left alone.
  if (shown != m_selectedChips) {
    // The flow in the order of the catalogue: its items taken out (the
    // chips themselves stay) and put back in that order.
    while (QLayoutItem *item = m_selectedFlow->takeAt(0)) delete item;
    for (const auto &[id, b] : std::as_const(shown)) m_selectedFlow->addWidget(b);
    m_selectedChips = std::move(shown);
    m_chainChanged = true;
  }
}

// Draws in the order in which the parts depend on each other: categories, list lines, ticks,
// selected chips, then the amounts. The m_drawn members record what the widgets show now, and
// m_drawnOnce forces the first pass through even when everything compares equal to its empty
// start.
void TestEntryBillingPanel::refresh(const QString &symbol) {
  const QList<TestCatalogItem> &catalog = m_store.tests();
  m_card->setTitle(QStringLiteral("Select Tests (%1 selected)").arg(m_state.selectedTestIds.size()));

  // What the catalogue gives (its categories, the list's groups, the
  // selected tests) is worked out again only when the catalogue or what it
  // is looked at by changed: a store notification or a typed amount leaves
  // them as drawn. The comparison is immediate while the store's list is the
  // one drawn, so the list compared whole once is kept even when equal.
  const bool catalogChanged = !m_drawnOnce || catalog != m_drawnCatalog;
  m_drawnCatalog = catalog;
  if (catalogChanged) {
    const QStringList categories = TestCatalogView::categories(catalog);
    // A catalogue can change in its prices alone. The categories are then equal, and the chips
    // stay, along with any focus on them.
    if (categories != m_drawnCategories) {
      m_drawnCategories = categories;
      rebuildCategoryChips(categories);
    }
  }
  // Done on each refresh, because a click changes the selected category while the catalogue stays
  // the same.
  for (int i = 0; i < m_categoryChips.size(); ++i)
    m_categoryChips[i]->setSelected(m_drawnCategories.value(i) == m_state.selectedCategory);
  // setText() moves the cursor to the end, so it is called only when the texts differ. While the
  // user types in the middle of a word the state already holds that text and the cursor stays put.
  // The boxes below are guarded for the same reason.
  if (m_search->text() != m_state.testSearch) m_search->setText(m_state.testSearch);

  if (catalogChanged || m_state.selectedCategory != m_drawnCategory || m_state.testSearch != m_drawnSearch) {
    m_drawnCategory = m_state.selectedCategory;
    m_drawnSearch = m_state.testSearch;
    QList<TestCatalogGroup> groups = TestCatalogView::groups(catalog, m_state.selectedCategory, m_state.testSearch);
    // An equal result leaves the model without a reset, so the list keeps its scroll position and
    // current line.
    if (!m_drawnOnce || groups != m_drawnGroups) {
      m_drawnGroups = std::move(groups);
      m_model->setLines(m_drawnGroups, TestCatalogView::lines(m_drawnGroups));
    }
  }
  // Has to follow setLines(), because it looks up the rows of changed tests in the lines just set.
  m_model->setSelection(m_state.selectedTestIds, symbol);
  m_list->setVisible(!m_drawnGroups.isEmpty());
  m_emptyList->setVisible(m_drawnGroups.isEmpty());

  if (catalogChanged || m_state.selectedTestIds != m_drawnSelectedIds || symbol != m_drawnSymbol) {
    m_drawnSelectedIds = m_state.selectedTestIds;
    QList<TestCatalogItem> selected = TestCatalogView::selectedActive(catalog, m_state.selectedTestIds);
    if (!m_drawnOnce || selected != m_drawnSelected || symbol != m_drawnSymbol) {
      m_drawnSelected = std::move(selected);
      m_drawnSymbol = symbol;
      refreshSelectedChips(symbol);
    }
  }
  // Set after the checks above, which read it to know that this is the first pass.
  m_drawnOnce = true;
  m_selectedBox->setVisible(!m_drawnSelected.isEmpty());
  // Counts the tests that selectedActive() found in the catalogue, while the card's title counts
  // the selected ids, so the two numbers can differ.
  m_selectedTitle->setText(QStringLiteral("Selected Tests (%1)").arg(m_drawnSelected.size()));

  // Worked out once for all the figures below, so that gross, discount, net and status come from
  // the same reckoning.
  const TestEntryBilling b = m_state.billing(catalog);
  m_gross->setText(amountText(symbol, b.subtotal));
  m_flatChip->setLabel(symbol + QStringLiteral(" Flat"));
  m_flatChip->setSelected(!m_state.isPercentDiscount);
  m_percentChip->setSelected(m_state.isPercentDiscount);
  m_discountLabel->setText(m_state.isPercentDiscount ? QStringLiteral("Discount Percent (%)")
                                                     : QStringLiteral("Discount Amount (") + symbol + QLatin1Char(')'));
  // withLabel() ties label and box together by position alone, so the box is given the label's
  // words for screen readers, again each time they change.
  m_discount->setAccessibleName(m_discountLabel->text());
  if (m_discount->text() != m_state.discount) m_discount->setText(m_state.discount);
  if (m_discountReason->text() != m_state.discountReason) m_discountReason->setText(m_state.discountReason);
  m_deducted->setText(QStringLiteral("- ") + symbol + QLatin1Char(' ') + NumberText::fixed(b.discount, 2));
  m_approver->setPlaceholderText(QStringLiteral("Doctor / Admin Name (not ") + symbol + QLatin1Char(')'));
  if (m_approver->text() != m_state.discountGivenBy) m_approver->setText(m_state.discountGivenBy);
  m_surchargeLabel->setText(QStringLiteral("Surcharge (") + symbol + QLatin1Char(')'));
  m_surcharge->setAccessibleName(m_surchargeLabel->text());
  if (m_surcharge->text() != m_state.surcharge) m_surcharge->setText(m_state.surcharge);
  m_roundOffLabel->setText(QStringLiteral("Round Off (") + symbol + QLatin1Char(')'));
  m_roundOff->setAccessibleName(m_roundOffLabel->text());
  if (m_roundOff->text() != m_state.roundOff) m_roundOff->setText(m_state.roundOff);
  m_net->setText(amountText(symbol, b.netPayable));
  m_paidLabel->setText(QStringLiteral("Paid Amount (") + symbol + QLatin1Char(')'));
  m_paid->setAccessibleName(m_paidLabel->text());
  if (m_paid->text() != m_state.paid) m_paid->setText(m_state.paid);
  m_mode->setValue(m_state.paymentMode);
  const bool paidUp = b.fullyPaid();
  m_statusStrip->setFill(erpColor(paidUp ? ErpColor::success : ErpColor::error));
  m_statusLabel->setText(b.statusLabel());
  // Paid up, the strip shows a plain zero, such as ₹0.00, and b.statusAmount() is not asked.
  m_statusAmount->setText(paidUp ? symbol + QStringLiteral("0.00") : b.statusAmount(symbol));
}

// In the viewport's coordinates and moving with the scroll position, as are the mouse positions it
// is compared with.
QRect TestEntryBillingPanel::lineRect(int row) const { return m_list->visualRect(m_model->index(row)); }

// Meant for a header's row, and unchecked: on a test's row it would still give a rectangle, though
// no link is drawn there. eventFilter() therefore asks isHeader first.
QRect TestEntryBillingPanel::headerLinkRect(int row) const {
  const TestCatalogLine &l = m_model->line(row);
  return linkRectIn(lineRect(row), linkTextOf(*m_model, l.group));
}

// The one way in for mouse and keyboard. `onLink` matters for headers alone: a click beside the
// link does nothing, while a test line reacts over its whole width.
void TestEntryBillingPanel::clickLine(int row, bool onLink) {
  if (row < 0 || row >= m_model->rowCount()) return;
  const TestCatalogLine &l = m_model->line(row);
  if (l.isHeader) {
    if (!onLink) return;
    // With two of a group's three tests ticked this is false, so the third is ticked as well; the
    // next click finds it true and unticks all three.
    const bool all = m_model->groupAllSelected(l.group);
    m_state.selectAll(TestCatalogView::idsOf(m_model->group(l.group)), !all, m_store.tests());
  } else {
    m_state.setTestSelected(l.test.id, !m_model->isSelected(l.test.id), m_store.tests());
  }
  // Comes last because a redraw may replace the model's lines, which would leave `l` pointing at
  // nothing.
  changed();
}

// Handles the list's clicks and keys, Enter in the payment row and the arrows among the discount
// chips. Returning true keeps the event from the widget itself; whatever is not handled goes on to
// it.
bool TestEntryBillingPanel::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint pos = mouse->position().toPoint();
    const QModelIndex index = m_list->indexAt(pos);
    // Other buttons, and clicks below the last line, are left to the view.
    if (index.isValid() && mouse->button() == Qt::LeftButton) {
      const bool header = m_model->line(index.row()).isHeader;
      clickLine(index.row(), header && headerLinkRect(index.row()).contains(pos));
      return true;
    }
  }
  if (watched == m_list && event->type() == QEvent::FocusIn) {
    // Coming in by Tab, the reader starts on the first test, not on a group.
    if (!m_list->currentIndex().isValid()) {
      // A model reset leaves no current line, so the next focus starts here again. Without any
      // test line nothing is set. The event itself is passed on, since the view still has to take
      // the focus.
      for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!m_model->line(row).isHeader) {
          m_list->setCurrentIndex(m_model->index(row));
          break;
        }
      }
    }
  }
  // m_mode is tested before use because the list's filter is installed before buildBill() makes
  // the dropdown.
  if (event->type() == QEvent::KeyPress && (watched == m_paid || (m_mode && watched == m_mode->comboBox()))) {
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The Enter key of the number pad carries KeypadModifier, so it has to be allowed for; Enter
    // with Ctrl, Shift or Alt goes on to the widget.
    if (enter && (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
      // The key is used up even when no callback is set, so the combo box does not act on Enter.
      if (m_enterInLastField) m_enterInLastField();
      return true;
    }
  }
  // The cast serves to compare pointers; the object is not used through it here.
  if (event->type() == QEvent::KeyPress && discountChips().contains(static_cast<QWidget *>(watched))) {
    auto *key = static_cast<QKeyEvent *>(event);
    const QList<QWidget *> chips = discountChips();
    const int at = int(chips.indexOf(static_cast<QWidget *>(watched)));
    // Stays -1 for a key that does not move among the chips, and the event is then passed on. The
    // steps stop at the ends instead of going round: with six chips, Right on the last gives
    // min(5, 6) = 5.
    int to = -1;
    if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up)
      to = std::max(0, at - 1);
    else if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down)
      to = std::min(int(chips.size()) - 1, at + 1);
    else if (key->key() == Qt::Key_Home)
      to = 0;
    else if (key->key() == Qt::Key_End)
      to = int(chips.size()) - 1;
    if (to >= 0 && key->modifiers() == Qt::NoModifier) {
      // The Tab stop moves along with the focus, so Tab coming back to the row lands on the chip
      // last reached by arrow. The chip is focused but not tapped, so the discount stays as it
      // was.
      setDiscountStop(chips[to]);
      chips[to]->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  if (watched == m_list && event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid() &&
        (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      // The keyboard has no pointer position, so a header's line counts as its link.
      clickLine(current.row(), true);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The two kind chips first, then the quick ones: this order is the one the arrow keys follow and
// the one billingChain() uses.
QList<QWidget *> TestEntryBillingPanel::discountChips() const {
  QList<QWidget *> chips{m_flatChip, m_percentChip};
  chips += m_quickChips;
  return chips;
}

// `stop` must be one of the discount chips; with any other widget the whole row would drop out of
// the Tab order.
void TestEntryBillingPanel::setDiscountStop(QWidget *stop) {
  // Only one chip takes Tab; the others a click or the arrows.
  for (QWidget *c : discountChips()) c->setFocusPolicy(c == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

QList<QWidget *> TestEntryBillingPanel::billingChain() const {
  // Every chip stands in the chain, side by side, so that Tab from any of
  // them goes on to the discount box; only the one taking Tab is a stop.
  QList<QWidget *> chain{m_search, m_list};
  chain += discountChips();
  // The dropdown stands here by its inner combo box, the part whose keys eventFilter() watches.
  chain += {m_discount, m_discountReason, m_approver, m_surcharge, m_roundOff, m_paid, m_mode->comboBox()};
  return chain;
}

// The controls that billingChain() leaves out: the two helper buttons, the category chips and the
// chips of selected tests. The list is made from the widgets of the moment, so one taken before
// the chips were rebuilt may point to widgets already freed.
QList<QWidget *> TestEntryBillingPanel::refiningStops() const {
  QList<QWidget *> stops{m_roundOffAuto, m_paidFull};
  for (ErpChoiceChip *c : m_categoryChips) stops.append(c);
  // Read from the layout, so the stops come in the order shown, which is the catalogue's.
  for (int i = 0; i < m_selectedFlow->count(); ++i)
    if (QWidget *w = m_selectedFlow->itemAt(i)->widget()) stops.append(w);
  return stops;
}
