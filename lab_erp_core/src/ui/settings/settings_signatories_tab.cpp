/*
 * Lays out the signatory cards and footer notes as editors bound directly to fields of the shared
 * SettingsScreenState. Pointers to members tie each switch and text editor to its field, so one
 * builder serves all cards and another serves all notes. A switch or the checkbox writes its field
 * and calls stateChanged(), while typed text goes into the state without that call. In the other
 * direction refresh() copies the state back into the widgets, which works only for those
 * registered when they were built.
 */
#include "ui/settings/settings_signatories_tab.h"

#include "theme/erp_card_frame.h"
#include "theme/erp_hairline.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_multiline_field.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_colors.h"
#include "theme/erp_toggle_switch.h"
#include "theme/erp_wrapped_label.h"
#include "ui/settings/settings_widgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// The block 3 option row: a tap anywhere on it (outside the checkbox, which
// handles its own clicks) runs `onTap`.
class TapRow : public QWidget {
public:
  explicit TapRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
  // Taking the press makes the release come back here.
  void mousePressEvent(QMouseEvent *event) override { event->accept(); }
  // Any button's press is taken, but only a left release counts. Qt sends the release to the
  // widget that took the press even if the pointer has left it, so the rect test lets the user
  // cancel by dragging off the row.
  void mouseReleaseEvent(QMouseEvent *event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
  }

private:
  std::function<void()> m_onTap;
};

} // namespace

SettingsSignatoriesTab::SettingsSignatoriesTab(SettingsScreenState &state, const StoreView &store,
                                               std::function<void()> onStateChanged, QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  setObjectName(QStringLiteral("settingsSignatoriesTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);

  auto *banner = new ErpCardFrame;
  banner->setObjectName(QStringLiteral("signatoriesBanner"));
  banner->setRadius(8);
  banner->setFill(erpColor(ErpColor::successTint));
  banner->setBorder(erpColor(ErpColor::successBorder));
  auto *bannerRow = new QHBoxLayout(banner);
  bannerRow->setContentsMargins(14, 10, 14, 10);
  bannerRow->setSpacing(10);
  bannerRow->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::info), 16, erpColor(ErpColor::success)), 0,
                       Qt::AlignTop);
  bannerRow->addWidget(
      new ErpWrappedLabel(QStringLiteral("Customize the 3 Signatory Blocks, technician note, instruments, and "
                                         "reporting conditions printed at the bottom of your diagnostic reports."),
                          ErpText::note.withColor(ErpColor::successText)),
      1);
  column->addWidget(banner);

  auto *cards = new QHBoxLayout;
  cards->setSpacing(14);
  // One row for each card. The key is the prefix of its object names, so "sig1" gives "sig1Card",
  // "sig1Enabled" and "sig1Signature". Only the first row has a greeting note and only the last
  // has the option row.
  const Block blocks[] = {
      {QStringLiteral("Left Signatory (1)"), &SettingsScreenState::sig1Enabled, &SettingsScreenState::sig1NoteCtrl,
       &SettingsScreenState::sig1SignatureCtrl, &SettingsScreenState::sig1TitleCtrl, &SettingsScreenState::sig1QualCtrl,
       false, QStringLiteral("sig1")},
      {QStringLiteral("Center Signatory (2)"), &SettingsScreenState::sig2Enabled, nullptr,
       &SettingsScreenState::sig2SignatureCtrl, &SettingsScreenState::sig2TitleCtrl, &SettingsScreenState::sig2QualCtrl,
       false, QStringLiteral("sig2")},
      {QStringLiteral("Right Signatory (3)"), &SettingsScreenState::sig3Enabled, nullptr,
       &SettingsScreenState::sig3SignatureCtrl, &SettingsScreenState::sig3TitleCtrl, &SettingsScreenState::sig3QualCtrl,
       true, QStringLiteral("sig3")},
  };
  // Equal stretch gives the cards equal widths. Top alignment lets each keep its own height, which
  // differs because the first has an extra field and the third an extra option.
  for (const Block &block : blocks) cards->addWidget(buildSignatoryCard(block), 1, Qt::AlignTop);
  column->addLayout(cards);

  column->addSpacing(4);
  column->addWidget(SettingsWidgets::sectionHeader(ErpIcons::glyph(ErpGlyph::listCheck),
                                                   QStringLiteral("Report Footer Notes & Disclaimers")));
  column->addWidget(buildNoteField(QStringLiteral("Instruments Summary Line"), &SettingsScreenState::instrumentsEnabled,
                                   &SettingsScreenState::instrumentsCtrl,
                                   QStringLiteral("Enter instruments summary line (optional)"), 1,
                                   QStringLiteral("instruments")));
  column->addWidget(buildNoteField(
      QStringLiteral("Default Clinical Interpretation Text (when report has no custom remarks)"),
      &SettingsScreenState::interpretationEnabled, &SettingsScreenState::interpretationCtrl,
      QStringLiteral("Enter default clinical interpretation text (optional)"), 1, QStringLiteral("interpretation")));
  // Asks for three lines and so gets the multi-line editor; the two notes above ask for one and
  // get a line edit.
  column->addWidget(buildNoteField(QStringLiteral("Conditions & Limitations of Reporting"),
                                   &SettingsScreenState::conditionsEnabled, &SettingsScreenState::conditionsCtrl,
                                   QStringLiteral("Enter conditions & limitations of reporting (optional)"), 3,
                                   QStringLiteral("conditions")));
  column->addStretch(1);
  // The switches and editors were given their values when built, but the checkbox was not, so this
  // call sets its first tick.
  refresh();
}

