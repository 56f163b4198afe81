#include "ui/dashboard_screen.h"

#include "models/number_text.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_components.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QtMath>

namespace {

QColor argb(quint32 v) { return QColor::fromRgba(v); }

constexpr double kBarMaxHeight = 124;
constexpr double kBarMinHeight = 5;
constexpr double kArcGap = 0.04;

QLabel *wrapped(const QString &text, double px, int weight, const QColor &color, int maxLines = 0) {
  auto *label = new QLabel(text);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(ErpTheme::font(px, weight));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  if (maxLines > 0) label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines + 2);
  return label;
}

// A row of sections that stands them one under the other below a width.
class ResponsiveBand : public QWidget {
public:
  ResponsiveBand(int breakpoint, const QList<std::pair<QWidget *, int>> &parts) : m_breakpoint(breakpoint) {
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);
    for (const auto &[widget, stretch] : parts) {
      if (stretch > 0) widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
      m_layout->addWidget(widget, stretch, Qt::AlignTop);
      m_stretches.append(stretch);
    }
  }
  bool isRow() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

protected:
  void resizeEvent(QResizeEvent *event) override {
    const bool row = event->size().width() >= m_breakpoint;
    if (row != isRow()) {
      m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
      for (int i = 0; i < m_layout->count(); ++i) {
        m_layout->setStretch(i, row ? m_stretches[i] : 0);
        m_layout->setAlignment(m_layout->itemAt(i)->widget(), row ? Qt::AlignTop : Qt::Alignment());
      }
    }
    QWidget::resizeEvent(event);
  }

private:
  int m_breakpoint;
  QBoxLayout *m_layout;
  QList<int> m_stretches;
};

// The tile grid, choosing its columns from its width.
class TileGrid : public WebResponsiveGrid {
public:
  using WebResponsiveGrid::WebResponsiveGrid;

protected:
  void resizeEvent(QResizeEvent *event) override {
    const int columns = DashboardScreen::tileColumns(event->size().width());
    if (columns != this->columns()) setColumns(columns);
    WebResponsiveGrid::resizeEvent(event);
  }
};

QWidget *cardHeader(ErpGlyph glyph, double glyphSize, double gap, const QString &title, QWidget *trailing = nullptr) {
  auto *row = new QWidget;
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(int(gap));
  layout->addWidget(new ErpIconView(ErpIcons::glyph(glyph), int(glyphSize), argb(0xFF0066FF)));
  layout->addWidget(new ErpTextLabel(title, 15, 800, argb(0xFF0F172A)), 1);
  if (trailing) layout->addWidget(trailing);
  return row;
}

// The small swatch and caption of a chart legend.
QWidget *legendDot(const QColor &color, const QString &label) {
  auto *w = new QWidget;
  auto *row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  auto *dot = new QWidget;
  dot->setFixedSize(10, 10);
  dot->setAttribute(Qt::WA_StyledBackground, true);
  dot->setStyleSheet(QStringLiteral("background:%1;border-radius:3px;").arg(color.name()));
  row->addWidget(dot);
  row->addWidget(new ErpTextLabel(label, 12, 600, argb(0xFF334155)));
  return w;
}

// A tinted action tile.
QWidget *quickActionTile(ErpGlyph glyph, const QString &label, const QColor &background, const QColor &accent,
                         std::function<void()> onTap) {
  auto *tile = new QPushButton;
  tile->setObjectName(QStringLiteral("quickAction"));
  tile->setAccessibleName(label);
  tile->setCursor(Qt::PointingHandCursor);
  const QColor border = withAlphaFraction(accent, 0.2);
  tile->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid rgba(%2,%3,%4,%5);border-radius:10px;}"
                                     "QPushButton:hover{background:%6;}")
                          .arg(background.name())
                          .arg(border.red())
                          .arg(border.green())
                          .arg(border.blue())
                          .arg(border.alpha())
                          .arg(background.darker(104).name()));
  auto *row = new QHBoxLayout(tile);
  row->setContentsMargins(12, 14, 12, 14);
  row->setSpacing(10);
  auto *box = new QWidget;
  box->setFixedSize(34, 34);
  box->setAttribute(Qt::WA_StyledBackground, true);
  box->setStyleSheet(QStringLiteral("background:white;border-radius:8px;"));
  auto *boxRow = new QHBoxLayout(box);
  boxRow->setContentsMargins(7, 7, 7, 7);
  boxRow->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 19, accent));
  row->addWidget(box);
  auto *text = new ErpTextLabel(label, 13, 700, accent);
  row->addWidget(text, 1);
  for (QWidget *child : tile->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  tile->setMinimumHeight(62);
  QObject::connect(tile, &QPushButton::clicked, tile, [onTap] {
    if (onTap) onTap();
  });
  return tile;
}

