/*
 * Lets the user tick catalogue tests for a report, with m_state holding the search text, the
 * category and the ticked ids. A tap, a tick, a chip or typing first changes m_state and then
 * leads to rebuild(), which draws chips, rows and the add button anew from it. The widgets keep no
 * selection of their own, so a change that skips m_state is lost at the next rebuild. Widgets that
 * may be the sender of the running signal must outlive it, which decides how chips and rows are
 * replaced.
 */
#include "ui/reports/add_test_dialog.h"

#include "theme/erp_components.h"
#include "theme/erp_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One catalogue test: a tap anywhere on the row toggles it.
class AddTestRow : public QWidget {
public:
  // The row shows the values it was built with and has no way to update them; a new choice appears
  // when the dialog builds new rows. onToggle flips the choice after a tap on the row, while
  // onTick carries the new value of the check box. onTick is called without a test, so it must not
  // be empty.
  AddTestRow(const TestCatalogItem &test, bool chosen, bool inReport, std::function<void()> onToggle,
             std::function<void(bool)> onTick, QWidget *parent)
      : QWidget(parent), m_chosen(chosen), m_onToggle(std::move(onToggle)) {
    setObjectName(QStringLiteral("addTestRow"));
    setProperty("testId", test.id);
    // Disabling the row also disables the check box inside it, and Qt sends no mouse events to
    // disabled widgets, so a test already in the report can't be ticked by either way.
    setEnabled(!inReport);
    setCursor(inReport ? Qt::ArrowCursor : Qt::PointingHandCursor);
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(12, 8, 14, 8);
    line->setSpacing(10);
    auto *box = new QCheckBox(this);
    box->setObjectName(QStringLiteral("addTestCheck"));
    box->setChecked(chosen);
    // clicked is emitted for user clicks but not for setChecked(), so drawing the initial state
    // never reports a tick. The box handles its own click, which therefore doesn't also reach the
    // row and flip the choice back.
    QObject::connect(box, &QCheckBox::clicked, this, [onTick = std::move(onTick)](bool ticked) { onTick(ticked); });
    line->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *name = new ErpTextLabel(test.name, 13, 700, erpColor(ErpColor::text), this);
    name->setObjectName(QStringLiteral("addTestName"));
    top->addWidget(name);
    if (inReport) {
      auto *badge = new ErpPillLabel(QStringLiteral("Already in Report"), 10, 700, erpColor(ErpColor::success),
                                     erpColor(ErpColor::resultFill), 4, QMarginsF(6, 2, 6, 2), this);
      badge->setObjectName(QStringLiteral("alreadyInReport"));
      top->addWidget(badge);
    }
    top->addStretch(1);
    texts->addLayout(top);
    auto *detail = new ErpTextLabel(AddTestDialogState::detailText(test), 11, 500, erpColor(ErpColor::textMuted), this);
    detail->setObjectName(QStringLiteral("addTestDetail"));
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    auto *price = new ErpTextLabel(AddTestDialogState::priceText(test), 13, 800, erpColor(ErpColor::text), this);
    price->setObjectName(QStringLiteral("addTestPrice"));
    line->addWidget(price);
  }

protected:
  void mouseReleaseEvent(QMouseEvent *event) override {
    // The release must still be inside the row, so pressing and then dragging off it cancels the
    // tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onToggle) {
      auto toggle = m_onToggle; // the rows are rebuilt by the call
      toggle();
    }
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = m_chosen ? 1.5 : 1.0;
    p.setPen(QPen(erpColor(m_chosen ? ErpColor::primary : ErpColor::border), w));
    p.setBrush(erpColor(isEnabled() ? ErpColor::white : ErpColor::fill));
    // The outline is drawn half inside and half outside its path, so the path is moved in by half
    // the pen width: 0.75 for a chosen row with its 1.5 pen, 0.5 otherwise. Without this the
    // widget's edge would cut the outline.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 8, 8);
  }

private:
  bool m_chosen;
  std::function<void()> m_onToggle;
};

} // namespace

