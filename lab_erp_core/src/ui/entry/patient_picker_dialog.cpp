/*
 * Shows a modal list of patients with a search box and hands the picked one back to an awaiting
 * caller. Typing starts a search for each change of the text; its answer goes through the dialog's
 * state, which decides whether it is taken, and then into the list model that the delegate paints.
 * A row is picked by its painted button or by activating it, and both routes end in the same
 * method, which stores the patient before it accepts the dialog. The coroutines here can resume
 * after the dialog is gone, so they check a guarded pointer before touching it.
 */
#include "ui/entry/patient_picker_dialog.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"
#include "ui/page_kit/await_dialog.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 52;
constexpr int kSelectWidth = 68;
constexpr int kSelectHeight = 30;

// Painting and hit testing both take the button's place from here, so what is drawn and what
// reacts to a click cannot drift apart. For a row at 0,0 sized 560 by 52, right() is 559 and
// center().y() is 25, which puts the button at x 479, y 10.
QRect selectRectIn(const QRect &row) {
  return QRect(row.right() - 12 - kSelectWidth, row.center().y() - kSelectHeight / 2, kSelectWidth, kSelectHeight);
}
} // namespace

// Row texts are made when drawn, so a list of any length costs nothing until shown.
class PatientPickerModel : public QAbstractListModel {
public:
  using QAbstractListModel::QAbstractListModel;
  // The swap sits between the reset calls so that views drop their old indexes; a reset also
  // clears the selection and the current row.
  void setPatients(PatientPickerState::Shown patients) {
    beginResetModel();
    m_patients = std::move(patients);
    endResetModel();
  }
  const PatientPickerState::Shown &patients() const { return m_patients; }
  // A flat list has no children, so a valid parent must report 0 rows.
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_patients.size()); }
  QVariant data(const QModelIndex &index, int role) const override {
    if (!index.isValid() || index.row() >= m_patients.size()) return {};
    // The row is built anew for each role asked for, so painting one row builds it twice: once for
    // the title, once for the subtitle.
    const PatientPickerRow row = PatientPickerState::rowOf(m_patients[index.row()]);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row.title;
    if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole) return row.subtitle;
    return {};
  }

private:
  PatientPickerState::Shown m_patients;
};

class PatientPickerDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The height is the same for every row, which the list's uniform item sizes setting relies on; a
  // height that varied by row would be laid out wrongly.
  QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return {400, kRowHeight}; }
  void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // The painter is shared with the other rows, so the font, pen, brush and render hint set here
    // are restored at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected)) p->fillRect(r, erpColor(ErpColor::fill));
    const QRect button = selectRectIn(r);
    // The width leaves a gap before the button: in a row 560 wide starting at 0, the text begins
    // at 14 and is 479 - 24 = 455 wide, ending at 468.
    const QRect text(r.left() + 14, r.top() + 7, button.left() - r.left() - 24, r.height() - 14);
    QFont title = ErpTheme::font(13, 700);
    QFont sub = ErpTheme::font(12);
    p->setFont(title);
    p->setPen(erpColor(ErpColor::text));
    const QString titleText = index.data(Qt::DisplayRole).toString();
    p->drawText(QRect(text.left(), text.top(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(title).elidedText(titleText, Qt::ElideRight, text.width()));
    p->setFont(sub);
    p->setPen(erpColor(ErpColor::textMuted));
    // The second line is read through the tooltip role, so changing what the model returns for
    // tooltips changes the painted text too.
    p->drawText(QRect(text.left(), text.center().y(), text.width(), text.height() / 2),
                Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(sub).elidedText(index.data(Qt::ToolTipRole).toString(), Qt::ElideRight, text.width()));
    p->setPen(Qt::NoPen);
    p->setBrush(erpColor(ErpColor::primary));
    p->drawRoundedRect(button, 6, 6);
    p->setFont(ErpTheme::font(12, 700));
    p->setPen(erpColor(ErpColor::white));
    p->drawText(button, Qt::AlignCenter, QStringLiteral("Select"));
    p->setPen(QPen(erpColor(ErpColor::border), 1));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
  }
};

