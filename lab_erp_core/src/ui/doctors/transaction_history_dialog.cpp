/*
 * Shows recorded commission payouts in a dialog with summary figures, scope buttons, a table of
 * payouts and a print action. m_state holds the scope, the loaded history and the loading flag,
 * and refresh() redraws the widgets from it. showTransactionHistoryDialog() creates the dialog,
 * opens it and then starts loadHistory(), which shows the spinner, asks the store and refreshes
 * again with the answer. The scope buttons change m_state and run the same load, but are ignored
 * while one is under way. Since refresh() dereferences the widgets, they must be built before its
 * first call.
 */
#include "ui/doctors/transaction_history_dialog.h"

#include "ui/reports/report_documents.h"

#include "services/async_util.h"
#include "services/print/print_service.h"
#include "services/store/erp_store.h"
#include "theme/erp_busy_spinner.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "ui/doctors/doctor_cells.h"
#include "ui/page_kit/await_record_dialog.h"
#include "ui/page_kit/page_alive.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int kHistoryBodyWidth = 880;
// Fixed, so switching between spinner, table and empty note does not resize the dialog; a longer
// list scrolls inside the table.
constexpr int kBodyHeight = 520;
constexpr int kHistoryGap = 10;
// The widths below add up to 782; six gaps of 10 and two side pads of 8 make 858, and the frame's
// 1 px margins make 860. That leaves 20 of the 880 px, which a vertical scroll bar also draws on,
// so widen a column only together with kHistoryBodyWidth.
constexpr int kHistorySidePad = 8;
// Sized to fit the dialog's 880 px without sideways scrolling, with room for
// a whole payment mode ("Bank Transfer") and a bank reference over two lines.
const QList<int> kWidths{22, 112, 150, 132, 104, 92, 170};

// Names, references and notes wrap (a reference anywhere: it has no spaces)
// instead of ending in an ellipsis; accountants reconcile with them.
DoctorCells::WrappedText *historyWrapped(const QString &value, const ErpTextStyle &style, const QString &objectName) {
  auto *label = new DoctorCells::WrappedText(style);
  label->setText(value);
  label->setObjectName(objectName);
  // As wide as its text up to its column: the cells place their content at
  // its own width.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // With this flag the layouts ask the label how tall it is at the width it gets, so a wrapped
  // second line makes the row grow instead of being cut off. setSizePolicy() replaces the whole
  // policy, so the flag has to be set before it.
  policy.setHeightForWidth(true);
  label->setSizePolicy(policy);
  return label;
}

// For short values kept on one line, the position and the amount. The tooltip repeats the value in
// full for when the column is too narrow for it.
ErpTextLabel *historyText(const QString &value, const ErpTextStyle &style, const QString &objectName,
                          Qt::Alignment align = Qt::AlignLeft) {
  auto *label = new ErpTextLabel(value, style);
  label->setObjectName(objectName);
  label->setAlignment(align | Qt::AlignVCenter);
  label->setToolTip(value);
  return label;
}

QPushButton *scopeButton(const QString &label, ErpGlyph glyph, const QString &objectName) {
  auto *button = new QPushButton(ErpIcons::glyph(glyph, erpColor(ErpColor::primary)), label);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // one and reload the list under another scope.
  button->setAutoDefault(false);
  button->setFont(ErpTheme::font(12.5, 700));
  ErpTheme::setButtonKind(button, ErpButtonKind::outlined);
  button->setProperty("erpText", erpColor(ErpColor::primary));
  return button;
}

// A plain QFrame line is painted in the palette's WindowText colour, so the border colour is set
// on that role.
QWidget *verticalRule() {
  auto *rule = new QFrame;
  rule->setFrameShape(QFrame::VLine);
  rule->setFixedWidth(1);
  QPalette palette = rule->palette();
  palette.setColor(QPalette::WindowText, erpColor(ErpColor::border));
  rule->setPalette(palette);
  return rule;
}
} // namespace

