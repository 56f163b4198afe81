/*
 * Builds the test entry form once and keeps its widgets in step with one state object, m_state,
 * which the billing panel shares by reference. Edits flow from a widget into m_state, and
 * refresh() carries values the other way, so a change made in code is written to the state first
 * and then shown by refresh(). The state must be started before the widgets are built, because
 * they read their first values from it. Saving runs as a coroutine: checks, an optional discount
 * question, the store's save, an optional printout, then a reset. After a wait, the coroutines
 * check that the page still exists before they touch its members.
 */
#include "ui/entry/entry_screen.h"

#include "models/lab_links.h"
#include "pages/entry/entry_choices.h"
#include "services/async_util.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_card.h"
#include "theme/erp_dropdown.h"
#include "theme/erp_flow_layout.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_labeled_field.h"
#include "theme/erp_multiline_field.h"
#include "theme/erp_notice_host.h"
#include "theme/erp_record_dialog.h"
#include "theme/erp_resize_watch.h"
#include "theme/erp_text_label.h"
#include "theme/erp_toggle_switch.h"
#include "theme/erp_theme.h"
#include "theme/web_blue_card.h"
#include "theme/web_page_header.h"
#include "theme/web_responsive_grid.h"
#include "ui/doctors/doctor_form_dialog.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"
#include "ui/page_kit/refresh_gate.h"
#include "ui/page_kit/single_run.h"
#include "ui/entry/patient_picker_dialog.h"
#include "ui/entry/entry_billing_panel.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Below this page width the tests and the bill go under the form. A
// 1920x1080 screen at 150 % leaves about 1036 px beside the sidebar.
constexpr int kColumnsBreakpoint = 900;
// The side column's width: 5 shares of 12 of the page, within these.
constexpr int kSideMinimum = 400;
// The share is cut to whole pixels before it is limited: a 1036 px page gives 431, a 900 px page
// gives 375 and is raised to 400, and from 1250 px on the column stays at 520.
constexpr int kSideMaximum = 520;
// Compared with the width inside a card, not with the page's: from here on, age and referral share
// a line, below it they stack.
constexpr int kIdentityBreakpoint = 620;
// Below this body width the four-field lines take two lines of two: four
// selectors side by side would cut their values.
constexpr int kFourFieldsBreakpoint = 620;

// The field is created without a parent here; the layout that later receives the returned wrapper
// places both, so callers must add the wrapper and not the field.
QWidget *labeled(const QString &label, QWidget *field, bool required = false) {
  return new ErpLabeledField(label, required, field);
}

// A field without a stretch of its own gets 1, so leaving the list out makes equal shares, while
// {4, 2, 4} gives the middle field a fifth of the free width. The row has no owner until the
// caller adds it to a layout.
QHBoxLayout *rowOf(const QList<QWidget *> &fields, const QList<int> &stretches = {}) {
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  for (int i = 0; i < fields.size(); ++i) row->addWidget(fields[i], i < stretches.size() ? stretches[i] : 1);
  return row;
}

// A fill colour makes a filled button; std::nullopt makes an outlined one, as "Clear" uses.
QPushButton *actionButton(const QString &objectName, const QString &text, ErpGlyph glyph, std::optional<QRgb> fill) {
  // "&" would read as a mnemonic marker.
  auto *b = new QPushButton(ErpIcons::glyph(glyph), QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
  b->setObjectName(objectName);
  // The plain text goes to screen readers, without the doubled "&" of the button's label: "Save &
  // Print Bill" is read as written.
  b->setAccessibleName(text);
  b->setCursor(Qt::PointingHandCursor);
  if (fill) {
    ErpTheme::setButtonKind(b, ErpButtonKind::filled);
    // The colour travels as a dynamic property, next to the button kind, so one filled kind serves
    // the green, blue and violet saves alike.
    b->setProperty("erpFill", erpColor(*fill));
  } else {
    ErpTheme::setButtonKind(b, ErpButtonKind::outlined);
  }
  return b;
}

// For plain lists the stored value and the shown text are the same string, so rewording an entry
// also changes what is written into the state.
QList<std::pair<QString, QString>> pairsOf(const QStringList &values) {
  QList<std::pair<QString, QString>> out;
  for (const QString &v : values) out.append({v, v});
  return out;
}

// Here the value goes into the state and the text is only what the list shows, so the two may
// differ.
QList<std::pair<QString, QString>> pairsOf(const QList<TestEntryChoice> &choices) {
  QList<std::pair<QString, QString>> out;
  for (const TestEntryChoice &c : choices) out.append({c.value, c.text});
  return out;
}

// Tells whether a scroll bar is shown, whenever that changes.
class SideBarWatch : public QObject {
public:
  // The watch is a child of the bar it watches, so it goes when the bar goes and its creator keeps
  // no pointer to it.
  SideBarWatch(QWidget *bar, std::function<void(bool)> onShown) : QObject(bar), m_onShown(std::move(onShown)) {
    bar->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *obj, QEvent *event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
      m_onShown(static_cast<QWidget *>(obj)->isVisibleTo(static_cast<QWidget *>(obj)->parentWidget()));
    // The event is only observed: returning false lets the bar handle its own showing and hiding.
    return false;
  }

private:
  std::function<void(bool)> m_onShown;
};

// Without a session there is no lab to ask, so the rupee sign stands in and the bill can still be
// drawn.
QString currencySymbolOf(const ErpStore &store) {
  return store.session() ? store.session()->lab.currencySymbol() : QStringLiteral("₹");
}
} // namespace

