/*
 * Shows a report on screen much as it will be printed and offers its documents. The constructor
 * builds the body from a ReportPreviewState that has the texts ready: print switches on top, then
 * the patient block, the results and the notes. Flipping a switch goes through toggle(), which
 * updates the state, shows or hides the notes and sends the setting to the store. The buttons
 * either call the actions given by the caller or save the PDF through ReportDocuments, with a
 * shared SingleRun over the three document buttons.
 */
#include "ui/reports/report_preview_dialog.h"

#include "services/async_util.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_hairline.h"
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_text_style.h"
#include "theme/erp_toggle_switch.h"
#include "theme/erp_whatsapp_icon.h"
#include "theme/erp_wrapped_label.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/single_run.h"
#include "ui/reports/report_documents.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kContentWidth = 780;

// The printed report is set in Times New Roman; the preview follows it, with
// a serif fall-back where that font is missing.
QFont serif(QFont font) {
  font.setFamilies(
      {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
  font.setStyleHint(QFont::Serif);
  return font;
}

// The serif face is applied after construction because it starts from the font the label has
// already taken from its style. An empty name leaves the object name unset.
ErpTextLabel *serifLabel(const QString &text, const ErpTextStyle &style, QWidget *parent,
                         const QString &name = QString()) {
  auto *label = new ErpTextLabel(text, style, parent);
  label->setFont(serif(label->font()));
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// The wrapping counterpart of serifLabel(). Callers pass 2 as `maxLines` for table cells and
// patient lines, and 0 for the running text of the notes.
ErpWrappedLabel *serifWrapped(const QString &text, const ErpTextStyle &style, int maxLines, QWidget *parent,
                              const QString &name = QString()) {
  auto *label = new ErpWrappedLabel(text, style, maxLines, parent);
  label->setFont(serif(label->font()));
  if (!name.isEmpty()) label->setObjectName(name);
  return label;
}

// A light box with rounded corners around note text.
ErpCardFrame *noteBox(QWidget *parent, const QString &name) {
  auto *box = new ErpCardFrame(parent);
  box->setObjectName(name);
  box->setRadius(6);
  box->setFill(erpColor(ErpColor::fillSubtle));
  box->setBorder(erpColor(ErpColor::border));
  return box;
}

constexpr ErpTextStyle kPatientName{15, 700, ErpColor::text};
constexpr ErpTextStyle kPatientLine{13, 400, ErpColor::text};
constexpr ErpTextStyle kGreyLabel{12, 600, ErpColor::textMuted};
constexpr ErpTextStyle kHeading{12.5, 700, ErpColor::textSecondary};
constexpr ErpTextStyle kInvestigation{13, 700, ErpColor::text};
constexpr ErpTextStyle kMethod{11, 400, ErpColor::textMuted};
constexpr ErpTextStyle kResult{13, 400, ErpColor::text};
// An abnormal result differs from kResult in three ways, larger (14 against 13), bold and in
// another colour, so it still stands out where colour is lost.
constexpr ErpTextStyle kAbnormalResult{14, 700, ErpColor::abnormal};
constexpr ErpTextStyle kNoteText{12.5, 400, ErpColor::textSecondary};
constexpr ErpTextStyle kSmallNote{11, 400, ErpColor::textSecondary};

// "Label: " in bold followed by plain text, wrapping as one paragraph.
QWidget *boldLead(const QString &lead, const QString &text, const ErpTextStyle &style, QWidget *parent,
                  const QString &name) {
  auto *row = new QWidget(parent);
  row->setObjectName(name);
  auto *line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  // The lead is a label of its own, so further lines of the text start beside it and not beneath
  // it. Top alignment keeps the lead level with the first line.
  line->addWidget(serifLabel(lead, style.withWeight(700), row), 0, Qt::AlignTop);
  // The text label's name is derived from the row's, so the row "previewInstruments" holds
  // "previewInstrumentsText".
  auto *body = serifWrapped(text, style, 0, row, name + QStringLiteral("Text"));
  line->addWidget(body, 1);
  return row;
}

} // namespace

// The base class is initialised before the members, so it reads state.title while `state` is still
// whole; the move into m_state comes after. From then on the code must use m_state, as the
// parameter is empty.
ReportPreviewDialog::ReportPreviewDialog(QWidget *from, ErpStore &store, ReportPreviewState state,
                                         ReportPreviewActions actions)
    : ErpRecordDialog(from, state.title, ErpIcons::glyph(ErpGlyph::report)), m_store(store), m_state(std::move(state)),
      m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("reportPreviewDialog"));
  setBody(buildBody(), kContentWidth);
  addButtons();
}

