/*
 * Builds a dialog card as a column of three parts: a title band, a scroll area for the body and a
 * footer row of buttons. The constructor makes the frame, then setBody and the button methods fill
 * it. The card's height follows the scroll area, which fitBodyHeight sets from the body's wanted
 * height and the room in the window. That fit runs again when the body, the height cap or the
 * dialog's size changes, and when the dialog is shown. Buttons end the dialog through accept,
 * reject or dismiss, or run a callback that decides for itself.
 */
#include "theme/erp_record_dialog.h"

#include "theme/erp_card_frame.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kPad = 20;
constexpr int kEdge = 16;     // the barrier's margin around the card
constexpr int kMinBody = 120; // the body never shrinks below this
constexpr double kRadius = 14;

// The band behind a blueBar title (blue unless recoloured), rounded at the
// card's top corners.
class TitleBand : public QWidget {
public:
  explicit TitleBand(bool blue, QWidget *parent) : QWidget(parent), m_blue(blue) {}
  void setColor(const QColor &color) {
    m_color = color;
    update();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    // A plain title paints nothing here, so the card shows through and a colour given to setColor
    // has no visible effect.
    if (!m_blue) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    // The path starts and ends one pixel below the widget, where painting is clipped, so the lower
    // edge stays square and fully filled while only the top corners are rounded.
    path.moveTo(r.left(), r.bottom() + 1);
    path.lineTo(r.left(), r.top() + kRadius);
    path.quadTo(r.topLeft(), QPointF(r.left() + kRadius, r.top()));
    path.lineTo(r.right() - kRadius, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
    path.lineTo(r.right(), r.bottom() + 1);
    path.closeSubpath();
    p.fillPath(path, m_color);
  }

private:
  bool m_blue;
  QColor m_color = erpColor(ErpColor::primary);
};
} // namespace

