/*
 * Builds three figure tiles as child labels laid out on a framed card; text setters write into
 * those labels and the getters read them back, so the labels themselves hold the shown text. The
 * gradient tile keeps a callback, which a left click, an activating key or a press() call runs
 * when it is set. Its hover and pressed flags are read only while painting, so a handler that
 * changes them also asks for a repaint. The left-bar tile clamps its progress and passes it to a
 * small track widget, created only when the tile is built with a progress value.
 */
#include "theme/web_kpi_cards.h"

#include "theme/erp_icon_view.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// A tappable tile reads as a button with a press action.
class GradientTileAccessible : public QAccessibleWidget {
public:
  explicit GradientTileAccessible(WebGradientKpiCard *tile) : QAccessibleWidget(tile, QAccessible::Button) {}
  // Puts the press action first when the tile has a callback. An inert tile still has the button
  // role, but this class adds no press action to its list.
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (tile()->isPressable()) names.prepend(QAccessibleActionInterface::pressAction());
    return names;
  }
  // press() checks for a callback itself, so a press request on an inert tile does nothing. The
  // callback may delete the tile, hence the return straight after it with no further use of the
  // widget.
  void doAction(const QString &name) override {
    if (name == QAccessibleActionInterface::pressAction()) {
      tile()->press();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
  // The name stays the title given at construction, so the figure goes out as the description,
  // read from the label on each query and therefore current after setValue.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Description) return tile()->value();
    return QAccessibleWidget::text(t);
  }

private:
  WebGradientKpiCard *tile() const { return static_cast<WebGradientKpiCard *>(widget()); }
};

// Qt offers each installed factory the class name of an object, and a null result lets it go on to
// the others. The match is on the literal name, so renaming the class or moving it into a
// namespace would silently drop the press action.
QAccessibleInterface *tileAccessible(const QString &className, QObject *object) {
  if (className == QLatin1String("WebGradientKpiCard") && object && object->isWidgetType()) {
    return new GradientTileAccessible(static_cast<WebGradientKpiCard *>(object));
  }
  return nullptr;
}

// A rounded square or circle holding a tinted icon.
class IconBadge : public QWidget {
public:
  // The icon is centred with whole-pixel halves: a 19 px icon in a 36 px box sits at (36 - 19) / 2
  // = 8, leaving 9 px on the far side. A radius of half the box gives a circle.
  IconBadge(const QIcon &icon, int box, int iconSize, double radius, const QColor &fill, const QColor &iconColor,
            QWidget *parent)
      : QWidget(parent), m_radius(radius), m_fill(fill) {
    setFixedSize(box, box);
    m_view = new ErpIconView(icon, iconSize, iconColor, this);
    m_view->move((box - iconSize) / 2, (box - iconSize) / 2);
  }
  // The icon view takes its own colour, while the fill is drawn by this widget and needs the
  // update() here.
  void setColors(const QColor &fill, const QColor &iconColor) {
    m_fill = fill;
    m_view->setColor(iconColor);
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_fill);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
  }

private:
  double m_radius;
  QColor m_fill;
  ErpIconView *m_view;
};

// The 5 px progress track of the left-bar tile.
class ProgressTrack : public QWidget {
public:
  // Expects a fraction from 0 to 1; the card clamps it before it gets here, and painting does not
  // check it again.
  ProgressTrack(double fraction, const QColor &color, QWidget *parent)
      : QWidget(parent), m_fraction(fraction), m_color(color) {
    setFixedHeight(5);
    setObjectName(QStringLiteral("kpiProgressBar"));
  }
  void set(double fraction, const QColor &color) {
    m_fraction = fraction;
    m_color = color;
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QRectF r(rect());
    p.setBrush(erpColor(ErpColor::border));
    p.drawRoundedRect(r, 4, 4);
    // The fill is a plain rectangle clipped to the track's outline, so it follows the rounded
    // ends. A 200 px track at 0.35 gets 70 px of colour; at 0 just the grey track shows.
    if (m_fraction > 0) {
      QPainterPath clip;
      clip.addRoundedRect(r, 4, 4);
      p.setClipPath(clip);
      p.fillRect(QRectF(r.left(), r.top(), r.width() * m_fraction, r.height()), m_color);
    }
  }

private:
  double m_fraction;
  QColor m_color;
};

} // namespace

