#pragma once
// The cells the doctors page's tables share: fixed-width cells, a heading
// row, stacked lines, chips, small row buttons and the paid-amount link that
// opens a payout history. Every text is plain.
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_colors.h"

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
// A row button 28 high: filled in `rgba`, or outlined with text in `rgba`.
QPushButton *smallButton(const QString &text, ErpGlyph glyph, bool filled, QRgb rgba, const QString &objectName);

// An amount in green with a dotted underline and a history glyph; a tap opens
// the payout history behind it.
class PaidLink : public QPushButton {
public:
  explicit PaidLink(const QString &text, QWidget *parent = nullptr);
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *) override;
};

} // namespace DoctorCells
