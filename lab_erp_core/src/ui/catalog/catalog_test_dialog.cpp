/*
 * Builds the form for adding or editing a test over one CatalogTestEditorState, which holds the
 * values while the widgets show them. Typed fields write straight into the state; dropdowns and
 * the status switch change it and then call refresh(), which carries the state back to the widgets
 * whose content depends on it. The form sends nothing itself: save() asks the state to confirm and
 * accepts the dialog, after which the opener reads the state. A short layout leaves out several
 * fields, so their widgets may be null.
 */
#include "ui/catalog/catalog_test_dialog.h"

#include "theme/erp_dropdown.h"
#include "theme/erp_icons.h"
#include "theme/erp_theme.h"
#include "theme/erp_toggle_switch.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

namespace {
constexpr int kFullBodyWidth = 640;  // a 680 px dialog
constexpr int kShortBodyWidth = 520; // a 560 px dialog
constexpr int kMaxHeight = 740;      // taller forms scroll between the bands

// Shows what is typed in capitals (the code is sent upper-cased anyway).
class UpperCaseValidator : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString &input, int &) const override {
    // Rewrites the text in place and accepts it, so the line edit takes over the capitals: typing
    // "cbc" shows "CBC", and that is also what textEdited passes on to the state. The length stays
    // the same for ordinary codes, so the cursor position is left alone.
    input = input.toUpper();
    return Acceptable;
  }
};

// Uses each text as both halves of its dropdown item, so the value handed back is the text shown.
std::vector<ErpDropdownItem<QString>> items(const QStringList &texts) {
  std::vector<ErpDropdownItem<QString>> out;
  out.reserve(texts.size());
  for (const QString &t : texts) out.push_back({t, t});
  return out;
}

// Adds an empty line to the column at once, so rows appear in the order of these calls, whenever
// they are filled.
QHBoxLayout *row(QVBoxLayout *column) {
  auto *line = new QHBoxLayout;
  line->setSpacing(14);
  column->addLayout(line);
  return line;
}

ErpDropdown<QString> *dropdown(std::optional<QString> value, const QStringList &texts, const QString &objectName,
                               std::function<void(const QString &)> onChanged) {
  auto *box = new ErpDropdown<QString>(std::move(value), QString(), items(texts), std::move(onChanged));
  box->setObjectName(objectName);
  return box;
}
} // namespace

CatalogTestDialog::CatalogTestDialog(CatalogTestEditorState state, QWidget *from)
    : ErpRecordDialog(from, QString(), {}, TitleLook::blueBar), m_state(std::move(state)) {
  setObjectName(QStringLiteral("catalogTestDialog"));
  setTitle(m_state.title(), ErpIcons::glyph(m_state.isEditing() ? ErpGlyph::edit : ErpGlyph::addCircle));
  addTitleCloseButton(CloseAnswer::none)->setObjectName(QStringLiteral("catalogDialogClose"));
  setMaximumCardHeight(kMaxHeight);
  // buildBody() reads m_state and creates the widgets that refresh() fills, so it has to run
  // before the refresh at the end of this constructor.
  setBody(buildBody(), m_state.shortLayout ? kShortBodyWidth : kFullBodyWidth);
  QPushButton *cancel = addCancelButton();
  cancel->setObjectName(QStringLiteral("catalogTestCancel"));
  cancel->setIcon(ErpIcons::glyph(ErpGlyph::close, erpColor(ErpColor::text)));
  ErpTheme::setButtonKind(cancel, ErpButtonKind::outlined);
  CatalogDialogParts::moveToFooterStart(cancel);
  QPushButton *saveButton = addActionButton(
      m_state.saveText(),
      ErpIcons::glyph(m_state.isEditing() ? ErpGlyph::check : ErpGlyph::download, erpColor(ErpColor::white)),
      erpColor(ErpColor::primary), [this] { save(); });
  saveButton->setObjectName(QStringLiteral("catalogTestSave"));
  // Brings the banner, the switch and the dropdowns in line with the state the dialog was opened
  // with.
  refresh();
}

// Binds one text field of the state to a line edit through a member pointer, so a new field needs
// no handler of its own. The box is seeded from the state here, and refresh() does not write it
// again.
QLineEdit *CatalogTestDialog::lineEdit(const QString &hint, const QString &objectName,
                                       QString CatalogTestEditorState::*member) {
  auto *edit = new QLineEdit(m_state.*member);
  edit->setObjectName(objectName);
  edit->setPlaceholderText(hint);
  // textEdited fires for the user's edits but not for setText(), so filling the box from code does
  // not write back to the state.
  connect(edit, &QLineEdit::textEdited, this, [this, member](const QString &text) { m_state.*member = text; });
  return edit;
}