TestEntryScreen::TestEntryScreen(ErpStore &store, DerivedLists &derived, std::optional<PatientModel> initialPatient,
                                 SavedCallback onSaved, QWidget *parent)
    : QWidget(parent), m_store(store), m_derived(derived), m_formPatient(std::move(initialPatient)),
      m_onSaved(std::move(onSaved)) {
  setObjectName(QStringLiteral("TestEntryScreen"));
  // This must come before any widget is built: textBox(), notesBox() and selector() read their
  // first values from m_state.
  m_state.start(m_store, m_derived, m_formPatient);

  // The form scrolls on the left; the tests and the bill stand beside it in a
  // column of their own, its save row always in view, so the counter never
  // scrolls past the whole form to tick a test or to save.
  auto *outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("testEntryScroll"));
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(m_scroll, 1);

  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("testEntryContent"));
  // Placed while empty, so the scroll area measures it once, at its size
  // (as addErpPageColumn does).
  m_scroll->setWidget(content);
  m_column = new QVBoxLayout(content);
  m_column->setContentsMargins(20, 20, 20, 24);
  m_column->setSpacing(16);
  m_column->addWidget(
      new WebPageHeader(ErpIcons::glyph(ErpGlyph::addBox), QStringLiteral("New Test Entry"),
                        QStringLiteral("Patient registration, sample intake & one-page diagnostic billing"),
                        QStringLiteral("Test Entry")));
  // The panel starts without a parent; placeBilling() below gives it one. It edits the same
  // m_state as the form, and a change made there redraws the whole page, not just the bill.
  m_billing = new TestEntryBillingPanel(m_store, m_state, [this] { refresh(); });
  // Enter in the bill's last fields goes through the Save button and not straight to submit(), so
  // it obeys the button's enabled state.
  m_billing->setOnEnterInLastField([this] { saveFromKeyboard(); });
  // This call also creates m_actionBar, which placeBilling() needs, so it has to run before that.
  m_column->addWidget(buildLeftColumn());
  // The stretch must remain the column's last item: placeBilling() inserts the bill and the save
  // row at count() - 1, just above it.
  m_column->addStretch(1);

  m_side = new QWidget(this);
  m_side->setObjectName(QStringLiteral("testEntrySide"));
  m_sideColumn = new QVBoxLayout(m_side);
  m_sideColumn->setContentsMargins(0, 20, 20, 16);
  m_sideColumn->setSpacing(12);
  m_sideScroll = new QScrollArea(m_side);
  m_sideScroll->setObjectName(QStringLiteral("testEntrySideScroll"));
  m_sideScroll->setWidgetResizable(true);
  m_sideScroll->setFrameShape(QFrame::NoFrame);
  m_sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_sideScroll->viewport()->setAutoFillBackground(false);
  m_sideColumn->addWidget(m_sideScroll, 1);
  // The save row's right edge stays level with the cards above it, whose
  // column gives way to a scroll bar while the bill overflows.
  auto *saveRow = new QWidget(m_side);
  m_saveRow = new QHBoxLayout(saveRow);
  m_saveRow->setContentsMargins(0, 0, 0, 0);
  m_sideColumn->addWidget(saveRow);
  // The bar's width is added as a right margin of the save row while the bar is reported as shown,
  // and taken back to 0 otherwise.
  new SideBarWatch(m_sideScroll->verticalScrollBar(), [this](bool shown) {
    m_saveRow->setContentsMargins(0, 0, shown ? m_sideScroll->verticalScrollBar()->sizeHint().width() : 0, 0);
  });
  outer->addWidget(m_side);
  // The panel has no parent yet, so this first call passes the early return whatever
  // m_billingBeside holds. The first resize then corrects the placing for a narrow page.
  placeBilling(true);
  new ErpResizeWatch(this, [this](int width) { arrange(width); });
  // A Tab into a box out of view scrolls its column to it (a scroll area
  // does so only for the moves it makes itself).
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
    // Qt reports a null widget when the focus leaves the application; there is nothing to scroll
    // to then.
    if (!now) return;
    // Either column may hold the focused box, so both are asked. The side area has no widget while
    // the bill stands under the form, hence the null test. The margins keep 16 px beside the box
    // and 24 px above and below it in view.
    for (QScrollArea *area : {m_scroll, m_sideScroll})
      if (area->widget() && area->widget()->isAncestorOf(now)) area->ensureWidgetVisible(now, 16, 24);
  });

  // Created after the widgets, because refresh() uses nearly every one of them without a null
  // test.
  m_gate = new RefreshGate(m_store, this, [this] { refresh(); });

  // The first pass fills what was built empty: the referral and branch lists, the texts that
  // depend on the state and the Tab order.
  refresh();
  // Nothing waits for this fetch: the page opens with the doctors the store already holds, and a
  // later refresh() picks up a longer list.
  Async::startDetached(m_store.fetchDoctors());
}

TestEntryScreen::~TestEntryScreen() = default;

