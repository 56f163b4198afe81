/*
 * Collects patient, referrer, tests, discount and payment for a new report and has the store
 * create it. The form's handlers write the input to m_state and call refresh(), which draws the
 * state back into the widgets; the widgets never update one another directly. The constructor
 * builds header, body and footer before the first refresh(), because that uses widgets from all
 * three. generate() validates, starts the store call, waits for it, and then either keeps the
 * report and accepts or shows a message and stays open. fitHeight() limits the card to the window
 * by sizing the scrolling body.
 */
#include "ui/reports/create_report_dialog.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Header, scroll area and footer are each fixed to this width, so the three parts must keep using
// the same constant to line up in the card.
constexpr int kWidth = 960;
constexpr int kMaxHeight = 760;
constexpr int kPad = 22;
constexpr int kEdge = 16; // room kept around the card inside the window

ErpTextLabel *sectionTitle(const QString &text, QWidget *parent) {
  return new ErpTextLabel(text, 12, 800, erpColor(ErpColor::textSecondary), parent, 0.4);
}

// A flat box with a hairline border, for the billing summary and lists.
class OutlineBox : public QWidget {
public:
  OutlineBox(QRgb fill, QRgb border, QWidget *parent) : QWidget(parent), m_fill(fill), m_border(border) {}

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(erpColor(m_border), 1));
    p.setBrush(erpColor(m_fill));
    // Half of the 1 wide border lies outside the path, so moving the path in by 0.5 keeps the
    // whole line within the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

private:
  QRgb m_fill;
  QRgb m_border;
};

// One search result: a tap anywhere on it toggles the test.
class ResultRow : public QWidget {
public:
  // Draws one state of the test and never changes it; after a tap rebuildResults() makes new rows
  // with the new "Added" or "+ Add" text. The price arrives as finished text because the currency
  // is known to the dialog's state and not to the row.
  ResultRow(const TestCatalogItem &test, bool chosen, const QString &price, std::function<void()> onTap,
            QWidget *parent)
      : QWidget(parent), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("createReportResult"));
    setProperty("testId", test.id);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 12, 7);
    row->setSpacing(10);
    auto *code = new ErpPillLabel(test.code, 10, 700, erpColor(ErpColor::primary), erpColor(ErpColor::primaryTint), 4,
                                  QMarginsF(6, 2, 6, 2), this);
    row->addWidget(code);
    auto *name = new ErpTextLabel(test.name + QStringLiteral(" (") + test.category + QStringLiteral(")"), 13, 600,
                                  erpColor(ErpColor::text), this);
    name->setObjectName(QStringLiteral("createReportResultName"));
    row->addWidget(name, 1);
    row->addWidget(new ErpTextLabel(price, 13, 700, erpColor(ErpColor::textSecondary), this));
    auto *state = new ErpTextLabel(chosen ? QStringLiteral("Added") : QStringLiteral("+ Add"), 12, 800,
                                   erpColor(chosen ? ErpColor::success : ErpColor::primary), this);
    state->setObjectName(QStringLiteral("createReportResultState"));
    row->addWidget(state);
  }

protected:
  void mouseReleaseEvent(QMouseEvent *event) override {
    // A release outside the row cancels the tap. An empty onTap is allowed and makes the row
    // inert.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
      auto tap = m_onTap; // the rows are rebuilt by the call
      tap();
    }
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setPen(erpColor(ErpColor::border));
    // Only the bottom edge is drawn, so rows stacked without spacing are parted by single lines.
    p.drawLine(rect().bottomLeft(), rect().bottomRight());
  }

private:
  std::function<void()> m_onTap;
};

// A row that is being replaced leaves the dialog at once and is deleted once
// the click that replaced it has returned.
void retire(QWidget *row) {
  // Hidden first, because a widget without a parent is a window of its own. Once the parent is
  // gone nothing else would free the row, so deleteLater() must follow. Deleting it directly would
  // destroy the sender while its click handler is still on the stack.
  row->hide();
  row->setParent(nullptr);
  row->deleteLater();
}

