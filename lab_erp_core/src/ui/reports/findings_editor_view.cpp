/*
 * Draws the result entry page of one diagnostic report and sends what is typed to the store. The
 * rows, notes and buttons write into m_state, and refresh() carries that state back to the
 * widgets, leaving text that already matches alone. openReport() puts a report into the state,
 * syncRows() matches the rows to its lines by line id, and refresh() has arrangeRows() place them,
 * so rows must be synced before a redraw. Saving, removing and adding wait for the store as
 * coroutines and hand the returned report to reopenWith().
 */
#include "ui/reports/findings_editor_view.h"

#include "config/windows_profile.h"
#include "services/async_util.h"
#include "services/findings_helper.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_resize_watch.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/confirm_dialog.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"
#include "ui/reports/add_test_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Relative widths of the seven columns: the result value and the remarks
// are typed into, so they get the room; the units and range are short.
constexpr int kColumnStretch[7] = {21, 25, 10, 15, 10, 13, 6};

// The result field's hint, and its example alone where the whole hint does
// not fit the field.
const QString kValueHint = QStringLiteral("Enter value (e.g. 13.5 / Negative)");
const QString kValueHintShort = QStringLiteral("e.g. 13.5 / Negative");

// The families are tried in order, and the Monospace hint steers Qt to a fixed pitch font when
// none of them is installed. Size and weight still come from the theme's font.
QFont monoFont(double px) {
  QFont f = ErpTheme::font(px, 600);
  f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace);
  return f;
}

ErpPillLabel *tag(const QString &text, const QColor &ink, const QColor &fill, QWidget *parent) {
  return new ErpPillLabel(text, 11, 700, ink, fill, 4, QMarginsF(6, 2, 6, 2), parent);
}

QPushButton *toolButton(const QString &text, ErpGlyph glyph, QRgb ink, const QString &name, QWidget *parent) {
  auto *b = new QPushButton(ErpIcons::glyph(glyph), text, parent);
  b->setObjectName(name);
  ErpTheme::setButtonKind(b, ErpButtonKind::outlined);
  b->setProperty("erpText", erpColor(ink));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// A task that is finished as soon as it runs. It gives the document buttons something to return
// when there is no action or no open report, since both branches there must yield a task.
QCoro::Task<> findingsNothingToHandOver() { co_return; }

} // namespace

// ---- One result field: a frameless line edit on a box drawn in the line's look.
class FindingsValueBox : public QWidget {
public:
  // The box paints the fill and outline and the edit inside supplies the text, so the box has to
  // watch the edit's events to follow its focus and its width.
  explicit FindingsValueBox(QWidget *parent) : QWidget(parent) {
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("resultField"));
    m_edit->setFrame(false);
    // The box around it pads the text already; the theme's field margins
    // on top left the 28 px edit 10 px for its line.
    m_edit->setProperty("erpKeepTextMargins", true);
    m_edit->setPlaceholderText(kValueHint);
    QPalette pal = m_edit->palette();
    // With a transparent base the fill drawn by paintEvent() shows through the edit; an opaque one
    // would cover the abnormal and normal colours.
    pal.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(pal);
    m_edit->installEventFilter(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->addWidget(m_edit);
    setMinimumHeight(36);
    // m_look already says empty here, but m_styled is still false, so this call gets past the
    // early return and sets the first ink and font.
    setLook(FindingsValueLook::empty);
  }
  QLineEdit *edit() const { return m_edit; }
  FindingsValueLook look() const { return m_look; }
  void setLook(FindingsValueLook look) {
    // Called for each row on each redraw, so an unchanged look costs no palette, font or repaint
    // work.
    if (m_look == look && m_styled) return;
    m_look = look;
    m_styled = true;
    QPalette pal = m_edit->palette();
    const QRgb ink = look == FindingsValueLook::abnormal ? ErpColor::abnormalText
                     : look == FindingsValueLook::normal ? ErpColor::resultText
                                                         : ErpColor::text;
    pal.setColor(QPalette::Text, erpColor(ink));
    m_edit->setPalette(pal);
    m_edit->setFont(ErpTheme::font(13, look == FindingsValueLook::abnormal ? 800 : 600));
    update();
  }

protected:
  // Watches the edit without taking anything from it: a focus change repaints the outline, which
  // belongs to the box, and a resize chooses the hint again.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
    if (watched == m_edit && event->type() == QEvent::Resize) {
      // The edit keeps 2 px each side of its text, and a little for the cursor.
      const int room = m_edit->contentsRect().marginsRemoved(m_edit->textMargins()).width() - 6;
      // An exact fit still takes the full hint. Measuring uses the edit's current font, so the
      // same width can give a different answer once the font has changed.
      const QString hint = m_edit->fontMetrics().horizontalAdvance(kValueHint) <= room ? kValueHint : kValueHintShort;
      if (m_edit->placeholderText() != hint) m_edit->setPlaceholderText(hint);
    }
    // False lets the edit go on to handle the event itself; true would keep focus and resize
    // events from it.
    return false;
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRgb fill = ErpColor::white, border = ErpColor::border;
    if (m_look == FindingsValueLook::abnormal) {
      fill = ErpColor::abnormalFill;
      border = ErpColor::abnormalBorder;
    } else if (m_look == FindingsValueLook::normal) {
      fill = ErpColor::resultFill;
      border = ErpColor::resultBorder;
    }
    const bool focused = m_edit->hasFocus();
    // Focus replaces the outline colour but not the fill, so an abnormal value being edited keeps
    // its abnormal background.
    if (focused) border = ErpColor::primary;
    const double w = focused ? 1.6 : 1.0;
    p.setPen(QPen(erpColor(border), w));
    p.setBrush(erpColor(fill));
    // The pen is centred on the path, so the rectangle is pulled in by half its width: 0.8 px for
    // the focused 1.6 px outline, 0.5 px otherwise. Without that the outer half of the stroke
    // would be clipped at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 8, 8);
  }

private:
  QLineEdit *m_edit;
  FindingsValueLook m_look = FindingsValueLook::empty;
  // False until the first setLook(), which must apply its styling even though the look it is given
  // equals the initial m_look.
  bool m_styled = false;
};