// Moves the same two widgets, the bill and the save row, between the side column and the form's
// column. They are not built again, so what was typed and ticked stays in place.
void TestEntryScreen::placeBilling(bool beside) {
  // arrange() calls this on each width change, so a call that changes nothing must leave at once;
  // moving widgets needlessly would hide and show them again.
  if (m_billingBeside == beside && m_billing->parentWidget()) return;
  m_billingBeside = beside;
  if (beside) {
    // On the first call neither widget is in the column; removing a widget that a layout does not
    // hold does nothing.
    m_column->removeWidget(m_billing);
    m_column->removeWidget(m_actionBar);
    // The scroll area takes ownership of the panel here, which is why the other branch takes it
    // back before giving it to another layout.
    m_sideScroll->setWidget(m_billing);
    m_saveRow->addWidget(m_actionBar);
    m_side->show();
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  } else {
    // takeWidget() releases the panel without deleting it. The test covers the case where the area
    // does not hold it.
    if (m_sideScroll->widget() == m_billing) m_sideScroll->takeWidget();
    m_saveRow->removeWidget(m_actionBar);
    // Under the form, in the order of the work: the tests and the bill, then the saves.
    m_column->insertWidget(m_column->count() - 1, m_billing);
    // count() has grown by one since the bill went in, so this lands below it: with header, form
    // and stretch the bill goes to index 2, the save row to index 3, and the stretch stays last.
    m_column->insertWidget(m_column->count() - 1, m_actionBar);
    m_side->hide();
    // The form and the bill together always overflow: a bar that is always
    // there keeps the width the scroll area measures the lines for (one that
    // comes and goes left the form sized for the wider width, squeezed).
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  // Qt hides a widget when its parent changes, so both are shown again after the move.
  m_billing->show();
  m_actionBar->show();
}

// Works out the widths from the page's width instead of reading them back from the children, whose
// layouts may not have settled yet during a resize. Runs again on later width changes, so each
// branch sets its result anew.
void TestEntryScreen::arrange(int width) {
  const bool beside = width >= kColumnsBreakpoint;
  placeBilling(beside);
  // The 40 are the content's left and right margins, 20 each. This value stands when the bill is
  // under the form and the form has the full width.
  int left = width - 40;
  if (beside) {
    const int side = std::clamp(width * 5 / 12, kSideMinimum, kSideMaximum);
    // The width is fixed, so the form's scroll area, the one stretched item beside it, takes up
    // what remains.
    m_side->setFixedWidth(side);
    // The form's column: the page less the side column, the margins and a
    // scroll bar's width.
    left = width - side - 40 - 12;
  }
  // The cards' bodies are the column less their padding.
  const int body = left - 32;
  // A page of 1036 px shows the steps: side 431, left 1036 - 431 - 52 = 553, body 521, so age
  // stands above referral and the four-field lines use two columns. At 1366 px the side is 520 and
  // the body 762, and the wide forms are used. A page of 880 px has the bill underneath and a body
  // of 808, so it is wide as well.
  m_ageReferralRow->setDirection(body >= kIdentityBreakpoint ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  for (WebResponsiveGrid *grid : std::as_const(m_fourFieldRows))
    grid->setColumns(body >= kFourFieldsBreakpoint ? 4 : 2);
  // Two columns for three fields leave the third on a line of its own.
  for (WebResponsiveGrid *grid : std::as_const(m_threeFieldRows))
    grid->setColumns(body >= kFourFieldsBreakpoint ? 3 : 2);
}

// ---- Building (once) ----------------------------------------------------------------

QLineEdit *TestEntryScreen::textBox(const QString &objectName, const QString &hint,
                                    QString TestEntryScreenState::*field, std::function<void()> after) {
  // Ties a line edit to one member of the state through a member pointer, so one function serves
  // all the form's text fields. Typing writes the state directly and does not redraw the page;
  // `after` is for the few fields that something else on the page or in the state depends on.
  auto *edit = new QLineEdit;
  edit->setObjectName(objectName);
  edit->setPlaceholderText(hint);
  edit->setText(m_state.*field);
  // textEdited is sent for the user's edits but not for setText(), so refresh() can write into the
  // box without the change coming back here.
  connect(edit, &QLineEdit::textEdited, this, [this, field, after](const QString &text) {
    m_state.*field = text;
    // Runs after the state holds the new text, since both kinds of callback in use read it from
    // there.
    if (after) after();
  });
  // A box missing from this list would keep its old text after a reset or after a patient is
  // applied, because refresh() writes back only to registered boxes.
  m_texts.append({edit, field});
  return edit;
}

ErpMultilineField *TestEntryScreen::notesBox(const QString &objectName, const QString &hint,
                                             QString TestEntryScreenState::*field) {
  // The counterpart of textBox() for the multi-line fields, with a binding list of its own because
  // the widget type differs. Edits go into the state without a redraw.
  auto *box = new ErpMultilineField(QString(), hint, 2);
  box->setObjectName(objectName);
  box->setText(m_state.*field);
  connect(box, &ErpMultilineField::edited, this, [this, field](const QString &text) { m_state.*field = text; });
  m_notes.append({box, field});
  return box;
}

ErpDropdown<QString> *TestEntryScreen::selector(const QString &objectName,
                                                const QList<std::pair<QString, QString>> &choices,
                                                std::function<std::optional<QString>()> value,
                                                std::function<void(const QString &)> choose) {
  // Builds a drop-down that holds no truth of its own: `value` reads the state, both now and on
  // each refresh(), and `choose` writes it. The list of choices is fixed from here on, which is
  // why the referral and branch lists are not made this way.
  std::vector<ErpDropdownItem<QString>> items;
  for (const auto &[v, text] : choices) items.push_back({v, text, {}});
  auto *dropdown = new ErpDropdown<QString>(value(), QString(), std::move(items), [this, choose](const QString &v) {
    // The state must change before the redraw, or refresh() would set the drop-down back to the
    // old value. The whole page is redrawn because a choice may reach further than its own field,
    // as the title does through onTitleChanged().
    choose(v);
    refresh();
  });
  dropdown->setObjectName(objectName);
  // The pointer is kept for the life of the screen and used on each refresh(), so a drop-down made
  // here must not be deleted earlier.
  m_selectorRefreshers.append([dropdown, value] { dropdown->setValue(value()); });
  return dropdown;
}

WebResponsiveGrid *TestEntryScreen::fourFields(const QList<QWidget *> &fields) {
  // Starts with four columns and a gap of 12; the grid is registered so that arrange() can change
  // it to two columns and back.
  auto *grid = new WebResponsiveGrid(4, 12, fields);
  m_fourFieldRows.append(grid);
  return grid;
}

QWidget *TestEntryScreen::buildLeftColumn() {
  // Kept in m_leftColumn as well, because orderTabChain() collects the form's Tab stops from this
  // widget's descendants.
  auto *left = new QWidget;
  m_leftColumn = left;
  left->setObjectName(QStringLiteral("testEntryLeftColumn"));
  auto *column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(buildPatientCard());
  column->addWidget(buildSampleCard());
  column->addWidget(buildNotesCard());
  // The save row stands under the bill (placeBilling), where Tab reaches it.
  m_actionBar = buildActionBar();
  // The action bar just built is not part of the returned column and has no parent until
  // placeBilling() puts it somewhere.
  return left;
}

QWidget *TestEntryScreen::buildPatientCard() {
  const auto &profile = m_store.profile();
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);

  // The linked patient's banner.
  m_linkedBanner = new ErpCardFrame;
  m_linkedBanner->setObjectName(QStringLiteral("entryLinkedBanner"));
  m_linkedBanner->setRadius(8);
  m_linkedBanner->setFill(erpColor(ErpColor::successTint));
  m_linkedBanner->setBorder(erpColor(ErpColor::successBorder));
  auto *banner = new QHBoxLayout(m_linkedBanner);
  banner->setContentsMargins(12, 8, 8, 8);
  banner->setSpacing(8);
  banner->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::checkCircle), 18, erpColor(ErpColor::success)));
  m_linkedText = new ErpTextLabel(QString(), 13, 700, erpColor(ErpColor::success));
  m_linkedText->setObjectName(QStringLiteral("entryLinkedText"));
  banner->addWidget(m_linkedText, 1);
  auto *unlink =
      actionButton(QStringLiteral("entryNewPatient"), QStringLiteral("New Patient"), ErpGlyph::close, ErpColor::error);
  // Unlinking changes the state alone; the redraw then hides the banner and puts the state's
  // values back into the fields.
  connect(unlink, &QPushButton::clicked, this, [this] {
    m_state.unlinkPatient();
    refresh();
  });
  banner->addWidget(unlink);
  column->addWidget(m_linkedBanner);

  // UHID, Day Sr., mobile.
  m_uhidBox = new QPushButton(ErpIcons::glyph(ErpGlyph::search), QString());
  // A button in the place of a text box: the number is not typed but comes from the picker, and
  // refresh() writes either it or "Auto-Generate" as the text.
  m_uhidBox->setObjectName(QStringLiteral("entryUhidBox"));
  m_uhidBox->setCursor(Qt::PointingHandCursor);
  // The button's own text is a number or "Auto-Generate", so the name has to say which field it
  // is.
  m_uhidBox->setAccessibleName(QStringLiteral("Patient ID (UHID)"));
  ErpTheme::setButtonKind(m_uhidBox, ErpButtonKind::outlined);
  m_uhidBox->setLayoutDirection(Qt::RightToLeft); // the search icon at the end, as in a box
  connect(m_uhidBox, &QPushButton::clicked, this, [this] { Async::startDetached(openPatientPicker()); });
  QLineEdit *daySr = textBox(QStringLiteral("entryDaySr"), QStringLiteral("1"), &TestEntryScreenState::daySr);
  daySr->setAlignment(Qt::AlignCenter);
  QLineEdit *mobile =
      textBox(QStringLiteral("entryMobile"), QStringLiteral("10-digit mobile"), &TestEntryScreenState::mobile);
  mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  column->addLayout(
      rowOf({labeled(QStringLiteral("Patient ID (UHID)"), m_uhidBox), labeled(QStringLiteral("Day Sr."), daySr),
             labeled(QStringLiteral("Mobile / WhatsApp"), mobile)},
            {4, 2, 4}));

  // Identity: title, name, gender; then age and referral.
  auto *title = selector(
      QStringLiteral("entryTitle"), pairsOf(TestEntryChoices::titles()),
      [this] { return std::optional(m_state.title); }, [this](const QString &v) { m_state.onTitleChanged(v); });
  QLineEdit *name = textBox(QStringLiteral("entryPatientName"), QStringLiteral("e.g. Rahul Kumar Sharma"),
                            &TestEntryScreenState::patientName, [this] {
                              // Typing does not call refresh(), so the banner is brought up to
                              // date here while the name is being changed.
                              if (m_state.isLinked()) m_linkedText->setText(m_state.linkedBannerText());
                            });
  auto *nameColumn = new QWidget;
  auto *nameLayout = new QVBoxLayout(nameColumn);
  nameLayout->setContentsMargins(0, 0, 0, 0);
  nameLayout->setSpacing(4);
  nameLayout->addWidget(labeled(QStringLiteral("Full Patient Name"), name, true));
  m_nameError = new ErpTextLabel(QStringLiteral("Name is required"), 12, 600, erpColor(ErpColor::error));
  // The message stays hidden until a save finds no name; validateName() sets the flag in the state
  // and refresh() shows it.
  m_nameError->setObjectName(QStringLiteral("entryNameError"));
  nameLayout->addWidget(m_nameError);
  auto *gender = selector(
      QStringLiteral("entryGender"), pairsOf(TestEntryChoices::genders()),
      [this] { return std::optional(m_state.gender); }, [this](const QString &v) { m_state.gender = v; });
  m_identityRows = new QVBoxLayout;
  m_identityRows->setSpacing(14);
  auto *first =
      rowOf({labeled(QStringLiteral("Title"), title), nameColumn, labeled(QStringLiteral("Gender"), gender, true)},
            {2, 5, 2});
  first->setAlignment(Qt::AlignTop);
  m_identityRows->addLayout(first);

  auto *ages = new QWidget;
  auto *ageRow = new QHBoxLayout(ages);
  ageRow->setContentsMargins(0, 0, 0, 0);
  ageRow->setSpacing(6);
  // Each line gives the object name, the letter shown after the box and the state member, so the
  // three age boxes share the loop below.
  const std::tuple<const char *, const char *, QString TestEntryScreenState::*> parts[] = {
      {"entryAgeYears", "Y", &TestEntryScreenState::ageYears},
      {"entryAgeMonths", "M", &TestEntryScreenState::ageMonths},
      {"entryAgeDays", "D", &TestEntryScreenState::ageDays}};
  for (const auto &[object, suffix, field] : parts) {
    QLineEdit *box =
        textBox(QString::fromLatin1(object), QStringLiteral("0"), field, [this] { m_state.syncAgeFromYmd(); });
    box->setAlignment(Qt::AlignCenter);
    box->setMinimumWidth(48);
    box->setAccessibleName(QStringLiteral("Age ") + QString::fromLatin1(suffix));
    ageRow->addWidget(box, 1);
    ageRow->addWidget(new ErpTextLabel(QString::fromLatin1(suffix), 13, 700, erpColor(ErpColor::textMuted)));
  }
  // Starts without items because the choices depend on the store's doctors; refresh() fills them.
  // The last callback gives the closed box a text of its own, as the list's entries may carry a
  // badge that would take up room there.
  m_referral = new ErpDropdown<QString>(
      m_state.referredBy, QString(), {},
      [this](const QString &v) {
        m_state.setReferredBy(v);
        refresh();
      },
      [](const ErpDropdownItem<QString> &item) { return ReferralChoices::closedText(item.value); });
  m_referral->setObjectName(QStringLiteral("entryReferredBy"));
  // Its label sits over the row that also holds "Add".
  m_referral->setAccessibleName(QStringLiteral("Referred By"));
  auto *add = new QPushButton(ErpIcons::glyph(ErpGlyph::personAdd), QStringLiteral("Add"));
  add->setObjectName(QStringLiteral("entryAddReferral"));
  // Kept so that orderTabChain() can leave the button out of the form's stops and place it at the
  // end.
  m_addReferral = add;
  add->setToolTip(QStringLiteral("Add New Referral Doctor (Alt+6)"));
  add->setAccessibleName(add->toolTip());
  ErpTheme::setButtonKind(add, ErpButtonKind::outlined);
  connect(add, &QPushButton::clicked, this, [this] { Async::startDetached(addReferralDoctor()); });
  auto *referral = new QWidget;
  auto *referralRow = new QHBoxLayout(referral);
  referralRow->setContentsMargins(0, 0, 0, 0);
  referralRow->setSpacing(8);
  referralRow->addWidget(m_referral, 1);
  referralRow->addWidget(add);
  // arrange() flips this layout's direction between side by side and stacked, so the two fields
  // need no rebuilding. The factors 4 and 5 share the width in the one direction.
  m_ageReferralRow = new QBoxLayout(QBoxLayout::LeftToRight);
  m_ageReferralRow->setSpacing(12);
  m_ageReferralRow->addWidget(labeled(QStringLiteral("Age (Y / M / D)"), ages, true), 4);
  m_ageReferralRow->addWidget(labeled(QStringLiteral("Referred By"), referral), 5);
  m_identityRows->addLayout(m_ageReferralRow);
  column->addLayout(m_identityRows);

  // Visit, source, area, panel.
  auto *visit = selector(
      QStringLiteral("entryVisitType"), pairsOf(TestEntryChoices::visitTypes()),
      [this] { return std::optional(m_state.visitType); }, [this](const QString &v) { m_state.visitType = v; });
  auto *source = selector(
      QStringLiteral("entrySource"), pairsOf(TestEntryChoices::sources()),
      [this] { return std::optional(m_state.source); }, [this](const QString &v) { m_state.source = v; });
  // These lines are grids and not plain rows because four fields must be able to fall into two
  // lines of two.
  column->addWidget(fourFields(
      {labeled(QStringLiteral("Visit Type"), visit), labeled(QStringLiteral("Source"), source),
       labeled(QStringLiteral("Area / Locality"),
               textBox(QStringLiteral("entryArea"), QStringLiteral("e.g. Indiranagar"), &TestEntryScreenState::area)),
       labeled(QStringLiteral("T.P.A. / Panel"),
               textBox(QStringLiteral("entryTpa"), QStringLiteral("Insurance / TPA"), &TestEntryScreenState::tpa))}));

  auto *proof = selector(
      QStringLiteral("entryIdProofType"), pairsOf(TestEntryChoices::idProofTypes()),
      [this] { return std::optional(m_state.idProofType); }, [this](const QString &v) { m_state.idProofType = v; });
  column->addWidget(fourFields(
      {labeled(QStringLiteral("Hosp. Name"),
               textBox(QStringLiteral("entryHospitalName"), QStringLiteral("Hospital / Clinic"),
                       &TestEntryScreenState::hospitalName)),
       labeled(
           QStringLiteral("Broker / Agent"),
           textBox(QStringLiteral("entryBroker"), QStringLiteral("Agent / Broker"), &TestEntryScreenState::brokerName)),
       labeled(QStringLiteral("ID Proof Type"), proof),
       labeled(QStringLiteral("ID No."), textBox(QStringLiteral("entryIdNumber"), QStringLiteral("ID Number"),
                                                 &TestEntryScreenState::idProofNumber))}));

  // No choice and no items yet: refresh() fills in the branches from the store and selects the one
  // the state says to show.
  m_branch = new ErpDropdown<qint64>(std::nullopt, QString(), {}, [this](const qint64 &id) {
    m_state.branchId = id;
    refresh();
  });
  m_branch->setObjectName(QStringLiteral("entryBranch"));
  // The label and the drop-down are kept as one widget, so hiding it on refresh() leaves no label
  // behind.
  m_branchField = labeled(QStringLiteral("Collection Center"), m_branch);
  column->addLayout(
      rowOf({labeled(QStringLiteral("Husband / Guardian Name"),
                     textBox(QStringLiteral("entryHusbandName"), QStringLiteral("Husband / Father / Guardian"),
                             &TestEntryScreenState::husbandName)),
             labeled(QStringLiteral("Patient Address"),
                     textBox(QStringLiteral("entryAddress"), QStringLiteral("House, Street, City"),
                             &TestEntryScreenState::address))}));
  // The dates and the centre take a line of their own: five fields on one
  // line cut their hints short on a 1366 px screen.
  column->addLayout(rowOf(
      {labeled(QStringLiteral("LMP Date"),
               textBox(QStringLiteral("entryLmpDate"), QStringLiteral("YYYY-MM-DD"), &TestEntryScreenState::lmpDate)),
       labeled(QStringLiteral("P. Week"), textBox(QStringLiteral("entryPregnancyWeeks"), QStringLiteral("e.g. 12 Wks"),
                                                  &TestEntryScreenState::pregnancyWeeks)),
       m_branchField},
      {4, 3, 5}));

  auto *select = new QPushButton(ErpIcons::glyph(ErpGlyph::search), QStringLiteral("Select Existing Patient"));
  select->setObjectName(QStringLiteral("entrySelectExisting"));
  select->setAccessibleName(QStringLiteral("Select Existing Patient"));
  select->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(select, ErpButtonKind::outlined);
  // Opens the same picker as the UHID box does, so both ways end in the same applyPatient() step.
  connect(select, &QPushButton::clicked, this, [this] { Async::startDetached(openPatientPicker()); });
  auto *card =
      new WebBlueCard(profile, ErpIcons::glyph(ErpGlyph::person), QStringLiteral("Patient Details"), body, {select});
  card->setObjectName(QStringLiteral("entryPatientCard"));
  return card;
}