// A button whose label is followed by a glyph. QPushButton always draws its
// icon before the text, so the two are laid out inside the button instead.
QPushButton *labelThenGlyphButton(const QString &text, double px, const QColor &color, ErpGlyph glyph,
                                  int glyphSize, const QMargins &padding) {
  auto *button = new QPushButton;
  button->setAccessibleName(text);
  button->setCursor(Qt::PointingHandCursor);
  auto *row = new QHBoxLayout(button);
  row->setContentsMargins(padding);
  row->setSpacing(6);
  auto *label = new ErpTextLabel(text, px, 700, color);
  label->setObjectName(QStringLiteral("buttonLabel"));
  row->addWidget(label);
  auto *icon = new ErpIconView(ErpIcons::glyph(glyph), glyphSize, color);
  icon->setObjectName(QStringLiteral("buttonGlyph"));
  row->addWidget(icon);
  for (QWidget *child : button->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
  button->setFixedSize(row->sizeHint());
  return button;
}

QPushButton *textButton(const QString &text, std::function<void()> onTap) {
  auto *button = new QPushButton(text);
  ErpTheme::setButtonKind(button, ErpButtonKind::text);
  QObject::connect(button, &QPushButton::clicked, button, [onTap] {
    if (onTap) onTap();
  });
  return button;
}

} // namespace

// ---- Figures ----------------------------------------------------------------------

int DashboardScreen::tileColumns(double width) {
  if (width >= 980) return 4;
  if (width >= 560) return 2;
  return 1;
}

double DashboardScreen::barHeight(double value, double scale) {
  if (scale <= 0) scale = 1;
  return qMax(kBarMinHeight, value / scale * kBarMaxHeight);
}

QString DashboardScreen::announcementText(const Json &announcement) {
  const Json title = jsonAt(announcement, "title");
  const Json message = jsonAt(announcement, "message");
  return (title.is_null() ? QStringLiteral("Announcement") : jsonTextForm(title)) + QStringLiteral(": ") +
         (message.is_null() ? QString() : jsonTextForm(message));
}

QList<DashboardScreen::OverviewSegment> DashboardScreen::overviewSegments(const QList<Json> &chart) {
  static const quint32 palette[] = {0xFF0066FF, 0xFF10B981, 0xFF6D28D9, 0xFFFF8800};
  QList<OverviewSegment> segments;
  for (int i = 0; i < chart.size(); ++i) {
    const Json &entry = chart[i];
    const Json pctValue = jsonAt(entry, "pct");
    bool whole = false;
    const int pct = pctValue.is_null() ? 0 : jsonTextForm(pctValue).toInt(&whole);
    if (!whole || pct <= 0) continue;
    QString hex = jsonAt(entry, "color").is_null() ? QString() : jsonTextForm(jsonAt(entry, "color"));
    hex.remove(QLatin1Char('#'));
    bool isHex = false;
    const uint rgb = hex.size() == 6 ? hex.toUInt(&isHex, 16) : 0;
    OverviewSegment s;
    s.color = isHex ? QColor::fromRgba(0xFF000000u | rgb) : argb(palette[i % 4]);
    const Json label = jsonAt(entry, "label");
    s.label = label.is_null() ? QStringLiteral("Category") : jsonTextForm(label);
    s.pct = pct;
    segments.append(s);
  }
  return segments;
}

QString DashboardScreen::money(double amount) const {
  return m_store.session()->lab.currencySymbol() + NumberText::fixed(amount, 0);
}

// ---- Screen -----------------------------------------------------------------------