// ---- One line of the findings table. Built once per line id; setLine()
// redraws the line's own texts and setValues() the typed state, neither
// touching the editors unless their text differs.
class FindingsLineRow : public QWidget {
public:
  // Builds the controls without any line data; setLine() fills in the texts and setValues() the
  // typed state. The signals are connected in syncRows(), which knows the editor's state.
  FindingsLineRow(qint64 id, QWidget *parent) : QWidget(parent), m_id(id) {
    setObjectName(QStringLiteral("findingsRow"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);

    auto *nameCell = new QWidget(this);
    auto *nameColumn = new QVBoxLayout(nameCell);
    nameColumn->setContentsMargins(0, 0, 0, 0);
    nameColumn->setSpacing(4);
    m_name = new QLabel(nameCell);
    m_name->setObjectName(QStringLiteral("lineName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    m_name->setFont(ErpTheme::font(13, 700));
    nameColumn->addWidget(m_name);
    // The tags sit in a widget of their own so that setLine() can hide them as one when a line has
    // none.
    m_tagsHost = new QWidget(nameCell);
    m_tags = new ErpFlowLayout(4, 4, m_tagsHost);
    m_tags->setContentsMargins(0, 0, 0, 0);
    nameColumn->addWidget(m_tagsHost);

    auto *valueCell = new QWidget(this);
    auto *valueRow = new QHBoxLayout(valueCell);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->setSpacing(4);
    m_value = new FindingsValueBox(valueCell);
    valueRow->addWidget(m_value, 1);
    m_bolt = new QToolButton(valueCell);
    m_bolt->setObjectName(QStringLiteral("fillNormal"));
    m_bolt->setIcon(ErpIcons::glyph(ErpGlyph::bolt, erpColor(ErpColor::derivedMark)));
    m_bolt->setAutoRaise(true);
    m_bolt->setCursor(Qt::PointingHandCursor);
    m_bolt->setFixedSize(30, 30);
    valueRow->addWidget(m_bolt);

    auto *unitsCell = new QWidget(this);
    auto *unitsRow = new QHBoxLayout(unitsCell);
    unitsRow->setContentsMargins(0, 0, 0, 0);
    m_units = tag(QString(), erpColor(ErpColor::textSecondary), erpColor(ErpColor::fill), unitsCell);
    m_units->setObjectName(QStringLiteral("lineUnits"));
    m_units->setFont(monoFont(11));
    unitsRow->addWidget(m_units);
    unitsRow->addStretch(1);

    m_range = new QLabel(this);
    m_range->setObjectName(QStringLiteral("lineRange"));
    m_range->setTextFormat(Qt::PlainText);
    m_range->setWordWrap(true);

    m_abnormal = new QCheckBox(QStringLiteral("Abnormal"), this);
    m_abnormal->setObjectName(QStringLiteral("abnormalBox"));
    QPalette red = m_abnormal->palette();
    red.setColor(QPalette::Highlight, erpColor(ErpColor::error));
    red.setColor(QPalette::WindowText, erpColor(ErpColor::error));
    m_abnormal->setPalette(red);
    m_abnormal->setFont(ErpTheme::font(12, 600));

    m_remarks = new QLineEdit(this);
    m_remarks->setObjectName(QStringLiteral("remarksField"));
    m_remarks->setPlaceholderText(QStringLiteral("e.g. Verified"));
    m_remarks->setMinimumHeight(36);

    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("removeLine"));
    m_remove->setIcon(ErpIcons::glyph(ErpGlyph::trash, erpColor(ErpColor::error)));
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);

    // The order here is the order of kColumnStretch and of the headings in buildFrame(). A column
    // moved in one place has to move in all three.
    QWidget *cells[7] = {nameCell, valueCell, unitsCell, m_range, m_abnormal, m_remarks, m_remove};
    for (int i = 0; i < 7; ++i) {
      cells[i]->setMinimumWidth(0);
      QSizePolicy sp = cells[i]->sizePolicy();
      // Ignored keeps a cell's own size hint out of the sum, so a long name cannot widen its
      // column and the stretches alone share the width. They add up to 100: a row 1084 px wide
      // loses 24 px to margins and 60 px to six gaps, and of the 1000 px left the name gets 210
      // and the value 250.
      sp.setHorizontalPolicy(QSizePolicy::Ignored);
      sp.setHorizontalStretch(kColumnStretch[i]);
      cells[i]->setSizePolicy(sp);
      row->addWidget(cells[i], kColumnStretch[i], i == 6 ? Qt::AlignCenter : Qt::AlignVCenter);
    }
  }

  qint64 id() const { return m_id; }
  QLineEdit *resultEdit() const { return m_value->edit(); }
  QLineEdit *remarksEdit() const { return m_remarks; }
  QToolButton *bolt() const { return m_bolt; }
  QCheckBox *abnormalBox() const { return m_abnormal; }
  QToolButton *removeButton() const { return m_remove; }
  FindingsValueLook look() const { return m_value->look(); }
  const QString &normal() const { return m_normal; }

  // Redraws what comes from the report line itself: name, tags, units, range, tooltips and
  // accessible names. Typed values are left to setValues(), so a changed line never overwrites an
  // edit here.
  void setLine(const DiagnosticReportItemModel &line) {
    // m_drawn is empty before the first call, so a new row is drawn in full; after that an equal
    // line returns at once.
    if (m_drawn && *m_drawn == line) return;
    m_drawn = line;
    m_name->setText(line.testName);
    // takeAt() hands the layout item to the caller and does not touch its widget, so both are
    // deleted here. Leaving out the widget would keep the old tags on screen under the new ones.
    while (QLayoutItem *item = m_tags->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    // A missing text and one of spaces only count the same, so neither yields an empty tag, blank
    // units or a blank range.
    const auto blank = [](const std::optional<QString> &t) { return !t || t->trimmed().isEmpty(); };
    if (!blank(line.testCode)) {
      auto *code = tag(*line.testCode, erpColor(ErpColor::textSecondary), erpColor(ErpColor::fill), m_tagsHost);
      code->setFont(monoFont(10));
      m_tags->addWidget(code);
    }
    // The mark depends on the test's name alone, not on whether the value shown was worked out or
    // typed over.
    if (FindingsHelper::isAutoCalculatedName(line.testName)) {
      auto *autoCalc =
          tag(QStringLiteral("Auto Calc"), erpColor(ErpColor::secondary), erpColor(ErpColor::derivedFill), m_tagsHost);
      autoCalc->setObjectName(QStringLiteral("autoCalcTag"));
      m_tags->addWidget(autoCalc);
    }
    if (!blank(line.method)) {
      auto *method =
          new ErpTextLabel(QStringLiteral("• ") + *line.method, 11, 500, erpColor(ErpColor::textMuted), m_tagsHost);
      QFont f = method->font();
      f.setItalic(true);
      method->setFont(f);
      method->setWordWrap(true); // a long method takes a second line in a narrow column
      m_tags->addWidget(method);
    }
    if (!blank(line.sampleType))
      m_tags->addWidget(tag(*line.sampleType, erpColor(ErpColor::white), erpColor(ErpColor::textMuted), m_tagsHost));
    // A hidden host takes no room in the name column, so a line without tags is not pushed off
    // centre by an empty strip and its 4 px gap.
    m_tagsHost->setVisible(m_tags->count() > 0);

    // Kept in the row because the bolt uses it twice: in its tooltip, and through normal() as the
    // text that fillSingle() puts into the state.
    m_normal = FindingsHelper::resolveDefaultNormal(line);
    // The bolt needs a default to insert, and Widal lines go without it even when a default was
    // found.
    const bool bolt = !m_normal.isEmpty() && !FindingsHelper::isWidalItem(line);
    m_bolt->setVisible(bolt);
    m_bolt->setToolTip(QStringLiteral("Insert normal: ") + m_normal);
    m_units->setText(blank(line.units) ? QStringLiteral("--") : *line.units);
    const bool noRange = blank(line.referenceRange);
    m_range->setText(noRange ? QStringLiteral("Not specified") : *line.referenceRange);
    m_range->setFont(ErpTheme::font(12, noRange ? 500 : 700));
    m_remove->setToolTip(QStringLiteral("Remove ") + line.testName + QStringLiteral(" from Report"));
    // What a screen reader says for each control of the line: its test.
    m_value->edit()->setAccessibleName(line.testName + QStringLiteral(" result value"));
    m_bolt->setAccessibleName(QStringLiteral("Insert normal value for ") + line.testName);
    m_abnormal->setAccessibleName(line.testName + QStringLiteral(" abnormal"));
    m_remarks->setAccessibleName(line.testName + QStringLiteral(" remarks"));
    m_remove->setAccessibleName(m_remove->toolTip());
  }

  // The line's Tab stops in their order on screen.
  QList<QWidget *> tabStops() const { return {m_value->edit(), m_bolt, m_abnormal, m_remarks, m_remove}; }

  // Runs for each row on each redraw, thus also after each typed character. Equal texts are
  // skipped because setText() moves the caret to the end and drops the undo history. The setters
  // do not emit textEdited or clicked, the signals the editor listens to, so a redraw does not
  // come back as an edit.
  void setValues(const QString &result, FindingsValueLook look, bool abnormal, const QString &remarks) {
    if (m_value->edit()->text() != result) m_value->edit()->setText(result);
    m_value->setLook(look);
    if (m_abnormal->isChecked() != abnormal) m_abnormal->setChecked(abnormal);
    if (m_remarks->text() != remarks) m_remarks->setText(remarks);
  }

protected:
  // The rows are stacked with no spacing, so this line along the bottom edge is what separates one
  // from the next.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(erpColor(ErpColor::border));
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
  }

private:
  qint64 m_id;
  // The line as last drawn, a copy rather than a pointer, so it can be compared after the report
  // in the state has been replaced.
  std::optional<DiagnosticReportItemModel> m_drawn;
  QString m_normal;
  QLabel *m_name;
  QWidget *m_tagsHost;
  ErpFlowLayout *m_tags;
  FindingsValueBox *m_value;
  QToolButton *m_bolt;
  ErpPillLabel *m_units;
  QLabel *m_range;
  QCheckBox *m_abnormal;
  QLineEdit *m_remarks;
  QToolButton *m_remove;
};

// ---- The editor ------------------------------------------------------------

FindingsEditorView::FindingsEditorView(ErpStore &store, FindingsEditorState &state, FindingsEditorActions actions,
                                       QWidget *parent)
    : QWidget(parent), m_store(store), m_state(state), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("findingsEditor"));
  // Store notifications redraw the editor once per turn, and only while it
  // is on screen: showing it again redraws it.
  m_gate = new RefreshGate(m_store, this, [this] {
    if (isVisible()) refresh();
  });
  // buildFrame() comes first: syncRows() and refresh() use the layouts and fields it creates. The
  // state may hold an open report already, in which case its rows are made here; without one,
  // refresh() returns at once.
  buildFrame();
  syncRows();
  refresh();
}

