/*
 * Builds the reports page once and afterwards pushes values into it. The constructor stacks the
 * figure tiles and the card in a scroll area and keeps pointers to the parts that change;
 * refresh() then copies a computed ReportsDirectory, plus the loading flag and selected tab from
 * the shared state, into them. User input goes the other way: pills and pager buttons call methods
 * on the state, while the export, create and patient buttons run the supplied callbacks. None of
 * these clicks calls refresh() here, so the page shows their effect once the code holding the view
 * does.
 */
#include "ui/reports/reports_directory_view.h"

#include "pages/reports/reports_screen_state.h"
#include "theme/erp_components.h"
#include "theme/erp_resize_watch.h"
#include "theme/erp_theme.h"
#include "ui/reports/reports_filter_toolbar.h"
#include "ui/reports/reports_table.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The SVG is parsed on the first call and the icon kept for later ones. Its black stroke is just a
// mask: the pill tints it with its own colour when it paints.
QIcon doubleCheckIcon() {
  static const QIcon icon = ErpIcons::fromSvg(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' "
      "stroke-linecap='round' stroke-linejoin='round'><path d='M2 12l5 5L17 7'/><path d='M12 16l1 1 9-10'/></svg>");
  return icon;
}

// The button is returned without a parent, so the caller must put it in a layout or card that
// takes ownership.
QPushButton *headerButton(const QString &text, const QIcon &icon, ErpButtonKind kind, const char *name) {
  auto *b = new QPushButton(icon, text);
  b->setObjectName(QString::fromLatin1(name));
  ErpTheme::setButtonKind(b, kind);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}
} // namespace

