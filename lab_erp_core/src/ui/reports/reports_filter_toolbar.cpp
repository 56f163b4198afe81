/*
 * Shows the search box, three selectors and two buttons that edit the filters in the shared state.
 * Each edit or click is passed straight to a method of ReportsScreenState, and refresh() brings
 * the resulting values back into the controls. The same widgets are kept for the toolbar's whole
 * life: resizeEvent picks one, two or three lines by width, and arrange() moves them to new grid
 * cells.
 */
#include "ui/reports/reports_filter_toolbar.h"

#include "pages/reports/reports_screen_state.h"
#include "theme/erp_components.h"
#include "theme/erp_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace {

// Pairs each value, which the callbacks receive, with the label the user sees, in the order given.
std::vector<ErpDropdownItem<QString>> items(const QList<ReportsFilterOption> &options) {
  std::vector<ErpDropdownItem<QString>> out;
  out.reserve(options.size());
  for (const ReportsFilterOption &o : options) out.push_back({o.value, o.label});
  return out;
}

QIcon undoIcon() {
  static const QIcon icon = ErpIcons::fromSvg(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' "
      "stroke-linecap='round' stroke-linejoin='round'><path d='M9 14 4 9l5-5'/><path d='M4 9h10.5a5.5 5.5 0 0 1 0 "
      "11H11'/></svg>");
  return icon;
}

} // namespace

ReportsFilterToolbar::ReportsFilterToolbar(ReportsScreenState &state, QWidget *parent)
    : QWidget(parent), m_state(state) {
  setObjectName(QStringLiteral("reportsFilterToolbar"));
  m_search = new ErpTextField(QString(), QStringLiteral("Search report #, patient, phone, doctor, MRN..."), this);
  m_search->setObjectName(QStringLiteral("reportsSearch"));
  m_search->edit()->setAccessibleName(QStringLiteral("Search reports"));
  m_search->edit()->addAction(ErpIcons::glyph(ErpGlyph::search, erpColor(ErpColor::hint)), QLineEdit::LeadingPosition);
  m_search->setText(m_state.searchText);
  // textEdited fires for typing but not for setText, so the text written by refresh() does not
  // come back to the state as a new edit.
  connect(m_search->edit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_state.editSearch(text); });
  connect(m_search->edit(), &QLineEdit::returnPressed, this, [this] { m_state.submitSearch(); });

  m_date = new ErpDropdown<QString>(
      m_state.dateFilter, QStringLiteral("Date Range"), items(ReportsDirectory::dateOptions()),
      [this](const QString &v) { m_state.selectDateFilter(v); }, {}, this);
  m_date->setObjectName(QStringLiteral("reportsDateFilter"));
  m_payment = new ErpDropdown<QString>(
      m_state.paymentFilter, QStringLiteral("Payment Status"), items(ReportsDirectory::paymentOptions()),
      [this](const QString &v) { m_state.selectPaymentFilter(v); }, {}, this);
  m_payment->setObjectName(QStringLiteral("reportsPaymentFilter"));
  // Starts with no items, unlike the two selectors above, because the doctors come with the
  // directory; refresh() fills them in.
  m_doctor = new ErpDropdown<QString>(
      QStringLiteral("all"), QStringLiteral("Referral Doctor"), {},
      [this](const QString &v) { m_state.selectDoctorFilter(v); }, {}, this);
  m_doctor->setObjectName(QStringLiteral("reportsDoctorFilter"));

  m_filter = new QPushButton(ErpIcons::glyph(ErpGlyph::filter, Qt::white), QStringLiteral("Filter"), this);
  m_filter->setObjectName(QStringLiteral("reportsFilterButton"));
  ErpTheme::setButtonKind(m_filter, ErpButtonKind::filled);
  m_filter->setMinimumSize(96, 40);
  connect(m_filter, &QPushButton::clicked, this, [this] { m_state.applyFilters(); });

  m_clear = new QToolButton(this);
  m_clear->setObjectName(QStringLiteral("reportsClearFilters"));
  m_clear->setIcon(undoIcon());
  m_clear->setToolTip(QStringLiteral("Clear all filters"));
  m_clear->setAccessibleName(QStringLiteral("Clear all filters"));
  m_clear->setMinimumSize(40, 40);
  m_clear->setCursor(Qt::PointingHandCursor);
  connect(m_clear, &QToolButton::clicked, this, [this] { m_state.clearFilters(); });

  m_buttons = new QWidget(this);
  auto *buttons = new QHBoxLayout(m_buttons);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  buttons->addWidget(m_filter);
  buttons->addWidget(m_clear);
  // Ignoring the width hints leaves the sizes to the grid's column stretches, so a long doctor
  // name cannot widen its column. The button group keeps its natural width.
  for (QWidget *w : std::initializer_list<QWidget *>{m_search, m_date, m_payment, m_doctor})
    w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

  m_grid = new QGridLayout(this);
  m_grid->setContentsMargins(16, 12, 16, 12);
  m_grid->setHorizontalSpacing(10);
  m_grid->setVerticalSpacing(10);
  // Gives every control a cell before the first resize event, which then corrects the number of
  // lines if needed.
  arrange(1);
}