WebGradientKpiCard::WebGradientKpiCard(const QString &title, const QString &value, const QString &caption,
                                       const QIcon &icon, const QList<QColor> &colors, std::function<void()> onTap,
                                       QWidget *parent)
    : ErpCardFrame(parent), m_onTap(std::move(onTap)) {
  // A static local is initialised once per process, so the factory is installed with the first
  // tile and not again for each later one.
  static const bool accessibleInstalled = [] {
    QAccessible::installFactory(tileAccessible);
    return true;
  }();
  Q_UNUSED(accessibleInstalled);
  // An empty colour list falls back to the primary colour for both the gradient and the shadow,
  // which also keeps first() from being called on an empty list.
  QColor first = colors.isEmpty() ? erpColor(ErpColor::primary) : colors.first();
  setRadius(14);
  setDiagonalGradient(colors.isEmpty() ? QList<QColor>{first} : colors);
  setShadow({withAlphaFraction(first, 0.28), 4, 12});
  // Without a callback the tile takes no focus by Tab or click, so it stays out of the keyboard
  // order.
  if (m_onTap) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  setAccessibleName(title);

  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(QMargins(16, 16, 16, 16));
  column->setSpacing(0);
  auto *top = new QHBoxLayout;
  top->setSpacing(8);
  auto *titleLabel = new ErpTextLabel(title, 12.5, 600, withAlphaFraction(Qt::white, 0.92), this);
  // Ignored width keeps a long title from setting the tile's minimum width; the title gets what
  // the badge leaves over.
  titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  top->addWidget(titleLabel, 1, Qt::AlignTop);
  top->addWidget(new IconBadge(icon, 36, 19, 10, withAlphaFraction(Qt::white, 0.2), Qt::white, this), 0, Qt::AlignTop);
  column->addLayout(top);
  column->addSpacing(10);
  m_value = new ErpTextLabel(value, 24, 800, Qt::white, this, -0.4);
  m_value->setObjectName(QStringLiteral("kpiValue"));
  m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column->addWidget(m_value);
  column->addSpacing(10);
  m_caption = new ErpPillLabel(caption, 11, 600, withAlphaFraction(Qt::white, 0.95), withAlphaFraction(Qt::black, 0.14),
                               999, QMarginsF(9, 4, 9, 4), this);
  column->addWidget(m_caption, 0, Qt::AlignLeft);
  // Takes up spare height, so the contents stay at the top when a layout makes the tile taller.
  column->addStretch(1);
}

void WebGradientKpiCard::setValue(const QString &value) { m_value->setText(value); }

// Does nothing on an inert tile. Running a local copy keeps the callable alive even if the tile,
// and m_onTap with it, is destroyed during the call.
void WebGradientKpiCard::press() {
  if (!m_onTap) return;
  auto tap = m_onTap; // the callback may rebuild the page and delete this tile
  tap();
}

void WebGradientKpiCard::setCaption(const QString &caption) { m_caption->setText(caption); }

QString WebGradientKpiCard::value() const { return m_value->text(); }

// Only arms the tile. The tap waits for the release, so the user can still back out by moving
// away.
void WebGradientKpiCard::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton && m_onTap) {
    m_pressed = true;
    update();
  }
  ErpCardFrame::mousePressEvent(event);
}

// The flag is saved before it is cleared because the test below needs it. The repaint is requested
// before the callback, since the tile may be gone afterwards; for the same reason a tap returns
// without calling the base handler.
void WebGradientKpiCard::mouseReleaseEvent(QMouseEvent *event) {
  bool wasPressed = m_pressed;
  m_pressed = false;
  update();
  if (wasPressed && event->button() == Qt::LeftButton && boxRect().contains(event->position()) && m_onTap) {
    auto tap = m_onTap; // the callback may rebuild the page and delete this tile
    tap();
    return;
  }
  ErpCardFrame::mouseReleaseEvent(event);
}

