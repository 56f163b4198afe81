#pragma once
// What a user notices at once on a screen, found from the widgets: a text
// cut short (a one-line label, button, chip, field or column heading
// narrower than its text, or a text a widget paints itself ending in an
// ellipsis), a widget reaching out of its parent or out of the
// window, two widgets of one layout drawn over each other, and a scroll bar
// with nothing to scroll. Screenshot tests run it over each shot:
//
//   EXPECT_EQ(testenv::layoutFaults(window), QStringList()) << "reports page";
//
// Widgets inside a scroll area may run past the window (the user scrolls to
// them); everything else must fit.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QWidget>
#include <functional>

namespace testenv {

struct LayoutCheckOptions {
  // A horizontal scroll bar that can move is a fault too: the content needs a
  // sideways scroll (row actions off screen).
  bool sidewaysScrollIsFault = false;
  // Checks a widget is left out of, with everything inside it (a chart
  // drawn on purpose past its frame, a virtualised list's spare rows).
  std::function<bool(const QWidget *)> skip;
};

// A widget whose painted text is free text (remarks, notes) may shorten it
// with an ellipsis, its whole text in its tooltip:
//   notes->setProperty(testenv::kFreeTextProperty, true);
inline constexpr char kFreeTextProperty[] = "erpFreeText";

namespace layoutcheck {

inline QString describe(const QWidget *w) {
  QString text;
  if (const auto *label = qobject_cast<const QLabel *>(w))
    text = label->text();
  else if (const auto *button = qobject_cast<const QAbstractButton *>(w))
    text = button->text();
  else if (const auto *edit = qobject_cast<const QLineEdit *>(w))
    text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
  if (text.isEmpty()) text = w->accessibleName();
  QString name = QString::fromLatin1(w->metaObject()->className());
  if (!w->objectName().isEmpty()) name += QLatin1Char('#') + w->objectName();
  return name + (text.isEmpty() ? QString() : QStringLiteral(" \"") + text.left(60) + QLatin1Char('"'));
}

// The widgets a layout places, nested layouts included (not the layouts of
// the widgets themselves).
inline void placedWidgets(QLayout *layout, QList<QWidget *> &out) {
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem *item = layout->itemAt(i);
    if (QWidget *w = item->widget())
      out << w;
    else if (QLayout *inner = item->layout())
      placedWidgets(inner, out);
  }
}

// The scroll area whose viewport holds `w` (below `root`), if any.
inline const QAbstractScrollArea *scrollAreaAround(const QWidget *w, const QWidget *root) {
  for (const QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget()) {
    if (const auto *area = qobject_cast<const QAbstractScrollArea *>(p);
        area && area->viewport() && area->viewport()->isAncestorOf(w))
      return area;
  }
  return nullptr;
}

// The width a line edit gives its text: its contents less the text margins,
// the edit's own 2 px on each side and the action icons drawn inside it.
inline int lineEditTextWidth(const QLineEdit *edit) {
  QStyleOptionFrame opt;
  opt.initFrom(edit);
  opt.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit);
  QRect area = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
  area = area.marginsRemoved(edit->textMargins()).adjusted(2, 0, -2, 0);
  for (const QWidget *side : edit->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
    if (!side->isVisible()) continue;
    const QRect g = side->geometry();
    if (g.center().x() < edit->width() / 2)
      area.setLeft(std::max(area.left(), g.right() + 1));
    else
      area.setRight(std::min(area.right(), g.left() - 1));
  }
  return area.width();
}

inline bool skipped(const QWidget *w, const QWidget *root, const LayoutCheckOptions &options) {
  if (!options.skip) return false;
  for (const QWidget *p = w; p && p != root; p = p->parentWidget())
    if (options.skip(p)) return true;
  return false;
}