QPlainTextEdit *CatalogTestDialog::textBox(const QString &hint, const QString &objectName,
                                           QString CatalogTestEditorState::*member, int lines) {
  auto *edit = new QPlainTextEdit;
  edit->setObjectName(objectName);
  edit->setPlainText(m_state.*member);
  edit->setPlaceholderText(hint);
  // Tab moves on to the next field instead of typing a tab character into the text.
  edit->setTabChangesFocus(true);
  // Room for the given number of text lines plus 22 px for the frame and margins: with a line
  // spacing of 16 px, two lines give 16 * 2 + 22 = 54 px. Longer text scrolls inside the box.
  edit->setFixedHeight(edit->fontMetrics().lineSpacing() * lines + 22);
  // Connected after seeding, so only typing writes the state.
  connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, member] { m_state.*member = edit->toPlainText(); });
  return edit;
}

// Creates the fields both layouts share first, then places them in the branch for the layout in
// use. The widgets are made without a parent and get one through the layouts, so a field created
// here must also be placed in both branches.
QWidget *CatalogTestDialog::buildBody() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  m_banner = CatalogDialogParts::errorBanner(QStringLiteral("catalogTestError"));
  column->addWidget(m_banner);

  QHBoxLayout *identity = row(column);
  QLineEdit *code =
      lineEdit(QStringLiteral("e.g. CBC"), QStringLiteral("catalogTestCode"), &CatalogTestEditorState::code);
  code->setValidator(new UpperCaseValidator(code));
  code->setFont(ErpTheme::font(13, 700));
  // The stretch factors 5 and 7 split the row: a 640 px body less the 14 px gap leaves 626 px,
  // about 261 for the code and 365 for the name.
  identity->addWidget(CatalogDialogParts::labeled(QStringLiteral("Test Code"), true, code), 5);
  QLineEdit *name = lineEdit(QStringLiteral("e.g. Complete Blood Count"), QStringLiteral("catalogTestName"),
                             &CatalogTestEditorState::name);
  identity->addWidget(CatalogDialogParts::labeled(QStringLiteral("Test Name"), true, name), 7);

  m_category = dropdown(m_state.category, m_state.categoryOptions, QStringLiteral("catalogTestCategory"),
                        [this](const QString &value) {
                          // The choice goes through the state, and the refresh then offers the
                          // sub-categories that belong to the new category.
                          m_state.chooseCategory(value);
                          refresh();
                        });
  QLineEdit *price =
      lineEdit(QStringLiteral("300.00"), QStringLiteral("catalogTestPrice"), &CatalogTestEditorState::price);
  // Only a hint for on-screen keyboards; letters from a real keyboard still reach the state.
  price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  m_status = CatalogDialogParts::statusSwitch(
      m_state.isActive,
      [this](bool on) {
        m_state.isActive = on;
        refresh();
      },
      QStringLiteral("catalogTestActive"));

  // The short form has neither the sub-category, sample type and method dropdowns nor the unit and
  // range boxes. Their state fields keep the values the dialog was opened with, unless choosing a
  // category changes them.
  if (m_state.shortLayout) {
    QHBoxLayout *classing = row(column);
    classing->addWidget(CatalogDialogParts::labeled(QStringLiteral("Test Master"), true, m_category), 1);
    classing->addWidget(CatalogDialogParts::labeled(QStringLiteral("Price (₹)"), true, price), 1);
    column->addWidget(CatalogDialogParts::labeled(QStringLiteral("Status"), false, m_status.widget));
  } else {
    QHBoxLayout *classing = row(column);
    classing->addWidget(CatalogDialogParts::labeled(QStringLiteral("Test Master"), true, m_category), 1);
    // Starts with the choices for the current category; refresh() replaces them whenever the
    // category changes.
    m_subCategory = dropdown(m_state.shownSubCategory(), m_state.subCategoriesFor(m_state.category),
                             QStringLiteral("catalogTestSubCategory"), [this](const QString &value) {
                               m_state.chooseSubCategory(value);
                               refresh();
                             });
    classing->addWidget(CatalogDialogParts::labeled(QStringLiteral("Test Category"), true, m_subCategory), 1);

    QHBoxLayout *specimen = row(column);
    m_sampleType = dropdown(m_state.sampleType, m_state.sampleTypeOptions, QStringLiteral("catalogTestSampleType"),
                            [this](const QString &value) {
                              m_state.sampleType = value;
                              refresh();
                            });
    specimen->addWidget(CatalogDialogParts::labeled(QStringLiteral("Sample / Specimen Type"), true, m_sampleType), 1);
    m_method = dropdown(m_state.shownMethod(), m_state.methodOptions, QStringLiteral("catalogTestMethod"),
                        [this](const QString &value) {
                          m_state.chooseMethod(value);
                          refresh();
                        });
    specimen->addWidget(CatalogDialogParts::labeled(QStringLiteral("Method / Analyzer"), false, m_method), 1);

    QHBoxLayout *measure = row(column);
    measure->addWidget(
        CatalogDialogParts::labeled(QStringLiteral("Unit of Measurement"), false,
                                    lineEdit(QStringLiteral("e.g. mg/dL, g/dL, %"), QStringLiteral("catalogTestUnits"),
                                             &CatalogTestEditorState::units)),
        1);
    measure->addWidget(
        CatalogDialogParts::labeled(QStringLiteral("Normal / Reference Range"), false,
                                    lineEdit(QStringLiteral("e.g. 70 - 100 mg/dL"), QStringLiteral("catalogTestRange"),
                                             &CatalogTestEditorState::normalRange)),
        1);

    QHBoxLayout *money = row(column);
    money->addWidget(CatalogDialogParts::labeled(QStringLiteral("Price (₹)"), false, price), 1);
    // Aligned to the top so that the switch is not stretched or centred when the price field
    // beside it is taller.
    money->addWidget(CatalogDialogParts::labeled(QStringLiteral("Status"), false, m_status.widget), 1, Qt::AlignTop);
  }
  column->addWidget(descriptionBlock());
  return body;
}