// A figure tile: a 44 px tinted disc with the icon, the label in small grey
// capitals, the figure in large bold type with its caption beside it.
class ReportsMetricCard : public ErpCardFrame {
  // Shared by the text margin in the constructor and the disc in paintInside, which must agree or
  // the text would run over the disc. The text starts at 14 + 44 + 12 = 70 px.
  static constexpr int kDiscLeft = 14;

public:
  ReportsMetricCard(const QIcon &icon, const QColor &disc, const QColor &iconColor, const QString &label,
                    const QColor &valueColor, const QColor &captionColor, QWidget *parent)
      : ErpCardFrame(parent), m_icon(icon), m_disc(disc), m_iconColor(iconColor) {
    setRadius(12);
    setFill(Qt::white);
    setBorder(erpColor(ErpColor::border));
    setShadow({withAlphaFraction(Qt::black, 0.03), 2, 6});
    auto *column = new QVBoxLayout(this);
    // 14 px around the disc and beside the text: the longest label ("TODAY'S
    // REQUISITIONS") stays whole in a quarter of a 1280 px window at 150 %.
    column->setContentsMargins(kDiscLeft + 44 + 12, 14, 12, 14);
    column->setSpacing(4);
    auto *title = new ErpTextLabel(label, 10.5, 800, erpColor(ErpColor::textMuted), this, 0.5);
    // With an ignored width the label's text sets no minimum for the card, so the grid can make
    // four equal tiles narrow.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(title);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // The figure keeps its natural width, and the caption after it has the stretch and takes what
    // is left, giving way first when the tile is narrow.
    m_value = new ErpTextLabel(QString(), 22, 800, valueColor, this);
    m_value->setObjectName(QStringLiteral("reportsTileValue"));
    line->addWidget(m_value, 0, Qt::AlignBottom);
    m_caption = new ErpTextLabel(QString(), 11.5, 600, captionColor, this);
    m_caption->setObjectName(QStringLiteral("reportsTileCaption"));
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(m_caption, 1, Qt::AlignBottom);
    column->addLayout(line);
  }
  // Unchanged texts are skipped, so a refresh with the same figures causes no new layout or paint.
  // Leaving out the caption clears it, as the balance tile does.
  void setValue(const QString &value, const QString &caption = QString()) {
    if (m_value->text() != value) m_value->setText(value);
    if (m_caption->text() != caption) m_caption->setText(caption);
  }
  QString value() const { return m_value->text(); }
  QString caption() const { return m_caption->text(); }

protected:
  bool paintsInside() const override { return true; }
  void paintInside(QPainter &p, const QRectF &box) override {
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is centred on the box's height, not on the text: in a box 100 px high it runs from
    // 28 to 72. Half of 44 is the 22 subtracted here.
    const QRectF disc(box.left() + kDiscLeft, box.center().y() - 22, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(m_disc);
    p.drawEllipse(disc);
    const QRect icon = QRectF(disc.center().x() - 11, disc.center().y() - 11, 22, 22).toRect();
    // Tinting at the device pixel ratio keeps the icon sharp on scaled screens.
    p.drawPixmap(icon, ErpIcons::tinted(m_icon, icon.size(), m_iconColor, devicePixelRatioF()));
  }

private:
  QIcon m_icon;
  QColor m_disc, m_iconColor;
  ErpTextLabel *m_value;
  ErpTextLabel *m_caption;
};

// A status pill: icon, label and a count chip; filled blue while selected.
class ReportsStatusPill : public QAbstractButton {
public:
  // The button is not checkable: a click leaves its look alone, and the selected state comes in
  // through setState. Tab focus without click focus means the focus ring appears for keyboard
  // users and not after a mouse click.
  ReportsStatusPill(const QString &key, const QString &label, const QIcon &icon, const QColor &color, QWidget *parent)
      : QAbstractButton(parent), m_key(key), m_color(color) {
    setText(label);
    setIcon(icon);
    setAccessibleName(label);
    setFont(ErpTheme::font(12.5, 700));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }
  const QString &key() const { return m_key; }
  // The count is part of the width, so going from 9 to 10 needs updateGeometry() for the flow
  // layout to make room, besides the repaint. An unchanged state returns early, which keeps
  // frequent refreshes cheap.
  void setState(bool selected, qint64 count) {
    if (selected == m_selected && count == m_count) return;
    m_selected = selected;
    m_count = count;
    setAccessibleDescription(QString::number(count));
    updateGeometry();
    update();
  }
  bool isSelectedPill() const { return m_selected; }
  qint64 count() const { return m_count; }
  // Adds up the same steps that paintEvent walks through, so a change to one needs the other. With
  // a 50 px label, a 14 px count and an icon: 14 + 22 + 50 + 8 + (14 + 14) + 12 = 134 px. The chip
  // then ends at 122, leaving 12 px on the right.
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    const QFontMetrics small(countFont());
    const int iconPart = icon().isNull() ? 0 : 16 + 6;
    return QSize(14 + iconPart + fm.horizontalAdvance(text()) + 8 + small.horizontalAdvance(countText()) + 14 + 12, 34);
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // On the blue fill both the text and the icon turn white; otherwise the pill's own colour
    // marks the icon and count, and the label stays in the text colour.
    const QColor ink = m_selected ? erpColor(ErpColor::white) : erpColor(ErpColor::text);
    const QColor accent = m_selected ? erpColor(ErpColor::white) : m_color;
    if (m_selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(erpColor(ErpColor::primary));
      p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    } else if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlphaFraction(m_color, 0.08));
      p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
    // The ring lies 2 px inside the pill, with its radius reduced by the same 2 px so the curves
    // stay parallel. It is white on a selected pill because the primary colour would vanish
    // against the fill.
    if (hasFocus()) {
      p.setPen(QPen(erpColor(m_selected ? ErpColor::white : ErpColor::primary), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(2, 2, -2, -2), box.height() / 2 - 2, box.height() / 2 - 2);
    }
    int x = 14;
    if (!icon().isNull()) {
      p.drawPixmap(QRect(x, (height() - 16) / 2, 16, 16),
                   ErpIcons::tinted(icon(), QSize(16, 16), accent, devicePixelRatioF()));
      // 16 px of icon and a 6 px gap, as in sizeHint. Without an icon the label starts at 14.
      x += 22;
    }
    const QFontMetrics fm(font());
    p.setFont(font());
    p.setPen(ink);
    p.drawText(QRect(x, 0, fm.horizontalAdvance(text()) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += fm.horizontalAdvance(text()) + 8;
    const QFontMetrics small(countFont());
    const QRectF chip(x, (height() - 20) / 2.0, small.horizontalAdvance(countText()) + 14, 20);
    p.setBrush(m_selected ? withAlphaFraction(Qt::white, 0.22) : withAlphaFraction(m_color, 0.14));
    p.setPen(m_selected ? Qt::NoPen : QPen(withAlphaFraction(m_color, 0.30), 1));
    p.drawRoundedRect(chip, 10, 10);
    p.setFont(countFont());
    p.setPen(accent);
    p.drawText(chip, Qt::AlignCenter, countText());
  }
  // paintEvent reads underMouse() for the hover tint, so entering and leaving must each ask for a
  // repaint. update() merely schedules it, which is why it can come before the base call.
  void enterEvent(QEnterEvent *e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent *e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

private:
  QString countText() const { return QString::number(m_count); }
  static QFont countFont() { return ErpTheme::font(11, 800); }

  QString m_key;
  QColor m_color;
  bool m_selected = false;
  qint64 m_count = 0;
};

// The thin blue bar shown while a reload runs: a segment sweeping across.
class ReportsLoadingBar : public QWidget {
public:
  explicit ReportsLoadingBar(QWidget *parent) : QWidget(parent) {
    setFixedHeight(3);
    // A sweep takes 100 ticks, as the phase runs from 0 to 198 in steps of 2; at 16 ms a tick that
    // is about 1.6 seconds.
    m_timer.setInterval(16);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
      m_phase = (m_phase + 2) % 200;
      update();
    });
  }

protected:
  // Visibility drives the animation: refresh() just shows or hides the bar, and a hidden bar costs
  // no timer ticks. The phase is kept, so the sweep resumes where it stopped.
  void showEvent(QShowEvent *) override { m_timer.start(); }
  void hideEvent(QHideEvent *) override { m_timer.stop(); }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), withAlphaFraction(erpColor(ErpColor::primary), 0.15));
    const double w = width() * 0.3;
    // The segment starts fully off the left edge and leaves at the right. For a 1000 px bar w is
    // 300: phase 0 gives x = -300, phase 100 gives 350 and phase 198 gives 987, so the jump back
    // to 0 is barely seen.
    const double x = (width() + w) * m_phase / 200.0 - w;
    p.fillRect(QRectF(x, 0, w, height()), erpColor(ErpColor::primary));
  }