// The input method hint picks a suitable on-screen keyboard but rejects nothing, and no validator
// is set. Any text can therefore reach the state, which has to cope with it.
QLineEdit *amountField(const QString &name, QWidget *parent) {
  auto *field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setMinimumHeight(40);
  return field;
}

// Puts the caption above a value label that the caller goes on using: the box takes over as the
// label's parent, while the dialog keeps its pointer to change the text in refresh().
QWidget *figure(const QString &caption, ErpTextLabel *value, QWidget *parent) {
  auto *box = new QWidget(parent);
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(new ErpTextLabel(caption, 11, 800, erpColor(ErpColor::textMuted), box, 0.4));
  column->addWidget(value);
  return box;
}

} // namespace

// m_state gets the store's patients, tests and doctors once, at opening; refresh() passes it no
// newer lists. Without a session there is no lab to ask for a currency symbol, so the rupee sign
// is used.
CreateReportDialog::CreateReportDialog(ErpStore &store, QWidget *from)
    : ErpBarrierDialog(from), m_store(store),
      m_state(store.patients(), store.tests(), store.doctors(),
              store.session() ? store.session()->lab.currencySymbol() : QStringLiteral("₹")) {
  setObjectName(QStringLiteral("createReportDialog"));
  setWindowTitle(QStringLiteral("New Diagnostic Report Requisition"));
  setAccessibleName(windowTitle());
  // Tapping a quick pick's neighbour, a result row or the bill leaves the
  // caret where it was (the dialog still takes focus when it opens, so
  // Escape reaches it).
  setFocusPolicy(Qt::TabFocus);
  auto *column = new QVBoxLayout(card());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  m_header = buildHeader();
  column->addWidget(m_header);
  m_scroll = new QScrollArea(card());
  m_scroll->setObjectName(QStringLiteral("createReportScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setFocusPolicy(Qt::NoFocus); // a tap on a row leaves the caret where it was
  QPalette white = m_scroll->palette();
  white.setColor(QPalette::Window, erpColor(ErpColor::white));
  m_scroll->setPalette(white);
  m_scroll->viewport()->setPalette(white);
  m_scroll->setWidget(buildBody());
  m_scroll->setFixedWidth(kWidth);
  column->addWidget(m_scroll, 1);
  m_footer = buildFooter();
  column->addWidget(m_footer);
  // The busy flag of the store reaches the generate button.
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
  // Fills in what the build methods left empty, such as the badge, the totals, the referrer list
  // and the paid amount. It needs every member they set, so it can't move further up.
  refresh();
}

QWidget *CreateReportDialog::buildHeader() {
  auto *header = new QWidget(card());
  header->setFixedWidth(kWidth);
  auto *row = new QHBoxLayout(header);
  row->setContentsMargins(kPad, 18, 14, 12);
  row->setSpacing(12);
  row->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::addBox), 26, erpColor(ErpColor::primary), header), 0,
                 Qt::AlignTop);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto *title =
      new ErpTextLabel(QStringLiteral("New Diagnostic Report Requisition"), 18, 800, erpColor(ErpColor::text), header);
  title->setObjectName(QStringLiteral("createReportTitle"));
  texts->addWidget(title);
  texts->addWidget(new ErpTextLabel(QStringLiteral("Patient Test Order Accessioning & Automated Billing Settlement"),
                                    12.5, 500, erpColor(ErpColor::textMuted), header));
  row->addLayout(texts, 1);
  auto *close = new QToolButton(header);
  close->setObjectName(QStringLiteral("createReportClose"));
  close->setIcon(ErpIcons::glyph(ErpGlyph::close, erpColor(ErpColor::textMuted)));
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setFixedSize(34, 34);
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  row->addWidget(close, 0, Qt::AlignTop);
  return header;
}