// Binds a switch to one bool of the state in both directions: the callback writes the field, and
// the entry in m_switches lets refresh() read it back. A switch left out of that list would miss
// changes made elsewhere.
ErpToggleSwitch *SettingsSignatoriesTab::switchFor(bool SettingsScreenState::*field, const QString &objectName,
                                                   const QString &accessibleName) {
  auto *toggle = new ErpToggleSwitch(m_state.*field, [this, field](bool on) {
    // Stored before stateChanged(), because the page's refresh reads this field and would
    // otherwise set the switch back to its old position.
    m_state.*field = on;
    stateChanged();
  });
  toggle->setObjectName(objectName);
  toggle->setAccessibleName(accessibleName);
  m_switches.append({toggle, field});
  return toggle;
}

QWidget *SettingsSignatoriesTab::buildSignatoryCard(const Block &block) {
  auto *card = new ErpCardFrame;
  card->setObjectName(block.key + QStringLiteral("Card"));
  card->setRadius(10);
  card->setFill(erpColor(ErpColor::white));
  card->setBorder(erpColor(ErpColor::border));
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 14);
  column->setSpacing(12);

  auto *head = new QHBoxLayout;
  auto *title = new ErpTextLabel(block.title, ErpText::sectionTitle.withWeight(800));
  title->setMinimumWidth(0);
  head->addWidget(title, 1);
  head->addWidget(
      switchFor(block.enabled, block.key + QStringLiteral("Enabled"), QStringLiteral("Show ") + block.title));
  column->addLayout(head);
  column->addWidget(new ErpHairline(erpColor(ErpColor::border)));

  // A null pointer to member tests as false, so the field is left out altogether instead of being
  // shown empty.
  if (block.note)
    column->addWidget(SettingsWidgets::labeledField(
        QStringLiteral("Top Greeting Note"),
        lineFor(block.note, block.key + QStringLiteral("Note"), QStringLiteral("Thanks for Reference"))));
  column->addWidget(SettingsWidgets::labeledField(
      QStringLiteral("Signature Script Text"),
      lineFor(block.signature, block.key + QStringLiteral("Signature"), QStringLiteral("e.g. A. Sharma"))));
  column->addWidget(SettingsWidgets::labeledField(
      QStringLiteral("Name / Designation Title"),
      lineFor(block.name, block.key + QStringLiteral("Title"), QStringLiteral("e.g. Dr. Anita Sharma"))));
  column->addWidget(SettingsWidgets::labeledField(
      QStringLiteral("Qualification"), lineFor(block.qualification, block.key + QStringLiteral("Qualification"),
                                               QStringLiteral("e.g. (MD, Pathologist)"))));

  // At most one block may set this flag: m_useSettingsName holds a single checkbox, and a second
  // one would replace it and no longer be updated by refresh().
  if (block.settingsNameOption) {
    // A tap on the row inverts the state, not the checkbox, which follows when the page refreshes
    // the tab.
    auto *option = new TapRow([this] { toggleUseSettingsName(); });
    option->setObjectName(QStringLiteral("sig3UseSettingsNameRow"));
    auto *row = new QHBoxLayout(option);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    m_useSettingsName = new QCheckBox;
    m_useSettingsName->setObjectName(QStringLiteral("sig3UseSettingsName"));
    m_useSettingsName->setAccessibleName(QStringLiteral("Always display Name / Title from Settings"));
    // clicked, not toggled: only the user's change sets the field.
    connect(m_useSettingsName, &QCheckBox::clicked, this, [this](bool checked) {
      // The checkbox has already changed when clicked arrives, so its value is copied here.
      // Inverting the field is left to the row, where the box has not moved yet.
      m_state.sig3UseSettingsName = checked;
      stateChanged();
    });
    row->addWidget(m_useSettingsName, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *main = new ErpWrappedLabel(QStringLiteral("Always display Name / Title from Settings"), ErpText::bodyStrong);
    main->setObjectName(QStringLiteral("sig3UseSettingsNameText"));
    texts->addWidget(main);
    texts->addWidget(new ErpWrappedLabel(QStringLiteral("Uncheck to use per-report pathologist"), ErpText::caption));
    row->addLayout(texts, 1);
    column->addWidget(option);
  }
  return card;
}

