#pragma once
// The cells the doctors page's tables share: fixed-width cells, a heading
// row, stacked lines, chips, small row buttons and the paid-amount link that
// opens a payout history. Every text is plain.
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_colors.h"
#include "theme/erp_wrapped_label.h"

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace DoctorCells {

struct Heading {
  const char *text;
  Qt::Alignment align;
};

// A box `width` wide holding `content` at `align`, centred vertically.
QWidget *cell(int width, QWidget *content, Qt::Alignment align);
// The heading row of a table: `height` high, the texts in their columns.
QWidget *headingRow(const QList<Heading> &headings, const QList<int> &widths, int gap, int sidePad, int height,
                    const QString &objectName);
// The full width of a table of these columns.
int tableWidth(const QList<int> &widths, int gap, int sidePad);
// Items stacked with 3 px between them.
QWidget *lines(const QList<QWidget *> &items);
// A small glyph before one line of text.
QWidget *iconLine(ErpGlyph glyph, const QString &text, double px, QRgb rgba, const QString &objectName);
ErpPillLabel *chip(const QString &text, QRgb fg, QRgb fill, const QString &objectName, bool mono = false);
// A compact row button 26 high, as wide as its icon and text with a little
// padding: filled in `rgba`, or outlined with text in `rgba`.
QPushButton *smallButton(const QString &text, ErpGlyph glyph, bool filled, QRgb rgba, const QString &objectName);

// Text wrapped over as many lines as its column needs, breaking inside a
// word (an e-mail address, a bank reference) where it must. It asks for the
// height of whichever breaks more: at word boundaries or anywhere.
class WrappedText : public ErpWrappedLabel {
public:
  explicit WrappedText(const ErpTextStyle &style, QWidget *parent = nullptr);
  int heightForWidth(int width) const override;
};

// An amount in green with a dotted underline and a history glyph; a tap opens
// the payout history behind it.
class PaidLink final : public QPushButton {
  Q_DISABLE_COPY_MOVE(PaidLink)

public:
  explicit PaidLink(const QString &text, QWidget *parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;
};

} // namespace DoctorCells
