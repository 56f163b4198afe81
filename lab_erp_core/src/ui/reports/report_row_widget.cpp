/*
 * Builds one row of the reports table as six cells and fills them from a ReportRow, so the same
 * widgets can show another report later. The constructor builds the cells first and then calls
 * apply, which writes through the pointers the builders stored. After that, setRow swaps m_row and
 * calls apply again. Button and row handlers read the report id from m_row when they fire, so they
 * act on the report shown at that moment. The action strip chooses between one and two lines from
 * its own width, while columnWidths works out cell widths from the same button measurements.
 */
#include "ui/reports/report_row_widget.h"

#include "theme/erp_components.h"
#include "theme/erp_flow_layout.h"
#include "ui/page_kit/single_run.h"
#include "ui/reports/reports_columns_layout.h"
#include "ui/reports/reports_icon_text.h"
#include "ui/reports/reports_strip_button.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <QVBoxLayout>

namespace {

// Completes at once. It gives a document button a task to return when its action is empty, so the
// code that runs the button needs no special case.
QCoro::Task<> reportRowNothingToDo() { co_return; }

// The two labelled actions; the column widths are measured on them.
const QString kRowFindingsLabel = QStringLiteral("Findings");
// The label is used both for the button and for measuring the column, so a changed text changes
// the two together.
const QString kRowBillLabel = QStringLiteral("Bill");

// The families are tried in order, and the style hint asks Qt for some other monospaced font if
// none of them is installed. Fixed-width digits keep numbers in neighbouring rows comparable.
QFont rowMonoFont(double px, int weight) {
  QFont f = ErpTheme::font(px, weight);
  f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace);
  return f;
}

// A column: a vertical stack whose width is set by the row's shares alone.
QVBoxLayout *column(QWidget *box, int spacing = 4) {
  // Ignored makes the layout disregard the cell's own width hint, so a long text cannot push its
  // column wider than its share.
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto *v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(spacing);
  return v;
}

QIcon rupeeIcon() {
  // Being static, the icon is made from its SVG on the first call and shared by the rows built
  // later.
  static const QIcon icon = ErpIcons::fromSvg(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' "
      "stroke-linecap='round' stroke-linejoin='round'><path d='M6 4h12M6 9h12M9 4c4 0 6 2 6 5s-2 5-6 5H7l8 7'/></svg>");
  return icon;
}

// Text that is a button: the report number that opens the preview.
class ReportsLinkButton : public QAbstractButton {
public:
  ReportsLinkButton(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
      : QAbstractButton(parent), m_color(color) {
    setText(text);
    setFont(font);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link, but a mouse click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 2, fm.height());
  }
  // Lets a layout squeeze the link down to 24 px; paintEvent then shortens the text with an
  // ellipsis instead of cutting it off.
  QSize minimumSizeHint() const override { return QSize(24, sizeHint().height()); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    QFont f = font();
    // The underline marks both pointer and keyboard focus. It goes on a copy of the font, so the
    // font that sizeHint measures stays unchanged.
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, width()));
  }
  void enterEvent(QEnterEvent *e) override {
    // The underline depends on underMouse, so entering and leaving both have to ask for a repaint.
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent *e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

private:
  QColor m_color;
};

// The person disc in front of the patient's name.
class ReportsAvatar : public QWidget {
public:
  explicit ReportsAvatar(QWidget *parent) : QWidget(parent) { setFixedSize(34, 34); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlphaFraction(erpColor(ErpColor::primary), 0.1));
    // The half pixel inset keeps the smoothed edge of the circle inside the widget. The 18 px
    // glyph drawn next starts at 8, which leaves 8 px on both sides of it: 8 + 18 + 8 = 34.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.drawPixmap(QRect(8, 8, 18, 18), ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::person), QSize(18, 18),
                                                       erpColor(ErpColor::primary), devicePixelRatioF()));
  }
};

QIcon clockIcon() {
  static const QIcon icon = ErpIcons::fromSvg(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' "
      "stroke-linecap='round'><circle cx='12' cy='12' r='9'/><path d='M12 7v5l3 2'/></svg>");
  return icon;
}

// A part this row does not show is hidden and carries no name, so a lookup by
// name finds only what the row shows.
void showNamed(QWidget *part, const char *name, bool shown) {
  part->setObjectName(shown ? QString::fromLatin1(name) : QString());
  part->setVisible(shown);
}

} // namespace

