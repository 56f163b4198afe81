/*
 * Shows a date in a read-only text box and lets the user change it through a calendar dialog. A
 * click, Space, Return or the calendar action starts choose(), which waits for the picker and
 * hands the result to the callback. The picked date is not stored here: the box keeps its old text
 * until the owner calls setDate().
 */
#include "theme/erp_date_field.h"

#include "services/async_util.h"
#include "theme/erp_date_picker.h"
#include "models/clock.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_field.h"
#include "theme/erp_colors.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

ErpDateField::ErpDateField(const QString &label, std::optional<QDate> date, QDate first, QDate last,
                           std::function<void(const QDate &)> onChanged, QWidget *parent)
    : QWidget(parent), m_date(date), m_first(first), m_last(last), m_onChanged(std::move(onChanged)) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_field = new ErpTextField(label, QStringLiteral("yyyy-mm-dd"), this);
  // Read-only, so the text only ever comes from setDate() and there is no typed input to parse.
  m_field->edit()->setReadOnly(true);
  m_field->edit()->setObjectName(QStringLiteral("dateFieldEdit"));
  m_field->edit()->setCursor(Qt::PointingHandCursor);
  m_field->edit()->installEventFilter(this);
  QAction *open = m_field->edit()->addAction(ErpIcons::glyph(ErpGlyph::calendar, erpColor(ErpColor::textMuted)),
                                             QLineEdit::TrailingPosition);
  open->setToolTip(QStringLiteral("Choose a date"));
  QPointer<ErpDateField> self(this);
  connect(open, &QAction::triggered, this, [self] {
    if (self) Async::startDetached(self->choose());
  });
  column->addWidget(m_field);
  setFocusProxy(m_field);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setDate(date);
}

void ErpDateField::setDate(std::optional<QDate> date) {
  // An invalid date is kept as given but shown as an empty box.
  m_date = date;
  m_field->setText(date && date->isValid() ? date->toString(m_format) : QString());
}

void ErpDateField::setRange(QDate first, QDate last) {
  // Used the next time the picker opens; the date already shown is not moved into the new range.
  m_first = first;
  m_last = last;
}

void ErpDateField::setDisplayFormat(const QString &format) {
  m_format = format;
  setDate(m_date);
}

QString ErpDateField::text() const { return m_field->text(); }

bool ErpDateField::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_field->edit()) {
    const bool click = event->type() == QEvent::MouseButtonRelease;
    const bool key = event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space ||
                                                           static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return);
    if (click || key) {
      QPointer<ErpDateField> self(this);
      Async::startDetached(choose());
      // A key is consumed so the edit does not act on it as well, while a mouse release still
      // reaches the edit.
      return key;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QCoro::Task<> ErpDateField::choose() {
  // One picker at a time: a second click or key while the dialog is open ends here.
  if (m_choosing) co_return;
  m_choosing = true;
  QPointer<ErpDateField> self(this);
  QCoro::Task<std::optional<QDate>> picked =
      ErpDatePicker::pick(this, m_date.value_or(Clock::now().date()), m_first, m_last, QStringLiteral("Select Date"));
  const std::optional<QDate> date = co_await std::move(picked);
  // The field may be destroyed while the dialog is open, so no member may be touched before this
  // check.
  if (!self) co_return;
  m_choosing = false;
  if (date && self->isVisible() && m_onChanged) {
    // Calls a copy, so the function stays alive even if the callback deletes this field.
    auto changed = m_onChanged;
    changed(*date);
  }
}