QWidget *ReportPreviewDialog::buildBody() {
  auto *body = new QWidget;
  body->setObjectName(QStringLiteral("previewBody"));
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  column->addWidget(buildPrintModeBand(body));
  column->addSpacing(12);
  column->addWidget(buildPatientBlock(body));
  column->addSpacing(12);
  column->addWidget(buildResults(body));
  // The notes are built even when they start hidden, so toggle() only has to change their
  // visibility and never rebuilds the body.
  m_notes = buildNotes(body);
  column->addWidget(m_notes);
  m_notes->setVisible(m_state.notesShown());
  return body;
}

// Builds the four print switches from two parallel lists, one with the switch and one with its
// object name; entry i of one belongs to entry i of the other.
QWidget *ReportPreviewDialog::buildPrintModeBand(QWidget *parent) {
  auto *band = new ErpCardFrame(parent);
  band->setObjectName(QStringLiteral("previewPrintMode"));
  band->setRadius(8);
  band->setFill(erpColor(ErpColor::primaryTint));
  band->setBorder(erpColor(ErpColor::primaryBorder));
  auto *row = new QHBoxLayout(band);
  row->setContentsMargins(14, 8, 14, 8);
  row->setSpacing(8);
  row->addWidget(
      new ErpTextLabel(QStringLiteral("PRINT MODE:"), ErpText::captionStrong.withColor(ErpColor::primary), band));
  // This order must follow the numeric values of the enum, because toggle() uses the value as an
  // index into m_switches. In another order, flipping one switch would move the knob of a
  // different one.
  static const ReportPreviewState::Switch order[] = {
      ReportPreviewState::Switch::header, ReportPreviewState::Switch::footer, ReportPreviewState::Switch::comments,
      ReportPreviewState::Switch::signatures};
  static const char *const names[] = {"previewSwitchHeader", "previewSwitchFooter", "previewSwitchComments",
                                      "previewSwitchSignatures"};
  for (int i = 0; i < 4; ++i) {
    // A copy made for this turn, which the callback captures by value; the loop variable is long
    // gone when the user flips the switch.
    const ReportPreviewState::Switch which = order[i];
    row->addSpacing(10);
    auto *control = new ErpToggleSwitch(
        m_state.value(which), [this, which](bool on) { toggle(which, on); }, ErpToggleSwitch::Size::small, band);
    control->setObjectName(QString::fromLatin1(names[i]));
    // The visible label is a separate widget, so the switch needs the same text as its accessible
    // name for screen readers.
    control->setAccessibleName(ReportPreviewState::switchLabel(which));
    m_switches.append(control);
    row->addWidget(control);
    // Switch labels keep the program's own face (Segoe UI on Windows).
    auto *label = new ErpTextLabel(ReportPreviewState::switchLabel(which), ErpText::legend, band);
    row->addWidget(label);
  }
  row->addStretch(1);
  return band;
}

