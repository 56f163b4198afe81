/*
 * Builds the small widgets that table rows and headings are made of: fixed-width cells, stacked
 * lines, icon lines, chips, buttons and the paid-amount link. Most of them are plain functions
 * that return a new widget without a parent, so the layout or widget the caller puts it into takes
 * ownership. Heading rows and table widths are both worked out from a list of column widths, so
 * they agree only when given the same list, gap and side padding. The three classes here replace
 * Qt's own size or paint answers, because the theme's defaults do not suit a narrow table column.
 */
#include "ui/doctors/doctor_cells.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace DoctorCells {
namespace {
// The theme's buttons are padded for a form's footer; a row of a table has
// two or four of them side by side in one cell.
class RowButton : public QPushButton {
public:
  RowButton(const QIcon &icon, const QString &text) : QPushButton(icon, text) {}
  QSize sizeHint() const override {
    // The gap of 5 counts only when there is both an icon and a text. A 14 px icon before a text
    // 30 px wide gives 30 + 19 + 18 = 67.
    const int iconPart = icon().isNull() ? 0 : iconSize().width() + (text().isEmpty() ? 0 : 5);
    return QSize(fontMetrics().horizontalAdvance(text()) + iconPart + 18, 26);
  }
  // Equal to the hint, so a tight layout cannot squeeze the button until its text is cut.
  QSize minimumSizeHint() const override { return sizeHint(); }
};
} // namespace

QWidget *cell(int width, QWidget *content, Qt::Alignment align) {
  auto *box = new QWidget;
  box->setFixedWidth(width);
  auto *layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 0, align | Qt::AlignVCenter);
  return box;
}

QWidget *headingRow(const QList<Heading> &headings, const QList<int> &widths, int gap, int sidePad, int height,
                    const QString &objectName) {
  auto *heading = new QWidget;
  heading->setObjectName(objectName);
  heading->setFixedHeight(height);
  auto *row = new QHBoxLayout(heading);
  row->setContentsMargins(sidePad, 0, sidePad, 0);
  row->setSpacing(gap);
  // Headings and widths are paired by index, so `widths` needs at least as many entries as
  // `headings`.
  for (int c = 0; c < headings.size(); ++c) {
    auto *label = new ErpTextLabel(QString::fromUtf8(headings[c].text), 11.5, 800, erpColor(ErpColor::textMuted));
    label->setAlignment(headings[c].align | Qt::AlignVCenter);
    row->addWidget(cell(widths[c], label, headings[c].align));
  }
  // Takes up any width left over, so the fixed columns stay packed to the left.
  row->addStretch(1);
  return heading;
}

int tableWidth(const QList<int> &widths, int gap, int sidePad) {
  // There is one gap fewer than there are columns: widths 100 and 60 with gap 6 and padding 10
  // give 20 + 6 + 160 = 186.
  int width = 2 * sidePad + gap * (int(widths.size()) - 1);
  for (int w : widths) width += w;
  return width;
}

QWidget *lines(const QList<QWidget *> &items) {
  auto *box = new QWidget;
  auto *column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  for (QWidget *item : items) column->addWidget(item);
  return box;
}

QWidget *iconLine(ErpGlyph glyph, const QString &text, double px, QRgb rgba, const QString &objectName) {
  auto *box = new QWidget;
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  row->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 13, erpColor(rgba), box));
  auto *label = new ErpTextLabel(text, px, 500, erpColor(rgba), box);
  // The name goes on the label, not on the box returned, so a caller can fetch the label with
  // findChild and change its text later.
  label->setObjectName(objectName);
  label->setToolTip(text);
  row->addWidget(label, 1);
  return box;
}

ErpPillLabel *chip(const QString &text, QRgb fg, QRgb fill, const QString &objectName, bool mono) {
  auto *pill = new ErpPillLabel(text, 12, 700, erpColor(fg), erpColor(fill), 6, QMarginsF(8, 3, 8, 3));
  pill->setObjectName(objectName);
  if (mono) {
    QFont f = pill->font();
    f.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Consolas"), QStringLiteral("monospace")});
    pill->setFont(f);
  }
  return pill;
}

QPushButton *smallButton(const QString &text, ErpGlyph glyph, bool filled, QRgb rgba, const QString &objectName) {
  auto *button = new RowButton(ErpIcons::glyph(glyph, filled ? erpColor(ErpColor::white) : erpColor(rgba)), text);
  button->setObjectName(objectName);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedHeight(26);
  button->setIconSize(QSize(14, 14));
  button->setFont(ErpTheme::font(11.5, 700));
  ErpTheme::setButtonKind(button, filled ? ErpButtonKind::filled : ErpButtonKind::outlined);
  // The same colour plays two parts: the background of a filled button, whose icon is white, or
  // the text of an outlined one, whose icon shares it.
  if (filled)
    button->setProperty("erpFill", erpColor(rgba));
  else
    button->setProperty("erpText", erpColor(rgba));
  button->setProperty("erpRadius", 6);
  return button;
}

WrappedText::WrappedText(const ErpTextStyle &style, QWidget *parent) : ErpWrappedLabel(QString(), style, 0, parent) {
  // Ignored keeps a long text from widening its column. The height-for-width flag is what makes a
  // layout ask heightForWidth at all.
  QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

int WrappedText::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  // At least 1, so a column narrower than its margins still gives a valid rectangle to measure in.
  const int inner = std::max(1, width - m.left() - m.right());
  // The rectangle is far taller than any real text, so only the width limits the wrapping. The
  // margins were taken off for measuring and are added back below.
  const int byWords =
      fontMetrics().boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap | Qt::AlignLeft, text()).height();
  return std::max(ErpWrappedLabel::heightForWidth(width), byWords + m.top() + m.bottom());
}

PaidLink::PaidLink(const QString &text, QWidget *parent) : QPushButton(text, parent) {
  setFlat(true);
  setCursor(Qt::PointingHandCursor);
  setFont(ErpTheme::font(13, 700));
  setToolTip(QStringLiteral("View payout history"));
}

QSize PaidLink::sizeHint() const {
  // The extra 20 px hold the glyph and its gap: at this width paintEvent starts the glyph at x =
  // 2.
  const QFontMetrics fm(font());
  return QSize(fm.horizontalAdvance(text()) + 20, fm.height() + 6);
}

// Draws the whole button without calling the base class, so no frame or background of the theme
// appears.
void PaidLink::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor green = erpColor(ErpColor::success);
  const QFontMetrics fm(font());
  const int textW = fm.horizontalAdvance(text());
  // Measured from the right edge: 17 px for glyph and gap plus 1 px spare after the text, so
  // amounts line up on the right however wide the button is.
  const int x = width() - textW - 18;
  p.drawPixmap(x, (height() - 13) / 2,
               ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::history), QSize(13, 13), green, devicePixelRatioF()));
  p.setFont(font());
  p.setPen(green);
  const QRect textRect(x + 17, 0, textW + 1, height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
  QPen dotted(green, 1, Qt::DotLine);
  p.setPen(dotted);
  // The first part is the baseline of vertically centred text, and the line runs 2 px under it.
  // Height 20, ascent 12 and descent 4 give 14 + 2 = 16.
  const int baseline = (height() + fm.ascent() - fm.descent()) / 2 + 2;
  p.drawLine(textRect.left(), baseline, textRect.left() + textW, baseline);
}

} // namespace DoctorCells