DashboardScreen::DashboardScreen(ErpStore &store, NavigateCallback onNavigate, OpenReportCallback onOpenReport,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_onNavigate(std::move(onNavigate)), m_onOpenReport(std::move(onOpenReport)) {
  setObjectName(QStringLiteral("DashboardScreen"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea;
  m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  column->addWidget(m_scroll);
  refresh();
  connect(&m_store, &ErpStore::changed, this, [this] {
    if (m_store.session()) refresh();
  });
}

void DashboardScreen::refresh() {
  const int scrolled = m_scroll->verticalScrollBar()->value();
  QWidget *old = m_scroll->takeWidget();
  if (old) old->deleteLater();
  m_scroll->setWidget(buildContent());
  m_scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget *DashboardScreen::buildContent() {
  const LabSession &session = *m_store.session();
  const DashboardData &d = m_store.dashboard();
  auto *content = new QWidget;
  content->setObjectName(QStringLiteral("dashboardContent"));
  content->setStyleSheet(QStringLiteral("#dashboardContent{background:#F1F5F9;}"));
  auto *column = new QVBoxLayout(content);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);

  if (!d.announcements.isEmpty()) {
    auto *banner = new QWidget;
    banner->setObjectName(QStringLiteral("announcementBanner"));
    banner->setAttribute(Qt::WA_StyledBackground, true);
    banner->setStyleSheet(QStringLiteral("#announcementBanner{background:white;border:1px solid #E2E8F0;"
                                         "border-left:4px solid #0066FF;border-radius:10px;}"));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    row->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::megaphone), 20, argb(0xFF0066FF)));
    QLabel *text = wrapped(announcementText(d.announcements.first()), 12.5, 500, argb(0xFF334155), 2);
    text->setObjectName(QStringLiteral("announcementText"));
    row->addWidget(text, 1);
    column->addWidget(banner);
    column->addSpacing(14);
  }

  // Welcome card.
  auto *welcome = new QWidget;
  welcome->setObjectName(QStringLiteral("welcomeCard"));
  welcome->setAttribute(Qt::WA_StyledBackground, true);
  welcome->setStyleSheet(QStringLiteral("#welcomeCard{border:1px solid #BAE6FD;border-radius:16px;"
                                        "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #E0F2FE,stop:1 #F0F9FF);}"));
  auto *welcomeTexts = new QWidget;
  welcomeTexts->setAttribute(Qt::WA_TranslucentBackground);
  auto *texts = new QVBoxLayout(welcomeTexts);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(4);
  auto *greeting = new ErpTextLabel(QStringLiteral("Welcome Back, ") + session.user.name + QStringLiteral("!"), 21,
                                    800, argb(0xFF0B2247), nullptr, -0.3);
  greeting->setObjectName(QStringLiteral("welcomeTitle"));
  texts->addWidget(greeting);
  texts->addWidget(wrapped(QStringLiteral("Manage ") + session.lab.name +
                               QStringLiteral(" efficiently — track patient entries, sample pipelines, diagnostic "
                                              "reports, and accounts."),
                           13, 400, argb(0xFF334155), 2));
  auto *newEntry = new QPushButton(ErpIcons::glyph(ErpGlyph::addCircle, Qt::white), QStringLiteral("New Test Entry"));
  newEntry->setObjectName(QStringLiteral("welcomeNewEntry"));
  ErpTheme::setButtonKind(newEntry, ErpButtonKind::filled);
  connect(newEntry, &QPushButton::clicked, this, [this] { m_onNavigate(1); });
  auto *refreshButton = new QPushButton(ErpIcons::glyph(ErpGlyph::refresh), QStringLiteral("Refresh"));
  refreshButton->setObjectName(QStringLiteral("welcomeRefresh"));
  ErpTheme::setButtonKind(refreshButton, ErpButtonKind::outlined);
  connect(refreshButton, &QPushButton::clicked, this, [this] { Async::startDetached(m_store.refreshDashboard()); });
  auto *buttons = new QWidget;
  auto *buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttonRow->setSpacing(8);
  buttonRow->addWidget(newEntry);
  buttonRow->addWidget(refreshButton);
  buttonRow->addStretch(1);
  auto *welcomeBand = new ResponsiveBand(700, {{welcomeTexts, 1}, {buttons, 0}});
  auto *welcomeLayout = new QVBoxLayout(welcome);
  welcomeLayout->setContentsMargins(22, 18, 22, 18);
  welcomeLayout->addWidget(welcomeBand);
  column->addWidget(welcome);
  column->addSpacing(16);

  // Figure tiles.
  const QString symbol = session.lab.currencySymbol();
  QList<QWidget *> tiles = {
      new WebGradientKpiCard(QStringLiteral("Total Patients"), QString::number(d.patientCount),
                             QStringLiteral("Today: ") + QString::number(d.todayPatientCount),
                             ErpIcons::glyph(ErpGlyph::people), {argb(0xFF0062F5), argb(0xFF0077FF)},
                             [this] { m_onNavigate(2); }),
      new WebGradientKpiCard(QStringLiteral("Tests Performed"), QString::number(d.testsPerformedCount),
                             QStringLiteral("Reports: ") + QString::number(d.reportCount),
                             ErpIcons::glyph(ErpGlyph::microscope), {argb(0xFF10B981), argb(0xFF059669)},
                             [this] { m_onNavigate(3); }),
      new WebGradientKpiCard(QStringLiteral("Reports Ready"), QString::number(d.reportsReadyCount),
                             QStringLiteral("Pending: ") + QString::number(d.pendingReportsCount),
                             ErpIcons::glyph(ErpGlyph::checkCircle), {argb(0xFF6D28D9), argb(0xFF7C3AED)},
                             [this] { m_onNavigate(3); }),
      new WebGradientKpiCard(QStringLiteral("Today's Revenue"), money(d.todayRevenue),
                             QStringLiteral("Total: ") + money(d.totalRevenue) + QStringLiteral(" · Due: ") +
                                 money(d.totalDue),
                             ErpIcons::fromSvg(QByteArrayLiteral(
                                 "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' "
                                 "stroke='black' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
                                 "<path d='M6 3h12M6 8h12M6 13l8.5 8M6 13h3a5 5 0 0 0 0-10'/></svg>")),
                             {argb(0xFFEA580C), argb(0xFFFF8800)}, [this] { m_onNavigate(4); }),
  };
  for (QWidget *tile : tiles) tile->setObjectName(QStringLiteral("kpiTile"));
  auto *grid = new TileGrid(4, 14, tiles);
  grid->setObjectName(QStringLiteral("kpiGrid"));
  column->addWidget(grid);
  column->addSpacing(16);

  auto *band1 = new ResponsiveBand(940, {{buildRecentPatientsCard(), 7}, {buildTestStatisticsCard(), 5}});
  band1->setObjectName(QStringLiteral("recentBand"));
  column->addWidget(band1);
  column->addSpacing(16);
  auto *band2 = new ResponsiveBand(
      980, {{buildQuickActionsCard(), 5}, {buildLabOverviewCard(), 3}, {buildPromoCard(), 4}});
  band2->setObjectName(QStringLiteral("actionsBand"));
  column->addWidget(band2);
  column->addStretch(1);
  return content;
}