// Ends both layouts with the same three texts: the normal description across the full width, and
// below it the low and high ones sharing a line equally.
QWidget *CatalogTestDialog::descriptionBlock() {
  auto *block = new QWidget;
  auto *column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(CatalogDialogParts::labeled(
      QStringLiteral("Normal Value Description"), false,
      textBox(QStringLiteral("Description shown on report when result is normal..."),
              QStringLiteral("catalogTestDescription"), &CatalogTestEditorState::description, 2)));
  auto *pair = new QHBoxLayout;
  pair->setSpacing(14);
  pair->addWidget(CatalogDialogParts::labeled(QStringLiteral("Low Description"), false,
                                              textBox(QStringLiteral("Description shown when result is Low..."),
                                                      QStringLiteral("catalogTestLowDescription"),
                                                      &CatalogTestEditorState::lowDescription, 2)),
                  1);
  pair->addWidget(CatalogDialogParts::labeled(QStringLiteral("High Description"), false,
                                              textBox(QStringLiteral("Description shown when result is High..."),
                                                      QStringLiteral("catalogTestHighDescription"),
                                                      &CatalogTestEditorState::highDescription, 2)),
                  1);
  column->addLayout(pair);
  return block;
}

// Copies the state to the widgets, never the other way. Typed fields are left out, so choosing
// from a dropdown does not disturb their text or cursor.
void CatalogTestDialog::refresh() {
  m_category->setValue(m_state.category);
  if (m_subCategory) {
    // The new list goes in before the value, so that the value is set against the choices it
    // belongs to.
    m_subCategory->setItems(items(m_state.subCategoriesFor(m_state.category)));
    m_subCategory->setValue(m_state.shownSubCategory());
  }
  if (m_sampleType) m_sampleType->setValue(m_state.sampleType);
  if (m_method) m_method->setValue(m_state.shownMethod());
  CatalogDialogParts::showStatus(m_status, m_state.isActive);
  CatalogDialogParts::setBannerText(m_banner, m_state.error);
  // Comes last, because the banner text set just above can change the height the body needs.
  CatalogDialogParts::refitBody(this);
}

void CatalogTestDialog::showEvent(QShowEvent *event) {
  ErpRecordDialog::showEvent(event);
  // The refit made by the constructor ran before the dialog was shown, so the body is fitted once
  // more on showing.
  CatalogDialogParts::refitBody(this);
}

void CatalogTestDialog::save() {
  // On success the dialog closes with its state ready for the opener to read. Otherwise it stays
  // open with everything typed so far, and refresh() puts the state's error text in the banner.
  if (m_state.confirm()) {
    accept();
    return;
  }
  refresh();
}