FindingsEditorView::~FindingsEditorView() = default;

// Catches up on store changes that the gate skipped while the editor was hidden.
void FindingsEditorView::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  refresh();
}

// Creates the fixed parts once. Texts that depend on the report, such as the header's, the card's
// title and the due amount, start out empty and are set by refresh().
void FindingsEditorView::buildFrame() {
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto *scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("findingsScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto *page = new QWidget(scroll);
  // A plain widget does not paint its palette's Window colour unless auto fill is on.
  page->setAutoFillBackground(true);
  QPalette bg = page->palette();
  bg.setColor(QPalette::Window, erpColor(ErpColor::page));
  page->setPalette(bg);
  scroll->setWidget(page);
  auto *column = new QVBoxLayout(page);
  column->setContentsMargins(24, 20, 24, 24);
  column->setSpacing(16);

  auto *back = new QPushButton(ErpIcons::glyph(ErpGlyph::chevronLeft), QStringLiteral("Reports Directory"));
  back->setObjectName(QStringLiteral("reportsDirectoryButton"));
  ErpTheme::setButtonKind(back, ErpButtonKind::outlined);
  // Each action is optional, and calling an empty std::function throws, so it is tested before the
  // call here and at the other buttons.
  connect(back, &QPushButton::clicked, this, [this] {
    if (m_actions.backToDirectory) m_actions.backToDirectory();
  });
  m_collectDue = new QPushButton(ErpIcons::glyph(ErpGlyph::wallet), QString());
  m_collectDue->setObjectName(QStringLiteral("collectDueButton"));
  ErpTheme::setButtonKind(m_collectDue, ErpButtonKind::outlined);
  m_collectDue->setProperty("erpText", erpColor(ErpColor::success));
  // The report is read at the press, not when the button was built, so one button serves whichever
  // report is open by then.
  connect(m_collectDue, &QPushButton::clicked, this, [this] {
    if (m_actions.collectDue && m_state.openReport) m_actions.collectDue(*m_state.openReport);
  });
  m_header = new WebPageHeader(ErpIcons::glyph(ErpGlyph::science), QString(), QString(),
                               QStringLiteral("Reports / Findings"), {back, m_collectDue}, [this] {
                                 if (m_actions.home) m_actions.home();
                               });
  m_header->setObjectName(QStringLiteral("findingsHeader"));
  column->addWidget(m_header);

  auto *body = new QWidget;
  auto *bodyColumn = new QVBoxLayout(body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(14);
  bodyColumn->addWidget(buildToolbar());

  auto *tableHead = new QWidget(body);
  tableHead->setObjectName(QStringLiteral("findingsTableHead"));
  tableHead->setAutoFillBackground(true);
  QPalette headFill = tableHead->palette();
  headFill.setColor(QPalette::Window, erpColor(ErpColor::fill));
  tableHead->setPalette(headFill);
  auto *headRow = new QHBoxLayout(tableHead);
  // The side margins and the spacing equal those of FindingsLineRow. Together with the same
  // stretches they keep each heading above its column; a change to one needs the same change to
  // the other.
  headRow->setContentsMargins(12, 10, 12, 10);
  headRow->setSpacing(10);
  const QString headings[7] = {QStringLiteral("Test / Investigation Name"),
                               QStringLiteral("Observed Result Value *"),
                               QStringLiteral("Units"),
                               QStringLiteral("Biological Reference Interval"),
                               QStringLiteral("Abnormal?"),
                               QStringLiteral("Remarks / Notes"),
                               QStringLiteral("Action")};
  for (int i = 0; i < 7; ++i) {
    auto *h = new QLabel(headings[i], tableHead);
    h->setTextFormat(Qt::PlainText);
    h->setWordWrap(true);
    h->setFont(ErpTheme::font(12, 800));
    if (i == 6) h->setAlignment(Qt::AlignCenter);
    QSizePolicy sp = h->sizePolicy();
    // As in the rows, the heading's own text width must not influence its column; long headings
    // wrap instead.
    sp.setHorizontalPolicy(QSizePolicy::Ignored);
    sp.setHorizontalStretch(kColumnStretch[i]);
    h->setSizePolicy(sp);
    headRow->addWidget(h, kColumnStretch[i]);
  }
  auto *table = new QWidget(body);
  auto *tableColumn = new QVBoxLayout(table);
  tableColumn->setContentsMargins(0, 0, 0, 0);
  tableColumn->setSpacing(0);
  tableColumn->addWidget(tableHead);
  // Holds the category bands and rows and nothing else, because arrangeRows() empties this layout
  // completely before filling it again. The headings and the "no match" text therefore live
  // outside it.
  auto *rowsHost = new QWidget(table);
  m_rowsLayout = new QVBoxLayout(rowsHost);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(0);
  tableColumn->addWidget(rowsHost);
  m_noMatch = new ErpTextLabel(QStringLiteral("No parameters match your search filter."), 13, 500,
                               erpColor(ErpColor::textMuted), table);
  m_noMatch->setObjectName(QStringLiteral("noParameterMatch"));
  m_noMatch->setAlignment(Qt::AlignCenter);
  m_noMatch->setMinimumHeight(60);
  tableColumn->addWidget(m_noMatch);
  bodyColumn->addWidget(table);

  auto *divider = new QFrame(body);
  divider->setFrameShape(QFrame::HLine);
  divider->setFixedHeight(1);
  QPalette line = divider->palette();
  // A plain HLine frame is drawn in the WindowText colour, so that role carries the divider's
  // colour.
  line.setColor(QPalette::WindowText, erpColor(ErpColor::border));
  divider->setPalette(line);
  bodyColumn->addWidget(divider);
  bodyColumn->addWidget(buildNotesRow());

  // Takes a pointer to the member of FindingsEditorActions rather than the function itself, so the
  // action is looked up in m_actions when the button is pressed.
  const auto cardAction = [this](const QString &text, const QIcon &icon, const QString &name,
                                 std::function<void(const DiagnosticReportModel &)> FindingsEditorActions::*which) {
    auto *b = new QPushButton(icon, text);
    b->setObjectName(name);
    ErpTheme::setButtonKind(b, ErpButtonKind::filled);
    b->setProperty("erpFill", withAlphaFraction(erpColor(ErpColor::white), 0.16));
    b->setProperty("erpText", erpColor(ErpColor::white));
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this, which] {
      const auto &action = m_actions.*which;
      if (action && m_state.openReport) action(*m_state.openReport);
    });
    return b;
  };
  // The documents run through one runner: the pressed one turns its busy
  // ring until its file is handed over, and none starts twice meanwhile.
  auto *documents = new SingleRun(this);
  // Differs from cardAction in that the action returns a task: the shared runner needs it to know
  // when the document is done and the button can be released.
  const auto documentAction =
      [this, documents](const QString &text, const QIcon &icon, const QString &name,
                        std::function<QCoro::Task<>(const DiagnosticReportModel &)> FindingsEditorActions::*which) {
        auto *b = new QPushButton(icon, text);
        b->setObjectName(name);
        ErpTheme::setButtonKind(b, ErpButtonKind::filled);
        b->setProperty("erpFill", withAlphaFraction(erpColor(ErpColor::white), 0.16));
        b->setProperty("erpText", erpColor(ErpColor::white));
        b->setCursor(Qt::PointingHandCursor);
        documents->add(b, [this, which] {
          const auto &action = m_actions.*which;
          // With no action set or no report open, the finished task ends the run at once instead
          // of leaving the button busy.
          return action && m_state.openReport ? action(*m_state.openReport) : findingsNothingToHandOver();
        });
        return b;
      };
  // WhatsApp has to stay first: cardActions.front() is taken below as the button that gets the
  // drawn logo.
  QList<QWidget *> cardActions{cardAction(QStringLiteral("WhatsApp"), QIcon(), QStringLiteral("findingsWhatsApp"),
                                          &FindingsEditorActions::whatsApp),
                               documentAction(QStringLiteral("Print Bill"), ErpIcons::glyph(ErpGlyph::receipt),
                                              QStringLiteral("findingsPrintBill"), &FindingsEditorActions::printBill),
                               documentAction(QStringLiteral("Print A4"), ErpIcons::glyph(ErpGlyph::print),
                                              QStringLiteral("findingsPrintA4"), &FindingsEditorActions::printA4),
                               documentAction(QStringLiteral("Open PDF"), ErpIcons::glyph(ErpGlyph::report),
                                              QStringLiteral("findingsOpenPdf"), &FindingsEditorActions::openPdf)};
  // The messaging logo is drawn, not a glyph: put it inside the button.
  auto *wa = static_cast<QPushButton *>(cardActions.front());
  auto *waRow = new QHBoxLayout(wa);
  waRow->setContentsMargins(10, 0, 0, 0);
  waRow->addWidget(new ErpWhatsAppIcon(16, erpColor(ErpColor::white), wa), 0, Qt::AlignVCenter | Qt::AlignLeft);
  waRow->addStretch(1);
  // The leading spaces reserve the place of the 16 px logo, which the layout puts on top of the
  // button 10 px from its left edge and which the button's own text does not know about.
  wa->setText(QStringLiteral("     WhatsApp"));
  m_card = new WebBlueCard(WindowsAppProfile::instance(), ErpIcons::glyph(ErpGlyph::microscope), QString(), body,
                           cardActions, true);
  m_card->setObjectName(QStringLiteral("findingsCard"));
  // The title names the report and its patient: a long name takes a second
  // line beside the four document buttons.
  if (auto *title = m_card->findChild<ErpTextLabel *>(QStringLiteral("webBlueCardTitle"))) title->setWordWrap(true);
  column->addWidget(m_card);
  // Takes the spare height of a tall window, so the header and card stay at the top instead of
  // being spread apart.
  column->addStretch(1);
}