// ---- Recent patients ------------------------------------------------------------------

QWidget *DashboardScreen::buildRecentPatientsCard() {
  const DashboardData &d = m_store.dashboard();
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  QPushButton *viewAll = labelThenGlyphButton(QStringLiteral("View All"), 13, argb(0xFF0066FF), ErpGlyph::arrowForward,
                                              15, QMargins(10, 6, 10, 6));
  viewAll->setObjectName(QStringLiteral("recentViewAll"));
  viewAll->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;border-radius:8px;}"
                                        "QPushButton:hover{background:#EFF6FF;}"));
  connect(viewAll, &QPushButton::clicked, this, [this] { m_onNavigate(2); });
  auto *header = new QWidget;
  auto *headerLayout = new QVBoxLayout(header);
  headerLayout->setContentsMargins(16, 14, 16, 10);
  headerLayout->addWidget(cardHeader(ErpGlyph::people, 19, 8, QStringLiteral("Recent Patients"), viewAll));
  column->addWidget(header);
  auto *divider = new QFrame;
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background:#E2E8F0;"));
  column->addWidget(divider);

  if (d.recentPatients.isEmpty() && d.recentReports.isEmpty()) {
    auto *empty = new ErpTextLabel(QStringLiteral("No recent patients registered yet."), 13, 500, argb(0xFF64748B));
    empty->setObjectName(QStringLiteral("recentEmpty"));
    empty->setContentsMargins(24, 24, 24, 24);
    column->addWidget(empty);
  } else {
    auto *table = new QWidget;
    table->setObjectName(QStringLiteral("recentTable"));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(16, 8, 16, 12);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    const bool patients = !d.recentPatients.isEmpty();
    const QStringList headings =
        patients ? QStringList{QStringLiteral("#"), QStringLiteral("Patient Name"), QStringLiteral("Mobile"),
                               QStringLiteral("Test / Visits"), QStringLiteral("Status"), QStringLiteral("Action")}
                 : QStringList{QStringLiteral("#"), QStringLiteral("Patient Name"), QStringLiteral("Report #"),
                               QStringLiteral("Status"), QStringLiteral("Action")};
    for (int c = 0; c < headings.size(); ++c) {
      grid->addWidget(new ErpTextLabel(headings[c], 12, 800, argb(0xFF64748B)), 0, c);
    }
    if (patients) {
      for (int i = 0; i < qMin(7, int(d.recentPatients.size())); ++i) {
        const QList<QWidget *> cells = recentPatientCells(i + 1, d.recentPatients[i]);
        for (int c = 0; c < cells.size(); ++c) grid->addWidget(cells[c], i + 1, c, Qt::AlignLeft | Qt::AlignVCenter);
      }
    } else {
      for (int i = 0; i < qMin(7, int(d.recentReports.size())); ++i) {
        const DiagnosticReportModel &report = d.recentReports[i];
        grid->addWidget(new ErpTextLabel(QString::number(i + 1), 13, 500, argb(0xFF0F172A)), i + 1, 0);
        grid->addWidget(new ErpTextLabel(report.patient ? report.patient->name : QStringLiteral("Patient"), 13, 700,
                                         argb(0xFF0F172A)),
                        i + 1, 1);
        grid->addWidget(new ErpTextLabel(report.reportNumber, 13, 500, argb(0xFF0F172A)), i + 1, 2);
        grid->addWidget(StatusPill::forReportStatus(report.status), i + 1, 3, Qt::AlignLeft);
        QPushButton *view = textButton(QStringLiteral("View"), [this, report] { m_onOpenReport(report); });
        view->setObjectName(QStringLiteral("recentView"));
        grid->addWidget(view, i + 1, 4, Qt::AlignLeft);
      }
    }
    grid->setColumnStretch(1, 1);
    column->addWidget(new ErpDataTableScroll(table));
  }
  auto *card = new ErpCard(body, m_store.profile(), QMargins(0, 0, 0, 0));
  card->setObjectName(QStringLiteral("recentPatientsCard"));
  return card;
}