inline void textFaults(const QWidget *w, QStringList &faults) {
  if (const auto *label = qobject_cast<const QLabel *>(w);
      label && !label->text().isEmpty() && label->textFormat() != Qt::RichText &&
      (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text()))) {
    const QFontMetrics fm = label->fontMetrics();
    const int margins = 2 * label->margin() + qMax(0, label->indent());
    const QRect box = label->contentsRect().adjusted(0, 0, -margins, 0);
    // The sizes a label asks for are what it needs whole (a pill adds its
    // padding, a label with a buddy its "&"): a narrower one is cut.
    const int wholeWidth = std::max(fm.horizontalAdvance(label->text()), label->sizeHint().width() - margins);
    if (!label->wordWrap() && !label->text().contains(QLatin1Char('\n')) &&
        (fm.horizontalAdvance(label->text()) > box.width() + 1 || label->width() + 1 < label->sizeHint().width())) {
      faults << describe(w) + QStringLiteral(" is cut: needs %1 px, has %2").arg(wholeWidth).arg(box.width());
    }
    if (label->wordWrap()) {
      const int flags = int(label->alignment() & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextWordWrap;
      const QRect needed = fm.boundingRect(QRect(0, 0, box.width(), 100000), flags, label->text());
      if (needed.height() > box.height() + 1)
        faults << describe(w) + QStringLiteral(" is cut at the bottom: needs %1 px high, has %2")
                                    .arg(needed.height())
                                    .arg(box.height());
    } else if (fm.height() > box.height() + 1) {
      faults << describe(w) + " is cut at the bottom";
    }
  }
  if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
    const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    // A typed value may be longer than its field (it scrolls); the program's
    // own values and hints must fit.
    if (!shown.isEmpty() && (edit->text().isEmpty() || edit->isReadOnly() || !edit->hasFocus())) {
      const int need = edit->fontMetrics().horizontalAdvance(shown);
      if (need > lineEditTextWidth(edit))
        faults << describe(w) + QStringLiteral(" shows part of its text: needs %1 px, has %2")
                                    .arg(need)
                                    .arg(lineEditTextWidth(edit));
    }
  }
  // A line edit's own action buttons show an icon, never their text.
  if (const auto *button = qobject_cast<const QAbstractButton *>(w);
      button && !button->text().isEmpty() && !w->inherits("QLineEditIconButton")) {
    const QSize need = button->sizeHint();
    // A compact button may be lower than the style's padding asks, as long as
    // its line of text fits.
    const int lowest = std::min(need.height(), button->fontMetrics().height() + 4);
    if (need.width() > button->width() || lowest > button->height())
      faults << describe(w) + QStringLiteral(" is squeezed to %1x%2 (needs %3x%4)")
                                  .arg(button->width())
                                  .arg(button->height())
                                  .arg(need.width())
                                  .arg(need.height());
  }
  if (const auto *header = qobject_cast<const QHeaderView *>(w); header && header->orientation() == Qt::Horizontal) {
    const QAbstractItemModel *model = header->model();
    for (int s = 0; model && s < header->count(); ++s) {
      if (header->isSectionHidden(s) || header->sectionSize(s) <= 0) continue;
      const QString title = model->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
      if (title.isEmpty()) continue;
      QStyleOptionHeader opt;
      opt.initFrom(header);
      const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &opt, header);
      QFont font = header->font();
      if (const QVariant f = model->headerData(s, Qt::Horizontal, Qt::FontRole); f.canConvert<QFont>())
        font = f.value<QFont>();
      const int need = QFontMetrics(font).horizontalAdvance(title) + 2 * margin;
      if (need > header->sectionSize(s) + 1)
        faults << QStringLiteral("column \"%1\" is cut: needs %2 px, has %3")
                      .arg(title)
                      .arg(need)
                      .arg(header->sectionSize(s));
    }
  }
}

// A paint device that keeps the texts painted on it and draws nothing: a
// widget rendered onto it (without its children) tells what it painted,
// delegates and custom cells included, which no widget property shows.
class PaintedTexts : public QPaintDevice {
public:
  explicit PaintedTexts(QSize size) : m_size(size) {}
  QPaintEngine *paintEngine() const override { return &m_engine; }
  const QStringList &texts() const { return m_engine.texts; }

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
    case PdmWidth: return m_size.width();
    case PdmHeight: return m_size.height();
    case PdmWidthMM: return m_size.width() * 254 / 960;
    case PdmHeightMM: return m_size.height() * 254 / 960;
    case PdmNumColors: return 0x7fffffff;
    case PdmDepth: return 32;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    case PdmDevicePixelRatio: return 1;
    default: return 96;
    }
  }