QWidget *FindingsEditorView::buildToolbar() {
  auto *bar = new QWidget;
  bar->setObjectName(QStringLiteral("findingsToolbar"));
  m_toolbarLayout = new QBoxLayout(QBoxLayout::LeftToRight, bar);
  m_toolbarLayout->setContentsMargins(0, 0, 0, 0);
  m_toolbarLayout->setSpacing(10);
  m_filter = new QLineEdit(bar);
  m_filter->setObjectName(QStringLiteral("paramFilter"));
  m_filter->setPlaceholderText(QStringLiteral("Quick filter parameters (e.g. Bilirubin, SGOT, Sugar)..."));
  m_filter->setAccessibleName(QStringLiteral("Quick filter parameters"));
  m_filter->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_filter->setFixedHeight(36);
  m_filter->setMaximumWidth(420);
  // textEdited follows typing only, so the setText() in refresh() does not trigger another redraw
  // from here.
  connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &text) {
    m_state.paramFilter = text;
    refresh();
  });
  auto *trail = new QWidget(bar);
  auto *flow = new ErpFlowLayout(8, 8, trail);
  flow->setContentsMargins(0, 0, 0, 0);
  flow->setAlignRight(true);
  m_analytes = new ErpPillLabel(QString(), 12, 700, erpColor(ErpColor::textSecondary), erpColor(ErpColor::fill), 6,
                                QMarginsF(10, 6, 10, 6), trail);
  m_analytes->setObjectName(QStringLiteral("analytesActive"));
  flow->addWidget(m_analytes);
  // This text lasts until the first redraw with an open report, when refresh() replaces it by the
  // state's fillButtonText().
  m_fill = toolButton(QStringLiteral("Fill Normal Defaults"), ErpGlyph::bolt, ErpColor::success,
                      QStringLiteral("fillNormalDefaults"), trail);
  connect(m_fill, &QPushButton::clicked, this, &FindingsEditorView::fillAllNormalDefaults);
  flow->addWidget(m_fill);
  auto *clear = toolButton(QStringLiteral("Clear Unsaved"), ErpGlyph::close, ErpColor::textMuted,
                           QStringLiteral("clearUnsaved"), trail);
  // A clicked handler cannot wait for a coroutine, so the task is started detached and guards
  // itself against the editor being deleted meanwhile.
  connect(clear, &QPushButton::clicked, this, [this] { Async::startDetached(clearUnsavedValues()); });
  flow->addWidget(clear);
  auto *add =
      toolButton(QStringLiteral("Add Test"), ErpGlyph::add, ErpColor::primary, QStringLiteral("addTest"), trail);
  // Remembered because it is the last toolbar stop: arrangeRows() hangs the Tab order of the rows
  // behind it.
  m_addTest = add;
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(openAddTestDialog()); });
  flow->addWidget(add);
  // Both halves have the same stretch, but the filter stops growing at 420 px and the buttons,
  // aligned right, get the rest.
  m_toolbarLayout->addWidget(m_filter, 1);
  m_toolbarLayout->addWidget(trail, 1);
  new ErpResizeWatch(bar, [this](int width) { arrangeToolbar(width); });
  return bar;
}

