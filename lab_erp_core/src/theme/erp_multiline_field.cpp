/*
 * Wraps a plain text edit in a box of fixed height and draws the label on its outline through an
 * overlay as large as the field. An event filter passes the edit's focus changes on to the
 * overlay, and a flag held during setText tells program changes from the user's when the edit
 * reports new text.
 */
#include "theme/erp_multiline_field.h"

#include "theme/erp_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <cmath>
#include <QPainter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace {
QFont labelFont() { return ErpTheme::font(12, 700); }
int labelBand() { return QFontMetrics(labelFont()).height(); }

// Paints the label across the top of the box's outline, above the box
// itself (a child would otherwise cover a label painted by the field).
class MultilineLabelOverlay : public QWidget {
public:
  MultilineLabelOverlay(ErpMultilineField *field) : QWidget(field), m_field(field) {
    // The overlay lies over the whole edit and would otherwise take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    const QString label = m_field->label();
    if (label.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = labelFont();
    const QFontMetrics fm(f);
    // Rounding up and adding 1 keeps a fraction of a pixel from eliding a label that fits: 60.3
    // becomes 62. In a field 80 px wide the limit is 48, and a longer label is elided.
    const int w = qMin(int(std::ceil(QFontMetricsF(f).horizontalAdvance(label))) + 1, width() - 32);
    const QRect box = m_field->edit()->geometry();
    // Blanks the outline behind the label, from 4 px before the text to 4 px after it.
    p.fillRect(QRectF(8, box.top() - 2, w + 8, 4), erpColor(ErpColor::white));
    p.setFont(f);
    p.setPen(m_field->edit()->hasFocus() ? erpColor(ErpColor::primary) : erpColor(ErpColor::textSecondary));
    p.drawText(QRectF(12, box.top() + 0.5 - fm.height() / 2.0, w, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               fm.elidedText(label, Qt::ElideRight, w));
  }

private:
  ErpMultilineField *m_field;
};
} // namespace

ErpMultilineField::ErpMultilineField(const QString &label, const QString &hint, int lines, QWidget *parent)
    : QWidget(parent), m_label(label) {
  auto *column = new QVBoxLayout(this);
  // The label is centred on the box's top edge, so half its height needs room above the box.
  column->setContentsMargins(0, label.isEmpty() ? 0 : labelBand() / 2, 0, 0);
  column->setSpacing(0);
  m_edit = new QPlainTextEdit(this);
  m_edit->setObjectName(QStringLiteral("erpMultilineEdit"));
  m_edit->setAccessibleName(label);
  m_edit->setPlaceholderText(hint);
  m_edit->setTabChangesFocus(true);
  m_edit->setFont(ErpTheme::font(13));
  m_edit->document()->setDocumentMargin(10);
  m_edit->installEventFilter(this);
  // The style draws the rounded, filled outline as the edit's frame; a
  // viewport filling its own square background would cover its corners and
  // its bottom edge.
  m_edit->viewport()->setAutoFillBackground(false);
  const int lineHeight = QFontMetrics(m_edit->font()).lineSpacing();
  // Two lines at a spacing of 18 with a frame of 1 give 36 + 20 + 2 + 4 = 62 px; the 20 is the
  // document margin above and below. Zero or fewer lines count as one.
  m_edit->setFixedHeight(qMax(1, lines) * lineHeight + 2 * 10 + 2 * m_edit->frameWidth() + 4);
  column->addWidget(m_edit);
  setFocusProxy(m_edit);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_overlay = new MultilineLabelOverlay(this);
  m_overlay->raise();
  connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_settingText) emit edited(m_edit->toPlainText());
  });
}

void ErpMultilineField::setText(const QString &text) {
  // Setting the same text again would reset the cursor and the undo history.
  if (m_edit->toPlainText() == text) return;
  // setPlainText emits textChanged before it returns, so the flag covers exactly that report.
  m_settingText = true;
  m_edit->setPlainText(text);
  m_settingText = false;
}

bool ErpMultilineField::eventFilter(QObject *watched, QEvent *event) {
  // The label's colour follows the edit's focus, and the overlay gets no focus event of its own.
  if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) m_overlay->update();
  return QWidget::eventFilter(watched, event);
}

void ErpMultilineField::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  // No layout manages the overlay, so it is resized by hand.
  m_overlay->setGeometry(rect());
  m_overlay->raise();
}