void ReportsFilterToolbar::refresh(const ReportsDirectory &directory) {
  // Writing the same text again would move the cursor to the end while the user types, so the
  // field is set just when it differs, for example after the filters were cleared.
  if (m_search->text() != m_state.searchText) m_search->setText(m_state.searchText);
  m_date->setValue(m_state.dateFilter);
  m_payment->setValue(m_state.paymentFilter);
  // The list is rebuilt when the doctors change, not at each refresh. New items go in before
  // setValue below, so the value is chosen from the current list.
  if (directory.doctorOptions != m_doctorOptions) {
    m_doctorOptions = directory.doctorOptions;
    m_doctor->setItems(items(m_doctorOptions));
  }
  m_doctor->setValue(directory.doctorSelectorValue);
  m_clear->setVisible(directory.clearVisible);
}

void ReportsFilterToolbar::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  const int width = event->size().width();
  const int lines = width >= kOneLineWidth ? 1 : width >= kTwoLinesWidth ? 2 : 3;
  // Regridding happens when a threshold is crossed, not at each pixel of a window drag.
  if (lines != m_lines) arrange(lines);
}

void ReportsFilterToolbar::arrange(int lines) {
  m_lines = lines;
  // removeWidget takes the control out of the grid without deleting or hiding it. All five must
  // leave first, or they would hold their old cell as well as the new one.
  for (QWidget *w : std::initializer_list<QWidget *>{m_search, m_date, m_payment, m_doctor, m_buttons})
    m_grid->removeWidget(w);
  // Stretches outlive the widgets in a column. Going from one line to three would otherwise leave
  // columns 2 and 3 empty but still taking a share of the width.
  for (int c = 0; c < 5; ++c) m_grid->setColumnStretch(c, 0);
  if (lines == 1) {
    // The search box four times as wide as each selector.
    m_grid->addWidget(m_search, 0, 0);
    m_grid->addWidget(m_date, 0, 1);
    m_grid->addWidget(m_payment, 0, 2);
    m_grid->addWidget(m_doctor, 0, 3);
    m_grid->addWidget(m_buttons, 0, 4);
    m_grid->setColumnStretch(0, 4);
    for (int c = 1; c <= 3; ++c) m_grid->setColumnStretch(c, 1);
  } else if (lines == 2) {
    // One line less than three keeps a report row more in view.
    m_grid->addWidget(m_search, 0, 0, 1, 4);
    m_grid->addWidget(m_date, 1, 0);
    m_grid->addWidget(m_payment, 1, 1);
    m_grid->addWidget(m_doctor, 1, 2);
    m_grid->addWidget(m_buttons, 1, 3);
    // Column 3 holds the buttons and gets no stretch, so the three selectors share the remaining
    // width equally.
    for (int c = 0; c < 3; ++c) m_grid->setColumnStretch(c, 1);
  } else {
    m_grid->addWidget(m_search, 0, 0, 1, 2);
    m_grid->addWidget(m_date, 1, 0);
    m_grid->addWidget(m_payment, 1, 1);
    m_grid->addWidget(m_doctor, 2, 0);
    // Left alignment keeps the buttons at their own size in a column that stretches to half the
    // width.
    m_grid->addWidget(m_buttons, 2, 1, Qt::AlignLeft);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
  }
}