// From 880 px on, the filter and buttons share one line; at 879 px the buttons go below the
// filter. The direction is set only when it changes, as this runs on resizes and a new direction
// makes the layout start over.
void FindingsEditorView::arrangeToolbar(int width) {
  const auto direction = width >= 880 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (m_toolbarLayout->direction() != direction) m_toolbarLayout->setDirection(direction);
}

QWidget *FindingsEditorView::buildNotesRow() {
  auto *row = new QWidget;
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(14);
  m_notes = new QPlainTextEdit(row);
  m_notes->setObjectName(QStringLiteral("clinicalNotes"));
  m_notes->setPlaceholderText(QStringLiteral("Optional comments, specimen quality, or clinical notes..."));
  m_notes->setTabChangesFocus(true); // Tab walks on to the signatory and the save
  // The style draws the rounded outline as the edit's frame; a viewport
  // filling its own square background would cover its corners.
  m_notes->viewport()->setAutoFillBackground(false);
  m_notes->document()->setDocumentMargin(8); // the hint and the text clear the rounded edge
  const int lineH = m_notes->fontMetrics().lineSpacing();
  // The 16 px are the document margin of 8 above and below the text. With a line spacing of 18 px
  // the field is at least 52 px high for two lines and at most 88 px for four; longer notes
  // scroll.
  m_notes->setMinimumHeight(lineH * 2 + 16);
  m_notes->setMaximumHeight(lineH * 4 + 16);
  // QPlainTextEdit has no signal for typing alone, unlike the line edits, so the comparison with
  // the state has to tell a real edit from our own update.
  connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
    // textChanged also follows our own setPlainText, which already matches.
    const QString text = m_notes->toPlainText();
    if (text != m_state.notes) m_state.notes = text;
  });
  line->addWidget(new ErpLabeledField(QStringLiteral("Pathologist Clinical Notes / Interpretation"), false, m_notes), 3,
                  Qt::AlignBottom);
  m_signatory = new QLineEdit(row);
  m_signatory->setObjectName(QStringLiteral("signatoryField"));
  m_signatory->setMinimumHeight(40);
  // The field already shows the text, so the state is updated without a redraw.
  connect(m_signatory, &QLineEdit::textEdited, this, [this](const QString &text) { m_state.signatory = text; });
  line->addWidget(new ErpLabeledField(QStringLiteral("Verified By Signatory"), false, m_signatory), 2, Qt::AlignBottom);
  std::vector<ErpDropdownItem<QString>> stages;
  for (const auto &option : FindingsEditorState::stageOptions()) stages.push_back({option.value, option.label});
  // Starts from the state's stage with a fixed list of options. Later changes of the state reach
  // the dropdown through refresh().
  m_stage = new ErpDropdown<QString>(m_state.stage, QString(), std::move(stages), [this](const QString &value) {
    m_state.stage = value;
    refresh();
  });
  m_stage->setObjectName(QStringLiteral("reportStage"));
  line->addWidget(new ErpLabeledField(QStringLiteral("Report Stage"), false, m_stage), 2, Qt::AlignBottom);
  m_save = new QPushButton(ErpIcons::glyph(ErpGlyph::check), QStringLiteral("Save Findings"), row);
  m_save->setObjectName(QStringLiteral("saveFindings"));
  ErpTheme::setButtonKind(m_save, ErpButtonKind::filled);
  m_save->setProperty("erpFill", erpColor(ErpColor::success));
  m_save->setMinimumHeight(42);
  SingleRun::attach(m_save, [this] { return saveResults(); }); // one save per press
  line->addWidget(m_save, 0, Qt::AlignBottom);
  return row;
}