QWidget *SettingsSignatoriesTab::buildNoteField(const QString &label, bool SettingsScreenState::*enabled, Holder holder,
                                                const QString &hint, int maxLines, const QString &key) {
  auto *box = new QWidget;
  box->setObjectName(key + QStringLiteral("NoteField"));
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto *head = new QHBoxLayout;
  head->setSpacing(8);
  auto *title = new ErpTextLabel(label, ErpText::label);
  title->setMinimumWidth(0);
  head->addWidget(title, 1);
  head->addWidget(new ErpTextLabel(QStringLiteral("Enable on Report"), ErpText::captionStrong));
  head->addWidget(switchFor(enabled, key + QStringLiteral("Enabled"), label + QStringLiteral(": Enable on Report")));
  column->addLayout(head);
  // The casts give both branches the common type the conditional needs, as neither editor class
  // converts to the other. Either call also registers the editor for refreshEditors().
  QWidget *editor = maxLines > 1 ? static_cast<QWidget *>(textFor(holder, key + QStringLiteral("Text"), hint, maxLines))
                                 : static_cast<QWidget *>(lineFor(holder, key + QStringLiteral("Text"), hint));
  // Its label sits in the row above, beside the switch.
  editor->setAccessibleName(label);
  // An editor made of several widgets may pass the focus to an inner one, and a screen reader then
  // reads the name there. Without a focus proxy the name set above is enough.
  if (QWidget *inner = editor->focusProxy()) inner->setAccessibleName(label);
  column->addWidget(editor);
  return box;
}

// Changes only the state and leaves the tick to refresh(), which is reached through the page's
// callback. With an empty callback the checkbox would keep its old tick until the next refresh.
void SettingsSignatoriesTab::toggleUseSettingsName() {
  m_state.sig3UseSettingsName = !m_state.sig3UseSettingsName;
  stateChanged();
}

void SettingsSignatoriesTab::refresh() {
  for (const auto &[toggle, field] : m_switches) toggle->setOn(m_state.*field);
  // The pointer stays null unless a block asked for the option. setChecked() can emit toggled but
  // not clicked, so this update neither writes to the state nor calls stateChanged() again.
  if (m_useSettingsName) m_useSettingsName->setChecked(m_state.sig3UseSettingsName);
  refreshEditors();
}