// Sets three columns side by side with a vertical line between neighbours. The stretch at the end
// of each column keeps its lines at the top when another column is taller.
QWidget *ReportPreviewDialog::buildPatientBlock(QWidget *parent) {
  auto *block = new ErpCardFrame(parent);
  block->setObjectName(QStringLiteral("previewPatient"));
  block->setRadius(6);
  block->setFill(erpColor(ErpColor::white));
  block->setBorder(erpColor(ErpColor::borderStrong));
  auto *row = new QHBoxLayout(block);
  row->setContentsMargins(14, 10, 14, 10);
  row->setSpacing(14);

  auto *left = new QVBoxLayout;
  left->setSpacing(3);
  left->addWidget(serifLabel(m_state.patientName, kPatientName, block, QStringLiteral("previewPatientName")));
  left->addWidget(serifLabel(m_state.ageLine, kPatientLine, block, QStringLiteral("previewAge")));
  left->addWidget(serifLabel(m_state.sexLine, kPatientLine, block, QStringLiteral("previewSex")));
  left->addWidget(serifLabel(m_state.pidLine, kPatientLine, block, QStringLiteral("previewPid")));
  left->addStretch(1);

  auto *middle = new QVBoxLayout;
  middle->setSpacing(3);
  middle->addWidget(serifLabel(QStringLiteral("Sample Collected At:"), kGreyLabel, block));
  middle->addWidget(
      serifWrapped(m_state.collectionPlace, kPatientLine, 2, block, QStringLiteral("previewCollectionPlace")));
  middle->addWidget(serifWrapped(m_state.referrerLine, kPatientLine, 2, block, QStringLiteral("previewReferrer")));
  middle->addStretch(1);

  auto *right = new QVBoxLayout;
  right->setSpacing(3);
  // These lines differ only in text and object name, so one loop builds them and gives them the
  // same right alignment.
  for (const auto &[text, name] :
       {std::pair{m_state.registeredLine, "previewRegistered"}, std::pair{m_state.collectedLine, "previewCollected"},
        std::pair{m_state.reportedLine, "previewReported"}}) {
    ErpTextLabel *label = serifLabel(text, kPatientLine, block, QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->addWidget(label);
  }
  right->addStretch(1);

  // The stretch factors 30, 36 and 34 add up to 100 and can be read as percentages of the free
  // width; the lines between have no stretch and keep their own width.
  row->addLayout(left, 30);
  row->addWidget(new ErpHairline(erpColor(ErpColor::borderStrong), Qt::Vertical, block));
  row->addLayout(middle, 36);
  row->addWidget(new ErpHairline(erpColor(ErpColor::borderStrong), Qt::Vertical, block));
  row->addLayout(right, 34);
  return block;
}

// Returns either a single sentence when there are no rows, or the table as one grid, so that
// headings and values share the same column widths.
QWidget *ReportPreviewDialog::buildResults(QWidget *parent) {
  if (m_state.rows.isEmpty()) {
    ErpTextLabel *empty = serifLabel(QStringLiteral("No analytes recorded for this report yet."), ErpText::emptyState,
                                     parent, QStringLiteral("previewNoAnalytes"));
    empty->setContentsMargins(0, 8, 0, 8);
    return empty;
  }
  auto *table = new QWidget(parent);
  table->setObjectName(QStringLiteral("previewResults"));
  auto *grid = new QGridLayout(table);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(0);
  // The four factors add up to 100, so they act as rough percentages: 38 for the investigation, 18
  // for the result, 28 for the reference and 16 for the unit.
  grid->setColumnStretch(0, 38);
  grid->setColumnStretch(1, 18);
  grid->setColumnStretch(2, 28);
  grid->setColumnStretch(3, 16);

  const QStringList headings{QStringLiteral("Investigation"), QStringLiteral("Result"),
                             QStringLiteral("Reference Value"), QStringLiteral("Unit")};
  for (int c = 0; c < headings.size(); ++c) {
    ErpTextLabel *h = serifLabel(headings[c], kHeading, table);
    h->setContentsMargins(0, 6, 0, 6);
    grid->addWidget(h, 0, c);
  }
  grid->addWidget(new ErpHairline(erpColor(ErpColor::text), Qt::Horizontal, table), 1, 0, 1, 4);

  // Grid row 0 holds the headings and row 1 the line under them, so results start at 2. Each takes
  // two grid rows, one for the values and one for its hairline: three results use 2, 4 and 6, with
  // lines in 3, 5 and 7.
  int r = 2;
  for (const ReportPreviewRow &row : m_state.rows) {
    auto *name = new QWidget(table);
    name->setObjectName(QStringLiteral("previewRow"));
    auto *nameColumn = new QVBoxLayout(name);
    nameColumn->setContentsMargins(0, 6, 0, 6);
    nameColumn->setSpacing(1);
    nameColumn->addWidget(serifWrapped(row.investigation, kInvestigation, 2, name));
    if (row.method) {
      ErpTextLabel *method = serifLabel(*row.method, kMethod, name);
      // Starts from the label's present font, so the serif face and the size stay and only the
      // slant is added.
      QFont italic = method->font();
      italic.setItalic(true);
      method->setFont(italic);
      nameColumn->addWidget(method);
    }
    grid->addWidget(name, r, 0);

    // The style follows the abnormal flag alone. The badge further down has its own optional
    // value, so either may appear without the other.
    ErpTextLabel *result =
        serifLabel(row.result, row.abnormal ? kAbnormalResult : kResult, table, QStringLiteral("previewResult"));
    grid->addWidget(result, r, 1);

    auto *reference = new QWidget(table);
    auto *refLine = new QHBoxLayout(reference);
    refLine->setContentsMargins(0, 0, 0, 0);
    refLine->setSpacing(6);
    if (row.badge) {
      auto *badge = new ErpPillLabel(*row.badge, 10, 700, erpColor(ErpColor::white), erpColor(ErpColor::abnormal), 4,
                                     QMarginsF(6, 1, 6, 1), reference);
      badge->setObjectName(QStringLiteral("previewBadge"));
      refLine->addWidget(badge, 0, Qt::AlignVCenter);
    }
    // Takes all the width the badge leaves, so a row without a badge gives the reference text the
    // whole cell.
    refLine->addWidget(serifWrapped(row.reference, kResult, 2, reference, QStringLiteral("previewReference")), 1,
                       Qt::AlignVCenter);
    grid->addWidget(reference, r, 2);
    grid->addWidget(serifLabel(row.unit, kResult, table, QStringLiteral("previewUnit")), r, 3);
    grid->addWidget(new ErpHairline(erpColor(ErpColor::border), Qt::Horizontal, table), r + 1, 0, 1, 4);
    r += 2;
  }
  return table;
}

// Lays out the notes that are present and skips the rest. It takes no account of the print
// switches; the whole holder is shown or hidden by its callers through notesShown().
QWidget *ReportPreviewDialog::buildNotes(QWidget *parent) {
  const ReportPreviewNotes &notes = m_state.notes;
  auto *holder = new QWidget(parent);
  holder->setObjectName(QStringLiteral("previewNotes"));
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (notes.hasUpperBlock()) {
    column->addSpacing(10);
    if (notes.instruments)
      column->addWidget(boldLead(QStringLiteral("Instruments: "), *notes.instruments, kNoteText, holder,
                                 QStringLiteral("previewInstruments")));
    // An entered interpretation gets a box with its own heading and takes precedence; the default
    // text appears only when there is none, as a plain line without a box.
    if (notes.interpretation) {
      ErpCardFrame *box = noteBox(holder, QStringLiteral("previewInterpretation"));
      auto *inside = new QVBoxLayout(box);
      inside->setContentsMargins(12, 8, 12, 10);
      inside->setSpacing(4);
      inside->addWidget(serifLabel(QStringLiteral("INTERPRETATION / CLINICAL REMARKS:"), kHeading, box));
      inside->addWidget(
          serifWrapped(*notes.interpretation, kNoteText, 0, box, QStringLiteral("previewInterpretationText")));
      column->addWidget(box);
    } else if (notes.interpretationDefault) {
      column->addWidget(boldLead(QStringLiteral("Interpretation: "), *notes.interpretationDefault, kNoteText, holder,
                                 QStringLiteral("previewInterpretationDefault")));
    }
  }
  if (notes.conditions) {
    // Keeps the gap above this box at 10 in both cases. After an upper block the layout already
    // adds its spacing of 6, so 4 more are enough; with nothing above, no spacing is added and the
    // full 10 are needed.
    column->addSpacing(10 - (notes.hasUpperBlock() ? 6 : 0));
    ErpCardFrame *box = noteBox(holder, QStringLiteral("previewConditions"));
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(12, 8, 12, 8);
    inside->addWidget(boldLead(QStringLiteral("Conditions & Limitations of Reporting: "), *notes.conditions, kSmallNote,
                               box, QStringLiteral("previewConditionsLine")));
    column->addWidget(box);
  }
  return holder;
}

namespace {
// Gives a button without an action a task that is finished at once, because the handler has to
// return a task in either case.
QCoro::Task<> previewNothingToPrint() { co_return; }
} // namespace

// Adds the buttons in the order of the calls: close, WhatsApp, the three documents and last the
// step to the findings.
void ReportPreviewDialog::addButtons() {
  QPushButton *close = addCancelButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("previewClose"));

  QPushButton *whatsApp =
      addActionButton(QStringLiteral("WhatsApp"), ErpWhatsAppIcon::logoIcon(erpColor(ErpColor::whatsapp)),
                      QColor(Qt::transparent), [this] {
                        // The action is optional, so a press with none set does nothing.
                        if (m_actions.openWhatsApp) m_actions.openWhatsApp();
                      });
  whatsApp->setObjectName(QStringLiteral("previewWhatsApp"));
  ErpTheme::setButtonKind(whatsApp, ErpButtonKind::outlined);
  ErpTheme::setButtonColors(whatsApp, erpColor(ErpColor::successFaint), erpColor(ErpColor::whatsapp));

  // The three documents take a while (the PDF a browser print): each button
  // turns its busy ring from the press until its file is handed over.
  auto *documents = new SingleRun(this);
  // Creates one document button and ties it to the shared SingleRun. `act` may be empty, and that
  // is checked only when the button is pressed.
  auto outlined = [this, documents](const QString &text, ErpGlyph glyph, const QString &name,
                                    std::function<QCoro::Task<>()> act) {
    // The click handler is left empty on purpose: documents->add() connects the work, and a
    // handler here as well would start it twice.
    QPushButton *button = addActionButton(text, ErpIcons::glyph(glyph), QColor(Qt::transparent), {});
    button->setObjectName(name);
    ErpTheme::setButtonKind(button, ErpButtonKind::outlined);
    ErpTheme::setButtonColors(button, erpColor(ErpColor::white), erpColor(ErpColor::textSecondary));
    // `act` is captured by value, since the parameter is gone by the time of the press.
    documents->add(button, [act]() { return act ? act() : previewNothingToPrint(); });
  };
  outlined(QStringLiteral("Bill"), ErpGlyph::receipt, QStringLiteral("previewBill"), m_actions.printBill);
  outlined(QStringLiteral("Print A4"), ErpGlyph::print, QStringLiteral("previewPrint"), m_actions.printReport);
  // The PDF is saved by the dialog itself, while the bill and the A4 page come from the actions
  // the caller supplied.
  outlined(QStringLiteral("Open PDF"), ErpGlyph::download, QStringLiteral("previewOpenPdf"),
           [this] { return openPdf(); });

  QPushButton *findings = addSaveButton(QStringLiteral("Enter Findings"), ErpIcons::glyph(ErpGlyph::edit));
  findings->setObjectName(QStringLiteral("previewEnterFindings"));
}