// The row's action buttons side by side as one joined strip, 28 px high, at
// the right of its column. Where the column is narrower than the strip, the
// buttons after the break go on a second line under the first, each line
// joined and rounded at its own ends: every action stays in view and one
// click away, with its label.
class ReportsActionStrip : public QWidget {
public:
  static constexpr int kLineGap = 4;

  explicit ReportsActionStrip(QWidget *parent) : QWidget(parent) {
    // Maximum means the strip may shrink below its one-line hint but does not grow past it. The
    // height-for-width flag makes the layout ask heightForWidth, without which a second line would
    // get no room.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  void addButton(ReportsStripButton *button) {
    // The buttons are created without a parent; this call hands their ownership to the strip.
    button->setParent(this);
    m_buttons.append(button);
  }
  // The buttons added from here on take the second line when one is too narrow.
  void breakLine() { m_break = int(m_buttons.size()); }
  // Called after buttons were shown or hidden.
  void refresh() {
    // The new hint goes to the parent layout, but the strip's size may stay the same and then no
    // resize event follows. Arranging here as well closes the gap left by a button that was just
    // hidden.
    updateGeometry();
    arrange();
  }
  bool onTwoLines() const { return m_twoLines; }

  // The wish is one line with the shown buttons. If the two halves need 170 and 100 px, the hint
  // is 270 wide and the minimum below is 170, the wider of the two lines.
  QSize sizeHint() const override { return QSize(lineWidth(0, int(m_buttons.size())), ReportsStripButton::kHeight); }
  QSize minimumSizeHint() const override {
    return QSize(std::max(lineWidth(0, m_break), lineWidth(m_break, int(m_buttons.size()))),
                 ReportsStripButton::kHeight);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    // With buttons 28 px high, two lines need 2 * 28 + 4 = 60 px and one line needs 28.
    return splits(width) ? 2 * ReportsStripButton::kHeight + kLineGap : ReportsStripButton::kHeight;
  }

protected:
  void resizeEvent(QResizeEvent *) override { arrange(); }

private:
  // Sums the buttons in the range from up to, but not including, to. It tests isHidden rather than
  // isVisible, because isVisible is also false while the window itself is not shown yet, and the
  // strip is measured before that.
  int lineWidth(int from, int to) const {
    int w = 0;
    for (int i = from; i < to; ++i)
      if (!m_buttons[i]->isHidden()) w += m_buttons[i]->sizeHint().width();
    return w;
  }
  bool splits(int width) const {
    // Splitting needs a shown button on both sides of the break; otherwise one of the two lines
    // would be empty and only add height.
    return width < sizeHint().width() && lineWidth(0, m_break) > 0 && lineWidth(m_break, int(m_buttons.size())) > 0;
  }
  // Each line right-aligned, every button at its full width.
  void placeLine(int from, int to, int top) {
    // The shown buttons are gathered first so that the rounded ends go to the outermost ones in
    // view. When the delete button is hidden, the one before it becomes the last and gets the end.
    QList<ReportsStripButton *> shown;
    for (int i = from; i < to; ++i)
      if (!m_buttons[i]->isHidden()) shown.append(m_buttons[i]);
    // In a strip 200 px wide, a line of 170 px starts at x = 30 and ends flush with the right
    // edge.
    int x = width() - lineWidth(from, to);
    for (int i = 0; i < shown.size(); ++i) {
      const int w = shown[i]->sizeHint().width();
      shown[i]->setGeometry(x, top, w, ReportsStripButton::kHeight);
      shown[i]->setFirstLast(i == 0, i == shown.size() - 1);
      x += w;
    }
  }
  // Positions the buttons by hand, since the strip has no layout of its own. It runs on a resize
  // and from refresh. In a strip 80 px high, two lines of 60 px together start at (80 - 60) / 2 =
  // 10.
  void arrange() {
    const int n = int(m_buttons.size());
    m_twoLines = splits(width());
    // On two lines, both are centred on the row's middle together.
    const int top = std::max(0, (height() - heightForWidth(width())) / 2);
    if (m_twoLines) {
      placeLine(0, m_break, top);
      placeLine(m_break, n, top + ReportsStripButton::kHeight + kLineGap);
    } else {
      placeLine(0, n, top);
    }
  }