private:
  struct Engine : QPaintEngine {
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTextItem(const QPointF &, const QTextItem &item) override { texts << item.text(); }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;
  };
  QSize m_size;
  mutable Engine m_engine;
};

// A text the widget paints itself and shortens with an ellipsis (labels and
// fields are measured above, from their own text).
inline void paintedTextFaults(QWidget *w, QStringList &faults) {
  if (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || w->size().isEmpty()) return;
  if (w->property(kFreeTextProperty).toBool()) return;
  PaintedTexts device(w->size());
  w->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
  QString line;
  for (const QString &text : device.texts()) line += text;
  for (const QString &text : device.texts()) {
    if (!text.contains(QChar(0x2026))) continue;
    // The painter may hand a line over in pieces (a rupee sign in its own
    // font); the message names what was painted around the cut.
    const int at = line.indexOf(text);
    faults << describe(w) +
                  QStringLiteral(" paints a cut text \"%1\"").arg(line.mid(std::max(0, at - 30), 30 + text.size()));
  }
}

} // namespace layoutcheck

inline QStringList layoutFaults(QWidget &root, const LayoutCheckOptions &options = {}) {
  using namespace layoutcheck;
  QStringList faults;
  const QRect window = root.rect();
  for (QWidget *w : root.findChildren<QWidget *>()) {
    if (w->isWindow() || !w->isVisibleTo(&root) || skipped(w, &root, options)) continue;
    const QAbstractScrollArea *area = scrollAreaAround(w, &root);
    // Past the window: only what no scroll area brings into view.
    const QRect onRoot(w->mapTo(&root, QPoint(0, 0)), w->size());
    if (!area && !window.adjusted(-1, -1, 1, 1).contains(onRoot))
      faults << describe(w) + QStringLiteral(" reaches past the window (%1,%2 %3x%4)")
                                  .arg(onRoot.x())
                                  .arg(onRoot.y())
                                  .arg(onRoot.width())
                                  .arg(onRoot.height());
    // Out of its parent: a scroll area's content is larger than its viewport
    // on purpose; anything else is drawn cut off by the parent's edge.
    if (QWidget *parent = w->parentWidget(); parent && parent != &root) {
      const bool scrolled = qobject_cast<QAbstractScrollArea *>(parent->parentWidget()) &&
                            static_cast<QAbstractScrollArea *>(parent->parentWidget())->viewport() == parent;
      if (!scrolled && !parent->rect().adjusted(-1, -1, 1, 1).contains(w->geometry()))
        faults << describe(w) + QStringLiteral(" reaches out of its parent %1 (%2,%3 %4x%5 in %6x%7)")
                                    .arg(describe(parent))
                                    .arg(w->x())
                                    .arg(w->y())
                                    .arg(w->width())
                                    .arg(w->height())
                                    .arg(parent->width())
                                    .arg(parent->height());
    }
    textFaults(w, faults);
    paintedTextFaults(w, faults);
    if (const auto *bar = qobject_cast<const QScrollBar *>(w); bar && bar->orientation() == Qt::Horizontal) {
      if (bar->maximum() <= bar->minimum())
        faults << describe(bar->parentWidget() ? bar->parentWidget()->parentWidget() : w) +
                      " shows a horizontal scroll bar with nothing to scroll";
      else if (options.sidewaysScrollIsFault)
        faults << describe(bar->parentWidget() ? bar->parentWidget()->parentWidget() : w) +
                      QStringLiteral(" needs a sideways scroll of %1 px").arg(bar->maximum() - bar->minimum());
    }
    if (QLayout *layout = w->layout(); layout && !qobject_cast<QStackedLayout *>(layout)) {
      QList<QWidget *> placed;
      placedWidgets(layout, placed);
      for (int i = 0; i < placed.size(); ++i) {
        if (!placed[i]->isVisibleTo(&root)) continue;
        for (int j = i + 1; j < placed.size(); ++j) {
          if (placed[j]->isVisibleTo(&root) && placed[i]->geometry().intersects(placed[j]->geometry()))
            faults << describe(placed[i]) + " overlaps " + describe(placed[j]);
        }
      }
    }
  }
  faults.removeDuplicates();
  return faults;
}

} // namespace testenv