// Accepts Return, the keypad's Enter and Space, and runs the callback on the key press itself.
// Other keys, and every key on an inert tile, go to the base class.
void WebGradientKpiCard::keyPressEvent(QKeyEvent *event) {
  if (m_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    auto tap = m_onTap;
    tap();
    return;
  }
  ErpCardFrame::keyPressEvent(event);
}

void WebGradientKpiCard::enterEvent(QEnterEvent *event) {
  m_hover = true;
  update();
  ErpCardFrame::enterEvent(event);
}

// Pressed is dropped together with hover, so a release arriving after the pointer has left no
// longer counts as a tap.
void WebGradientKpiCard::leaveEvent(QEvent *event) {
  m_hover = false;
  m_pressed = false;
  update();
  ErpCardFrame::leaveEvent(event);
}

void WebGradientKpiCard::paintInside(QPainter &p, const QRectF &box) {
  if (!m_onTap) return;
  if (m_pressed || m_hover) p.fillRect(box, withAlphaFraction(Qt::white, m_pressed ? 0.14 : 0.08));
  if (hasFocus()) {
    p.setPen(QPen(withAlphaFraction(Qt::white, 0.8), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), radius() - 2, radius() - 2);
  }
}

WebIconKpiCard::WebIconKpiCard(const QString &label, const QString &value, const std::optional<QString> &caption,
                               const QIcon &icon, const QColor &iconColor, const QColor &backgroundColor,
                               const QColor &iconBackgroundColor, QWidget *parent)
    : ErpCardFrame(parent) {
  setRadius(10);
  setFill(backgroundColor);
  setBorder(erpColor(ErpColor::border));
  setShadow({withAlphaFraction(Qt::black, 0.03), 2, 6});

  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(QMargins(14, 14, 14, 14));
  row->setSpacing(12);
  m_badge = new IconBadge(icon, 44, 20, 22, iconBackgroundColor, iconColor, this);
  row->addWidget(m_badge, 0, Qt::AlignVCenter);
  auto *column = new QVBoxLayout;
  column->setSpacing(0);
  // Slate icons would make a washed-out figure; those take the dark text colour.
  QColor valueColor = iconColor.rgba() == ErpColor::textSecondary ? erpColor(ErpColor::text) : iconColor;
  m_value = new ErpTextLabel(value, 20, 800, valueColor, this);
  m_value->setObjectName(QStringLiteral("kpiValue"));
  column->addWidget(m_value);
  column->addSpacing(2);
  m_label = new ErpTextLabel(label.toUpper(), 10.5, 700, erpColor(ErpColor::textMuted), this, 0.4);
  m_label->setObjectName(QStringLiteral("kpiLabel"));
  column->addWidget(m_label);
  // The caption is optional and no pointer to it is kept, so it can neither be added nor changed
  // later.
  if (caption) column->addWidget(new ErpTextLabel(*caption, 11, 400, erpColor(ErpColor::textMuted), this));
  // Runs after the labels are added so that it reaches the caption too; spacing items have no
  // widget and are skipped.
  for (int i = 0; i < column->count(); ++i)
    if (QWidget *w = column->itemAt(i)->widget()) w->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // A long label ("PATIENT DIAGNOSTIC REVENUE" on a narrow tile) takes a
  // second line rather than an ellipsis.
  m_label->setWordWrap(true);
  row->addLayout(column, 1);
}

void WebIconKpiCard::setValue(const QString &value) { m_value->setText(value); }

QString WebIconKpiCard::value() const { return m_value->text(); }

void WebIconKpiCard::setLabel(const QString &label) { m_label->setText(label.toUpper()); }

QString WebIconKpiCard::label() const { return m_label->text(); }

// The badge takes its fill first, the reverse of this method's parameter order. The figure's
// colour follows the same slate rule as in the constructor, and the two must stay in step.
void WebIconKpiCard::setIconColors(const QColor &iconColor, const QColor &iconBackgroundColor) {
  static_cast<IconBadge *>(m_badge)->setColors(iconBackgroundColor, iconColor);
  m_value->setColor(iconColor.rgba() == ErpColor::textSecondary ? erpColor(ErpColor::text) : iconColor);
}