  QList<ReportsStripButton *> m_buttons;
  // Index of the first button on the second line. While it is 0 the first half is empty and splits
  // stays false.
  int m_break = 0;
  // Written by arrange alone, so onTwoLines reports the most recent placement.
  bool m_twoLines = false;
};

// Every part a row can show is built once, the optional ones hidden; setRow
// then only changes texts, colours and what is shown, so paging or filtering
// the table never rebuilds its rows.
ReportRowWidget::ReportRowWidget(const ReportRow &row, const ReportRowActions &actions, QWidget *parent)
    : QWidget(parent), m_row(row), m_actions(actions) {
  setObjectName(QStringLiteral("reportRow"));
  setAttribute(Qt::WA_Hover);
  // Keyboard focus on the row is what lets keyPressEvent open the findings with Return or Enter.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);

  auto *line = new ReportsColumnsLayout(this, QMargins(16, 12, 16, 12), 12);
  // The cells stand in the order of kColumnShares and of the array columnWidths returns, so a
  // moved or added column has to be changed in all three.
  QWidget *columns[6] = {buildAccession(), buildPatient(),   buildInvestigations(),
                         buildStage(),     buildFinancial(), buildActions()};
  for (QWidget *cell : columns) line->addCell(cell, Qt::AlignVCenter);
  apply();
}

void ReportRowWidget::setRow(const ReportRow &row) {
  // Equal values skip the whole update, so a refresh that brings the same data causes no new
  // layout or repaint.
  if (row == m_row) return;
  m_row = row;
  apply();
}

QWidget *ReportRowWidget::buildAccession() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box);
  // Created without text; apply supplies it. The link is a child button that takes its own mouse
  // press, so a click on the number opens the preview without also reaching the row's
  // mouseReleaseEvent.
  m_number = new ReportsLinkButton(QString(), rowMonoFont(13, 800), erpColor(ErpColor::primary), box);
  m_number->setObjectName(QStringLiteral("reportNumber"));
  connect(m_number, &QAbstractButton::clicked, this, [this] {
    if (m_actions.openPreview) m_actions.openPreview(m_row.reportId);
  });
  v->addWidget(m_number, 0, Qt::AlignLeft);
  m_date = new ReportsIconText(clockIcon(), QString(), ErpTheme::font(11.5, 500), erpColor(ErpColor::textMuted), box);
  m_date->setObjectName(QStringLiteral("reportDate"));
  m_date->setWrapAtComma(true);
  v->addWidget(m_date);
  m_branch = new ReportsIconText(QIcon(), QString(), ErpTheme::font(10.5, 700), erpColor(ErpColor::textMuted), box);
  m_branch->setPill(erpColor(ErpColor::fill), erpColor(ErpColor::border));
  v->addWidget(m_branch, 0, Qt::AlignLeft);
  return box;
}

QWidget *ReportRowWidget::buildPatient() {
  auto *box = new QWidget(this);
  auto *h = new QHBoxLayout(box);
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto *avatar = new ReportsAvatar(box);
  // Top alignment keeps the disc beside the first line when the name wraps.
  h->addWidget(avatar, 0, Qt::AlignTop);
  auto *v = new QVBoxLayout;
  v->setSpacing(4);
  m_name = new ErpTextLabel(QString(), 13.5, 700, erpColor(ErpColor::text), box);
  m_name->setObjectName(QStringLiteral("reportPatient"));
  // A long name, and the age with the gender, go on over more lines.
  m_name->setWordWrap(true);
  v->addWidget(m_name);
  // The id is read whole; the age and gender go beside it while they fit,
  // else on the line below.
  auto *idHost = new QWidget(box);
  auto *idLine = new ErpFlowLayout(6, 4, idHost);
  m_uhid = new ReportsIconText(QIcon(), QString(), rowMonoFont(10.5, 700), erpColor(ErpColor::textSecondary), idHost);
  m_uhid->setObjectName(QStringLiteral("reportUhid"));
  m_uhid->setPill(erpColor(ErpColor::fill), erpColor(ErpColor::border));
  idLine->addWidget(m_uhid);
  m_ageGender = new ErpTextLabel(QString(), 11.5, 500, erpColor(ErpColor::textMuted), idHost);
  m_ageGender->setObjectName(QStringLiteral("reportAgeGender"));
  m_ageGender->setWordWrap(true);
  idLine->addWidget(m_ageGender);
  v->addWidget(idHost);
  m_referrer = new ReportsIconText(ErpIcons::glyph(ErpGlyph::medicalCase), QString(), ErpTheme::font(11.5, 500),
                                   erpColor(ErpColor::textSecondary), box);
  m_referrer->setWrapWords(true);
  v->addWidget(m_referrer);
  // The stretch gives the texts all the width left beside the disc and the gap.
  h->addLayout(v, 1);
  return box;
}

