/*
 * Combines a line edit with a transparent overlay that paints the label, either inside the box or
 * across its top outline. labelFloats decides between the two from focus and text, and both the
 * overlay and refresh ask it, so label and hint stay in step. Text changes and focus events each
 * lead to refresh, which sets the placeholder and repaints the overlay.
 */
#include "theme/erp_text_field.h"

#include "theme/erp_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <cmath>
#include <QPainter>
#include <QVBoxLayout>

namespace {

int labelBand() { return QFontMetrics(ErpTheme::font(12, 700)).height(); }

// Paints the label above the line edit; clicks pass through to it.
class LabelOverlay : public QWidget {
public:
  LabelOverlay(ErpTextField *field) : QWidget(field), m_field(field) {
    // The overlay covers the whole field, so without this it would take the clicks meant for the
    // line edit.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    const QString label = m_field->label();
    if (label.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLineEdit *edit = m_field->edit();
    const QRect editRect = edit->geometry();
    if (m_field->labelFloats()) {
      QFont f = ErpTheme::font(12, 700);
      QFontMetrics fm(f);
      int w = qMin(int(std::ceil(QFontMetricsF(f).horizontalAdvance(label))) + 1, width() - 32);
      const double borderY = editRect.top() + 0.5;
      // A white gap in the outline behind the label.
      p.fillRect(QRectF(8, borderY - 2, w + 8, 4), Qt::white);
      p.setFont(f);
      p.setPen(erpColor(ErpColor::primary));
      p.drawText(QRectF(12, borderY - fm.height() / 2.0, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                 fm.elidedText(label, Qt::ElideRight, w));
    } else {
      // Where the text will go (after any leading icon).
      QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      // The label rests here only while the edit is empty, so the cursor marks where typing
      // starts. With the edit spanning 0 to 299 and the cursor at 34, the label starts at 35 and
      // is 253 wide.
      QRect r(editRect.left() + cursor.left() + 1, editRect.top(),
              editRect.right() - 12 - (editRect.left() + cursor.left()), editRect.height());
      QFont f = ErpTheme::font(13, 500);
      p.setFont(f);
      p.setPen(erpColor(ErpColor::textSecondary));
      p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(label, Qt::ElideRight, r.width()));
    }
  }

private:
  ErpTextField *m_field;
};

} // namespace

ErpTextField::ErpTextField(const QString &label, const QString &hint, QWidget *parent)
    : QWidget(parent), m_label(label), m_hint(hint) {
  auto *column = new QVBoxLayout(this);
  // The floating label is centred on the edit's top outline, so half its height needs room above:
  // a label 16 high gets a margin of 8.
  column->setContentsMargins(0, label.isEmpty() ? 0 : labelBand() / 2, 0, 0);
  column->setSpacing(0);
  m_edit = new QLineEdit(this);
  m_edit->setObjectName(QStringLiteral("erpTextFieldEdit"));
  m_edit->setAccessibleName(label);
  m_edit->installEventFilter(this);
  column->addWidget(m_edit);
  setFocusProxy(m_edit);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_overlay = new LabelOverlay(this);
  m_overlay->raise();
  connect(m_edit, &QLineEdit::textChanged, this, [this] { refresh(); });
  refresh();
}

bool ErpTextField::labelFloats() const { return m_label.isEmpty() || m_edit->hasFocus() || !m_edit->text().isEmpty(); }

bool ErpTextField::eventFilter(QObject *watched, QEvent *event) {
  // Focus changes alter labelFloats without changing the text, so textChanged alone would miss
  // them.
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
  return QWidget::eventFilter(watched, event);
}

void ErpTextField::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // The overlay is in no layout, so its size has to follow the field by hand.
  m_overlay->setGeometry(rect());
  m_overlay->raise();
}

void ErpTextField::refresh() {
  // While the label rests inside the box the hint is emptied, or the two would be drawn over each
  // other.
  QString placeholder = labelFloats() ? m_hint : QString();
  if (m_edit->placeholderText() != placeholder) m_edit->setPlaceholderText(placeholder);
  m_overlay->update();
}