QColor WebIconKpiCard::valueColor() const { return m_value->color(); }

WebLeftBorderKpiCard::WebLeftBorderKpiCard(const QString &label, const QString &tag, const QColor &tagColor,
                                           const QString &value, const QString &caption, const QColor &barColor,
                                           std::optional<double> progress, QWidget *parent)
    : ErpCardFrame(parent), m_barColor(barColor) {
  setRadius(10);
  setFill(Qt::white);
  setBorder(erpColor(ErpColor::border));
  // NaN is caught before the clamp because its comparisons are all false and std::clamp would hand
  // it back. Thus 1.3 becomes 1, -0.2 becomes 0, and a missing value leaves m_progress empty.
  if (progress) m_progress = std::isnan(*progress) ? 0.0 : std::clamp(*progress, 0.0, 1.0);

  auto *column = new QVBoxLayout(this);
  // The left margin is the bar's 4 px plus the 13 px used on the other sides.
  column->setContentsMargins(QMargins(4 + 13, 13, 13, 13));
  column->setSpacing(0);
  auto *top = new QHBoxLayout;
  top->setSpacing(6);
  auto *labelText = new ErpTextLabel(label.toUpper(), 10.5, 700, erpColor(ErpColor::textMuted), this);
  labelText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  labelText->setWordWrap(true);
  top->addWidget(labelText, 1);
  m_tag = new ErpPillLabel(tag, 10.5, 700, tagColor, withAlphaFraction(tagColor, 0.14), 6, QMarginsF(7, 2, 7, 2), this);
  m_tag->setObjectName(QStringLiteral("kpiTag"));
  top->addWidget(m_tag, 0);
  column->addLayout(top);
  column->addSpacing(6);
  m_value = new ErpTextLabel(value, 18, 800, erpColor(ErpColor::text), this);
  m_value->setObjectName(QStringLiteral("kpiValue"));
  m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  column->addWidget(m_value);
  if (m_progress) {
    column->addSpacing(6);
    m_track = new ProgressTrack(*m_progress, barColor, this);
    column->addWidget(m_track);
  }
  column->addSpacing(6);
  m_caption = new ErpTextLabel(caption, 11.5, 400, erpColor(ErpColor::textMuted), this);
  m_caption->setObjectName(QStringLiteral("kpiCaption"));
  m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  m_caption->setWordWrap(true);
  column->addWidget(m_caption);
}

// Text and fill come from one colour, the fill at the 0.14 strength used in the constructor.
void WebLeftBorderKpiCard::setTag(const QString &tag, const QColor &tagColor) {
  m_tag->setText(tag);
  m_tag->setColor(tagColor);
  m_tag->setFill(withAlphaFraction(tagColor, 0.14));
}

QString WebLeftBorderKpiCard::tag() const { return m_tag->text(); }

QColor WebLeftBorderKpiCard::tagColor() const { return m_tag->color(); }

void WebLeftBorderKpiCard::setCaption(const QString &caption) { m_caption->setText(caption); }

QString WebLeftBorderKpiCard::caption() const { return m_caption->text(); }

// Without a track it returns before touching m_progress, so progressFraction() goes on reporting
// none. The colour applies to the track alone; the left bar keeps its own.
void WebLeftBorderKpiCard::setProgress(double fraction, const QColor &color) {
  if (!m_track) return;
  m_progress = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  static_cast<ProgressTrack *>(m_track)->set(*m_progress, color);
}

void WebLeftBorderKpiCard::setValue(const QString &value) { m_value->setText(value); }

QString WebLeftBorderKpiCard::value() const { return m_value->text(); }

std::optional<double> WebLeftBorderKpiCard::progressFraction() const { return m_progress; }

// Painted beneath the child labels, so the constructor's left margin has to stay wider than this
// bar.
void WebLeftBorderKpiCard::paintInside(QPainter &p, const QRectF &box) {
  p.fillRect(QRectF(box.left(), box.top(), 4 + 1, box.height()), m_barColor);
}