private:
  QTimer m_timer;
  int m_phase = 0;
};

// The state is held by reference and used in click handlers and in refresh(), so it must outlive
// the view. The figures and rows stay blank until the first refresh().
ReportsDirectoryView::ReportsDirectoryView(ReportsScreenState &state, ReportsDirectoryActions actions, QWidget *parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("reportsDirectory"));
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("reportsScroll"));
  // The content follows the viewport's width and scrolls vertically. With the horizontal bar off,
  // the parts inside have to adapt to narrow windows themselves, which the tile grid, the toolbar
  // and the footer do.
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(m_scroll);

  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("reportsContent"));
  // Placed while empty, so the scroll area measures it once, at its size
  // (as addErpPageColumn does).
  m_scroll->setWidget(content);
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  column->addWidget(buildTiles());
  column->addSpacing(16);
  column->addWidget(buildCard());
  column->addStretch(1);
  new ErpResizeWatch(content, [this](int width) {
    // The 40 is the column's left and right margin together. A content width of 1000 leaves 960
    // and gives four tiles in a row, 999 gives two, and below 600 they stand in one column.
    m_tiles->setColumns(width - 40 >= 960 ? 4 : width - 40 >= 560 ? 2 : 1);
  });
}

// The tiles are made without a parent and handed to the grid in reading order. Their pointers are
// kept because refresh() fills in the figures.
QWidget *ReportsDirectoryView::buildTiles() {
  m_today = new ReportsMetricCard(ErpIcons::glyph(ErpGlyph::report), erpColor(ErpColor::primaryTint),
                                  erpColor(ErpColor::primary), QStringLiteral("TODAY'S REQUISITIONS"),
                                  erpColor(ErpColor::text), erpColor(ErpColor::textMuted), nullptr);
  m_today->setObjectName(QStringLiteral("reportsTileToday"));
  m_pending = new ReportsMetricCard(ErpIcons::glyph(ErpGlyph::science), erpColor(ErpColor::warningSoft),
                                    erpColor(ErpColor::warning), QStringLiteral("PENDING TESTING"),
                                    erpColor(ErpColor::text), erpColor(ErpColor::warning), nullptr);
  m_pending->setObjectName(QStringLiteral("reportsTilePending"));
  m_verified = new ReportsMetricCard(ErpIcons::glyph(ErpGlyph::checkCircle), erpColor(ErpColor::successTint),
                                     erpColor(ErpColor::verified), QStringLiteral("VERIFIED & FINALIZED"),
                                     erpColor(ErpColor::text), erpColor(ErpColor::verified), nullptr);
  m_verified->setObjectName(QStringLiteral("reportsTileVerified"));
  // The one tile whose figure itself is in the error colour; the others colour just the icon and
  // caption.
  m_due = new ReportsMetricCard(ErpIcons::glyph(ErpGlyph::wallet), erpColor(ErpColor::errorTint),
                                erpColor(ErpColor::error), QStringLiteral("TOTAL BALANCE DUE"),
                                erpColor(ErpColor::error), erpColor(ErpColor::textMuted), nullptr);
  m_due->setObjectName(QStringLiteral("reportsTileDue"));
  m_tiles = new WebResponsiveGrid(4, 12, {m_today, m_pending, m_verified, m_due});
  return m_tiles;
}