// Carries a switch change to every place that shows or stores it: the state, the control, the
// notes and the store.
void ReportPreviewDialog::toggle(ReportPreviewState::Switch which, bool on) {
  // Must come first, because notesShown() below answers from the state and would otherwise still
  // reflect the old setting.
  const ErpStore::PrintSwitches flag = m_state.setSwitch(which, on);
  // Sets the control as well, so it agrees with the state even when toggle() is called by
  // something other than a press on it.
  m_switches[static_cast<int>(which)]->setOn(on);
  m_notes->setVisible(m_state.notesShown());
  // The store applies the flag locally first; the answer is not waited for.
  QCoro::Task<bool> sending = m_store.updatePrintPreferences(m_state.report.id, flag);
  Async::startDetached(std::move(sending));
}

// Passes the dialog as a guarded pointer and the report by value, so the task can outlast the
// dialog: it then ends after its current wait, without a notice.
QCoro::Task<> ReportPreviewDialog::openPdf() {
  return ReportDocuments::saveAndOpenPdf(QPointer<QWidget>(this), m_store, m_state.report);
}

// The state is opened from the store before the dialog exists, so the dialog starts with its texts
// complete. The optional answer of awaitRecordDialog() is handed to the caller unchanged.
QCoro::Task<std::optional<bool>> showReportPreviewDialog(QWidget *from, ErpStore &store, DiagnosticReportModel report,
                                                         ReportPreviewActions actions) {
  auto *dialog =
      new ReportPreviewDialog(from, store, ReportPreviewState::open(store, std::move(report)), std::move(actions));
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  co_return co_await std::move(shown);
}