QList<QWidget *> DashboardScreen::recentPatientCells(int number, const PatientModel &patient) {
  const DashboardData &d = m_store.dashboard();
  std::optional<DiagnosticReportModel> report;
  for (const DiagnosticReportModel &r : d.recentReports) {
    if (r.patientId == patient.id) {
      report = r;
      break;
    }
  }
  QList<QWidget *> cells;
  cells.append(new ErpTextLabel(QString::number(number), 13, 500, argb(0xFF0F172A)));
  auto *name = new QWidget;
  name->setObjectName(QStringLiteral("recentName"));
  auto *nameColumn = new QVBoxLayout(name);
  nameColumn->setContentsMargins(0, 0, 0, 0);
  nameColumn->setSpacing(1);
  nameColumn->addWidget(new ErpTextLabel(patient.name, 13, 700, argb(0xFF0F172A)));
  nameColumn->addWidget(new ErpTextLabel(patient.patientId, 11, 500, argb(0xFF64748B)));
  cells.append(name);
  auto *phone = new ErpTextLabel(patient.phone.value_or(QStringLiteral("—")), 13, 500, argb(0xFF0F172A));
  phone->setObjectName(QStringLiteral("recentPhone"));
  cells.append(phone);
  QString tests;
  if (report && !report->items.isEmpty()) {
    QStringList names;
    for (int i = 0; i < qMin(2, int(report->items.size())); ++i) names << report->items[i].testName;
    tests = names.join(QStringLiteral(", "));
  } else if (report) {
    tests = report->reportNumber;
  } else {
    tests = QString::number(patient.reportsCount) + QStringLiteral(" report(s)");
  }
  auto *testsLabel = new ErpTextLabel(tests, 13, 500, argb(0xFF334155));
  testsLabel->setObjectName(QStringLiteral("recentTests"));
  testsLabel->setMaximumWidth(220);
  cells.append(testsLabel);
  if (report) {
    cells.append(StatusPill::forReportStatus(report->status));
    const DiagnosticReportModel opened = *report;
    cells.append(new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::eye), argb(0xFF0066FF),
                                           QStringLiteral("Open Report"),
                                           [this, opened] { m_onOpenReport(opened); }));
  } else {
    cells.append(new StatusPill(QStringLiteral("REGISTERED"), argb(0xFF0066FF)));
    cells.append(new WebSquareActionButton(ErpIcons::glyph(ErpGlyph::addBox), argb(0xFF0066FF),
                                           QStringLiteral("New Test Entry"), [this] { m_onNavigate(1); }));
  }
  return cells;
}