// Stacks pill band, toolbar, divider, loading bar, table, loading text, empty view and footer
// without gaps. Table, loading text and empty view are alternatives for the same place: all three
// are built here, and refresh() shows one of them.
QWidget *ReportsDirectoryView::buildCard() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The pill bar on its pale band.
  auto *band = new ErpCardFrame;
  band->setObjectName(QStringLiteral("reportsPillBar"));
  band->setRadius(0);
  band->setFill(erpColor(ErpColor::fillSubtle));
  auto *pills = new ErpFlowLayout(8, 8, band);
  pills->setContentsMargins(16, 10, 16, 10);
  struct Look {
    QIcon icon;
    QRgb color;
  };
  // Matched by position to ReportsDirectory::statusPills(), so the two lists must keep the same
  // order and that list may hold no more than five entries. The first pill has a null icon and is
  // drawn without one.
  const Look looks[5] = {{QIcon(), ErpColor::textMuted},
                         {ErpIcons::glyph(ErpGlyph::flask), ErpColor::textMuted},
                         {ErpIcons::glyph(ErpGlyph::refresh), ErpColor::warning},
                         {ErpIcons::glyph(ErpGlyph::check), ErpColor::secondary},
                         {doubleCheckIcon(), ErpColor::verified}};
  for (int i = 0; i < ReportsDirectory::statusPills().size(); ++i) {
    const ReportsFilterOption &o = ReportsDirectory::statusPills().at(i);
    auto *pill = new ReportsStatusPill(o.value, o.label, looks[i].icon, erpColor(looks[i].color), band);
    pill->setObjectName(QStringLiteral("reportsPill_") + o.value);
    // The key is copied into the handler, so it does not depend on the option or the pill. The
    // click changes the state alone; the blue fill moves at the next refresh().
    connect(pill, &QAbstractButton::clicked, this, [this, key = o.value] { m_state.selectStatusTab(key); });
    pills->addWidget(pill);
    m_pills.append(pill);
  }
  column->addWidget(band);

  m_toolbar = new ReportsFilterToolbar(m_state);
  column->addWidget(m_toolbar);
  auto *divider = new QWidget;
  divider->setFixedHeight(1);
  // A plain QWidget paints no background of its own accord; this makes it fill itself with the
  // palette's Window colour set below.
  divider->setAutoFillBackground(true);
  QPalette pal = divider->palette();
  pal.setColor(QPalette::Window, erpColor(ErpColor::border));
  divider->setPalette(pal);
  column->addWidget(divider);
  m_loadingBar = new ReportsLoadingBar(body);
  m_loadingBar->setObjectName(QStringLiteral("reportsLoadingBar"));
  column->addWidget(m_loadingBar);

  // The table gets its row callbacks now and its rows later, from refresh(). The scroll wrapper is
  // what refresh() shows and hides, and the table goes with it.
  m_table = new ReportsTable(m_actions.rows);
  m_tableScroll = new ErpDataTableScroll(m_table);
  m_tableScroll->setObjectName(QStringLiteral("reportsTableScroll"));
  column->addWidget(m_tableScroll);
  m_loadingText =
      new ErpTextLabel(QStringLiteral("Loading diagnostic reports..."), 13, 500, erpColor(ErpColor::textMuted), body);
  m_loadingText->setObjectName(QStringLiteral("reportsLoadingText"));
  m_loadingText->setAlignment(Qt::AlignCenter);
  m_loadingText->setMinimumHeight(120);
  column->addWidget(m_loadingText);
  m_empty = buildEmptyState();
  column->addWidget(m_empty);
  m_footer = buildFooter();
  column->addWidget(m_footer);

  m_export = headerButton(QStringLiteral("Export Excel/CSV"), ErpIcons::glyph(ErpGlyph::download),
                          ErpButtonKind::outlined, "reportsExport");
  // Replaces the plain glyph passed above with one in the success colour.
  m_export->setIcon(ErpIcons::glyph(ErpGlyph::download, erpColor(ErpColor::success)));
  connect(m_export, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so the test lets the owner leave an action unset; the
    // button then does nothing. The other action buttons follow the same pattern.
    if (m_actions.exportCsv) m_actions.exportCsv();
  });
  QPushButton *create = headerButton(QStringLiteral("Create Diagnostic Report"),
                                     ErpIcons::glyph(ErpGlyph::add, Qt::white), ErpButtonKind::filled, "reportsCreate");
  connect(create, &QPushButton::clicked, this, [this] {
    if (m_actions.createReport) m_actions.createReport();
  });
  QPushButton *patient = headerButton(QStringLiteral("New Patient Entry"),
                                      ErpIcons::glyph(ErpGlyph::personAdd, erpColor(ErpColor::primary)),
                                      ErpButtonKind::outlined, "reportsNewPatient");
  connect(patient, &QPushButton::clicked, this, [this] {
    if (m_actions.newPatient) m_actions.newPatient();
  });
  // The header buttons and the finished body are handed to the card together. The body's zero
  // margins let the pill band and divider reach the card's edges.
  auto *card = new WebOutlineCard(
      WindowsAppProfile::instance(), ErpIcons::glyph(ErpGlyph::report),
      QStringLiteral("Diagnostic Test Reports Directory"),
      QStringLiteral("Manage diagnostic requisitions, test findings accessioning, biological intervals and NABL "
                     "report printing."),
      {m_export, create, patient}, body, QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("reportsCard"));
  return card;
}