// Creates the widgets of the scrolling part and connects them to the state. Texts and rows that
// depend on the state are mostly left empty here and filled by refresh(), so there is one place
// that decides what is shown.
QWidget *CreateReportDialog::buildBody() {
  auto *body = new QWidget;
  body->setObjectName(QStringLiteral("createReportBody"));
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(kPad, 6, kPad, 14);
  column->setSpacing(14);

  m_message = new QLabel(body);
  m_message->setObjectName(QStringLiteral("createReportMessage"));
  // Error text from the store can end up in this label; as plain text, characters such as "<" are
  // shown as they are instead of being read as markup.
  m_message->setTextFormat(Qt::PlainText);
  m_message->setWordWrap(true);
  m_message->setFont(ErpTheme::font(13, 600));
  m_message->setContentsMargins(12, 10, 12, 10);
  m_message->setAutoFillBackground(true);
  QPalette red = m_message->palette();
  red.setColor(QPalette::Window, erpColor(ErpColor::errorTint));
  red.setColor(QPalette::WindowText, erpColor(ErpColor::error));
  m_message->setPalette(red);
  // Takes no room in the layout until refresh() finds a message in the state.
  m_message->hide();
  column->addWidget(m_message);

  // 1. Patient and referrer.
  auto *patientHead = new QHBoxLayout;
  patientHead->addWidget(sectionTitle(QStringLiteral("1. PATIENT DEMOGRAPHICS & ORDERING DOCTOR"), body), 1);
  auto *registerPatient =
      new QPushButton(ErpIcons::glyph(ErpGlyph::personAdd), QStringLiteral("Register New Patient"), body);
  registerPatient->setObjectName(QStringLiteral("createReportRegisterPatient"));
  ErpTheme::setButtonKind(registerPatient, ErpButtonKind::outlined);
  registerPatient->setCursor(Qt::PointingHandCursor);
  connect(registerPatient, &QPushButton::clicked, this, [this] {
    // Set before reject(), because closing the dialog can run the code that waits for it at once.
    // The flag tells this way of closing from a plain cancel.
    m_wantsNewPatient = true;
    reject();
  });
  patientHead->addWidget(registerPatient);
  column->addLayout(patientHead);

  // The dropdown needs a value for "nobody chosen", so kNoPatient stands in for it. The callback
  // turns it into an empty optional for the state, and refresh() turns an empty optional back into
  // kNoPatient.
  std::vector<ErpDropdownItem<qint64>> patients{{kNoPatient, QStringLiteral("-- Choose Existing Patient --")}};
  for (const PatientModel &p : m_state.patients()) patients.push_back({p.id, CreateReportState::patientLabel(p)});
  m_patient = new ErpDropdown<qint64>(
      kNoPatient, QStringLiteral("Select Patient *"), std::move(patients), [this](const qint64 &id) {
        m_state.choosePatient(id == kNoPatient ? std::nullopt : std::optional<qint64>(id));
        refresh();
      });
  m_patient->setObjectName(QStringLiteral("createReportPatient"));
  // Starts without options; the first refresh() supplies them from the state, before the dialog is
  // shown.
  m_referrer = new ErpDropdown<QString>(m_state.referrerShown(), QStringLiteral("Referred By (Doctor / Self)"), {},
                                        [this](const QString &option) {
                                          m_state.chooseReferrer(option);
                                          refresh();
                                        });
  m_referrer->setObjectName(QStringLiteral("createReportReferrer"));
  auto *selectors = new QHBoxLayout;
  selectors->setSpacing(12);
  // With the Ignored policy the layout disregards the dropdowns' own widths, so a long patient
  // label can't widen the form, and the stretch factors 3 and 2 alone share the room. With no
  // scroll bar, 960 less two margins of 22 and the gap of 12 leaves 904, about 542 for the patient
  // and 362 for the referrer.
  for (auto *dropdown : {static_cast<QWidget *>(m_patient), static_cast<QWidget *>(m_referrer)}) {
    QSizePolicy sp = dropdown->sizePolicy();
    sp.setHorizontalPolicy(QSizePolicy::Ignored);
    dropdown->setSizePolicy(sp);
  }
  selectors->addWidget(m_patient, 3);
  selectors->addWidget(m_referrer, 2);
  column->addLayout(selectors);

  // 2. Tests.
  auto *testsHead = new QHBoxLayout;
  testsHead->setSpacing(10);
  testsHead->addWidget(sectionTitle(QStringLiteral("SELECT DIAGNOSTIC TESTS & CLINICAL INVESTIGATIONS"), body));
  m_badge = new ErpPillLabel(QString(), 11, 800, erpColor(ErpColor::textMuted), erpColor(ErpColor::fill), 10,
                             QMarginsF(9, 3, 9, 3), body);
  m_badge->setObjectName(QStringLiteral("createReportBadge"));
  testsHead->addWidget(m_badge);
  testsHead->addStretch(1);
  column->addLayout(testsHead);

  // Without quick picks the caption is left out too, and m_quickPicks stays empty, so the loop in
  // refresh() has nothing to do.
  if (!m_state.quickPicks().isEmpty()) {
    auto *picks = new QWidget(body);
    picks->setObjectName(QStringLiteral("createReportQuickPicks"));
    auto *flow = new ErpFlowLayout(8, 8, picks);
    flow->setContentsMargins(0, 0, 0, 0);
    auto *caption = new ErpTextLabel(QStringLiteral("QUICK ADD COMMON PROFILES:"), 11, 800,
                                     erpColor(ErpColor::textMuted), picks, 0.3);
    caption->setMinimumHeight(34);
    flow->addWidget(caption);
    for (const TestCatalogItem &test : m_state.quickPicks()) {
      auto *pick = new QPushButton(picks);
      pick->setObjectName(QStringLiteral("createReportQuickPick"));
      // refresh() reads this id back to find the test that belongs to the button, and sets the
      // button's text, which is still empty here.
      pick->setProperty("testId", test.id);
      ErpTheme::setButtonKind(pick, ErpButtonKind::outlined);
      pick->setCursor(Qt::PointingHandCursor);
      const qint64 id = test.id;
      connect(pick, &QPushButton::clicked, this, [this, id] {
        m_state.toggleTest(id);
        refresh();
      });
      flow->addWidget(pick);
      m_quickPicks.push_back(pick);
    }
    column->addWidget(picks);
  }

  m_search = new QLineEdit(body);
  m_search->setObjectName(QStringLiteral("createReportSearch"));
  m_search->setPlaceholderText(QStringLiteral("Type test name or code (e.g. CBC, HbA1c, Liver, Lipid)..."));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setClearButtonEnabled(true); // shown only while the field holds text
  m_search->setMinimumHeight(42);
  // textChanged, not textEdited: the clear button empties the field too.
  connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
    // Stored before refresh(), which compares field and state: they are equal by then, so it
    // doesn't write to the field being typed in.
    m_state.search = text;
    refresh();
  });
  // A plain caption, not a buddy label: a buddy would read "&" as a
  // shortcut mark and measure the caption one letter short.
  auto *searchColumn = new QVBoxLayout;
  searchColumn->setSpacing(5);
  searchColumn->addWidget(new ErpTextLabel(QStringLiteral("Search & Add From Complete Test Catalog"), 12, 700,
                                           erpColor(ErpColor::textSecondary), body));
  m_search->setAccessibleName(QStringLiteral("Search & Add From Complete Test Catalog"));
  searchColumn->addWidget(m_search);
  column->addLayout(searchColumn);

  auto *resultsScroll = new QScrollArea(body);
  resultsScroll->setObjectName(QStringLiteral("createReportResults"));
  resultsScroll->setFrameShape(QFrame::StyledPanel);
  resultsScroll->setWidgetResizable(true);
  resultsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  resultsScroll->setMaximumHeight(165);
  // Tapping a result keeps the caret in the search field for the next one.
  resultsScroll->setFocusPolicy(Qt::NoFocus);
  auto *resultsHost = new QWidget(resultsScroll);
  m_results = new QVBoxLayout(resultsHost);
  m_results->setContentsMargins(0, 0, 0, 0);
  m_results->setSpacing(0);
  resultsScroll->setWidget(resultsHost);
  // The whole scroll area is kept, not the host inside it, so that hiding it removes the frame and
  // its space as well.
  m_resultsBox = resultsScroll;
  m_resultsBox->hide();
  column->addWidget(resultsScroll);

  auto *chosenBox = new OutlineBox(ErpColor::fillSubtle, ErpColor::border, body);
  chosenBox->setObjectName(QStringLiteral("createReportChosen"));
  m_chosen = new QVBoxLayout(chosenBox);
  m_chosen->setContentsMargins(12, 8, 12, 8);
  m_chosen->setSpacing(4);
  column->addWidget(chosenBox);

  column->addWidget(buildBilling(body));
  column->addStretch(1);
  return body;
}