// The way a report gets into the editor, both for a first opening and, through reopenWith(), for
// the copy the store returns after a change.
void FindingsEditorView::openReport(const DiagnosticReportModel &report) {
  // The report open here was made on this workstation and the replay has put
  // the server's copy in its place: the editor goes on with that copy, and
  // what was typed and not yet saved goes with it rather than giving way.
  const bool replacedBySync = m_state.openReport && m_state.openReport->id < 0 && report.id > 0 &&
                              m_store.syncedReportId(m_state.openReport->id) == report.id;
  if (replacedBySync)
    m_state.moveTo(report);
  else
    m_state.open(report, m_store.session());
  // Rows first: refresh() places rows by looking them up by line id, and an id without a row is
  // skipped.
  syncRows();
  refresh();
  // The report is on screen already while its detail is fetched; loadDetail() redraws it if the
  // answer is taken over.
  if (m_state.wantsDetail()) Async::startDetached(loadDetail(report.id));
}

// The view can be deleted while the store is answering. The QPointer turns null in that case, so
// it is tested after the wait and before any member is used.
QCoro::Task<> FindingsEditorView::loadDetail(qint64 reportId) {
  QPointer<FindingsEditorView> self(this);
  QCoro::Task<std::optional<DiagnosticReportModel>> call = m_store.fetchReportDetail(reportId);
  const std::optional<DiagnosticReportModel> newer = co_await std::move(call);
  if (!self || !newer) co_return;
  // The state decides whether it takes the answer. If it declines, the rows and the screen stay as
  // they are.
  if (!m_state.applyDetail(*newer)) co_return;
  syncRows();
  refresh();
}

// Brings m_rows in line with the open report's lines, keyed by line id. A row whose line is still
// there is kept, and with it the focus, caret and undo history; new lines get a connected row and
// vanished ones lose theirs. With no open report all rows go.
void FindingsEditorView::syncRows() {
  QSet<qint64> live;
  if (m_state.openReport) {
    for (const auto &line : m_state.openReport->items) {
      live.insert(line.id);
      FindingsLineRow *row = m_rows.value(line.id);
      if (!row) {
        row = new FindingsLineRow(line.id, this);
        // arrangeRows() decides where and whether the row appears. Without the explicit hide, a
        // row made before the editor is first shown would appear along with it, outside any
        // layout.
        row->hide();
        // The handlers outlive this loop, so they capture the id by value and not the line, which
        // belongs to a report that may be replaced.
        const qint64 id = line.id;
        row->resultEdit()->installEventFilter(this); // Tab and Enter go to the next value
        connect(row->resultEdit(), &QLineEdit::textEdited, this,
                [this, id](const QString &text) { onResultEdited(id, text); });
        connect(row->remarksEdit(), &QLineEdit::textEdited, this,
                [this, id](const QString &text) { m_state.editRemarks(id, text); });
        // clicked comes from the user only. toggled would also fire for the setChecked() in
        // setValues() and would store a drawn mark as if somebody had set it.
        connect(row->abnormalBox(), &QCheckBox::clicked, this, [this, id](bool checked) {
          m_state.setAbnormal(id, checked);
          refresh();
        });
        connect(row->bolt(), &QToolButton::clicked, this, [this, id] { fillSingle(id); });
        connect(row->removeButton(), &QToolButton::clicked, this,
                [this, id] { Async::startDetached(confirmAndRemoveReportItem(id)); });
        m_rows.insert(id, row);
      }
      // Reached by new and kept rows alike, so a changed name, unit or range shows up in a row
      // that stays.
      row->setLine(line);
    }
  }
  // erase() returns the next position, so the iterator moves on by itself only when the row is
  // kept.
  for (auto it = m_rows.begin(); it != m_rows.end();) {
    if (live.contains(it.key())) {
      ++it;
      continue;
    }
    // Deleting the widget also takes it out of the layout and drops its connections.
    delete it.value();
    it = m_rows.erase(it);
  }
  m_arranged = false; // line order or membership may differ
}