// Builds the sample fields with the same bindings as the patient card; nothing here needs a
// callback beyond storing its value.
QWidget *TestEntryScreen::buildSampleCard() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto *status = selector(
      QStringLiteral("entryCollectionStatus"), pairsOf(TestEntryChoices::collectionStatuses()),
      [this] { return std::optional(m_state.sampleCollectionStatus); },
      [this](const QString &v) { m_state.sampleCollectionStatus = v; });
  auto *specimen = selector(
      QStringLiteral("entrySpecimenType"), pairsOf(TestEntryChoices::specimenTypes()),
      [this] { return std::optional(m_state.sampleType); }, [this](const QString &v) { m_state.sampleType = v; });
  // Three on a line, or two and one on a narrow form (the specimen's names are long).
  auto *sampleRow = new WebResponsiveGrid(
      3, 12,
      {labeled(QStringLiteral("Collection Status"), status, true),
       labeled(QStringLiteral("Primary Specimen Type"), specimen, true),
       labeled(QStringLiteral("Sample Collected By"),
               textBox(QStringLiteral("entryCollectedBy"), QStringLiteral("Phlebotomist / Staff name"),
                       &TestEntryScreenState::collectedBy))});
  // Registered apart from the four-field grids, because arrange() gives this line three columns
  // where those get four.
  m_threeFieldRows.append(sampleRow);
  column->addWidget(sampleRow);
  column->addLayout(rowOf(
      {labeled(
           QStringLiteral("Expected Report Date"),
           textBox(QStringLiteral("entryReportDate"), QStringLiteral("YYYY-MM-DD"), &TestEntryScreenState::reportDate)),
       labeled(QStringLiteral("Report Time"), textBox(QStringLiteral("entryReportTime"), QStringLiteral("05:00 PM"),
                                                      &TestEntryScreenState::reportTime))}));
  auto *card =
      new WebBlueCard(m_store.profile(), ErpIcons::glyph(ErpGlyph::flask), QStringLiteral("Sample Details"), body);
  card->setObjectName(QStringLiteral("entrySampleCard"));
  return card;
}