// Builds the totals, the two amount fields and the payment mode. Gross and net are labels written
// by refresh(), while discount and paid are fields whose text goes to the state as typed, without
// being parsed here.
QWidget *CreateReportDialog::buildBilling(QWidget *parent) {
  auto *box = new OutlineBox(ErpColor::primaryTint, ErpColor::primaryBorder, parent);
  box->setObjectName(QStringLiteral("createReportBilling"));
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(12);
  auto *figures = new QHBoxLayout;
  figures->setSpacing(16);
  m_gross = new ErpTextLabel(QString(), 18, 800, erpColor(ErpColor::text), box);
  m_gross->setObjectName(QStringLiteral("createReportGross"));
  figures->addWidget(figure(QStringLiteral("GROSS TOTAL"), m_gross, box), 1);
  m_discount = amountField(QStringLiteral("createReportDiscount"), box);
  m_discount->setText(m_state.discountText);
  // textEdited leaves out text set from code, so a value that refresh() writes into the field
  // isn't taken for the user's edit and doesn't call refresh() again. The same holds for the paid
  // amount.
  connect(m_discount, &QLineEdit::textEdited, this, [this](const QString &text) {
    m_state.editDiscount(text);
    refresh();
  });
  figures->addWidget(new ErpLabeledField(QStringLiteral("Discount (") + m_state.currencySymbol() + QStringLiteral(")"),
                                         false, m_discount),
                     1);
  m_net = new ErpTextLabel(QString(), 18, 800, erpColor(ErpColor::primary), box);
  m_net->setObjectName(QStringLiteral("createReportNet"));
  figures->addWidget(figure(QStringLiteral("NET PAYABLE"), m_net, box), 1);
  // Gets no text here; the first refresh() copies the state's paid text into it.
  m_paid = amountField(QStringLiteral("createReportPaid"), box);
  connect(m_paid, &QLineEdit::textEdited, this, [this](const QString &text) {
    m_state.editPaid(text);
    refresh();
  });
  figures->addWidget(
      new ErpLabeledField(QStringLiteral("Paid Amount (") + m_state.currencySymbol() + QStringLiteral(")"), false,
                          m_paid),
      1);
  column->addLayout(figures);

  auto *statusRow = new QHBoxLayout;
  m_status = new ErpTextLabel(QString(), 13, 700, erpColor(ErpColor::textSecondary), box);
  m_status->setObjectName(QStringLiteral("createReportStatus"));
  statusRow->addWidget(m_status, 1);
  std::vector<ErpDropdownItem<QString>> modes;
  for (const QString &mode : CreateReportState::paymentModes()) modes.push_back({mode, mode});
  m_mode = new ErpDropdown<QString>(m_state.paymentMode, QStringLiteral("Mode"), std::move(modes),
                                    [this](const QString &mode) {
                                      m_state.choosePaymentMode(mode);
                                      refresh();
                                    });
  m_mode->setObjectName(QStringLiteral("createReportMode"));
  m_mode->setFixedWidth(180);
  statusRow->addWidget(m_mode);
  column->addLayout(statusRow);
  return box;
}