// ---- Test statistics -------------------------------------------------------------------

QWidget *DashboardScreen::buildTestStatisticsCard() {
  const DashboardData &d = m_store.dashboard();
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto *pill = new ErpPillLabel(QStringLiteral("Last 7 Days"), 11, 700, argb(0xFF334155), argb(0xFFF1F5F9), 999,
                                QMarginsF(10, 4, 10, 4));
  pill->setBorder(argb(0xFFE2E8F0));
  column->addWidget(cardHeader(ErpGlyph::chart, 19, 8, QStringLiteral("Test Statistics"), pill));
  column->addSpacing(10);
  auto *legend = new QHBoxLayout;
  legend->setSpacing(16);
  legend->addWidget(legendDot(argb(0xFF0066FF), QStringLiteral("Tests")));
  legend->addWidget(legendDot(argb(0xFF10B981), QStringLiteral("Reports")));
  legend->addStretch(1);
  column->addLayout(legend);
  column->addSpacing(16);
  if (d.labels.isEmpty()) {
    auto *empty = new ErpTextLabel(QStringLiteral("7-day test chart will populate after syncing."), 12.5, 400,
                                   argb(0xFF64748B));
    empty->setObjectName(QStringLiteral("chartEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    column->addSpacing(38);
    column->addWidget(empty);
    column->addSpacing(38);
  } else {
    double scale = 1;
    for (qint64 v : d.tests) scale = qMax(scale, double(v));
    for (qint64 v : d.reports) scale = qMax(scale, double(v));
    QList<DashboardBarChart::Column> columns;
    for (int i = 0; i < d.labels.size(); ++i) {
      columns.append({d.labels[i], i < d.tests.size() ? double(d.tests[i]) : 0.0,
                      i < d.reports.size() ? double(d.reports[i]) : 0.0});
    }
    auto *chart = new DashboardBarChart(columns, scale);
    chart->setObjectName(QStringLiteral("testChart"));
    column->addWidget(chart);
  }
  auto *card = new ErpCard(body, m_store.profile(), QMargins(16, 16, 16, 16));
  card->setObjectName(QStringLiteral("testStatisticsCard"));
  return card;
}

DashboardBarChart::DashboardBarChart(QList<Column> columns, double scale, QWidget *parent)
    : QWidget(parent), m_columns(std::move(columns)), m_scale(scale) {
  setFixedHeight(170);
  setMinimumWidth(int(m_columns.size()) * 30);
}

void DashboardBarChart::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double columnWidth = double(width()) / qMax(1, int(m_columns.size()));
  const QFont labelFont = ErpTheme::font(10, 600);
  const QFont valueFont = ErpTheme::font(10, 700);
  const double labelHeight = QFontMetricsF(labelFont).height();
  const double valueHeight = QFontMetricsF(valueFont).height();
  for (int i = 0; i < m_columns.size(); ++i) {
    const Column &c = m_columns[i];
    const double x0 = i * columnWidth;
    const double centre = x0 + columnWidth / 2;
    double y = height();
    p.setFont(labelFont);
    p.setPen(argb(0xFF64748B));
    const QRectF labelBox(x0, y - labelHeight, columnWidth, labelHeight);
    p.drawText(labelBox, Qt::AlignCenter,
               QFontMetricsF(labelFont).elidedText(c.label, Qt::ElideRight, columnWidth - 2));
    y -= labelHeight + 6;
    const double testsHeight = DashboardScreen::barHeight(c.tests, m_scale);
    const double reportsHeight = DashboardScreen::barHeight(c.reports, m_scale);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(0xFF0066FF));
    p.drawRoundedRect(QRectF(centre - 2 - 11, y - testsHeight, 11, testsHeight), 4, 4);
    p.setBrush(argb(0xFF10B981));
    p.drawRoundedRect(QRectF(centre + 2, y - reportsHeight, 11, reportsHeight), 4, 4);
    y -= qMax(testsHeight, reportsHeight) + 4;
    p.setFont(valueFont);
    p.setPen(argb(0xFF0066FF));
    p.drawText(QRectF(x0, y - valueHeight, columnWidth, valueHeight), Qt::AlignCenter, QString::number(qRound64(c.tests)));
  }
}