TransactionHistoryDialog::TransactionHistoryDialog(ErpStore &store, QString scopeName, std::optional<qint64> doctorId,
                                                   std::optional<qint64> commissionId, QWidget *from)
    : ErpRecordDialog(from, QStringLiteral("Payout Transaction History"), ErpIcons::glyph(ErpGlyph::history),
                      TitleLook::blueBar),
      m_store(store) {
  setObjectName(QStringLiteral("transactionHistoryDialog"));
  setTitleBarColor(erpColor(ErpHue::slate800));
  m_state.openingScope = std::move(scopeName);
  // loadHistory() passes both ids to the store on each load, so a change of scope has to reach
  // m_state before the load starts.
  m_state.doctorId = doctorId;
  m_state.commissionId = commissionId;
  setBody(buildBody(), kHistoryBodyWidth);
  // The print callback is handed to the base class, so it captures a pointer that turns null when
  // the dialog is destroyed. The connect() calls in buildBody() can capture this directly, because
  // Qt drops those connections together with their context object.
  QPointer<TransactionHistoryDialog> self(this);
  m_print = addActionButton(QStringLiteral("Print Transaction Statement"), ErpIcons::glyph(ErpGlyph::print, Qt::white),
                            erpColor(ErpHue::slate800), [self] {
                              if (self) Async::startDetached(self->printStatement());
                            });
  m_print->setObjectName(QStringLiteral("historyPrint"));
  QPushButton *close = addCancelButton(QStringLiteral("Close"));
  close->setObjectName(QStringLiteral("historyClose"));
  // Must stay last: refresh() uses the pages, figures and scope buttons from buildBody() as well
  // as m_print.
  refresh();
}

// Falls back to the rupee sign when there is no session, so the figures can be drawn without one.
QString TransactionHistoryDialog::currency() const {
  return m_store.session() ? m_store.session()->lab.currencySymbol() : QStringLiteral("₹");
}

// Builds both pages up front and leaves the changing texts and visibilities to refresh(). The
// order of adding matters, as refresh() picks pages by index: 0 is the spinner, 1 the content.
QWidget *TransactionHistoryDialog::buildBody() {
  auto *body = new QWidget;
  body->setFixedHeight(kBodyHeight);
  auto *outer = new QVBoxLayout(body);
  outer->setContentsMargins(0, 0, 0, 0);
  m_pages = new QStackedWidget;
  outer->addWidget(m_pages);

  auto *loading = new QWidget;
  loading->setObjectName(QStringLiteral("historyLoading"));
  auto *loadingColumn = new QVBoxLayout(loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new ErpBusySpinner(36, erpColor(ErpColor::primary)), 0, Qt::AlignHCenter);
  loadingColumn->addSpacing(10);
  loadingColumn->addWidget(new ErpTextLabel(QStringLiteral("Loading transaction history..."), ErpText::emptyState), 0,
                           Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  m_pages->addWidget(loading);

  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("historyContent"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  auto *strip = new ErpCardFrame;
  strip->setObjectName(QStringLiteral("historySummary"));
  strip->setRadius(10);
  strip->setFill(erpColor(ErpColor::fillSubtle));
  strip->setBorder(erpColor(ErpColor::border));
  auto *stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(16, 12, 16, 12);
  stripRow->setSpacing(16);
  struct Figure {
    const char *label;
    QRgb rgba;
  };
  // The order is shared with m_state.summaryTexts(): refresh() puts text i under label i, so index
  // 1 must be the paid amount in both. A figure added here also needs the loop bound below raised
  // and a fifth text from summaryTexts().
  const Figure figures[] = {{"TOTAL COMMISSION", ErpColor::text},
                            {"PAID COMMISSION", ErpColor::success},
                            {"UNPAID COMMISSION", ErpColor::error},
                            {"TRANSACTIONS", ErpColor::primary}};
  for (int i = 0; i < 4; ++i) {
    // A rule goes before each figure but the first, so four figures get three rules.
    if (i > 0) stripRow->addWidget(verticalRule());
    auto *cellBox = new QVBoxLayout;
    cellBox->setSpacing(3);
    cellBox->addWidget(new ErpTextLabel(QString::fromUtf8(figures[i].label), ErpText::tileLabel));
    auto *value = new ErpTextLabel(QString(), 17, 800, erpColor(figures[i].rgba));
    value->setObjectName(QStringLiteral("historyFigure%1").arg(i));
    cellBox->addWidget(value);
    m_figures.append(value);
    stripRow->addLayout(cellBox, 1);
  }
  column->addWidget(strip);

  auto *scopeRow = new QHBoxLayout;
  scopeRow->setSpacing(8);
  scopeRow->addWidget(
      new ErpTextLabel(QStringLiteral("Showing matching payout installments chronologically."), ErpText::caption), 1);
  m_doctorOnly =
      scopeButton(QStringLiteral("All for This Doctor"), ErpGlyph::person, QStringLiteral("historyDoctorOnly"));
  connect(m_doctorOnly, &QPushButton::clicked, this, [this] { showDoctorOnly(); });
  m_allDoctors = scopeButton(QStringLiteral("Show All Doctors"), ErpGlyph::globe, QStringLiteral("historyAllDoctors"));
  connect(m_allDoctors, &QPushButton::clicked, this, [this] { showAllDoctors(); });
  scopeRow->addWidget(m_doctorOnly);
  scopeRow->addWidget(m_allDoctors);
  column->addLayout(scopeRow);

  // Index 0 is the table and index 1 the empty note; refresh() relies on this order.
  m_listOrEmpty = new QStackedWidget;
  m_listOrEmpty->addWidget(buildTable());
  auto *empty = new ErpCardFrame;
  empty->setObjectName(QStringLiteral("historyEmpty"));
  empty->setRadius(10);
  empty->setBorder(erpColor(ErpColor::border));
  auto *emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::receipt), 44, erpColor(ErpColor::hint)), 0,
                         Qt::AlignHCenter);
  emptyColumn->addSpacing(6);
  emptyColumn->addWidget(
      new ErpTextLabel(QStringLiteral("No Commission Payout Transactions Yet"), 14, 800, erpColor(ErpColor::text)), 0,
      Qt::AlignHCenter);
  emptyColumn->addWidget(new ErpTextLabel(QStringLiteral("Recorded full or partial commission payouts will appear "
                                                         "here chronologically."),
                                          ErpText::emptyHint),
                         0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  m_listOrEmpty->addWidget(empty);
  column->addWidget(m_listOrEmpty, 1);
  m_pages->addWidget(content);
  return body;
}