// The state starts from the patients the store already holds, so the list can show rows before
// anything is searched. The store is kept by reference and must outlive the dialog.
PatientPickerDialog::PatientPickerDialog(ErpStore &store, DerivedLists &derived, QWidget *parent)
    : QDialog(parent), m_store(store), m_state(derived, store.patients()) {
  setObjectName(QStringLiteral("patientPickerDialog"));
  setWindowTitle(QStringLiteral("Select Existing Patient"));
  setModal(true);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(14);
  column->addWidget(
      new ErpTextLabel(QStringLiteral("Select Existing Patient"), 18, 800, erpColor(ErpColor::text), this));

  auto *content = new QWidget(this);
  content->setFixedSize(560, 360);
  auto *contentColumn = new QVBoxLayout(content);
  contentColumn->setContentsMargins(0, 0, 0, 0);
  contentColumn->setSpacing(10);
  m_search = new QLineEdit(content);
  m_search->setObjectName(QStringLiteral("patientPickerSearch"));
  m_search->setPlaceholderText(QStringLiteral("Search UHID, Patient Name or Mobile..."));
  m_search->setAccessibleName(QStringLiteral("Search UHID, Patient Name or Mobile"));
  m_search->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::textMuted)), QLineEdit::LeadingPosition);
  contentColumn->addWidget(m_search);

  m_model = new PatientPickerModel(this);
  m_model->setPatients(m_state.shown());
  m_list = new QListView(content);
  m_list->setObjectName(QStringLiteral("patientPickerList"));
  m_list->setModel(m_model);
  m_list->setItemDelegate(new PatientPickerDelegate(m_list));
  m_list->setUniformItemSizes(true);
  m_list->setMouseTracking(true);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setSelectionMode(QAbstractItemView::SingleSelection);
  // Mouse events of an item view arrive at its viewport, so the button clicks are caught there.
  m_list->viewport()->installEventFilter(this);
  m_list->installEventFilter(this);
  contentColumn->addWidget(m_list, 1);
  m_empty =
      new ErpTextLabel(QStringLiteral("No matching patients found."), 13, 500, erpColor(ErpColor::textMuted), content);
  m_empty->setObjectName(QStringLiteral("patientPickerEmpty"));
  m_empty->setAlignment(Qt::AlignCenter);
  contentColumn->addWidget(m_empty, 1);
  column->addWidget(content);

  auto *actions = new QHBoxLayout;
  actions->addStretch(1);
  auto *close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("patientPickerClose"));
  ErpTheme::setButtonKind(close, ErpButtonKind::text);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(close);
  column->addLayout(actions);

  connect(m_search, &QLineEdit::textChanged, this, &PatientPickerDialog::search);
  connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) { choose(index.row()); });
  showList();
  m_search->setFocus();
}

PatientPickerDialog::~PatientPickerDialog() = default;

QRect PatientPickerDialog::selectButtonRect(int row) const {
  return selectRectIn(m_list->visualRect(m_model->index(row)));
}

// Rows outside the current list are ignored. The patient is stored before accept(), because the
// caller reads the choice once the dialog has finished.
void PatientPickerDialog::choose(int row) {
  if (row < 0 || row >= m_model->patients().size()) return;
  m_chosen = m_model->patients()[row];
  accept();
}

// The button is only painted, so a left release inside its rectangle acts as the click. Both the
// position and the rectangle are in viewport coordinates. Returning true keeps the release from
// the list, which could otherwise activate the same row as well.
bool PatientPickerDialog::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
    if (index.isValid() && mouse->button() == Qt::LeftButton &&
        selectButtonRect(index.row()).contains(mouse->position().toPoint())) {
      choose(index.row());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void PatientPickerDialog::search(const QString &text) {
  // The ticket is drawn before the request starts and ties the later answer to this text, since
  // several searches can be running at once.
  const quint64 ticket = m_state.beginSearch(text);
  Async::startDetached(runSearch(ticket, text));
}

// The text is taken by value because the coroutine goes on after the caller's string may be gone.
QCoro::Task<> PatientPickerDialog::runSearch(quint64 ticket, QString text) {
  QPointer<PatientPickerDialog> self(this);
  QCoro::Task<QList<PatientModel>> call = m_store.searchPatientsQuick(text);
  const QList<PatientModel> answer = co_await std::move(call);
  if (!self || !isVisible()) co_return; // closed meanwhile: the answer is dropped
  if (m_state.takeAnswer(ticket, answer)) showList();
}

// Exactly one of the list and the empty notice is visible, and each has the same stretch, so
// either fills the space under the search box.
void PatientPickerDialog::showList() {
  m_model->setPatients(m_state.shown());
  const bool empty = m_state.shown().isEmpty();
  m_list->setVisible(!empty);
  m_empty->setVisible(empty);
}

QCoro::Task<std::optional<PatientModel>> pickExistingPatient(QWidget *from, ErpStore &store, DerivedLists &derived) {
  auto *dialog = new PatientPickerDialog(store, derived, from);
  // The dialog is a child of the calling widget and can be destroyed with it during the wait; the
  // guard then turns null and the result is no patient, as when the dialog is closed without a
  // choice.
  QPointer<PatientPickerDialog> guard(dialog);
  QCoro::Task<int> shown = awaitDialog(dialog);
  const int result = co_await std::move(shown);
  // awaitDialog deletes the dialog only later, so its choice can still be read.
  if (!guard || result != QDialog::Accepted) co_return std::nullopt;
  co_return guard->chosen();
}