// ---- Quick actions, overview, services ------------------------------------------------------

QWidget *DashboardScreen::buildQuickActionsCard() {
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  column->addWidget(cardHeader(ErpGlyph::bolt, 18, 6, QStringLiteral("Quick Actions")));
  auto *grid = new QGridLayout;
  grid->setSpacing(10);
  grid->addWidget(quickActionTile(ErpGlyph::personAdd, QStringLiteral("Add Patient"), argb(0xFFEFF6FF), argb(0xFF0066FF),
                                  [this] { m_onNavigate(2); }),
                  0, 0);
  grid->addWidget(quickActionTile(ErpGlyph::addBox, QStringLiteral("New Test"), argb(0xFFECFDF5), argb(0xFF059669),
                                  [this] { m_onNavigate(1); }),
                  0, 1);
  grid->addWidget(quickActionTile(ErpGlyph::report, QStringLiteral("View Reports"), argb(0xFFF5F3FF),
                                  argb(0xFF6D28D9), [this] { m_onNavigate(3); }),
                  1, 0);
  grid->addWidget(quickActionTile(ErpGlyph::wallet, QStringLiteral("Income & Expense"), argb(0xFFFFF7ED),
                                  argb(0xFFEA580C), [this] { m_onNavigate(4); }),
                  1, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  column->addLayout(grid);
  auto *card = new ErpCard(body, m_store.profile(), QMargins(16, 16, 16, 16));
  card->setObjectName(QStringLiteral("quickActionsCard"));
  return card;
}

QWidget *DashboardScreen::buildLabOverviewCard() {
  const DashboardData &d = m_store.dashboard();
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(cardHeader(ErpGlyph::pieChart, 18, 6, QStringLiteral("Lab Overview")));
  column->addSpacing(14);
  const QList<OverviewSegment> segments = overviewSegments(d.labOverviewChart);
  if (segments.isEmpty()) {
    QLabel *empty = wrapped(QStringLiteral("Test distribution will display after reports are logged."), 12, 400,
                            argb(0xFF64748B));
    empty->setObjectName(QStringLiteral("overviewEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    column->addSpacing(28);
    column->addWidget(empty);
    column->addSpacing(28);
  } else {
    QList<DashboardDonutChart::Segment> values;
    for (const OverviewSegment &s : segments) values.append({s.color, double(s.pct)});
    auto *ring = new DashboardDonutChart(values, QString::number(d.testsPerformedCount) + QStringLiteral("\nTests"));
    ring->setObjectName(QStringLiteral("overviewRing"));
    column->addWidget(ring, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    for (const OverviewSegment &s : segments) {
      auto *row = new QHBoxLayout;
      row->setSpacing(7);
      auto *dot = new QWidget;
      dot->setFixedSize(9, 9);
      dot->setAttribute(Qt::WA_StyledBackground, true);
      dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(s.color.name()));
      row->addWidget(dot);
      auto *label = new ErpTextLabel(s.label, 12, 400, argb(0xFF334155));
      label->setObjectName(QStringLiteral("overviewLabel"));
      row->addWidget(label, 1);
      row->addWidget(new ErpTextLabel(QString::number(s.pct) + QStringLiteral("%"), 12, 700, argb(0xFF0F172A)));
      column->addLayout(row);
      column->addSpacing(4);
    }
  }
  auto *card = new ErpCard(body, m_store.profile(), QMargins(16, 16, 16, 16));
  card->setObjectName(QStringLiteral("labOverviewCard"));
  return card;
}

DashboardDonutChart::DashboardDonutChart(QList<Segment> segments, const QString &centre, QWidget *parent)
    : QWidget(parent), m_segments(std::move(segments)), m_centre(centre) {
  setFixedSize(110, 110);
}

QList<DashboardDonutChart::Arc> DashboardDonutChart::arcs(const QList<Segment> &segments) {
  double total = 0;
  for (const Segment &s : segments) total += s.second;
  QList<Arc> result;
  if (total <= 0) return result;
  double start = -M_PI / 2;
  for (const Segment &s : segments) {
    const double sweep = s.second / total * 2 * M_PI;
    // A segment too small for the gap is drawn empty, never backwards.
    result.append({start, qMax(0.0, sweep - kArcGap)});
    start += sweep;
  }
  return result;
}

void DashboardDonutChart::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF ring = QRectF(rect()).adjusted(14, 14, -14, -14);
  const QList<Arc> drawn = arcs(m_segments);
  for (int i = 0; i < drawn.size(); ++i) {
    if (drawn[i].sweep <= 0) continue;
    QPen pen(m_segments[i].first, 18);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts sixteenths of a degree counter-clockwise from three o'clock.
    const int startAngle = qRound(-qRadiansToDegrees(drawn[i].start) * 16);
    const int spanAngle = qRound(-qRadiansToDegrees(drawn[i].sweep) * 16);
    p.drawArc(ring, startAngle, spanAngle);
  }
  p.setPen(argb(0xFF0F172A));
  p.setFont(ErpTheme::font(11.5, 800));
  p.drawText(rect(), Qt::AlignCenter, m_centre);
}

QWidget *DashboardScreen::buildPromoCard() {
  auto *card = new QWidget;
  card->setObjectName(QStringLiteral("servicesCard"));
  card->setAttribute(Qt::WA_StyledBackground, true);
  card->setStyleSheet(QStringLiteral("#servicesCard{border:1px solid #BAE6FD;border-radius:14px;"
                                     "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 #E0F2FE,stop:1 #DBEAFE);}"));
  auto *column = new QVBoxLayout(card);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(0);
  column->addWidget(new ErpPillLabel(QStringLiteral("NABL QUALITY SUITE"), 10.5, 800, argb(0xFF0066FF), Qt::white,
                                     999, QMarginsF(10, 4, 10, 4)),
                    0, Qt::AlignLeft);
  column->addSpacing(12);
  column->addWidget(wrapped(QStringLiteral("Accurate Reports\nBetter Care"), 19, 800, argb(0xFF0F172A)));
  column->addSpacing(8);
  column->addWidget(wrapped(QStringLiteral("Standardize test parameters, automate thermal barcoding, and print "
                                           "NABL-ready patient reports effortlessly."),
                            12.5, 400, argb(0xFF334155)));
  column->addSpacing(16);
  QPushButton *services = labelThenGlyphButton(QStringLiteral("Our Services"), 13, Qt::white, ErpGlyph::arrowForward,
                                               16, QMargins(20, 10, 18, 10));
  services->setObjectName(QStringLiteral("ourServices"));
  // Fully rounded: the radius is half the height.
  services->setStyleSheet(QStringLiteral("QPushButton{background:#0F172A;border:none;border-radius:%1px;}"
                                         "QPushButton:hover{background:#1E293B;}")
                              .arg(services->height() / 2));
  connect(services, &QPushButton::clicked, this, [this] { m_onNavigate(8); });
  column->addWidget(services, 0, Qt::AlignLeft);
  return card;
}