// Shown when there are no rows and nothing is loading. Its button runs the same createReport
// callback as the one in the card's header, but has its own object name so the two can be told
// apart.
QWidget *ReportsDirectoryView::buildEmptyState() {
  auto *empty = new QWidget;
  empty->setObjectName(QStringLiteral("reportsEmpty"));
  auto *column = new QVBoxLayout(empty);
  column->setContentsMargins(24, 40, 24, 40);
  column->setSpacing(8);
  column->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::report), 44, erpColor(ErpColor::hint), empty), 0,
                    Qt::AlignHCenter);
  auto *title =
      new ErpTextLabel(QStringLiteral("No diagnostic reports found"), 15, 800, erpColor(ErpColor::text), empty);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto *text = new ErpTextLabel(QStringLiteral("No test records matched your filter criteria. Create a new test "
                                               "requisition to get started."),
                                12.5, 500, erpColor(ErpColor::textMuted), empty);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text);
  column->addSpacing(8);
  QPushButton *create =
      headerButton(QStringLiteral("Create Diagnostic Report"), ErpIcons::glyph(ErpGlyph::add, Qt::white),
                   ErpButtonKind::filled, "reportsEmptyCreate");
  create->setParent(empty);
  connect(create, &QPushButton::clicked, this, [this] {
    if (m_actions.createReport) m_actions.createReport();
  });
  column->addWidget(create, 0, Qt::AlignHCenter);
  return empty;
}