QWidget *TestEntryScreen::buildNotesCard() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addLayout(rowOf({labeled(QStringLiteral("Clinical Notes / Symptoms / Fasting Details"),
                                   notesBox(QStringLiteral("entryClinicalNotes"),
                                            QStringLiteral("Clinical notes, symptoms, fasting instructions..."),
                                            &TestEntryScreenState::clinicalNotes)),
                           labeled(QStringLiteral("Case History"),
                                   notesBox(QStringLiteral("entryCaseHistory"),
                                            QStringLiteral("Past medical / surgical / diagnostic case history..."),
                                            &TestEntryScreenState::caseHistory))},
                          {5, 4})); // the notes' label is the longer one
  // The strip has no colours yet; refresh() sets its fill, border and icon from m_state.isStat.
  m_statStrip = new ErpCardFrame;
  m_statStrip->setObjectName(QStringLiteral("entryStatStrip"));
  m_statStrip->setRadius(8);
  auto *strip = new QHBoxLayout(m_statStrip);
  strip->setContentsMargins(12, 8, 12, 8);
  strip->setSpacing(10);
  auto *icon = new ErpIconView(ErpIcons::glyph(ErpGlyph::warning), 20, erpColor(ErpColor::warning));
  // refresh() finds the icon by this name, so the two strings must stay the same, or the icon
  // would keep its warning colour on an urgent case.
  icon->setObjectName(QStringLiteral("entryStatIcon"));
  strip->addWidget(icon);
  strip->addWidget(
      new ErpTextLabel(QStringLiteral("Emergency Priority Case (STAT)"), 13, 700, erpColor(ErpColor::text)), 1);
  // The switch redraws the page because the strip around it changes colour with it.
  m_stat = new ErpToggleSwitch(m_state.isStat, [this](bool on) {
    m_state.isStat = on;
    refresh();
  });
  m_stat->setObjectName(QStringLiteral("entryStat"));
  m_stat->setAccessibleName(QStringLiteral("Emergency Priority Case (STAT)"));
  strip->addWidget(m_stat);
  column->addWidget(m_statStrip);
  auto *card = new WebBlueCard(m_store.profile(), ErpIcons::glyph(ErpGlyph::edit),
                               QStringLiteral("Additional Information"), body);
  card->setObjectName(QStringLiteral("entryNotesCard"));
  return card;
}

