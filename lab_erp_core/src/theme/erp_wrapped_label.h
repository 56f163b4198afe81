#pragma once
// Plain text wrapped over as many lines as it needs, or over at most
// `maxLines` lines with the last one ending in an ellipsis. Always
// Qt::PlainText, like ErpTextLabel.
#include "theme/erp_text_style.h"

#include <QLabel>

class ErpWrappedLabel : public QLabel {
  Q_OBJECT
public:
  ErpWrappedLabel(const QString &text, const ErpTextStyle &style, int maxLines = 0, QWidget *parent = nullptr);

  void setTextStyle(const ErpTextStyle &style);
  int maxLines() const { return m_maxLines; }
  // The lines shown at `width`, the last one elided when text is left over.
  QStringList shownLines(int width) const;

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  int m_maxLines;
};