QWidget *ReportRowWidget::buildInvestigations() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box, 6);
  // The chips side by side while they fit, a chip wider than the column
  // on a line of its own with its name over more lines: a test's name is
  // read whole. The slots hold the test chips first, then the "+N more" chip.
  auto *chipsHost = new QWidget(box);
  auto *chips = new ErpFlowLayout(4, 4, chipsHost);
  // All slots are created now, whatever the first row needs; apply decides for each row what a
  // slot holds.
  for (int k = 0; k < kChipSlots; ++k) {
    m_chips[k] =
        new ReportsIconText(QIcon(), QString(), ErpTheme::font(11, 600), erpColor(ErpColor::textSecondary), chipsHost);
    m_chips[k]->setWrapWords(true);
    chips->addWidget(m_chips[k]);
  }
  v->addWidget(chipsHost);
  m_analytes = new ReportsIconText(ErpIcons::glyph(ErpGlyph::science), QString(), ErpTheme::font(10.5, 700),
                                   erpColor(ErpColor::secondary), box);
  m_analytes->setObjectName(QStringLiteral("reportAnalytes"));
  m_analytes->setPill(withAlphaFraction(erpColor(ErpColor::secondary), 0.08), Qt::transparent);
  v->addWidget(m_analytes, 0, Qt::AlignLeft);
  return box;
}

QWidget *ReportRowWidget::buildStage() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box);
  m_stage = new ReportsIconText(QIcon(), QString(), ErpTheme::font(11, 800), erpColor(ErpColor::white), box);
  m_stage->setObjectName(QStringLiteral("reportStage"));
  v->addWidget(m_stage, 0, Qt::AlignHCenter);
  m_verifiedTime = new ErpTextLabel(QString(), 10.5, 500, erpColor(ErpColor::textMuted), box);
  m_verifiedTime->setAlignment(Qt::AlignHCenter);
  v->addWidget(m_verifiedTime, 0, Qt::AlignHCenter);
  return box;
}

QWidget *ReportRowWidget::buildFinancial() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box);
  // The net first; the struck total and the discount beside it while they
  // fit, else on the line below.
  auto *amountsHost = new QWidget(box);
  auto *amounts = new ErpFlowLayout(4, 2, amountsHost);
  m_net = new ReportsIconText(QIcon(), QString(), rowMonoFont(13, 800), erpColor(ErpColor::text), amountsHost);
  m_net->setObjectName(QStringLiteral("reportNet"));
  amounts->addWidget(m_net);
  // The strike-out is part of the font, so apply only has to change the text.
  QFont struck = rowMonoFont(10, 500);
  struck.setStrikeOut(true);
  m_struckTotal = new ReportsIconText(QIcon(), QString(), struck, erpColor(ErpColor::hint), amountsHost);
  amounts->addWidget(m_struckTotal);
  m_discount = new ReportsIconText(QIcon(), QString(), ErpTheme::font(10, 700), erpColor(ErpColor::error), amountsHost);
  amounts->addWidget(m_discount);
  v->addWidget(amountsHost);
  m_payment = new ReportsIconText(QIcon(), QString(), ErpTheme::font(11, 800), erpColor(ErpColor::white), box);
  m_payment->setObjectName(QStringLiteral("reportPayment"));
  v->addWidget(m_payment, 0, Qt::AlignLeft);
  return box;
}