// Puts the bands and rows that pass the filter into the layout in the order the state gives,
// rebuilds the Tab order to match and hides the rest.
void FindingsEditorView::arrangeRows() {
  const QList<FindingsLineGroup> groups = m_state.visibleGroups();
  // Runs on each redraw, but typing a value usually leaves the groups alone, so the layout is
  // rebuilt only when they differ or syncRows() has cleared m_arranged.
  if (m_arranged && groups == m_drawnGroups) return;
  m_drawnGroups = groups;
  m_arranged = true;
  while (QLayoutItem *item = m_rowsLayout->takeAt(0)) delete item; // widgets stay alive
  // Collects what was placed in this pass; bands and rows that are not in it are hidden at the
  // end.
  QSet<QWidget *> shown;
  for (const auto &group : groups) {
    // Bands are kept per category and reused. One whose lines are all filtered out is hidden, not
    // deleted, and comes back when the filter is cleared.
    QWidget *band = m_bands.value(group.category);
    if (!band) {
      band = new QWidget(this);
      band->setObjectName(QStringLiteral("categoryBand"));
      band->setAutoFillBackground(true);
      QPalette fill = band->palette();
      fill.setColor(QPalette::Window, erpColor(ErpColor::primaryTint));
      band->setPalette(fill);
      auto *line = new QHBoxLayout(band);
      line->setContentsMargins(12, 7, 12, 7);
      line->setSpacing(8);
      auto *icon = new ErpIconView(ErpIcons::glyph(ErpGlyph::hub), 15, erpColor(ErpColor::primary), band);
      line->addWidget(icon);
      auto *title = new ErpTextLabel(group.category.toUpper(), 12, 800, erpColor(ErpColor::primary), band, 0.4);
      title->setObjectName(QStringLiteral("categoryTitle"));
      line->addWidget(title);
      auto *count = tag(QString(), erpColor(ErpColor::primary), erpColor(ErpColor::white), band);
      count->setObjectName(QStringLiteral("categoryCount"));
      line->addWidget(count);
      line->addStretch(1);
      m_bands.insert(group.category, band);
    }
    // Set on reused bands too, because the count is that of the lines now visible: with a filter
    // leaving 3 lines it reads "3 PARAMETER(S)".
    band->findChild<ErpPillLabel *>(QStringLiteral("categoryCount"))
        ->setText(QString::number(group.lineIds.size()) + QStringLiteral(" PARAMETER(S)"));
    m_rowsLayout->addWidget(band);
    shown.insert(band);
    for (qint64 id : group.lineIds) {
      FindingsLineRow *row = m_rows.value(id);
      if (!row) continue;
      m_rowsLayout->addWidget(row);
      shown.insert(row);
    }
  }
  // Shift+Tab walks back through each line's helpers (fill normal, Abnormal,
  // remarks, remove) in the order shown; Tab from a value skips them.
  QWidget *previous = m_addTest;
  // setTabOrder() places its second widget right behind the first, so the chain is built front to
  // back, each stop becoming the anchor of the next.
  for (const auto &group : groups) {
    for (qint64 id : group.lineIds) {
      FindingsLineRow *row = m_rows.value(id);
      if (!row) continue;
      for (QWidget *stop : row->tabStops()) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
      }
    }
  }
  // Closes the chain, so the last row leads on to the notes. With no row visible, the notes follow
  // the Add Test button directly.
  QWidget::setTabOrder(previous, m_notes);
  for (QWidget *band : std::as_const(m_bands)) band->setVisible(shown.contains(band));
  for (FindingsLineRow *row : std::as_const(m_rows)) row->setVisible(shown.contains(row));
  m_noMatch->setVisible(groups.isEmpty());
}

// Copies the state to the widgets and changes nothing in the state. Without an open report it
// leaves the screen as it was.
void FindingsEditorView::refresh() {
  if (!m_state.openReport) return;
  const DiagnosticReportModel &report = *m_state.openReport;
  if (m_header->title() != FindingsEditorState::titleText(report))
    m_header->setTitle(FindingsEditorState::titleText(report));
  if (m_header->subtitle() != FindingsEditorState::subtitleText(report))
    m_header->setSubtitle(FindingsEditorState::subtitleText(report));
  // Without a session there is no lab to ask for its currency, so the rupee sign is used.
  const QString symbol = m_store.session() ? m_store.session()->lab.currencySymbol() : QStringLiteral("₹");
  const std::optional<QString> due = FindingsEditorState::collectDueText(report, symbol);
  // No value means that there is no due to collect, and the button disappears rather than showing
  // an old amount.
  m_collectDue->setVisible(due.has_value());
  if (due && m_collectDue->text() != *due) m_collectDue->setText(*due);
  if (m_card->title() != FindingsEditorState::cardTitleText(report))
    m_card->setTitle(FindingsEditorState::cardTitleText(report));

  // While somebody types here, the state already holds the same text, so the field is left alone
  // and the caret stays in place.
  if (m_filter->text() != m_state.paramFilter) m_filter->setText(m_state.paramFilter);
  const QString analytes = m_state.analytesText();
  if (m_analytes->text() != analytes) m_analytes->setText(analytes);
  const QString fill = m_state.fillButtonText();
  if (m_fill->text() != fill) m_fill->setText(fill);

  arrangeRows();
  // Goes through all rows, not just the edited one: a typed value can change worked-out lines as
  // well. Rows hidden by the filter are included, so they are up to date when they reappear.
  for (FindingsLineRow *row : std::as_const(m_rows)) {
    const qint64 id = row->id();
    row->setValues(m_state.resultText(id), m_state.look(id), m_state.isAbnormal(id), m_state.remarksTexts.value(id));
  }

  // setPlainText() resets the cursor and the undo history, so it must not run for notes just
  // typed.
  if (m_notes->toPlainText() != m_state.notes) m_notes->setPlainText(m_state.notes);
  if (m_signatory->text() != m_state.signatory) m_signatory->setText(m_state.signatory);
  if (m_stage->value() != std::optional<QString>(m_state.stage)) m_stage->setValue(m_state.stage);
  m_save->setEnabled(!m_store.isBusy());
}

// The state has to take the text before the redraw; in the other order refresh() would put the old
// value back into the field.
void FindingsEditorView::onResultEdited(qint64 lineId, const QString &text) {
  m_state.editResult(lineId, text);
  refresh();
}

void FindingsEditorView::fillSingle(qint64 lineId) {
  FindingsLineRow *row = m_rows.value(lineId);
  if (!row) return;
  // Takes the default that setLine() resolved for this row, the same text the bolt's tooltip
  // shows.
  m_state.fillSingle(lineId, row->normal());
  refresh();
}

void FindingsEditorView::fillAllNormalDefaults() {
  m_state.fillAll();
  refresh();
}

// The store's answer to a save, a removal or added tests ends up here. The owner's reopen action
// takes precedence; without one the editor opens the report itself.
void FindingsEditorView::reopenWith(const DiagnosticReportModel &report) {
  if (m_actions.reopen)
    m_actions.reopen(report);
  else
    openReport(report);
}

// Empties the inputs in the state after a confirmation. Nothing is sent to the store by this.
QCoro::Task<> FindingsEditorView::clearUnsavedValues() {
  QPointer<FindingsEditorView> self(this);
  QCoro::Task<bool> asked = showConfirmDialog(this, QStringLiteral("Clear Result Inputs?"),
                                              QStringLiteral("Clear all unsubmitted result inputs?"),
                                              QStringLiteral("Cancel"), QStringLiteral("Clear All"));
  const bool yes = co_await std::move(asked);
  // self is tested first: the editor may have been deleted while the question was open, and then
  // m_state is no longer there either.
  if (!self || !yes) co_return;
  m_state.clearValues();
  refresh();
}