QWidget *CreateReportDialog::buildFooter() {
  auto *footer = new QWidget(card());
  footer->setFixedWidth(kWidth);
  auto *row = new QHBoxLayout(footer);
  row->setContentsMargins(kPad, 12, kPad, 16);
  row->setSpacing(10);
  m_footerText = new ErpTextLabel(QString(), 13, 700, erpColor(ErpColor::textSecondary), footer);
  m_footerText->setObjectName(QStringLiteral("createReportFooterText"));
  row->addWidget(m_footerText, 1);
  auto *cancel = new QPushButton(QStringLiteral("Cancel"), footer);
  cancel->setObjectName(QStringLiteral("createReportCancel"));
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a field could
  // then press this one.
  cancel->setAutoDefault(false);
  cancel->setMinimumHeight(40);
  ErpTheme::setButtonKind(cancel, ErpButtonKind::text);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  row->addWidget(cancel);
  // "&&": a single ampersand would be read as a shortcut mark.
  m_generate =
      new QPushButton(ErpIcons::glyph(ErpGlyph::check), QStringLiteral("Generate Report && Enter Findings"), footer);
  m_generate->setObjectName(QStringLiteral("createReportGenerate"));
  m_generate->setAutoDefault(false);
  m_generate->setMinimumHeight(40);
  ErpTheme::setButtonKind(m_generate, ErpButtonKind::filled);
  m_generate->setCursor(Qt::PointingHandCursor);
  // The handle is kept because refresh() uses it to allow or block the button according to the
  // store's busy flag.
  m_generateRun = SingleRun::attach(m_generate, [this] { return generate(); });
  row->addWidget(m_generate);
  return footer;
}