QWidget *ReportRowWidget::buildActions() {
  auto *box = new QWidget(this);
  auto *h = new QHBoxLayout(box);
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->setContentsMargins(0, 0, 0, 0);
  auto *strip = new ReportsActionStrip(box);
  m_strip = strip;
  // The handler keeps its own copy of the action and tolerates an empty one, since calling an
  // empty std::function would throw.
  auto add = [&](const char *name, ReportsStripButton *button, const std::function<void(qint64)> &action) {
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QAbstractButton::clicked, this, [this, action] {
      if (action) action(m_row.reportId);
    });
    strip->addButton(button);
    return button;
  };
  // A document runs once at a time per button, with the ring turning on the
  // pressed one until the file is handed over; the bill and the page may
  // run side by side.
  auto addDocument = [&](const char *name, ReportsStripButton *button,
                         const std::function<QCoro::Task<>(qint64)> &action) {
    button->setObjectName(QString::fromLatin1(name));
    // The id is read from m_row when the button is pressed, so a row that has been given other
    // values prints the report it shows now.
    SingleRun::attach(
        button, [this, action]() -> QCoro::Task<> { return action ? action(m_row.reportId) : reportRowNothingToDo(); });
    strip->addButton(button);
    return button;
  };
  const QColor white = erpColor(ErpColor::white);
  const QColor blue = erpColor(ErpColor::primary);
  m_findings = add("reportFindings",
                   new ReportsStripButton(ErpIcons::glyph(ErpGlyph::edit), kRowFindingsLabel, blue, white, blue),
                   m_actions.openFindings);
  // The print and bill buttons are kept in local variables only, because apply has nothing to
  // change on them.
  auto *print = new ReportsStripButton(ErpIcons::glyph(ErpGlyph::print), QString(), white,
                                       erpColor(ErpColor::textSecondary), erpColor(ErpColor::border));
  print->setToolTip(QStringLiteral("Preview & Print Report"));
  addDocument("reportPrint", print, m_actions.printReport);
  auto *bill = new ReportsStripButton(ErpIcons::glyph(ErpGlyph::receipt), kRowBillLabel, white,
                                      erpColor(ErpColor::textSecondary), erpColor(ErpColor::border));
  bill->setToolTip(QStringLiteral("View & Print Bill Receipt"));
  addDocument("reportBill", bill, m_actions.printBill);
  // The documents stay with the findings; the rarer actions give way first.
  strip->breakLine();
  // This button and the delete button start out shown; apply hides them where the row does not
  // allow the action.
  m_collect =
      new ReportsStripButton(rupeeIcon(), QString(), white, erpColor(ErpColor::success), erpColor(ErpColor::border));
  m_collect->setToolTip(QStringLiteral("Collect Balance Due"));
  add("reportCollect", m_collect, m_actions.collectPayment);
  m_whatsApp =
      new ReportsStripButton(QIcon(), QString(), white, erpColor(ErpColor::verified), erpColor(ErpColor::border));
  m_whatsApp->setWhatsAppLogo(true);
  add("reportWhatsApp", m_whatsApp, m_actions.openWhatsApp);
  m_delete = new ReportsStripButton(ErpIcons::glyph(ErpGlyph::trash), QString(), white, erpColor(ErpColor::error),
                                    erpColor(ErpColor::border));
  m_delete->setToolTip(QStringLiteral("Delete Report"));
  add("reportDelete", m_delete, m_actions.deleteReport);
  // Takes up the spare width, which pushes the strip to the right edge of its cell.
  h->addStretch(1);
  h->addWidget(strip, 0, Qt::AlignVCenter);
  return box;
}

