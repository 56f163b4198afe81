#pragma once
// Plain text in a fixed font and colour. Always Qt::PlainText: it is used for
// server and user data as well as for the program's own captions.
//
// Unwrapped (the default) it is one line cut with an ellipsis when space runs
// out: table cells, chips, titles. Wrapped (setWordWrap(true)) it is the whole
// text over as many lines as its width needs, and it grows to their height:
// messages, prompts, errors.
#include "theme/erp_text_style.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QMargins>
#include <array>
#include <utility>
#include <optional>

class ErpTextLabel : public QLabel {
  Q_OBJECT
public:
  ErpTextLabel(const QString &text, double px, int weight, const QColor &color, QWidget *parent = nullptr,
               double letterSpacing = 0);
  ErpTextLabel(const QString &text, const ErpTextStyle &style, QWidget *parent = nullptr);

  // Font and colour of a named look.
  void setTextStyle(const ErpTextStyle &style);

  void setColor(const QColor &color);
  QColor color() const { return m_color; }

  // Wrapped: drawn whole on as many lines as needed, the height following
  // the width; unwrapped: one line with an ellipsis.
  void setWordWrap(bool on);

  // Wide enough for the whole text: a label with a buddy would otherwise be
  // measured without its "&" (read as a shortcut mark) and cut short.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  // Wrapped: the height at a width, remembered for the last few widths until
  // the text, the font or what frames the text changes.
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

  // Measuring a text shapes it; a layout asks for both hints many times per
  // pass, so the widths are kept until the text or the font changes.
  struct Widths {
    QString text;
    QFont font;
    int whole = 0;
    int ellipsis = 0;
  };
  const Widths &widths() const;

private:
  // A wrapped text is laid out again for every height a layout asks of it;
  // nested layouts ask for the same few widths many times per pass.
  struct Heights {
    QString text;
    QFont font;
    QMargins margins;
    int margin = 0;
    int indent = 0;
    Qt::Alignment alignment;
    std::array<std::pair<int, int>, 8> known{}; // (width, height); width -1: none
    int next = 0;
  };

  QColor m_color;
  mutable std::optional<Widths> m_widths;
  mutable std::optional<Heights> m_heights;
};