// Draws the whole state into the widgets after a change to it or to the store. It may run at any
// time, also while the user is typing, so fields and dropdowns are written only where they differ
// from the state, and the two lists are rebuilt only when their content changed.
void CreateReportDialog::refresh() {
  // Comes first because it may change the state; what follows then draws the result in the same
  // pass.
  m_state.followNet();
  const bool hasMessage = m_state.message.has_value();
  // isVisible() is also false while the dialog itself isn't shown, so a message may be written
  // again then, which does no harm.
  if (m_message->isVisible() != hasMessage || (hasMessage && m_message->text() != *m_state.message)) {
    m_message->setText(m_state.message.value_or(QString()));
    m_message->setVisible(hasMessage);
  }

  m_patient->setValue(m_state.chosenPatientId.value_or(kNoPatient));
  std::vector<ErpDropdownItem<QString>> referrers;
  for (const QString &option : m_state.referrerOptions()) referrers.push_back({option, option});
  if (referrers.size() != m_referrer->items().size()) m_referrer->setItems(std::move(referrers));
  if (m_referrer->value() != std::optional<QString>(m_state.referrerShown()))
    m_referrer->setValue(m_state.referrerShown());

  const bool any = !m_state.chosenTestIds.isEmpty();
  m_badge->setText(m_state.badgeText());
  m_badge->setColor(erpColor(any ? ErpColor::success : ErpColor::textMuted));
  m_badge->setFill(erpColor(any ? ErpColor::successSoft : ErpColor::fill));
  for (QPushButton *pick : std::as_const(m_quickPicks)) {
    const qint64 id = pick->property("testId").toLongLong();
    // The button carries just the id, so the test is looked up among the quick picks to get the
    // text to show.
    for (const TestCatalogItem &test : m_state.quickPicks())
      if (test.id == id && pick->text() != m_state.quickPickText(test)) pick->setText(m_state.quickPickText(test));
    pick->setProperty("erpText", erpColor(m_state.isChosen(id) ? ErpColor::success : ErpColor::primary));
    // Setting a dynamic property doesn't repaint a widget by itself, so the new colour needs an
    // explicit update().
    pick->update();
  }
  // The comparison protects the caret: setText() moves it to the end. With the caret after the "1"
  // of "100", typing 5 gives "1500", and an unconditional write would send the caret behind the
  // last zero. The amount fields below are guarded for the same reason.
  if (m_search->text() != m_state.search) m_search->setText(m_state.search);
  rebuildResults();
  rebuildChosen();

  m_gross->setText(m_state.money(m_state.gross()));
  if (m_discount->text() != m_state.discountText) m_discount->setText(m_state.discountText);
  m_net->setText(m_state.money(m_state.net()));
  if (m_paid->text() != m_state.paidText) m_paid->setText(m_state.paidText);
  m_status->setText(QStringLiteral("Status: ") + m_state.statusText());
  if (m_mode->value() != std::optional<QString>(m_state.paymentMode)) m_mode->setValue(m_state.paymentMode);
  m_footerText->setText(m_state.footerText());
  // The busy flag belongs to the store, so another operation running there blocks the button too.
  m_generateRun->setAllowed(!m_store.isBusy());
  // Before the dialog is shown its size isn't final; showEvent() does the first fitting.
  if (isVisible()) fitHeight();
}

