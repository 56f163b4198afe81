#pragma once
// Whether a message label shows its whole text: wrapped at its width, every
// line inside its own height and drawn (not one line cut with an ellipsis),
// and the label itself inside what its window shows (no scroll area or card
// cutting it).
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRegion>
#include <gtest/gtest.h>

namespace testenv {

// The room the text needs at the label's present width, as the label
// measures and draws a plain text.
inline QRect neededTextRect(const QLabel &label) {
  const QFontMetrics fm = label.fontMetrics();
  const int width = label.contentsRect().width() - 2 * label.margin();
  const int flags = int(label.alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextWordWrap;
  return fm.boundingRect(QRect(0, 0, width, 100000), flags, label.text());
}

// The lines `label`'s text needs at its present width.
inline int wrappedLineCount(const QLabel &label) {
  const int spacing = label.fontMetrics().lineSpacing();
  return qMax(1, (neededTextRect(label).height() + spacing / 2) / spacing);
}

inline ::testing::AssertionResult showsWholeText(QLabel *label) {
  if (!label) return ::testing::AssertionFailure() << "no label";
  if (!label->isVisible()) return ::testing::AssertionFailure() << "the label is hidden";
  if (!label->wordWrap()) return ::testing::AssertionFailure() << "the label does not wrap";
  const QFontMetrics fm = label->fontMetrics();
  const QRect room =
      label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
  const QRect needed = neededTextRect(*label);
  if (needed.height() > room.height())
    return ::testing::AssertionFailure() << "the text needs " << needed.height() << " px over "
                                         << wrappedLineCount(*label) << " lines at " << room.width()
                                         << " px, the label is " << room.height() << " px high";
  // The ink drawn must reach down over all the lines but the last.
  const int lines = wrappedLineCount(*label);
  const QImage image = label->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QRgb paper = image.pixel(image.width() - 1, 0);
  int top = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != paper) {
        if (top < 0) top = y;
        bottom = y;
        break;
      }
    }
  }
  if (top < 0) return ::testing::AssertionFailure() << "nothing is drawn";
  if (bottom - top + 1 <= (lines - 1) * fm.lineSpacing())
    return ::testing::AssertionFailure() << "the text needs " << lines << " lines but " << bottom - top + 1
                                         << " px of it are drawn";
  const QRect shown = label->visibleRegion().boundingRect();
  if (shown != label->rect())
    return ::testing::AssertionFailure() << "only " << shown.width() << "x" << shown.height() << " of the label's "
                                         << label->width() << "x" << label->height() << " is in view";
  return ::testing::AssertionSuccess();
}

} // namespace testenv
