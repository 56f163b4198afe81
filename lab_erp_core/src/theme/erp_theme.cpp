#include "theme/erp_theme.h"
#include "theme/erp_text_style.h"

#include "theme/erp_icons.h"
#include "theme/erp_wheel_guard.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QAction>
#include <QStyleOption>
#include <QTableView>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

QColor withAlphaFraction(const QColor &color, double fraction) {
  double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  QColor out = color;
  // std::round takes halves away from zero: 0.5 * 255 = 127.5 gives 128.
  out.setAlpha(static_cast<int>(std::round(f * 255.0)));
  return out;
}

namespace {

const char *const kButtonKindProperty = "erpButtonKind";

bool isPlainLineEdit(const QWidget *w) {
  auto *edit = qobject_cast<const QLineEdit *>(w);
  if (!edit) return false;
  // Editors inside spin boxes and combo boxes draw no frame of their own.
  const QWidget *parent = edit->parentWidget();
  return !(qobject_cast<const QAbstractSpinBox *>(parent) || qobject_cast<const QComboBox *>(parent));
}

bool isTextArea(const QWidget *w) {
  return qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

bool isThemedButton(const QWidget *w) {
  auto *b = qobject_cast<const QPushButton *>(w);
  return b && !b->property("erpNativeButton").toBool();
}

// A scroll bar painted once for each look it takes (its size, position and
// state) and copied from there. Fusion paints a bar's groove and handle as
// gradient fills of a span per row, and Qt's raster engine hands a fill of
// more than about a hundred spans to the shared thread pool in parts and
// waits for them: a tall bar cost every repaint of its page a few dozen
// thread wake-ups, and a stall of the frame whenever those threads waited
// for a core. A copy is a span per row as well, so it goes in bands of rows
// that each stay on the UI thread. The groove is opaque, so the copy is the
// bar as painted.
constexpr int kCopyBandRows = 64;

// `from` copied pixel for pixel with its top-left on the device pixel `at`.
void copyInBands(QPainter &p, const QPoint &at, const QPixmap &from) {
  p.save();
  // In device pixels, so that nothing is resampled at any scale.
  p.setWorldTransform(p.deviceTransform().inverted() * p.worldTransform());
  const int rows = from.height();
  for (int y = 0; y < rows; y += kCopyBandRows) {
    const int h = std::min(kCopyBandRows, rows - y);
    p.drawPixmap(QRectF(at.x(), at.y() + y, from.width(), h), from, QRectF(0, y, from.width(), h));
  }
  p.restore();
}

// Everything the bar's look depends on, and where within a device pixel it
// starts (at a fractional scale a bar's edges fall between pixels).
QString scrollBarKey(const QStyleOptionSlider &bar, double scale, const QPointF &phase) {
  return QStringLiteral("erpScrollBar-%1x%2@%3+%4,%5-%6-%7-%8-%9")
      .arg(bar.rect.width())
      .arg(bar.rect.height())
      .arg(scale)
      .arg(phase.x())
      .arg(phase.y())
      .arg(int(bar.orientation) | (bar.upsideDown ? 4 : 0) | (int(bar.direction) << 3))
      .arg(QStringLiteral("%1,%2,%3").arg(uint(bar.state)).arg(uint(bar.subControls)).arg(uint(bar.activeSubControls)))
      .arg(QStringLiteral("%1,%2,%3,%4,%5,%6")
               .arg(bar.minimum)
               .arg(bar.maximum)
               .arg(bar.sliderPosition)
               .arg(bar.sliderValue)
               .arg(bar.pageStep)
               .arg(bar.singleStep))
      .arg(bar.palette.cacheKey());
}

class ErpStyle : public QProxyStyle {
public:
  explicit ErpStyle(const ErpThemeData &theme)
      : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_theme(theme) {}

  void polish(QWidget *w) override {
    QProxyStyle::polish(w);
    // The icon a field shows at its start (the magnifier of every search box
    // here) is a button to a screen reader: it says what the field is.
    if (auto *icon = qobject_cast<QToolButton *>(w);
        icon && icon->accessibleName().isEmpty() && icon->inherits("QLineEditIconButton")) {
      const QString text = icon->defaultAction() ? icon->defaultAction()->text() : QString();
      icon->setAccessibleName(text.isEmpty() ? QStringLiteral("Search") : text);
    }
    if (isPlainLineEdit(w)) {
      auto *edit = static_cast<QLineEdit *>(w);
      w->setAttribute(Qt::WA_Hover);
      // Text margins sit inside the 2 px frame and QLineEdit's own 2/1 px margins.
      if (edit->textMargins().isNull() && !w->property("erpKeepTextMargins").toBool()) {
        const QMarginsF &pad = m_theme.fieldPadding;
        edit->setTextMargins(int(pad.left()) - 4, int(pad.top()) - 3, int(pad.right()) - 4, int(pad.bottom()) - 3);
      }
      if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(ErpTheme::font(13));
    } else if (qobject_cast<QAbstractSpinBox *>(w) ||
               (qobject_cast<QComboBox *>(w) && !w->property("erpNativeCombo").toBool())) {
      w->setAttribute(Qt::WA_Hover);
      // Spin boxes, date fields and combo boxes change with the wheel only
      // while focused (ErpDropdown's box guards itself).
      ErpWheelGuard::install(w);
      if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(ErpTheme::font(13));
    } else if (isTextArea(w)) {
      w->setAttribute(Qt::WA_Hover);
      if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(ErpTheme::font(13));
    } else if (isThemedButton(w)) {
      w->setAttribute(Qt::WA_Hover);
    } else if (qobject_cast<QHeaderView *>(w) && qobject_cast<QTableView *>(w->parentWidget())) {
      if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(ErpTheme::font(12, 800));
      QPalette p = w->palette();
      p.setColor(QPalette::ButtonText, m_theme.tableHeadingText);
      p.setColor(QPalette::WindowText, m_theme.tableHeadingText);
      w->setPalette(p);
    } else if (qobject_cast<QTableView *>(w)) {
      if (!w->testAttribute(Qt::WA_SetFont)) w->setFont(ErpTheme::font(13));
      QPalette p = w->palette();
      p.setColor(QPalette::Text, m_theme.tableCellText);
      w->setPalette(p);
    }
  }

  int styleHint(StyleHint hint, const QStyleOption *opt, const QWidget *w, QStyleHintReturn *ret) const override {
    if (hint == SH_Table_GridLineColor) return int(m_theme.divider.rgba());
    return QProxyStyle::styleHint(hint, opt, w, ret);
  }

  void drawPrimitive(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const override {
    if (pe == PE_PanelLineEdit && isPlainLineEdit(w)) {
      auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(opt);
      if (frame && frame->lineWidth > 0) {
        drawFieldBox(p, opt->rect, opt->state & State_HasFocus, opt->state & State_Enabled);
        return;
      }
    }
    if (pe == PE_FrameLineEdit && isPlainLineEdit(w)) return; // the panel draws the outline
    if (pe == PE_FrameFocusRect && isThemedButton(w)) return; // the button draws its own ring
    QProxyStyle::drawPrimitive(pe, opt, p, w);
  }

  void drawControl(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const override {
    if (ce == CE_PushButton && isThemedButton(w)) {
      if (auto *b = qstyleoption_cast<const QStyleOptionButton *>(opt)) {
        drawButton(*b, p, static_cast<const QPushButton *>(w));
        return;
      }
    }
    if (ce == CE_ShapedFrame && isTextArea(w)) {
      drawFieldBox(p, opt->rect, w->hasFocus(), opt->state & State_Enabled);
      return;
    }
    if (ce == CE_HeaderSection && qobject_cast<const QHeaderView *>(w)) {
      p->save();
      p->fillRect(opt->rect, erpColor(ErpColor::fillSubtle));
      p->setPen(QPen(m_theme.divider, 1));
      p->drawLine(opt->rect.bottomLeft(), opt->rect.bottomRight());
      p->drawLine(opt->rect.topRight(), opt->rect.bottomRight());
      p->restore();
      return;
    }
    QProxyStyle::drawControl(ce, opt, p, w);
  }

  void drawComplexControl(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p,
                          const QWidget *w) const override {
    // Spin boxes and date fields share the text fields' outline; Fusion draws
    // only their arrows.
    if (cc == CC_SpinBox) {
      if (auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(opt); spin && spin->frame) {
        drawFieldBox(p, opt->rect, opt->state & State_HasFocus, opt->state & State_Enabled);
        QStyleOptionSpinBox bare = *spin;
        bare.frame = false;
        bare.rect = opt->rect.adjusted(1, 1, -1, -1);
        QProxyStyle::drawComplexControl(cc, &bare, p, w);
        return;
      }
    }
    if (cc == CC_ComboBox && !(w && w->property("erpNativeCombo").toBool())) {
      if (auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(opt); combo && combo->frame) {
        bool focus = (opt->state & State_HasFocus) || (opt->state & State_On);
        drawFieldBox(p, opt->rect, focus, opt->state & State_Enabled);
        QRect arrow = subControlRect(CC_ComboBox, opt, SC_ComboBoxArrow, w);
        QSize glyph(16, 16);
        QRect g(QPoint(arrow.center().x() - 7, arrow.center().y() - 7), glyph);
        QColor c = erpColor((opt->state & State_Enabled) ? ErpColor::textMuted : ErpColor::hint);
        p->drawPixmap(
            g, ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::chevronDown), glyph, c, p->device()->devicePixelRatioF()));
        return;
      }
    }
    if (cc == CC_ScrollBar) {
      const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(opt);
      const QTransform device = p->deviceTransform();
      const double scale = device.m11();
      if (bar && !bar->rect.isEmpty() && device.type() <= QTransform::TxScale && scale > 0 &&
          qFuzzyCompare(device.m11(), device.m22())) {
        const QRectF box = device.mapRect(QRectF(bar->rect));
        const QPoint whole(int(std::floor(box.left())), int(std::floor(box.top())));
        const QPointF phase = box.topLeft() - QPointF(whole);
        const QString key = scrollBarKey(*bar, scale, phase);
        QPixmap painted;
        if (!QPixmapCache::find(key, &painted)) {
          painted = QPixmap(int(std::ceil(phase.x() + box.width())), int(std::ceil(phase.y() + box.height())));
          painted.setDevicePixelRatio(scale);
          painted.fill(Qt::transparent);
          QStyleOptionSlider atOrigin = *bar;
          atOrigin.rect.moveTo(0, 0);
          QPainter into(&painted);
          into.translate(phase / scale); // the same place within a pixel as on the page
          QProxyStyle::drawComplexControl(cc, &atOrigin, &into, w);
          into.end();
          QPixmapCache::insert(key, painted);
        }
        copyInBands(*p, whole, painted);
        return;
      }
    }
    QProxyStyle::drawComplexControl(cc, opt, p, w);
  }

  QRect subControlRect(ComplexControl cc, const QStyleOptionComplex *opt, SubControl sc,
                       const QWidget *w) const override {
    QRect r = QProxyStyle::subControlRect(cc, opt, sc, w);
    // Text starts 12 px in, as in the text fields.
    if ((cc == CC_SpinBox && sc == SC_SpinBoxEditField) || (cc == CC_ComboBox && sc == SC_ComboBoxEditField)) {
      if (!(cc == CC_ComboBox && w && w->property("erpNativeCombo").toBool())) r.adjust(9, 0, 0, 0);
    }
    if (cc == CC_ComboBox && sc == SC_ComboBoxArrow) r.adjust(0, 0, -6, 0);
    return r;
  }

  QSize sizeFromContents(ContentsType ct, const QStyleOption *opt, const QSize &size, const QWidget *w) const override {
    if (ct == CT_PushButton && isThemedButton(w)) {
      auto *b = qstyleoption_cast<const QStyleOptionButton *>(opt);
      QMarginsF pad = ErpTheme::buttonKind(static_cast<const QPushButton *>(w)) == ErpButtonKind::filled
                          ? m_theme.filledPadding
                          : m_theme.outlinedPadding;
      int extra = (b && !b->icon.isNull() && !b->text.isEmpty()) ? 4 : 0; // 8 between icon and text
      return QSize(size.width() + extra + int(pad.left() + pad.right()), size.height() + int(pad.top() + pad.bottom()));
    }
    if ((ct == CT_SpinBox || ct == CT_ComboBox) && !(w && w->property("erpNativeCombo").toBool())) {
      // As tall as a text field: 13 px above and below the text.
      QSize s = QProxyStyle::sizeFromContents(ct, opt, size, w);
      int field = QFontMetrics(ErpTheme::font(13)).height() + 2 * int(m_theme.fieldPadding.top());
      return QSize(s.width() + 15, qMax(s.height(), field));
    }
    return QProxyStyle::sizeFromContents(ct, opt, size, w);
  }

private:
  void drawFieldBox(QPainter *p, const QRectF &rect, bool focus, bool enabled) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    double bw = focus ? m_theme.fieldFocusBorderWidth : m_theme.fieldBorderWidth;
    QColor pen = focus ? m_theme.fieldFocusBorder : m_theme.fieldBorder;
    QRectF box = rect.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    p->setPen(QPen(pen, bw));
    p->setBrush(enabled ? m_theme.fieldFill : erpColor(ErpColor::fillSubtle));
    p->drawRoundedRect(box, m_theme.fieldRadius, m_theme.fieldRadius);
    p->restore();
  }

  void drawButton(const QStyleOptionButton &o, QPainter *p, const QPushButton *button) const {
    ErpButtonKind kind = (o.features & QStyleOptionButton::Flat) ? ErpButtonKind::text : ErpTheme::buttonKind(button);
    bool enabled = o.state & State_Enabled;
    bool hover = enabled && (o.state & State_MouseOver);
    bool down = enabled && (o.state & (State_Sunken | State_On));
    QVariant fillOverride = button->property("erpFill");
    QVariant textOverride = button->property("erpText");
    double radius =
        button->property("erpRadius").isValid() ? button->property("erpRadius").toDouble() : m_theme.buttonRadius;

    QColor fill = Qt::transparent;
    QColor text;
    QColor border = Qt::transparent;
    switch (kind) {
    case ErpButtonKind::filled:
      fill = fillOverride.isValid() ? fillOverride.value<QColor>() : m_theme.filledFill;
      text = textOverride.isValid() ? textOverride.value<QColor>() : m_theme.filledText;
      break;
    case ErpButtonKind::outlined:
      if (fillOverride.isValid()) fill = fillOverride.value<QColor>();
      text = textOverride.isValid() ? textOverride.value<QColor>() : m_theme.outlinedText;
      border = button->property("erpBorder").isValid() ? button->property("erpBorder").value<QColor>()
                                                       : m_theme.outlinedBorder;
      break;
    case ErpButtonKind::text: text = textOverride.isValid() ? textOverride.value<QColor>() : m_theme.primary; break;
    }
    const QVariant disabledFill = button->property("erpDisabledFill");
    if (!enabled && kind == ErpButtonKind::filled && disabledFill.isValid()) {
      fill = disabledFill.value<QColor>();
    } else if (!enabled) {
      if (kind == ErpButtonKind::filled) fill = withAlphaFraction(erpColor(ErpColor::text), 0.12);
      text = withAlphaFraction(erpColor(ErpColor::text), 0.38);
    }

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(o.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    p->setPen(border.alpha() ? QPen(border, 1) : Qt::NoPen);
    p->setBrush(fill);
    p->drawRoundedRect(box, radius, radius);
    // A plain state overlay on hover and press; no ripple.
    if (hover || down) {
      p->setPen(Qt::NoPen);
      p->setBrush(withAlphaFraction(text, down ? 0.12 : 0.08));
      p->drawRoundedRect(box, radius, radius);
    }
    if ((o.state & State_HasFocus) && (o.state & State_KeyboardFocusChange)) {
      p->setPen(QPen(withAlphaFraction(m_theme.primary, 0.55), 2));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    // Label: the icon tinted in the text colour, 8 apart from the text.
    QFontMetrics fm = button->fontMetrics();
    QString label = o.text;
    // Measured as drawn: "&x" marks a mnemonic, "&&" stands for one "&".
    int textW = label.isEmpty() ? 0 : fm.size(Qt::TextShowMnemonic, label).width();
    bool hasIcon = !o.icon.isNull();
    int iconW = hasIcon ? o.iconSize.width() : 0;
    int gap = hasIcon && textW > 0 ? 8 : 0;
    int total = iconW + gap + textW;
    int x = o.rect.x() + (o.rect.width() - total) / 2;
    if (hasIcon) {
      qreal dpr = p->device()->devicePixelRatioF();
      QPixmap pm = button->property("erpKeepIconColors").toBool()
                       ? o.icon.pixmap(o.iconSize, dpr, enabled ? QIcon::Normal : QIcon::Disabled)
                       : ErpIcons::tinted(o.icon, o.iconSize, text, dpr);
      int y = o.rect.y() + (o.rect.height() - o.iconSize.height()) / 2;
      p->drawPixmap(QRect(QPoint(x, y), o.iconSize), pm);
    }
    if (textW > 0) {
      p->setPen(text);
      QRect tr(x + iconW + gap, o.rect.y(), textW + 2, o.rect.height());
      p->drawText(tr, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, label);
    }
    p->restore();
  }

  ErpThemeData m_theme;
};

QPalette buildPalette() {
  QPalette p;
  auto set = [&p](QPalette::ColorRole role, QRgb v) { p.setColor(role, erpColor(v)); };
  set(QPalette::Window, ErpColor::page);
  set(QPalette::WindowText, ErpColor::text);
  set(QPalette::Base, ErpColor::white);
  set(QPalette::AlternateBase, ErpColor::fillSubtle);
  set(QPalette::Text, ErpColor::text);
  set(QPalette::Button, ErpColor::white);
  set(QPalette::ButtonText, ErpColor::text);
  set(QPalette::BrightText, ErpColor::white);
  set(QPalette::Highlight, ErpColor::primary);
  set(QPalette::HighlightedText, ErpColor::white);
  set(QPalette::PlaceholderText, ErpColor::hint);
  set(QPalette::Light, ErpColor::white);
  set(QPalette::Midlight, ErpColor::fill);
  set(QPalette::Mid, ErpColor::border);
  set(QPalette::Dark, ErpColor::hint);
  set(QPalette::Shadow, ErpColor::textMuted);
  set(QPalette::Link, ErpColor::primary);
  set(QPalette::LinkVisited, 0xFF0A58CA);
  set(QPalette::ToolTipBase, ErpColor::textSecondary);
  set(QPalette::ToolTipText, ErpColor::white);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, erpColor(ErpColor::hint));
  return p;
}

// The preferred families this machine has, in order; all of them when it has
// none. Every font the program makes names these, and a family that is not
// installed was looked up again for each size and weight, which made the
// first screen about 2 ms slower on a machine without Segoe UI. The face
// chosen is the same: the first installed family of the list.
QStringList installedFontFamilies() {
  const QStringList wanted = ErpTheme::fontFamilies();
  const QStringList installed = QFontDatabase::families();
  QStringList found;
  for (const QString &family : wanted)
    if (installed.contains(family, Qt::CaseInsensitive)) found << family;
  return found.isEmpty() ? wanted : found;
}

} // namespace

QStyle *ErpThemeData::createStyle() const { return new ErpStyle(*this); }

void ErpThemeData::apply(QApplication &app) const {
  QApplication::setStyle(createStyle());
  QApplication::setPalette(palette);
  QFont base = QApplication::font();
  base.setFamilies(installedFontFamilies());
  QApplication::setFont(base);
  app.setStyleSheet(styleSheet);
}

QStringList ErpTheme::fontFamilies() {
  // Segoe UI on Windows. Elsewhere a face of about its widths (Liberation
  // Sans, installed by scripts/deps.sh), so labels sized for it still fit;
  // the usual Linux default, DejaVu Sans, is about a tenth wider.
  return {QStringLiteral("Segoe UI"), QStringLiteral("Selawik"), QStringLiteral("Liberation Sans"),
          QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
}

ErpThemeData ErpTheme::build() {
  ErpThemeData t;
  t.palette = buildPalette();
  t.styleSheet = QString();
  return t;
}

void ErpTheme::setButtonKind(QAbstractButton *button, ErpButtonKind kind) {
  button->setProperty(kButtonKindProperty, static_cast<int>(kind));
  button->update();
  button->updateGeometry();
}

void ErpTheme::setButtonColors(QAbstractButton *button, const QColor &fill, const QColor &text,
                               const QColor &disabledFill) {
  button->setProperty("erpFill", fill);
  button->setProperty("erpText", text);
  button->setProperty("erpDisabledFill", disabledFill.isValid() ? QVariant(disabledFill) : QVariant());
  button->update();
}

void ErpTheme::setButtonBorder(QAbstractButton *button, const QColor &border) {
  button->setProperty("erpBorder", border.isValid() ? QVariant(border) : QVariant());
  button->update();
}

QColor ErpTheme::buttonFill(const QAbstractButton *button) { return button->property("erpFill").value<QColor>(); }

void ErpTheme::setButtonRadius(QAbstractButton *button, double radius) {
  button->setProperty("erpRadius", radius);
  button->update();
}

ErpButtonKind ErpTheme::buttonKind(const QAbstractButton *button) {
  QVariant v = button->property(kButtonKindProperty);
  return v.isValid() ? static_cast<ErpButtonKind>(v.toInt()) : ErpButtonKind::outlined;
}

QFont ErpTheme::font(double px, int weight, double letterSpacing) {
  QFont f = QApplication::font();
  // Point sizes map to logical pixels at 96 dpi, which allows half pixels.
  f.setPointSizeF(px * 72.0 / 96.0);
  f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

QFont ErpTextStyle::font() const { return ErpTheme::font(px, weight, letterSpacing); }