// Compares the result ids and the chosen ones among them with what was last drawn, and leaves the
// rows alone if both match. With results 7, 9 and 12 and only 9 chosen, tapping 12 keeps the ids
// but changes the chosen list from 9 to 9, 12, so the rows are redrawn. Anything else a row shows
// that could change while the dialog is open would have to join this comparison.
void CreateReportDialog::rebuildResults() {
  const QList<TestCatalogItem> results = m_state.searchResults();
  QList<qint64> ids, chosen;
  for (const TestCatalogItem &t : results) {
    ids.push_back(t.id);
    if (m_state.isChosen(t.id)) chosen.push_back(t.id);
  }
  if (ids == m_drawnResults && chosen == m_drawnResultsChosen) return;
  m_drawnResults = ids;
  m_drawnResultsChosen = chosen;
  // The layout gives up the item, and the caller must delete it. The closing stretch is an item
  // without a widget, hence the test.
  while (QLayoutItem *item = m_results->takeAt(0)) {
    if (QWidget *w = item->widget()) retire(w); // a row may be the one tapped
    delete item;
  }
  for (const TestCatalogItem &test : results) {
    // Copied for the callback, which runs long after the local result list is gone.
    const qint64 id = test.id;
    m_results->addWidget(new ResultRow(
        test, m_state.isChosen(id), m_state.money(test.price),
        [this, id] {
          m_state.toggleTest(id);
          refresh();
        },
        nullptr));
  }
  m_results->addStretch(1);
  m_resultsBox->setVisible(!results.isEmpty());
  // With no results the first item is the stretch, whose widget() is null, so the row height may
  // be read only when there are rows.
  if (!results.isEmpty()) {
    // At most 165 high; fewer rows take less.
    const int rowHeight = m_results->itemAt(0)->widget()->sizeHint().height();
    // The first row stands for all of them, and 4 is added to the sum. At a row height of 33,
    // three rows give 3 * 33 + 4 = 103, while six would give 202 and are cut to 165, with the rest
    // reached by scrolling.
    m_resultsBox->setFixedHeight(qMin(165, int(results.size()) * rowHeight + 4));
  }
}

// Lists the chosen tests with number, price and a remove button, or one line of advice when there
// are none.
void CreateReportDialog::rebuildChosen() {
  // The count matters on the first call: nothing chosen equals nothing drawn, yet the advice line
  // still has to be made. After that the layout is never left empty, and the ids alone decide.
  if (m_state.chosenTestIds == m_drawnChosen && m_chosen->count() > 0) return;
  m_drawnChosen = m_state.chosenTestIds;
  while (QLayoutItem *item = m_chosen->takeAt(0)) {
    if (QWidget *w = item->widget()) retire(w); // the remove button may be the sender
    delete item;
  }
  const QList<TestCatalogItem> selected = m_state.selectedTests();
  if (selected.isEmpty()) {
    auto *none = new ErpTextLabel(QStringLiteral("No tests selected yet. Search above or click common test shortcuts."),
                                  12.5, 500, erpColor(ErpColor::textMuted));
    none->setObjectName(QStringLiteral("createReportNoTests"));
    none->setMinimumHeight(34);
    m_chosen->addWidget(none);
    return;
  }
  int position = 0;
  for (const TestCatalogItem &test : selected) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("createReportChosenRow"));
    row->setProperty("testId", test.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(10);
    // Raised before use, so numbering starts at 1; removing a test rebuilds the rows and closes
    // the gap in the numbers.
    line->addWidget(new ErpTextLabel(QString::number(++position) + QStringLiteral("."), 13, 700,
                                     erpColor(ErpColor::textMuted), row));
    auto *name = new ErpTextLabel(QStringLiteral("[") + test.code + QStringLiteral("] ") + test.name, 13, 700,
                                  erpColor(ErpColor::text), row);
    name->setObjectName(QStringLiteral("createReportChosenName"));
    line->addWidget(name, 1);
    line->addWidget(new ErpTextLabel(m_state.money(test.price), 13, 700, erpColor(ErpColor::textSecondary), row));
    auto *remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("createReportRemoveTest"));
    remove->setIcon(ErpIcons::glyph(ErpGlyph::trash, erpColor(ErpColor::error)));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    const qint64 id = test.id;
    connect(remove, &QToolButton::clicked, this, [this, id] {
      // A listed test is chosen, so toggling it takes it out. refresh() then replaces this very
      // row while the button's click is still running, which retire() allows for.
      m_state.toggleTest(id);
      refresh();
    });
    line->addWidget(remove);
    m_chosen->addWidget(row);
  }
}