// Has to set or clear everything that differs between rows, because the widgets still hold the
// previous row's values. A new optional part needs its hidden case here too, or it would carry
// over into the next row.
void ReportRowWidget::apply() {
  setAccessibleName(m_row.reportNumber);

  m_number->setText(m_row.reportNumber);
  m_number->setAccessibleName(m_row.reportNumber);
  m_number->updateGeometry();
  m_date->setText(m_row.dateText);
  m_branch->setText(m_row.branchName.value_or(QString()));
  showNamed(m_branch, "reportBranch", m_row.branchName.has_value());

  m_name->setText(m_row.patientName);
  m_uhid->setText(m_row.uhid);
  m_ageGender->setText(m_row.ageGender);
  m_referrer->setText(m_row.referrer.value_or(QString()));
  showNamed(m_referrer, "reportReferrer", m_row.referrer.has_value());

  // Tests fill the slots from the front. With three chips and a moreChip, tests is 3: slots 0 to 2
  // show tests and slot 3 the remainder. With two chips and no moreChip, slots 2 and 3 are hidden.
  const int tests = int(std::min<qsizetype>(m_row.testChips.size(), kChipSlots));
  for (int k = 0; k < kChipSlots; ++k) {
    ReportsIconText *chip = m_chips[k];
    const bool more = k == tests && m_row.moreChip && k < kChipSlots;
    if (k < tests) {
      // The slot may have been the "+N more" chip for the previous row, so its font, colours and
      // tooltip are all set again, not just its text.
      chip->setText(m_row.testChips[k]);
      chip->setFont(ErpTheme::font(11, 600));
      chip->setColor(erpColor(ErpColor::textSecondary));
      chip->setPill(erpColor(ErpColor::white), erpColor(ErpColor::border));
      chip->setToolTip(QString());
      showNamed(chip, "reportTestChip", true);
    } else if (more) {
      chip->setText(*m_row.moreChip);
      chip->setFont(ErpTheme::font(11, 700));
      chip->setColor(erpColor(ErpColor::textMuted));
      chip->setPill(erpColor(ErpColor::fill), erpColor(ErpColor::border));
      chip->setToolTip(m_row.moreTooltip);
      showNamed(chip, "reportMoreTests", true);
    } else {
      showNamed(chip, "", false);
    }
  }
  m_analytes->setText(m_row.analytesText);

  m_stage->setText(m_row.stageText);
  m_stage->setColor(stageText(m_row.stage));
  m_stage->setPill(stageFill(m_row.stage), Qt::transparent);
  m_verifiedTime->setText(m_row.verifiedTime.value_or(QString()));
  showNamed(m_verifiedTime, "reportVerifiedTime", m_row.verifiedTime.has_value());

  // The text is set before the minimum width is taken from the size hint; in the other order the
  // minimum would belong to the previous amount.
  m_net->setText(m_row.netText);
  m_net->setMinimumWidth(m_net->sizeHint().width()); // the struck total and the note give way first
  m_struckTotal->setText(m_row.struckTotal.value_or(QString()));
  showNamed(m_struckTotal, "reportStruckTotal", m_row.struckTotal.has_value());
  m_discount->setText(m_row.discountNote.value_or(QString()));
  showNamed(m_discount, "reportDiscount", m_row.discountNote.has_value());
  // Starts as a null icon, so a partial payment has no mark and one left from an earlier row is
  // removed.
  QIcon mark;
  if (m_row.payment == ReportPaymentLook::paid) mark = ErpIcons::glyph(ErpGlyph::check);
  if (m_row.payment == ReportPaymentLook::due) mark = ErpIcons::glyph(ErpGlyph::warning);
  m_payment->setIcon(mark);
  m_payment->setText(m_row.paymentText);
  m_payment->setColor(paymentText(m_row.payment));
  m_payment->setPill(paymentFill(m_row.payment), Qt::transparent);

  const QColor white = erpColor(ErpColor::white);
  const QColor blue = erpColor(ErpColor::primary);
  // Both branches set the full colours, since the button may still carry the other look from the
  // previous row.
  if (m_row.findingsOutlined)
    m_findings->setColors(white, blue, blue);
  else
    m_findings->setColors(blue, white, blue);
  showNamed(m_collect, "reportCollect", m_row.canCollect);
  m_whatsApp->setToolTip(m_row.whatsAppTooltip);
  showNamed(m_delete, "reportDelete", m_row.canDelete);
  // Comes after the collect and delete buttons are shown or hidden, because the strip measures and
  // places only the buttons not hidden at this moment.
  m_strip->refresh();
}

// Suppose the actions need 300 px on one line and 200 on two. For inner = 1000 their share is 280,
// too little for one line, so they get 200 and leave 800. The other columns get 166, 200, 166, 122
// and 144, which is 798; the missing 2 px go to the patient, and the total is 1000 again.
std::array<int, 6> ReportRowWidget::columnWidths(int inner) {
  const int share = inner * kColumnShares[5] / 100;
  const int actions = share >= actionsOneLineWidth() ? share : actionsTwoLineWidth();
  // When inner is smaller than the strip, the other five columns become 0 wide rather than
  // negative.
  const int room = std::max(0, inner - actions);
  // The five shares add up to 72, so dividing by this instead of 100 spreads the whole room among
  // them.
  const int shares = 100 - kColumnShares[5];
  std::array<int, 6> widths{};
  int used = 0;
  for (int i = 0; i < 5; ++i) {
    widths[i] = room * kColumnShares[i] / shares;
    used += widths[i];
  }
  widths[1] += room - used; // the rounding's leftover to the patient, the widest text
  widths[5] = actions;
  return widths;
}