// Builds the saves and "Clear" in a flow, so the buttons wrap onto further lines in the narrow
// side column. The returned card holds the bar.
QWidget *TestEntryScreen::buildActionBar() {
  auto *bar = new QWidget;
  auto *flow = new ErpFlowLayout(12, 10, bar);
  flow->setContentsMargins(0, 0, 0, 0);
  auto *save =
      actionButton(QStringLiteral("entrySave"), QStringLiteral("Save Entry"), ErpGlyph::check, ErpColor::success);
  auto *bill = actionButton(QStringLiteral("entrySavePrintBill"), QStringLiteral("Save & Print Bill"),
                            ErpGlyph::receipt, ErpColor::primary);
  auto *sheet = actionButton(QStringLiteral("entrySavePrintCaseSheet"), QStringLiteral("Save & Print Case Sheet"),
                             ErpGlyph::print, ErpHue::violet600);
  auto *clear = actionButton(QStringLiteral("entryClear"), QStringLiteral("Clear"), ErpGlyph::refresh, std::nullopt);
  // The three saves send one entry: while one runs (its prompt, the store,
  // the printout), none of them starts again.
  m_saveRun = new SingleRun(this);
  m_saveRun->add(save, [this] { return submit(); });
  // The two flags pick the printout: this button asks for the bill, the next one for the case
  // sheet. Returning the task lets the run know when the save has ended.
  m_saveRun->add(bill, [this] { return submit(true, false); });
  m_saveRun->add(sheet, [this] { return submit(false, true); });
  m_clear = clear;
  // "Clear" starts no coroutine and so is not part of the run: it resets the state and redraws at
  // once.
  connect(clear, &QPushButton::clicked, this, [this] {
    m_state.resetForm(m_store, m_derived);
    refresh();
  });
  // The order matters: saveFromKeyboard() takes the first entry as the plain save, and
  // orderTabChain() walks the list as it stands.
  m_actions = {save, bill, sheet, clear};
  for (QPushButton *b : m_actions) flow->addWidget(b);
  auto *card = new ErpCard(bar, m_store.profile(), QMargins(16, 14, 16, 14));
  card->setObjectName(QStringLiteral("entryActionBar"));
  return card;
}

// ---- Refresh (values only) ----------------------------------------------------------

void TestEntryScreen::refresh() {
  // Copies the state into the existing widgets and builds none of the form's own. Texts are
  // compared first because setText() moves the cursor and drops the selection even when the text
  // is the same, which would disturb someone typing while the page redraws.
  for (const TextBinding &b : std::as_const(m_texts))
    if (b.edit->text() != m_state.*b.field) {
      b.edit->setText(m_state.*b.field);
      // A box that has the focus keeps the cursor where setText() left it, at the end, ready for
      // further typing.
      if (!b.edit->hasFocus()) b.edit->setCursorPosition(0); // show a long text from its start
    }
  for (const auto &[box, field] : std::as_const(m_notes))
    if (box->text() != m_state.*field) box->setText(m_state.*field);
  // Runs the setters collected by selector(), so the drop-downs follow changes made elsewhere,
  // such as a reset.
  for (const auto &apply : std::as_const(m_selectorRefreshers)) apply();

  m_linkedBanner->setVisible(m_state.isLinked());
  if (m_state.isLinked()) m_linkedText->setText(m_state.linkedBannerText());
  const bool linked = m_state.existingUhid.has_value();
  m_uhidBox->setText(linked ? *m_state.existingUhid : QStringLiteral("Auto-Generate"));
  m_uhidBox->setProperty("erpText", erpColor(linked ? ErpColor::primary : ErpColor::hint));
  // Setting a dynamic property does not repaint a widget by itself, so a change between the two
  // text colours has to be asked for.
  m_uhidBox->update();
  m_nameError->setVisible(m_state.nameError);

  const QList<ReferralChoice> choices = m_state.referralChoices(m_store.doctors());
  // The items are set again when the choices differ from those last drawn; otherwise each change
  // on the page would refill the list.
  if (choices != m_drawnReferrals) {
    m_drawnReferrals = choices;
    std::vector<ErpDropdownItem<QString>> items;
    for (const ReferralChoice &c : choices) {
      QString text = c.text;
      // The badge is joined to the entry's text for the open list. The value stays bare, and it is
      // the value that goes into the state.
      if (c.badge) text += QStringLiteral("   ") + *c.badge;
      items.push_back({c.value, text, ErpIcons::glyph(c.isSelf ? ErpGlyph::person : ErpGlyph::medicalCase)});
    }
    m_referral->setItems(std::move(items));
  }
  // Set after the items, so that a newly added doctor is already in the list when selected. It
  // runs even when the list is unchanged, since the state's referral may have changed alone.
  m_referral->setValue(ReferralChoices::selected(choices, m_state.referredBy));

  const QList<BranchModel> &branches = m_store.branches();
  m_branchField->setVisible(TestEntryScreenState::showsBranchSelector(branches));
  // Filled again on a difference only, as with the referrals, and again before the value is set.
  if (branches != m_drawnBranches) {
    m_drawnBranches = branches;
    std::vector<ErpDropdownItem<qint64>> items;
    for (const BranchModel &b : branches) items.push_back({b.id, b.name, {}});
    m_branch->setItems(std::move(items));
  }
  // The state is asked with the current branches at hand, instead of reading branchId directly, so
  // what is shown can depend on which branches exist.
  m_branch->setValue(m_state.shownBranchId(branches));

  m_stat->setOn(m_state.isStat);
  m_statStrip->setFill(erpColor(m_state.isStat ? ErpColor::errorTint : ErpColor::warningTint));
  m_statStrip->setBorder(erpColor(m_state.isStat ? ErpColor::errorBorder : ErpColor::warningBorder));
  if (auto *icon = m_statStrip->findChild<ErpIconView *>(QStringLiteral("entryStatIcon")))
    icon->setColor(erpColor(m_state.isStat ? ErpColor::error : ErpColor::warning));

  // While the store is busy, neither a save nor "Clear" may start. The run governs its three
  // buttons; "Clear" is outside it and is set separately.
  const bool busy = m_store.isBusy();
  m_saveRun->setAllowed(!busy);
  m_clear->setEnabled(!busy);
  // The symbol is read again on each redraw, because it depends on the session the store holds at
  // that moment.
  m_billing->refresh(currencySymbolOf(m_store));
  // The flag starts as true, so the first redraw sets the order too. After that it is worked out
  // again only when chips were rebuilt, as new widgets have no place in the chain yet.
  if (m_billing->takeChainChanged()) orderTabChain();
}