QWidget *ReportsDirectoryView::buildFooter() {
  auto *footer = new QWidget;
  footer->setObjectName(QStringLiteral("reportsFooter"));
  // A QBoxLayout and not a QHBoxLayout, because the direction is switched below when the width
  // changes.
  auto *line = new QBoxLayout(QBoxLayout::LeftToRight, footer);
  line->setContentsMargins(16, 12, 16, 14);
  line->setSpacing(10);
  m_footerText = new ErpTextLabel(QString(), 12, 500, erpColor(ErpColor::textMuted), footer);
  m_footerText->setObjectName(QStringLiteral("reportsFooterText"));
  line->addWidget(m_footerText, 1);
  // Both buttons and the badge sit in a widget of their own, so refresh() can hide the pager as a
  // whole while the footer text stays.
  m_pager = new QWidget(footer);
  auto *pager = new QHBoxLayout(m_pager);
  pager->setContentsMargins(0, 0, 0, 0);
  pager->setSpacing(8);
  m_previous = new QPushButton(QStringLiteral("Previous"), m_pager);
  m_previous->setObjectName(QStringLiteral("reportsPrevious"));
  // No range check here or for Next: refresh() disables the button at the ends through
  // canGoPrevious() and canGoNext().
  connect(m_previous, &QPushButton::clicked, this, [this] { m_state.previousPage(); });
  m_pageBadge = new ErpPillLabel(QString(), 12, 800, erpColor(ErpColor::white), erpColor(ErpColor::primary), 8,
                                 QMarginsF(12, 6, 12, 6), m_pager);
  m_pageBadge->setObjectName(QStringLiteral("reportsPageBadge"));
  m_next = new QPushButton(QStringLiteral("Next"), m_pager);
  m_next->setObjectName(QStringLiteral("reportsNext"));
  connect(m_next, &QPushButton::clicked, this, [this] { m_state.nextPage(); });
  pager->addWidget(m_previous);
  pager->addWidget(m_pageBadge);
  pager->addWidget(m_next);
  line->addWidget(m_pager, 0, Qt::AlignRight);
  new ErpResizeWatch(footer, [line](int width) {
    // From 520 px the text and pager stand side by side; at 519 the pager moves below the text.
    line->setDirection(width >= 520 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  });
  return footer;
}

// Safe to repeat at any time after construction: it sets values on existing widgets and creates
// none itself. The directory supplies the texts and counts, while the selected tab and the loading
// flag are read from the state, so both should describe the same moment.
void ReportsDirectoryView::refresh(const ReportsDirectory &d) {
  m_today->setValue(d.todayText(), d.allCaption());
  m_pending->setValue(d.pendingText(), QStringLiteral("Awaiting Results"));
  m_verified->setValue(d.verifiedText(), QStringLiteral("Ready to Dispatch"));
  m_due->setValue(d.dueText());
  for (ReportsStatusPill *pill : std::as_const(m_pills))
    pill->setState(pill->key() == m_state.statusTab, d.pillCount(pill->key()));
  m_toolbar->refresh(d);
  m_loadingBar->setVisible(m_state.loading);

  QList<ReportRow> rows;
  rows.reserve(d.rows.size());
  for (const DiagnosticReportModel &r : d.rows) rows.append(ReportRow::forReport(r, d.currency));
  // Comparing the finished rows, not the models, means a refresh that changes just the loading
  // flag or a filter leaves the table untouched. m_drawnRows must be updated along with setRows,
  // or later comparisons would be against rows no longer shown.
  if (rows != m_drawnRows) {
    m_drawnRows = rows;
    m_table->setRows(rows);
  }
  // Rows win over loading: during a reload the old rows stay visible under the loading bar. With
  // no rows, the loading text shows while loading and the empty view afterwards, so "not found"
  // never appears before an answer is in.
  const bool hasRows = !rows.isEmpty();
  m_tableScroll->setVisible(hasRows);
  m_loadingText->setVisible(!hasRows && m_state.loading);
  m_empty->setVisible(!hasRows && !m_state.loading);

  m_footer->setVisible(d.showFooter());
  m_footerText->setText(d.footerText());
  m_pager->setVisible(d.showPager());
  m_pageBadge->setText(d.pageBadgeText());
  m_previous->setEnabled(d.canGoPrevious());
  m_next->setEnabled(d.canGoNext());
}

void ReportsDirectoryView::setExporting(bool exporting) {
  // A disabled button cannot start a second export. The caller must pass false when the export
  // ends, also when it fails, or the button stays disabled; the idle label repeats the one set in
  // buildCard().
  m_export->setEnabled(!exporting);
  m_export->setText(exporting ? QStringLiteral("Exporting...") : QStringLiteral("Export Excel/CSV"));
}