// Measures the buttons placed before the break in buildActions: findings, print with its icon
// only, and bill. A button added to that line must be added here too. The result is computed once
// and kept.
int ReportRowWidget::actionsTwoLineWidth() {
  static const int width = ReportsStripButton::widthFor(kRowFindingsLabel) + ReportsStripButton::widthFor(QString()) +
                           ReportsStripButton::widthFor(kRowBillLabel);
  return width;
}

// Counts the collect and delete buttons even for rows that hide them. The width therefore does not
// depend on a row's values, and columns line up from row to row.
int ReportRowWidget::actionsOneLineWidth() {
  // The three after the break (collect, WhatsApp, delete) carry icons only.
  static const int width = actionsTwoLineWidth() + 3 * ReportsStripButton::widthFor(QString());
  return width;
}

// Without a default branch, compilers that check enum switches can point out a look added later.
// The sample-in look leaves the switch and takes the muted colour below.
QColor ReportRowWidget::stageFill(ReportStageLook look) {
  switch (look) {
  case ReportStageLook::verified: return erpColor(ErpColor::verified);
  case ReportStageLook::completed: return erpColor(ErpHue::cyan600);
  case ReportStageLook::testing: return erpColor(ErpColor::pending);
  case ReportStageLook::sampleIn: break;
  }
  return erpColor(ErpColor::textMuted);
}

QColor ReportRowWidget::stageText(ReportStageLook look) {
  // Testing is the one look filled with the pending colour, and it gets dark text where the others
  // get white. A changed fill needs its text colour checked here.
  return look == ReportStageLook::testing ? erpColor(ErpHue::slate800) : erpColor(ErpColor::white);
}

QColor ReportRowWidget::paymentFill(ReportPaymentLook look) {
  switch (look) {
  case ReportPaymentLook::paid: return erpColor(ErpColor::paid);
  case ReportPaymentLook::partial: return erpColor(ErpColor::pending);
  case ReportPaymentLook::due: break;
  }
  return erpColor(ErpColor::due);
}

// Follows the same pairing as the stage badge: the pending fill, here used for a partial payment,
// carries dark text.
QColor ReportRowWidget::paymentText(ReportPaymentLook look) {
  return look == ReportPaymentLook::partial ? erpColor(ErpHue::slate800) : erpColor(ErpColor::white);
}

void ReportRowWidget::paintEvent(QPaintEvent *) {
  // Pointer and keyboard focus give the same faint tint; otherwise nothing is painted and the
  // background behind the row shows through.
  if (!m_hover && !hasFocus()) return;
  QPainter p(this);
  p.fillRect(rect(), withAlphaFraction(erpColor(ErpColor::primary), 0.035));
}

void ReportRowWidget::enterEvent(QEnterEvent *event) {
  // Moving from the row onto one of its child widgets sends the row no leave event, so the tint
  // stays while the pointer is over a button or text.
  m_hover = true;
  update();
  QWidget::enterEvent(event);
}

void ReportRowWidget::leaveEvent(QEvent *event) {
  m_hover = false;
  update();
  QWidget::leaveEvent(event);
}

void ReportRowWidget::mouseReleaseEvent(QMouseEvent *event) {
  // The row opens on release and only if the pointer is still inside it, so a press can be called
  // off by dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.openFindings)
    m_actions.openFindings(m_row.reportId);
  QWidget::mouseReleaseEvent(event);
}

void ReportRowWidget::keyPressEvent(QKeyEvent *event) {
  // Key_Return is the main key and Key_Enter the one on the keypad. Returning early leaves the
  // event accepted, so the parent does not handle it as well; other keys go on to the base class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_actions.openFindings) {
    m_actions.openFindings(m_row.reportId);
    return;
  }
  QWidget::keyPressEvent(event);
}