// Joins the stops of both columns into one chain: form, bill, saves, refining stops, "Add". It
// does not depend on whether the bill stands beside the form or under it.
void TestEntryScreen::orderTabChain() {
  // The left column's own stops in the order they were laid out; the save
  // bar comes after the bill.
  QList<QWidget *> chain;
  // A selector's list is a popup window of its own: not a stop of the page.
  const auto tabStop = [this](QWidget *w) {
    // A widget with a focus proxy hands its focus on, so only the proxy's target counts; taking
    // both would put one stop in the chain twice.
    return (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->window() == window();
  };
  // "Add" a referral doctor is the odd visit's: it waits with the refining
  // stops after the saves, off the counter's road to the bill.
  for (QWidget *w : m_leftColumn->findChildren<QWidget *>())
    if (tabStop(w) && w != m_addReferral) chain.append(w);
  // The panel supplies its stops in working order, with the test list and the discount chips
  // counting as one stop each.
  chain += m_billing->billingChain();
  for (QPushButton *b : std::as_const(m_actions)) chain.append(b);
  chain += m_billing->refiningStops();
  chain.append(m_addReferral);
  // Qt links two widgets at a time, so the pairs are set from front to back: for A, B, C first A
  // to B, then B to C. Another order could undo a link already made.
  for (int i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TestEntryScreen::saveFromKeyboard() {
  // Only a form that can go: a stray Enter never raises the save's checks.
  if (m_state.patientName.trimmed().isEmpty() || m_state.selectedTestIds.isEmpty()) return;
  // Clicking the button, instead of calling submit(), keeps the key press within the run that the
  // three saves share. A disabled button ignores it, and value(0) gives null rather than failing
  // on an empty list.
  if (QPushButton *save = m_actions.value(0); save && save->isEnabled()) save->click();
}

// ---- Waits: picker, doctor form, save -------------------------------------------------

QCoro::Task<> TestEntryScreen::openPatientPicker() {
  // The page may be closed while the picker is open, so its life is watched from before the wait.
  PageAlive page(this);
  QCoro::Task<std::optional<PatientModel>> picking = pickExistingPatient(this, m_store, m_derived);
  const std::optional<PatientModel> chosen = co_await std::move(picking);
  // A page that has gone is tested first, since nothing of it may be touched then; a picker closed
  // without a choice leaves the form as it was.
  if (!page || !chosen) co_return;
  m_state.applyPatient(*chosen);
  refresh();
}

QCoro::Task<> TestEntryScreen::addReferralDoctor() {
  // Two waits follow, the dialog and the fetch, and the page is checked after both.
  PageAlive page(this);
  QCoro::Task<std::optional<QString>> adding = showDoctorFormDialog(this, m_store, std::nullopt);
  const std::optional<QString> name = co_await std::move(adding);
  // A cancelled form gives no name, and an empty name could not be selected as a referral, so both
  // end here with the old referral in place.
  if (!page || !name || name->isEmpty()) co_return;
  // The new doctor is only a choice once the list holds it again.
  QCoro::Task<> refetch = m_store.fetchDoctors();
  co_await std::move(refetch);
  // A page hidden during the fetch is left alone too: the referral is set only where the user can
  // see it change.
  if (!page || !isVisible()) co_return;
  m_state.setReferredBy(*name);
  refresh();
}

// `value` is taken as a copy because the coroutine's frame must hold it across the wait. The
// result is true only for the "Apply" button; with "200" typed as approver, that button reads
// "Apply ₹200 Discount" under the rupee sign.
QCoro::Task<bool> TestEntryScreen::askDiscountPrompt(QString value) {
  const QString symbol = currencySymbolOf(m_store);
  auto *dialog = new ErpRecordDialog(this, QStringLiteral("Apply Discount Amount?"));
  dialog->setObjectName(QStringLiteral("discountPrompt"));
  auto *message = new ErpTextLabel(QStringLiteral("You entered \"") + value +
                                       QStringLiteral("\" in \"Approved By (Name)\" while Discount Amount is 0.\n\n"
                                                      "Did you mean to apply ") +
                                       symbol + value + QStringLiteral(" as the Discount Amount?"),
                                   ErpText::body);
  message->setObjectName(QStringLiteral("discountPromptMessage"));
  message->setWordWrap(true);
  dialog->setBody(message, 400);
  // "Keep as Name" and a dismissal both let the save go on with the name.
  dialog->addCancelButton(QStringLiteral("Keep as Name"))->setObjectName(QStringLiteral("discountPromptKeep"));
  dialog->addSaveButton(QStringLiteral("Apply ") + symbol + value + QStringLiteral(" Discount"))
      ->setObjectName(QStringLiteral("discountPromptApply"));
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  const std::optional<bool> answer = co_await std::move(shown);
  // A dismissed dialog has no answer and counts as false, so the caller goes on saving with the
  // text as a name.
  co_return answer.value_or(false);
}

// Writes the bill, or else the case sheet, to a file and asks the system to open it. The report
// comes as a copy so that it lasts through the waits. A failure ends in an alert and not in an
// exception, so the caller can go on to reset the form.
QCoro::Task<> TestEntryScreen::printSaved(DiagnosticReportModel report, bool bill) {
  PageAlive page(this);
  // The alerts go through the store, so they are raised even when the page
  // has gone while the system was opening the file.
  ErpStore &store = m_store;
  // Needs a session, which submit() checks before calling. The copy keeps the lab's details steady
  // even if the store's session changes during a wait.
  const LabSession session = *m_store.session();
  const QString base = LabLinks::base(session.baseUrl);
  QString file;
  std::optional<QString> error;
  try {
    if (bill) {
      // The report's own barcode comes first. If it is missing or blank, the first sample of this
      // report with a non-blank barcode supplies it; a sample of another report or one holding
      // just spaces is passed over. If none fits, the value goes on as it was.
      std::optional<QString> barcode = report.barcode;
      if (!barcode || barcode->trimmed().isEmpty()) {
        for (const SampleTrackingModel &s : m_store.samples()) {
          if (s.diagnosticReportId == report.id && !s.barcode.trimmed().isEmpty()) {
            barcode = s.barcode.trimmed();
            break;
          }
        }
      }
      QCoro::Task<QString> writing =
          DesktopPrintService::writeBillHtml(barcode, base, m_store.doctors(), session.lab, report);
      file = co_await std::move(writing);
    } else {
      QCoro::Task<QString> writing =
          DesktopPrintService::writeReportHtml(base, m_store.tests(), m_store.doctors(), session.lab, report);
      file = co_await std::move(writing);
    }
  } catch (const std::exception &e) {
    // The failure is kept as text and handled after the try block, so both kinds of exception end
    // in the same alert.
    error = QString::fromUtf8(e.what());
  } catch (...) {
    error = QStringLiteral("The printout could not be written.");
  }
  if (error) {
    store.triggerAlert(QStringLiteral("Print Failed"),
                       QStringLiteral("The entry was saved, but its printout could not be written: ") + *error);
    // No file was written, so there is nothing to open.
    co_return;
  }
  // The page is written: ask the system to open it, and wait for its answer
  // (the pressed button keeps its ring until then).
  const QString shown = QDir::toNativeSeparators(file);
  QCoro::Task<bool> opening = DesktopPrintService::openTargetChecked(file);
  const bool opened = co_await std::move(opening);
  if (!opened) {
    // No browser took the page: say where it is, so it can be opened by hand.
    store.triggerAlert(
        bill ? QStringLiteral("Could Not Open the Bill") : QStringLiteral("Could Not Open the Case Sheet"),
        (bill ? QStringLiteral("The entry was saved. Its bill was saved to ")
              : QStringLiteral("The entry was saved. Its case sheet was saved to ")) +
            shown + QStringLiteral(", but this computer did not open it. Open it from that folder by hand."));
    co_return;
  }
  // The notice is shown on this page, so it needs the page to be there, unlike the alerts above,
  // which go through the store.
  if (!page.exists()) co_return;
  // Where the printout went, should the browser not come to the front.
  ErpNotice notice{
      (bill ? QStringLiteral("Bill opened for printing: ") : QStringLiteral("Case sheet opened for printing: ")) +
      shown};
  // Six seconds, to leave time for reading a whole file path.
  notice.duration = std::chrono::milliseconds(6000);
  ErpNoticeHost::show(this, std::move(notice));
}

// Runs one save from the checks to the reset. Each early return leaves the fields filled, so the
// user can correct the entry and save again; the form is cleared only after the store has returned
// a report.
QCoro::Task<> TestEntryScreen::submit(bool openBill, bool openCaseSheet) {
  PageAlive page(this);
  // The result is held while refresh() runs, so the error text appears on a missing name and
  // disappears once there is one.
  const bool named = m_state.validateName();
  refresh();
  if (!named) co_return;
  if (m_state.selectedTestIds.isEmpty()) {
    m_store.triggerAlert(QStringLiteral("Select Tests"), QStringLiteral("Please select at least one diagnostic test."));
    co_return;
  }
  // A value comes back when the state takes the approver's text for a misplaced amount; without
  // one, the save goes straight on.
  if (const std::optional<QString> approver = m_state.discountPromptValue(m_store.tests())) {
    QCoro::Task<bool> asking = askDiscountPrompt(*approver);
    const bool apply = co_await std::move(asking);
    // The dialog may have outlived the page, and the lines below write to m_state.
    if (!page) co_return;
    if (apply) {
      m_state.applyPromptDiscount(*approver, m_store.tests());
      refresh();
      co_return; // the receptionist reviews the bill and saves again
    }
  }
  // Must come before entryBody() reads the state, so that the age sent matches the three boxes.
  m_state.syncAgeFromYmd();
  // The body is put together before the wait, so later edits to the form do not alter the entry
  // being sent.
  QCoro::Task<std::optional<DiagnosticReportModel>> saving = m_store.createTestEntry(m_state.entryBody(m_store));
  const std::optional<DiagnosticReportModel> report = co_await std::move(saving);
  if (!page || !report) co_return; // refused: every field keeps its value
  // Without a session the printout is skipped, since printSaved() relies on one; the entry is
  // saved all the same. If both flags were set, the bill would be the one printed.
  if ((openBill || openCaseSheet) && m_store.session()) {
    // The entry is saved whatever becomes of its printout: a printout that
    // could not be written or opened is told, and the form still resets, as
    // a form left filled invites a second, duplicate save.
    QCoro::Task<> printing = printSaved(*report, openBill);
    co_await std::move(printing);
    // Opening the file can take a while; if the page has gone by then, neither the reset nor the
    // callback runs.
    if (!page) co_return;
  }
  m_state.resetForm(m_store, m_derived);
  refresh();
  // Comes last, so a callback that leaves or closes this page finds no further step here that
  // needs it. The report is the coroutine's own copy, which the reset does not affect.
  if (m_onSaved) m_onSaved(*report);
}