// The heading lies in the scrolled widget together with the rows, so both move sideways as one and
// stay aligned; it also scrolls up with them. Heading and rows take their widths, gap and padding
// from the same constants.
QWidget *TransactionHistoryDialog::buildTable() {
  auto *frame = new ErpCardFrame;
  frame->setObjectName(QStringLiteral("historyTableFrame"));
  frame->setRadius(10);
  frame->setBorder(erpColor(ErpColor::border));
  auto *frameColumn = new QVBoxLayout(frame);
  // The 1 px margins keep the scroll area from covering the frame's border.
  frameColumn->setContentsMargins(1, 1, 1, 1);
  auto *scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("historyScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The table stretches to fill the view, but not below the minimum width set further down; in a
  // narrower view it scrolls sideways.
  scroll->setWidgetResizable(true);
  QPalette white = scroll->palette();
  white.setColor(QPalette::Window, erpColor(ErpColor::white));
  scroll->setPalette(white);
  scroll->viewport()->setPalette(white);
  m_table = new QWidget;
  m_table->setObjectName(QStringLiteral("historyTable"));
  m_table->setMinimumWidth(DoctorCells::tableWidth(kWidths, kHistoryGap, kHistorySidePad));
  auto *column = new QVBoxLayout(m_table);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const QList<DoctorCells::Heading> headings{
      {"#", Qt::AlignLeft},
      {"DATE & TIME", Qt::AlignLeft},
      {"DOCTOR", Qt::AlignLeft},
      {"REPORT / PATIENT", Qt::AlignLeft},
      {"MODE", Qt::AlignLeft},
      {"AMOUNT PAID", Qt::AlignRight},
      {"REFERENCE & NOTES", Qt::AlignLeft},
  };
  column->addWidget(
      DoctorCells::headingRow(headings, kWidths, kHistoryGap, kHistorySidePad, 36, QStringLiteral("historyHeading")));
  // The rows have a layout of their own, so setRows() can empty it without touching the heading or
  // the stretch that keeps a short list at the top.
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  column->addStretch(1);
  scroll->setWidget(m_table);
  frameColumn->addWidget(scroll);
  return frame;
}

// Rebuilds the whole list, but only when the values differ from those drawn last, so a refresh()
// with equal rows keeps its widgets. m_rowsDrawn is false until the first call, which therefore is
// never skipped.
void TransactionHistoryDialog::setRows(const QList<TransactionRow> &rows) {
  if (m_rowsDrawn && rows == m_drawnRows) return;
  m_rowsDrawn = true;
  m_drawnRows = rows;
  // takeAt() hands over the layout item but not its widget, so each is released separately. The
  // widgets go through deleteLater() and remain children of m_table until the event loop deletes
  // them.
  while (QLayoutItem *item = m_rowsColumn->takeAt(0)) {
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
  using DoctorCells::cell;
  using DoctorCells::lines;
  for (const TransactionRow &r : rows) {
    auto *row = new QWidget(m_table);
    row->setObjectName(QStringLiteral("historyRow"));
    // At least 46 high; taller where a long name or reference wraps.
    row->setMinimumHeight(46);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(kHistorySidePad, 5, kHistorySidePad, 5);
    line->setSpacing(kHistoryGap);
    // Cells are added in the order of the headings in buildTable(); the index into kWidths must
    // match the heading's position.
    line->addWidget(cell(kWidths[0], historyText(r.position, ErpText::cellSecondary, QStringLiteral("historyPosition")),
                         Qt::AlignLeft));
    line->addWidget(cell(kWidths[1],
                         historyWrapped(r.paidAt, ErpText::cellStrong.withWeight(700), QStringLiteral("historyPaidAt")),
                         Qt::AlignLeft));
    QList<QWidget *> doctor{historyWrapped(r.doctorName, ErpText::cellStrong, QStringLiteral("historyDoctor"))};
    // The clinic, like the notes below, is optional; without it the cell has one line and no blank
    // second one.
    if (r.clinic) doctor << historyWrapped(*r.clinic, ErpText::cellCaption, QStringLiteral("historyClinic"));
    line->addWidget(cell(kWidths[2], lines(doctor), Qt::AlignLeft));
    auto *report = new ErpPillLabel(r.reportChip, 11, 700, erpColor(ErpColor::primary), erpColor(ErpColor::primaryTint),
                                    5, QMarginsF(6, 2, 6, 2));
    report->setObjectName(QStringLiteral("historyReport"));
    QWidget *reportBox =
        lines({report, historyWrapped(r.patientName, ErpText::cellCaption, QStringLiteral("historyPatient"))});
    // Without an alignment the layout would stretch the pill across the box; aligned left, it
    // keeps the width of its text.
    reportBox->layout()->setAlignment(report, Qt::AlignLeft);
    line->addWidget(cell(kWidths[3], reportBox, Qt::AlignLeft));
    ErpPillLabel *mode =
        DoctorCells::chip(r.paymentMode, ErpColor::textSecondary, ErpColor::fill, QStringLiteral("historyMode"));
    mode->setFont(ErpTheme::font(11.5, 700));
    line->addWidget(cell(kWidths[4], mode, Qt::AlignLeft));
    // Both the label and its cell align right, so the amounts line up under their right-aligned
    // heading.
    line->addWidget(cell(kWidths[5],
                         historyText(r.amountText, ErpText::cellStrong.withColor(ErpColor::success),
                                     QStringLiteral("historyAmount"), Qt::AlignRight),
                         Qt::AlignRight));
    QList<QWidget *> reference{historyWrapped(r.reference, ErpText::cellStrong, QStringLiteral("historyReference"))};
    if (r.notes) reference << historyWrapped(*r.notes, ErpText::cellCaption, QStringLiteral("historyNotes"));
    line->addWidget(cell(kWidths[6], lines(reference), Qt::AlignLeft));
    // Takes up spare width at the row's end, so it does not spread the columns apart.
    line->addStretch(1);
    m_rowsColumn->addWidget(row);
  }
}

// Redraws everything from m_state and can be called at any time after construction. Code that
// changes m_state has to call it, as nothing here watches the state.
void TransactionHistoryDialog::refresh() {
  setSubtitle(m_state.scopeText());
  m_pages->setCurrentIndex(m_state.loading ? 0 : 1);
  const QList<QString> figures = m_state.summaryTexts(currency());
  for (int i = 0; i < m_figures.size(); ++i) m_figures[i]->setText(figures[i]);
  m_doctorOnly->setVisible(m_state.canShowDoctorOnly());
  m_allDoctors->setVisible(m_state.canShowAllDoctors());
  setRows(m_state.rows(currency()));
  m_listOrEmpty->setCurrentIndex(m_state.showsEmpty() ? 1 : 0);
  m_print->setVisible(m_state.canPrint());
}

// Raises the loading flag and refreshes before asking the store, so the spinner is up while the
// answer is awaited and the scope buttons refuse a second load. The earlier history stays in
// m_state.data until the new one replaces it.
QCoro::Task<> TransactionHistoryDialog::loadHistory() {
  PageAlive self(this);
  m_state.loading = true;
  refresh();
  QCoro::Task<DoctorTransactionData> call = m_store.fetchDoctorTransactions(m_state.commissionId, m_state.doctorId);
  DoctorTransactionData history = co_await std::move(call);
  if (!self) co_return; // closed meanwhile: the answer is dropped
  m_state.data = std::move(history);
  // Data and flag change together before the refresh, so the content page comes up with the new
  // figures and rows already in place.
  m_state.loading = false;
  refresh();
}

void TransactionHistoryDialog::showDoctorOnly() {
  // Ignoring the call during a load keeps the scope in step with the answer on its way; otherwise
  // an older scope's history could arrive last and appear under the newer one. loadHistory() runs
  // up to its first wait as soon as it is called, so the flag is already set when this method
  // returns.
  if (m_state.loading) return;
  m_state.showDoctorOnly();
  Async::startDetached(loadHistory());
}

void TransactionHistoryDialog::showAllDoctors() {
  if (m_state.loading) return;
  m_state.showAllDoctors();
  Async::startDetached(loadHistory());
}

// Does nothing until a history has been loaded and a session exists, since both are dereferenced
// below. It prints the loaded data and does not ask the store for it again.
QCoro::Task<> TransactionHistoryDialog::printStatement() {
  if (!m_state.data || !m_store.session()) co_return;
  ReportDocuments::PageTexts texts{
      QStringLiteral("The statement could not be written: "), QStringLiteral("Could Not Open the Statement"),
      QStringLiteral("The statement was saved to "), QStringLiteral("Statement opened for printing: ")};
  QCoro::Task<> printing = ReportDocuments::printPage(
      this, m_store, DesktopPrintService::writeDoctorTransactionHistoryHtml(*m_state.data, *m_store.session()),
      std::move(texts));
  // Nothing after this wait touches the dialog's members, so this coroutine needs no check that
  // the dialog is still open.
  co_await std::move(printing);
}

// Finishes when the dialog's wait ends, not when the history has loaded; the dialog's result is
// dropped. Without a scope name the state's default scope is shown.
QCoro::Task<> showTransactionHistoryDialog(QWidget *from, ErpStore &store, std::optional<QString> scopeName,
                                           std::optional<qint64> doctorId, std::optional<qint64> commissionId) {
  auto *dialog = new TransactionHistoryDialog(store, scopeName.value_or(TransactionHistoryState::kDefaultScope),
                                              doctorId, commissionId, from);
  QPointer<TransactionHistoryDialog> guard(dialog);
  // The dialog is open once the wait has started; the first load starts then,
  // so an answer that comes at once (offline) finds the dialog shown.
  QCoro::Task<std::optional<bool>> shown = awaitRecordDialog(dialog);
  // The guard covers a dialog already gone when the wait call returns. The load is detached so
  // that it runs alongside the wait; if the dialog closes first, loadHistory() drops the answer
  // itself.
  if (guard) Async::startDetached(guard->loadHistory());
  co_await std::move(shown);
}