ErpRecordDialog::ErpRecordDialog(QWidget *from, const QString &title, const QIcon &icon, TitleLook look)
    : ErpBarrierDialog(from), m_from(from), m_look(look) {
  setObjectName(QStringLiteral("recordDialog"));
  const bool blue = look == TitleLook::blueBar;
  // The card keeps the room of its shadow as contents margins; the layout
  // fills the box inside them.
  auto *column = new QVBoxLayout(card());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  m_titleBar = new TitleBand(blue, card());
  m_titleBar->setObjectName(QStringLiteral("recordDialogTitleBar"));
  auto *titleRow = m_titleRow = new QHBoxLayout(m_titleBar);
  // A plain title leaves 6 below it and setBody adds 10 above the body, a gap of 16; a blue band
  // is padded evenly and the body starts a full kPad beneath it.
  titleRow->setContentsMargins(kPad, blue ? 14 : kPad, kPad, blue ? 14 : 6);
  titleRow->setSpacing(10);
  const QColor titleColor = blue ? erpColor(ErpColor::white) : erpColor(ErpColor::text);
  m_titleIcon = new ErpIconView(icon, 20, blue ? titleColor : erpColor(ErpColor::primary), m_titleBar);
  // The icon view is made even without an icon and only hidden, so setTitle can bring one in
  // later.
  m_titleIcon->setVisible(!icon.isNull());
  titleRow->addWidget(m_titleIcon, 0, Qt::AlignVCenter);
  m_title = new ErpTextLabel(title, 16, 800, titleColor, m_titleBar);
  m_title->setObjectName(QStringLiteral("recordDialogTitle"));
  // The body sets the dialog's width: a long title (a stock move names its
  // item) goes on over a second line instead of widening the dialog past
  // its fields.
  m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  m_title->setWordWrap(true);
  m_subtitle = new ErpTextLabel(QString(), 12, 500,
                                blue ? withAlphaFraction(titleColor, 0.8) : erpColor(ErpColor::textMuted), m_titleBar);
  m_subtitle->setObjectName(QStringLiteral("recordDialogSubtitle"));
  m_subtitle->setVisible(false);
  auto *titleColumn = new QVBoxLayout;
  titleColumn->setSpacing(2);
  titleColumn->addWidget(m_title);
  titleColumn->addWidget(m_subtitle);
  titleRow->addLayout(titleColumn, 1);
  column->addWidget(m_titleBar);
  setWindowTitle(title);
  setAccessibleName(title);

  m_scroll = new QScrollArea(card());
  m_scroll->setObjectName(QStringLiteral("recordDialogScroll"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The body sits on the card's white, not the window's page colour.
  QPalette white = m_scroll->palette();
  white.setColor(QPalette::Window, erpColor(ErpColor::white));
  m_scroll->setPalette(white);
  m_scroll->viewport()->setPalette(white);
  column->addWidget(m_scroll, 1);

  m_footer = new QWidget(card());
  m_footer->setObjectName(QStringLiteral("recordDialogFooter"));
  m_footerRow = new QHBoxLayout(m_footer);
  m_footerRow->setContentsMargins(kPad, 12, kPad, kPad - 4);
  m_footerRow->setSpacing(10);
  // This stretch comes first in the row and takes the spare width, which pushes the buttons added
  // after it to the right.
  m_footerRow->addStretch(1);
  column->addWidget(m_footer);
}

void ErpRecordDialog::setTitle(const QString &title, const QIcon &icon) {
  m_title->setText(title);
  setWindowTitle(title);
  setAccessibleName(title);
  // A null icon means "keep the present one", so changing only the title text does not drop the
  // icon.
  if (!icon.isNull()) m_titleIcon->setIcon(icon);
  m_titleIcon->setVisible(!m_titleIcon->icon().isNull());
}

void ErpRecordDialog::setSubtitle(const QString &subtitle) {
  m_subtitle->setText(subtitle);
  m_subtitle->setToolTip(subtitle);
  m_subtitle->setVisible(!subtitle.isEmpty());
}

QString ErpRecordDialog::subtitle() const { return m_subtitle->text(); }

// The cast holds because the constructor always makes m_titleBar a TitleBand; the header can name
// it only as a QWidget, as the class is local to this source file.
void ErpRecordDialog::setTitleBarColor(const QColor &color) { static_cast<TitleBand *>(m_titleBar)->setColor(color); }

QString ErpRecordDialog::title() const { return m_title->text(); }

// Wraps the body in a padded holder and hands that to the scroll area, which owns it and deletes
// the holder of an earlier body. The filter is taken off the old body first, while it still
// exists.
void ErpRecordDialog::setBody(QWidget *body, int width) {
  if (m_body) m_body->removeEventFilter(this);
  m_body = body;
  m_bodyWidth = width;
  auto *holder = new QWidget;
  holder->setObjectName(QStringLiteral("recordDialogBody"));
  holder->setAutoFillBackground(false);
  auto *column = new QVBoxLayout(holder);
  column->setContentsMargins(kPad, m_look == TitleLook::blueBar ? kPad : 10, kPad, 4);
  column->setSpacing(0);
  column->addWidget(body);
  column->addStretch(0);
  // The holder's side margins are kPad each, so a width of 420 makes it 460 wide and leaves the
  // body exactly 420.
  holder->setFixedWidth(width + 2 * kPad);
  m_scroll->setWidget(holder);
  m_scroll->setFixedWidth(width + 2 * kPad);
  body->installEventFilter(this);
  fitBodyHeight();
}

QPushButton *ErpRecordDialog::addFooterButton(QPushButton *button) {
  button->setParent(m_footer);
  button->setMinimumHeight(40);
  button->setCursor(Qt::PointingHandCursor);
  m_footerRow->addWidget(button);
  return button;
}

QPushButton *ErpRecordDialog::addCancelButton(const QString &text) {
  auto *button = new QPushButton(text);
  button->setObjectName(QStringLiteral("recordDialogCancel"));
  // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter in a
  // field could press Cancel.
  button->setAutoDefault(false);
  ErpTheme::setButtonKind(button, ErpButtonKind::text);
  connect(button, &QPushButton::clicked, this, &QDialog::reject);
  return addFooterButton(button);
}

QToolButton *ErpRecordDialog::addTitleCloseButton(CloseAnswer answer) {
  auto *close = new QToolButton(m_titleBar);
  close->setObjectName(QStringLiteral("recordDialogClose"));
  const QColor ink = m_look == TitleLook::blueBar ? erpColor(ErpColor::white) : erpColor(ErpColor::textMuted);
  close->setIcon(ErpIcons::glyph(ErpGlyph::close, ink));
  close->setIconSize(QSize(18, 18));
  close->setAutoRaise(true);
  close->setCursor(Qt::PointingHandCursor);
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  if (answer == CloseAnswer::none)
    connect(close, &QToolButton::clicked, this, &ErpBarrierDialog::dismiss);
  else
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
  m_titleRow->addWidget(close, 0, Qt::AlignVCenter);
  return close;
}

QPushButton *ErpRecordDialog::addSaveButton(const QString &text, const QIcon &icon, const QColor &color) {
  // Accepts at once, without any check of the fields; a dialog that must do work before closing
  // uses addActionButton instead.
  QPushButton *button = addActionButton(text, icon, color, [this] { accept(); });
  button->setObjectName(QStringLiteral("recordDialogSave"));
  return button;
}

QPushButton *ErpRecordDialog::addActionButton(const QString &text, const QIcon &icon, const QColor &color,
                                              std::function<void()> onClick) {
  auto *button = new QPushButton(icon, text);
  button->setObjectName(QStringLiteral("recordDialogAction"));
  button->setAutoDefault(false);
  ErpTheme::setButtonKind(button, ErpButtonKind::filled);
  button->setProperty("erpFill", color);
  // The click only runs the callback and does not close the dialog, so the callback has to call
  // accept itself. An empty callback makes the button do nothing.
  connect(button, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
    if (onClick) onClick();
  });
  return addFooterButton(button);
}

void ErpRecordDialog::showEvent(QShowEvent *event) {
  // Earlier fits used whatever height the dialog had before it was shown, so the body is measured
  // again here.
  fitBodyHeight();
  ErpBarrierDialog::showEvent(event);
}

void ErpRecordDialog::resizeEvent(QResizeEvent *event) {
  ErpBarrierDialog::resizeEvent(event);
  fitBodyHeight();
}

bool ErpRecordDialog::eventFilter(QObject *watched, QEvent *event) {
  // A LayoutRequest reaches the body when its contents change their size needs, such as a field
  // being shown or hidden. The event is only observed and goes on to the base class.
  if (watched == m_body && event->type() == QEvent::LayoutRequest) fitBodyHeight();
  return ErpBarrierDialog::eventFilter(watched, event);
}

void ErpRecordDialog::setMaximumCardHeight(int height) {
  // Negative heights become 0, which fitBodyHeight reads as no cap.
  m_maxCardHeight = qMax(0, height);
  fitBodyHeight();
}

// Gives the scroll area the body's wanted height, or the available height if that is smaller. It
// does nothing until a body is set, so the other methods may call it at any time.
void ErpRecordDialog::fitBodyHeight() {
  if (!m_body || !m_scroll->widget()) return;
  QWidget *holder = m_scroll->widget();
  // Wrapped text needs a height that depends on its width, so such a layout is asked at the
  // holder's real width; its plain size hint could be wrong for that width.
  const int wanted = holder->layout()->hasHeightForWidth() ? holder->layout()->totalHeightForWidth(holder->width())
                                                           : holder->sizeHint().height();
  const int bands = m_titleBar->sizeHint().height() + m_footer->sizeHint().height();
  // With a dialog height of 700 and bands of 130 this leaves 700 - 130 - 32 - 24 = 514, so a body
  // wanting 900 scrolls and one wanting 300 gets 300.
  int available = height() - bands - 2 * kEdge - 24;
  if (m_maxCardHeight > 0) {
    const QMargins shadow = card()->contentsMargins(); // outside the visible box
    // The cap counts the visible box only, so the shadow margins come off as well: a cap of 500
    // with bands of 130 and shadows of 10 and 10 leaves 350.
    available = qMin(available, m_maxCardHeight - bands - shadow.top() - shadow.bottom());
  }
  // The floor is applied last and so wins over both limits. A body that wants less than kMinBody
  // still gets just its own height.
  available = qMax(kMinBody, available);
  m_scroll->setFixedHeight(qMin(wanted, available));
}