AddTestDialog::AddTestDialog(const DiagnosticReportModel &report, const QList<TestCatalogItem> &catalogue,
                             QWidget *from)
    : ErpRecordDialog(from, QString(), ErpIcons::glyph(ErpGlyph::addCircle)), m_state(report, catalogue) {
  setObjectName(QStringLiteral("addTestDialog"));
  setTitle(m_state.titleText());

  auto *content = new QWidget;
  content->setFixedSize(720, 520);
  auto *inner = new QVBoxLayout(content);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(10);
  m_search = new QLineEdit(content);
  m_search->setObjectName(QStringLiteral("addTestSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search test by name, code or category (e.g. CBC, KFT, Sugar)..."));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setMinimumHeight(40);
  // textEdited reports the user's typing, not text set from code. The field lies outside the two
  // layouts that rebuild() empties, so it keeps focus and caret while the rows change.
  connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
    m_state.search = text;
    rebuild();
  });
  inner->addWidget(m_search);

  auto *chipScroll = new QScrollArea(content);
  chipScroll->setObjectName(QStringLiteral("addTestChips"));
  chipScroll->setFrameShape(QFrame::NoFrame);
  chipScroll->setWidgetResizable(true);
  chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  chipScroll->setFixedHeight(46);
  auto *chipHost = new QWidget(chipScroll);
  m_chips = new QHBoxLayout(chipHost);
  m_chips->setContentsMargins(0, 0, 0, 0);
  m_chips->setSpacing(6);
  chipScroll->setWidget(chipHost);
  inner->addWidget(chipScroll);

  auto *listScroll = new QScrollArea(content);
  listScroll->setObjectName(QStringLiteral("addTestList"));
  listScroll->setFrameShape(QFrame::NoFrame);
  listScroll->setWidgetResizable(true);
  auto *listHost = new QWidget(listScroll);
  m_list = new QVBoxLayout(listHost);
  m_list->setContentsMargins(0, 0, 6, 0);
  m_list->setSpacing(6);
  listScroll->setWidget(listHost);
  inner->addWidget(listScroll, 1);
  setBody(content, 720);

  addCancelButton()->setObjectName(QStringLiteral("addTestCancel"));
  m_add = addSaveButton(QString(), ErpIcons::glyph(ErpGlyph::add));
  m_add->setObjectName(QStringLiteral("addTestConfirm"));
  // Has to come last, because rebuild() uses m_chips, m_list and m_add; it also gives the add
  // button its first text, left empty above.
  rebuild();
}

void AddTestDialog::rebuild() {
  // takeAt() hands over the layout item but not its widget, so both are deleted. The closing
  // stretch has no widget, and deleting null does nothing. Chips die at once here, which is why a
  // chip's click queues the rebuild instead of calling it: its signal has returned by then.
  while (QLayoutItem *item = m_chips->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const QString &category : m_state.categories()) {
    auto *chip = new QPushButton(category);
    chip->setObjectName(QStringLiteral("categoryChip"));
    const bool selected = category == m_state.categoryChip;
    ErpTheme::setButtonKind(chip, selected ? ErpButtonKind::filled : ErpButtonKind::outlined);
    chip->setProperty("erpRadius", 16.0);
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &QPushButton::clicked, this, [this, category] {
      m_state.categoryChip = category;
      QMetaObject::invokeMethod(this, &AddTestDialog::rebuild, Qt::QueuedConnection); // the chip is rebuilt
    });
    m_chips->addWidget(chip);
  }
  m_chips->addStretch(1);

  while (QLayoutItem *item = m_list->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater(); // a row may be the sender of this rebuild
    delete item;
  }
  const QList<TestCatalogItem> visible = m_state.visibleTests();
  if (visible.isEmpty()) {
    auto *none =
        new ErpTextLabel(QStringLiteral("No catalog tests match filter."), 13, 500, erpColor(ErpColor::textMuted));
    none->setObjectName(QStringLiteral("addTestNone"));
    none->setAlignment(Qt::AlignCenter);
    m_list->addWidget(none, 1);
  }
  for (const auto &test : visible) {
    const qint64 id = test.id;
    // The callbacks capture the id by value, since the test belongs to a list that ends with this
    // call. The row gets its parent when addWidget() puts it into the list.
    auto *row = new AddTestRow(
        test, m_state.isChosen(id), m_state.isInReport(test),
        [this, id] {
          m_state.toggle(id);
          rebuild();
        },
        [this, id](bool ticked) {
          m_state.setTicked(id, ticked);
          rebuild();
        },
        nullptr);
    m_list->addWidget(row);
  }
  m_list->addStretch(1);
  // Text and enabled state are taken from the state after each change, so the button follows the
  // ticks made in the rows.
  m_add->setText(m_state.addButtonText());
  m_add->setEnabled(m_state.canAdd());
}
