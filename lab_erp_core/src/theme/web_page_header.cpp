/*
 * Lays out a page's title bar as a line with icon and texts plus a trail holding the home button,
 * page name and actions, and moves the trail between that line and a row of its own. The
 * constructor builds the two-row form and then installs a resize watch that calls arrange. arrange
 * acts only when the width crosses the breakpoint, which depends on the number of actions counted
 * at construction.
 */
#include "theme/web_page_header.h"

#include "theme/erp_flow_layout.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_resize_watch.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>

namespace {

// The 22 px icon is centred in the fixed 44 px box: (44 - 22) / 2 = 11.
class IconBox : public QWidget {
public:
  IconBox(const QIcon &icon, QWidget *parent) : QWidget(parent) {
    setFixedSize(44, 44);
    auto *view = new ErpIconView(icon, 22, erpColor(ErpColor::primary), this);
    view->move(11, 11);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(erpColor(ErpHue::sky100));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }
};

// Without a home callback the button takes no focus and shows no hand cursor, yet it is not
// disabled; clicks simply have nothing connected to them.
class HomeGlyph : public QAbstractButton {
public:
  HomeGlyph(bool active, QWidget *parent) : QAbstractButton(parent) {
    setFixedSize(16, 16);
    setToolTip(QStringLiteral("Home"));
    setAccessibleName(QStringLiteral("Home"));
    setObjectName(QStringLiteral("pageHeaderHome"));
    setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
    if (active) setCursor(Qt::PointingHandCursor);
  }

protected:
  // The cursor shape doubles as the active flag: only a button with the hand cursor turns primary
  // under the mouse. Changing the cursor elsewhere would therefore change this colour too.
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.drawPixmap(rect(), ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::home), size(),
                                          erpColor(underMouse() && cursor().shape() == Qt::PointingHandCursor
                                                       ? ErpColor::primary
                                                       : ErpColor::textMuted),
                                          devicePixelRatioF()));
  }
};

} // namespace

WebPageHeader::WebPageHeader(const QIcon &icon, const QString &title, const QString &subtitle, const QString &pageLabel,
                             const QList<QWidget *> &actions, std::function<void()> onHome, QWidget *parent)
    : QWidget(parent), m_actionCount(int(actions.size())) {
  setObjectName(QStringLiteral("webPageHeader"));
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 14);
  m_column->setSpacing(8);

  m_line = new QHBoxLayout;
  m_line->setSpacing(0);
  m_line->addWidget(new IconBox(icon, this), 0, Qt::AlignVCenter);
  m_line->addSpacing(12);
  auto *texts = new QVBoxLayout;
  texts->setSpacing(2);
  m_title = new ErpTextLabel(title, 19, 800, erpColor(ErpColor::text), this, -0.2);
  m_title->setObjectName(QStringLiteral("pageHeaderTitle"));
  m_subtitle = new ErpTextLabel(subtitle, 12.5, 400, erpColor(ErpColor::textMuted), this);
  m_subtitle->setObjectName(QStringLiteral("pageHeaderSubtitle"));
  for (auto *l : {m_title, m_subtitle}) {
    // Ignored width lets the texts shrink, so a long title does not hold the window wide.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    texts->addWidget(l);
  }
  // On a narrow screen the subtitle goes on over a second line.
  m_subtitle->setWordWrap(true);
  m_line->addLayout(texts, 1);
  m_column->addLayout(m_line);

  m_trail = new QWidget(this);
  m_trail->setObjectName(QStringLiteral("pageHeaderTrail"));
  m_flow = new ErpFlowLayout(8, 8, m_trail);
  // The actions end level with the cards' drawn edge below them (a card's
  // shadow takes half its blur of 8 inside its box), not past it.
  m_flow->setContentsMargins(0, 0, 4, 0);
  m_home = new HomeGlyph(bool(onHome), m_trail);
  if (onHome) {
    // The lambda holds its own copy of the callback, and the header as context object ends the
    // connection when it is destroyed.
    connect(m_home, &QAbstractButton::clicked, this, [onHome] { onHome(); });
  }
  m_flow->addWidget(m_home);
  auto *slash = new ErpTextLabel(QStringLiteral("/"), 12, 400, erpColor(ErpColor::textMuted), m_trail);
  slash->setContentsMargins(6, 0, 6, 0);
  m_flow->addWidget(slash);
  auto *page = new ErpTextLabel(pageLabel, 12.5, 700, erpColor(ErpColor::primary), m_trail);
  page->setObjectName(QStringLiteral("pageHeaderPageLabel"));
  m_flow->addWidget(page);
  if (!actions.isEmpty()) {
    // A fixed gap sets the actions apart from the crumb; it is added only when there are actions,
    // so a bare crumb has no trailing space.
    m_flow->addItem(new QSpacerItem(14, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    for (QWidget *a : actions) m_flow->addWidget(a);
  }
  m_column->addWidget(m_trail);
  // Must describe the layout just built, because arrange returns early when the state already
  // matches.
  m_singleRow = false;
  new ErpResizeWatch(this, [this](int w) { arrange(w); });
}

// With two actions a width of 1000 is above 860 and gives one row; with three the limit is 1380,
// so the same width keeps two rows.
void WebPageHeader::arrange(int width) {
  bool single = width >= breakpoint();
  if (single == m_singleRow) return;
  m_singleRow = single;
  if (single) {
    // The trail remains a child of the header throughout; only its place in the layouts changes.
    m_column->removeWidget(m_trail);
    m_line->addSpacing(12);
    m_line->addWidget(m_trail, 0, Qt::AlignVCenter);
    // The crumb and each action keep 8 apart: packed at the end of the row
    // they used to touch one another.
    m_flow->setSpacings(8, 8);
    m_flow->setAlignRight(true);
  } else {
    // The trail has to leave first, so that the spacing added for the single row becomes the last
    // item: five items drop to four, and index 3 is that spacing. takeAt hands over ownership,
    // hence the delete. Left in place, the spacing would pile up by 12 px with each switch.
    m_line->removeWidget(m_trail);
    delete m_line->takeAt(m_line->count() - 1); // the 12 px spacing before the trail
    m_column->addWidget(m_trail);
    m_flow->setSpacings(8, 8);
    m_flow->setAlignRight(false);
  }
}

void WebPageHeader::setTitle(const QString &title) { m_title->setText(title); }

void WebPageHeader::setSubtitle(const QString &subtitle) { m_subtitle->setText(subtitle); }

QString WebPageHeader::title() const { return m_title->text(); }

QString WebPageHeader::subtitle() const { return m_subtitle->text(); }