// Runs as a coroutine that gives control back to the event loop while the store works. Until then
// the dialog stays open and usable, so it can be closed or destroyed before the answer comes.
QCoro::Task<> CreateReportDialog::generate() {
  if (const std::optional<QString> missing = m_state.validationMessage()) {
    m_state.message = *missing;
    refresh();
    co_return;
  }
  // Relies on createArguments() having a value whenever validationMessage() has none; an empty
  // optional must not be dereferenced. A new required input has to be covered by both. The local
  // copy lives in the coroutine and so lasts across the wait.
  const CreateReportState::CreateArguments args = *m_state.createArguments();
  QPointer<CreateReportDialog> self(this);
  // A QCoro task starts running when it is called, up to its first suspension. Keeping it in a
  // variable leaves room for refresh() between the start and the wait; awaiting it right here
  // would delay the redraw until the answer is in.
  QCoro::Task<std::optional<DiagnosticReportModel>> call = m_store.createReportForPatient(
      args.patient, args.paymentMode, args.referredBy, args.testIds, args.discountAmount, args.paidAmount);
  refresh(); // the store is busy by now: the button shows it
  const std::optional<DiagnosticReportModel> created = co_await std::move(call);
  // The order counts: self is null once the dialog has been destroyed, and isVisible() would then
  // touch a dead object. A dialog that was closed but still exists stops here as well, so it isn't
  // accepted after a cancel, and a report that arrives then isn't kept in m_created.
  if (!self || !isVisible()) co_return;
  if (created) {
    // Stored before accept(), since closing can run the code that reads the result.
    m_created = created;
    accept();
    co_return;
  }
  // The dialog stays open with all entries in place, so the user can correct something and press
  // the button again.
  m_state.message = CreateReportState::failureMessage(m_store.errorMessage());
  refresh();
}

void CreateReportDialog::showEvent(QShowEvent *event) {
  ErpBarrierDialog::showEvent(event);
  // The base class handles the event first; the fitting then works with the size the dialog has
  // when shown.
  fitHeight();
}

void CreateReportDialog::resizeEvent(QResizeEvent *event) {
  ErpBarrierDialog::resizeEvent(event);
  // A window that grows or shrinks changes the limit, so the body's height is worked out again.
  fitHeight();
}

// Gives the body the height its content wants, within what the window leaves. It reads the header,
// the footer and the body widget, so it needs all three to be built.
void CreateReportDialog::fitHeight() {
  // The card is at most 760 high and never taller than the window allows;
  // the body scrolls inside what is left between header and footer.
  const int limit =
      qMin(kMaxHeight, height() - 2 * kEdge) - card()->contentsMargins().top() - card()->contentsMargins().bottom();
  const int chrome = m_header->sizeHint().height() + m_footer->sizeHint().height();
  const int wanted = m_scroll->widget()->sizeHint().height();
  // With no card margins, a dialog 800 high gives a limit of min(760, 800 - 32) = 760. If header
  // and footer take 140, a body wanting 900 gets 620 and scrolls, while one wanting 400 gets 400.
  // The lower bound of 120 keeps a strip of the form in view when the window is very low.
  m_scroll->setFixedHeight(qMax(120, qMin(wanted, limit - chrome)));
}