// Sends the stage, notes, signatory and results to the store as they stand when the save starts,
// then reopens the report with the copy that comes back.
QCoro::Task<> FindingsEditorView::saveResults() {
  if (!m_state.openReport) co_return;
  QPointer<FindingsEditorView> self(this);
  const qint64 reportId = m_state.openReport->id;
  QCoro::Task<std::optional<DiagnosticReportModel>> call =
      m_store.updateReportResults(reportId, m_state.stage, m_state.notes, m_state.signatory, m_state.resultsPayload());
  const std::optional<DiagnosticReportModel> saved = co_await std::move(call);
  // No answer means that nothing was saved: the state is not touched, so everything typed stays in
  // the fields for another try.
  if (!self || !saved) co_return;
  reopenWith(*saved);
}

QCoro::Task<> FindingsEditorView::confirmAndRemoveReportItem(qint64 lineId) {
  if (!m_state.openReport) co_return;
  // A pointer into the state's report, which can be replaced while the question is open. It is
  // therefore used only before the first wait, for the name in the text.
  const DiagnosticReportItemModel *line = m_state.line(lineId);
  if (!line) co_return;
  const qint64 reportId = m_state.openReport->id;
  // For a test named Glucose on report number 1042 this reads "Are you sure you want to remove
  // 'Glucose' from report #1042?".
  const QString text = QStringLiteral("Are you sure you want to remove '") + line->testName +
                       QStringLiteral("' from report #") + m_state.openReport->reportNumber + QStringLiteral("?");
  QPointer<FindingsEditorView> self(this);
  QCoro::Task<bool> asked = showConfirmDialog(this, QStringLiteral("Remove Investigation Parameter"), text,
                                              QStringLiteral("Cancel"), QStringLiteral("Remove"));
  const bool yes = co_await std::move(asked);
  if (!self || !yes) co_return;
  // Both ids are qint64 values; the wrapper types keep the line id and the report id from being
  // swapped unnoticed.
  QCoro::Task<std::optional<DiagnosticReportModel>> call =
      m_store.removeReportItem(ReportLineId{lineId}, ReportId{reportId});
  const std::optional<DiagnosticReportModel> updated = co_await std::move(call);
  if (!self || !updated) co_return;
  reopenWith(*updated);
}

QCoro::Task<> FindingsEditorView::openAddTestDialog() {
  if (!m_state.openReport) co_return;
  QPointer<FindingsEditorView> self(this);
  // The list of tests is fetched only when the store has none yet. If it is still empty
  // afterwards, the dialog opens all the same, with nothing to choose from.
  if (m_store.tests().isEmpty()) {
    QCoro::Task<> fetch = m_store.fetchTests();
    co_await std::move(fetch);
    // The wait may have ended with the editor deleted or the report closed, so both are checked
    // again before the report is read.
    if (!self || !m_state.openReport) co_return;
  }
  // A copy, because the state may move to another report while the dialog is open. The tests are
  // added to the report the dialog was opened for.
  const DiagnosticReportModel report = *m_state.openReport;
  auto *dialog = new AddTestDialog(report, m_store.tests(), this);
  // The ticked ids are taken as the dialog saves: it is deleted soon after.
  auto ids = std::make_shared<QList<qint64>>();
  connect(dialog, &QDialog::accepted, this, [dialog, ids] { *ids = dialog->chosenTestIds(); });
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> added = co_await std::move(shown);
  // A dismissed dialog may answer with no value at all, so only an explicit true counts. Accepting
  // with nothing ticked makes no call to the store.
  if (!self || added != std::optional<bool>(true) || ids->isEmpty()) co_return;
  QCoro::Task<> adding = addTests(report.id, *ids);
  co_await std::move(adding);
}

// The list is taken by value because the coroutine goes on after its caller's statement and needs
// a copy of its own.
QCoro::Task<> FindingsEditorView::addTests(qint64 reportId, QList<qint64> testIds) {
  QPointer<FindingsEditorView> self(this);
  QCoro::Task<std::optional<DiagnosticReportModel>> call = m_store.addTestsToReport(reportId, testIds);
  const std::optional<DiagnosticReportModel> updated = co_await std::move(call);
  if (!self || !updated) co_return;
  reopenWith(*updated);
}

// Finds the field after the given one in the order drawn. With lines A, B and C, where B is worked
// out, Enter (typedOnly) goes from A to C and Tab from A to B; from C both go to the notes. An
// edit that is not among the visible rows gives null.
QWidget *FindingsEditorView::nextAfterResult(const QObject *resultEdit, bool typedOnly) const {
  bool found = false;
  for (const auto &group : std::as_const(m_drawnGroups)) {
    for (qint64 id : group.lineIds) {
      FindingsLineRow *row = m_rows.value(id);
      if (!row || !row->isVisible()) continue;
      // Tested before the match on the next line, so the starting field cannot be returned as its
      // own successor.
      if (found && !(typedOnly && m_state.isWorkedOut(id))) return row->resultEdit();
      if (row->resultEdit() == resultEdit) found = true;
    }
  }
  return found ? m_notes : nullptr;
}

// Sees the keys of the result fields, on which syncRows() installed it, and moves the focus from
// value to value past the helper buttons.
bool FindingsEditorView::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
    auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the numeric keypad arrives with the keypad modifier, which would otherwise fail the
    // test for no modifiers. Shift+Tab does not match and keeps its normal way back through the
    // helpers.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool forward = (key->key() == Qt::Key_Tab || enter) && mods == Qt::NoModifier;
    if (forward) {
      // Enter goes on to the next value somebody types; Tab still stops on
      // the worked-out lines, where a value may be typed over.
      if (QWidget *next = nextAfterResult(watched, enter)) {
        next->setFocus(Qt::TabFocusReason);
        // The old value is selected, so typing replaces it at once.
        if (auto *edit = qobject_cast<QLineEdit *>(next)) edit->selectAll();
        // The key is used up here; passed on, Tab would move the focus a second time.
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Null when the open report has no such line. The row can be hidden by the filter and is still
// found.
QLineEdit *FindingsEditorView::resultField(qint64 lineId) const {
  FindingsLineRow *row = m_rows.value(lineId);
  return row ? row->resultEdit() : nullptr;
}

QLineEdit *FindingsEditorView::remarksField(qint64 lineId) const {
  FindingsLineRow *row = m_rows.value(lineId);
  return row ? row->remarksEdit() : nullptr;
}

QWidget *FindingsEditorView::lineRow(qint64 lineId) const { return m_rows.value(lineId); }

// An unknown line answers empty, the same as a line without a value, so the answer does not prove
// that the row exists.
FindingsValueLook FindingsEditorView::drawnLook(qint64 lineId) const {
  FindingsLineRow *row = m_rows.value(lineId);
  return row ? row->look() : FindingsValueLook::empty;
}
