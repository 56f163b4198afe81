#include "ui/reports/report_row_widget.h"

#include "theme/erp_components.h"
#include "ui/reports/reports_icon_text.h"
#include "ui/reports/reports_strip_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <QVBoxLayout>

namespace {

QColor rgba(QRgb c) { return QColor::fromRgba(c); }

QFont monoFont(double px, int weight) {
  QFont f = ErpTheme::font(px, weight);
  f.setFamilies({QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
  f.setStyleHint(QFont::Monospace);
  return f;
}

// A column: a vertical stack whose width is set by the row's shares alone.
QVBoxLayout *column(QWidget *box, int spacing = 4) {
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto *v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(spacing);
  return v;
}

QIcon rupeeIcon() {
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
    setFocusPolicy(Qt::TabFocus);
  }
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(text()) + 2, fm.height());
  }
  QSize minimumSizeHint() const override { return QSize(24, sizeHint().height()); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    QFont f = font();
    f.setUnderline(underMouse() || hasFocus());
    p.setFont(f);
    p.setPen(m_color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(text(), Qt::ElideRight, width()));
  }
  void enterEvent(QEnterEvent *e) override {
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
    p.setBrush(withAlphaFraction(QColor::fromRgba(ErpColor::brandBlue), 0.1));
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.drawPixmap(QRect(8, 8, 18, 18), ErpIcons::tinted(ErpIcons::glyph(ErpGlyph::person), QSize(18, 18),
                                                       QColor::fromRgba(ErpColor::brandBlue), devicePixelRatioF()));
  }
};

// The row's action buttons side by side as one joined strip, 28 px high.
class ReportsActionStrip : public QWidget {
public:
  explicit ReportsActionStrip(QWidget *parent) : QWidget(parent) {
    m_line = new QHBoxLayout(this);
    m_line->setContentsMargins(0, 0, 0, 0);
    m_line->setSpacing(0);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  }
  void addButton(ReportsStripButton *button) {
    button->setParent(this);
    m_buttons.append(button);
    m_line->addWidget(button);
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setFirstLast(i == 0, i == m_buttons.size() - 1);
  }

private:
  QHBoxLayout *m_line;
  QList<ReportsStripButton *> m_buttons;
};

QIcon clockIcon() {
  static const QIcon icon = ErpIcons::fromSvg(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' "
      "stroke-linecap='round'><circle cx='12' cy='12' r='9'/><path d='M12 7v5l3 2'/></svg>");
  return icon;
}

} // namespace

ReportRowWidget::ReportRowWidget(const ReportRow &row, const ReportRowActions &actions, QWidget *parent)
    : QWidget(parent), m_row(row), m_actions(actions) {
  setObjectName(QStringLiteral("reportRow"));
  setAttribute(Qt::WA_Hover);
  setFocusPolicy(Qt::TabFocus);
  setAccessibleName(m_row.reportNumber);
  setCursor(Qt::PointingHandCursor);

  auto *line = new QHBoxLayout(this);
  line->setContentsMargins(16, 12, 16, 12);
  line->setSpacing(12);
  QWidget *columns[6] = {buildAccession(), buildPatient(), buildInvestigations(),
                         buildStage(), buildFinancial(), buildActions()};
  for (int i = 0; i < 6; ++i) line->addWidget(columns[i], kColumnShares[i], Qt::AlignVCenter);
}

QWidget *ReportRowWidget::buildAccession() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box);
  auto *number = new ReportsLinkButton(m_row.reportNumber, monoFont(13, 800), rgba(ErpColor::brandBlue), box);
  number->setObjectName(QStringLiteral("reportNumber"));
  connect(number, &QAbstractButton::clicked, this, [this] {
    if (m_actions.openPreview) m_actions.openPreview(m_row.reportId);
  });
  v->addWidget(number, 0, Qt::AlignLeft);
  auto *date = new ReportsIconText(clockIcon(), m_row.dateText, ErpTheme::font(11.5, 500), rgba(ErpColor::mutedText),
                                   box);
  date->setObjectName(QStringLiteral("reportDate"));
  date->setWrapAtComma(true);
  v->addWidget(date);
  if (m_row.branchName) {
    auto *branch = new ReportsIconText(QIcon(), *m_row.branchName, ErpTheme::font(10.5, 700),
                                       rgba(ErpColor::mutedText), box);
    branch->setObjectName(QStringLiteral("reportBranch"));
    branch->setPill(rgba(ErpColor::lightFill), rgba(ErpColor::border));
    v->addWidget(branch, 0, Qt::AlignLeft);
  }
  return box;
}

QWidget *ReportRowWidget::buildPatient() {
  auto *box = new QWidget(this);
  auto *h = new QHBoxLayout(box);
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto *avatar = new ReportsAvatar(box);
  h->addWidget(avatar, 0, Qt::AlignTop);
  auto *v = new QVBoxLayout;
  v->setSpacing(4);
  auto *name = new ErpTextLabel(m_row.patientName, 13.5, 700, rgba(ErpColor::darkText), box);
  name->setObjectName(QStringLiteral("reportPatient"));
  v->addWidget(name);
  auto *idLine = new QHBoxLayout;
  idLine->setSpacing(6);
  auto *uhid = new ReportsIconText(QIcon(), m_row.uhid, monoFont(10.5, 700), rgba(ErpColor::secondaryText), box);
  uhid->setObjectName(QStringLiteral("reportUhid"));
  uhid->setPill(rgba(ErpColor::lightFill), rgba(ErpColor::border));
  idLine->addWidget(uhid, 0);
  auto *age = new ErpTextLabel(m_row.ageGender, 11.5, 500, rgba(ErpColor::mutedText), box);
  age->setObjectName(QStringLiteral("reportAgeGender"));
  idLine->addWidget(age, 1);
  v->addLayout(idLine);
  if (m_row.referrer) {
    auto *ref = new ReportsIconText(ErpIcons::glyph(ErpGlyph::medicalCase), *m_row.referrer,
                                    ErpTheme::font(11.5, 500), rgba(ErpColor::secondaryText), box);
    ref->setObjectName(QStringLiteral("reportReferrer"));
    v->addWidget(ref);
  }
  h->addLayout(v, 1);
  return box;
}

QWidget *ReportRowWidget::buildInvestigations() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box, 6);
  // Two chips a line: at most two lines, whatever the column's width.
  auto *chips = new QGridLayout;
  chips->setSpacing(4);
  int placed = 0;
  auto place = [&](QWidget *chip) {
    chips->addWidget(chip, placed / 2, placed % 2, Qt::AlignLeft);
    ++placed;
  };
  for (const QString &name : m_row.testChips) {
    auto *chip = new ReportsIconText(QIcon(), name, ErpTheme::font(11, 600), rgba(ErpColor::secondaryText), box);
    chip->setObjectName(QStringLiteral("reportTestChip"));
    chip->setPill(rgba(ErpColor::white), rgba(ErpColor::border));
    place(chip);
  }
  if (m_row.moreChip) {
    auto *more = new ReportsIconText(QIcon(), *m_row.moreChip, ErpTheme::font(11, 700), rgba(ErpColor::mutedText), box);
    more->setObjectName(QStringLiteral("reportMoreTests"));
    more->setPill(rgba(ErpColor::lightFill), rgba(ErpColor::border));
    more->setToolTip(m_row.moreTooltip);
    place(more);
  }
  chips->setColumnStretch(2, 1);
  v->addLayout(chips);
  auto *analytes = new ReportsIconText(ErpIcons::glyph(ErpGlyph::science), m_row.analytesText,
                                       ErpTheme::font(10.5, 700), rgba(ErpColor::secondary), box);
  analytes->setObjectName(QStringLiteral("reportAnalytes"));
  analytes->setPill(withAlphaFraction(rgba(ErpColor::secondary), 0.08), Qt::transparent);
  v->addWidget(analytes, 0, Qt::AlignLeft);
  return box;
}

QWidget *ReportRowWidget::buildStage() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box);
  auto *badge = new ReportsIconText(QIcon(), m_row.stageText, ErpTheme::font(11, 800), stageText(m_row.stage), box);
  badge->setObjectName(QStringLiteral("reportStage"));
  badge->setPill(stageFill(m_row.stage), Qt::transparent);
  v->addWidget(badge, 0, Qt::AlignHCenter);
  if (m_row.verifiedTime) {
    auto *time = new ErpTextLabel(*m_row.verifiedTime, 10.5, 500, rgba(ErpColor::mutedText), box);
    time->setObjectName(QStringLiteral("reportVerifiedTime"));
    time->setAlignment(Qt::AlignHCenter);
    v->addWidget(time, 0, Qt::AlignHCenter);
  }
  return box;
}

QWidget *ReportRowWidget::buildFinancial() {
  auto *box = new QWidget(this);
  QVBoxLayout *v = column(box);
  auto *amounts = new QHBoxLayout;
  amounts->setSpacing(4);
  auto *net = new ReportsIconText(QIcon(), m_row.netText, monoFont(13, 800), rgba(ErpColor::darkText), box);
  net->setObjectName(QStringLiteral("reportNet"));
  net->setMinimumWidth(net->sizeHint().width()); // the struck total and the note give way first
  amounts->addWidget(net);
  if (m_row.struckTotal) {
    QFont struck = monoFont(10, 500);
    struck.setStrikeOut(true);
    auto *total = new ReportsIconText(QIcon(), *m_row.struckTotal, struck, rgba(ErpColor::hint), box);
    total->setObjectName(QStringLiteral("reportStruckTotal"));
    amounts->addWidget(total);
  }
  if (m_row.discountNote) {
    auto *note = new ReportsIconText(QIcon(), *m_row.discountNote, ErpTheme::font(10, 700), rgba(ErpColor::errorRed),
                                     box);
    note->setObjectName(QStringLiteral("reportDiscount"));
    amounts->addWidget(note);
  }
  amounts->addStretch(1);
  v->addLayout(amounts);
  QIcon mark;
  if (m_row.payment == ReportPaymentLook::paid) mark = ErpIcons::glyph(ErpGlyph::check);
  if (m_row.payment == ReportPaymentLook::due) mark = ErpIcons::glyph(ErpGlyph::warning);
  auto *badge = new ReportsIconText(mark, m_row.paymentText, ErpTheme::font(11, 800), paymentText(m_row.payment), box);
  badge->setObjectName(QStringLiteral("reportPayment"));
  badge->setPill(paymentFill(m_row.payment), Qt::transparent);
  v->addWidget(badge, 0, Qt::AlignLeft);
  return box;
}

QWidget *ReportRowWidget::buildActions() {
  auto *box = new QWidget(this);
  auto *h = new QHBoxLayout(box);
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->setContentsMargins(0, 0, 0, 0);
  auto *strip = new ReportsActionStrip(box);
  auto add = [&](const char *name, ReportsStripButton *button, const std::function<void(qint64)> &action) {
    button->setObjectName(QString::fromLatin1(name));
    connect(button, &QAbstractButton::clicked, this, [this, action] {
      if (action) action(m_row.reportId);
    });
    strip->addButton(button);
  };
  const QColor blue = rgba(ErpColor::brandBlue);
  const QColor white = rgba(ErpColor::white);
  ReportsStripButton *findings =
      m_row.findingsOutlined
          ? new ReportsStripButton(ErpIcons::glyph(ErpGlyph::edit), QStringLiteral("Findings"), white, blue, blue)
          : new ReportsStripButton(ErpIcons::glyph(ErpGlyph::edit), QStringLiteral("Findings"), blue, white, blue);
  add("reportFindings", findings, m_actions.openFindings);
  auto *print = new ReportsStripButton(ErpIcons::glyph(ErpGlyph::print), QString(), white,
                                       rgba(ErpColor::secondaryText), rgba(ErpColor::border));
  print->setToolTip(QStringLiteral("Preview & Print Report"));
  add("reportPrint", print, m_actions.printReport);
  auto *bill = new ReportsStripButton(ErpIcons::glyph(ErpGlyph::receipt), QStringLiteral("Bill"), white,
                                      rgba(ErpColor::secondaryText), rgba(ErpColor::border));
  bill->setToolTip(QStringLiteral("View & Print Bill Receipt"));
  add("reportBill", bill, m_actions.printBill);
  if (m_row.canCollect) {
    auto *collect = new ReportsStripButton(rupeeIcon(), QString(), white, rgba(ErpColor::greenDark),
                                           rgba(ErpColor::border));
    collect->setToolTip(QStringLiteral("Collect Balance Due"));
    add("reportCollect", collect, m_actions.collectPayment);
  }
  auto *whatsApp = new ReportsStripButton(QIcon(), QString(), white, rgba(ErpColor::successGreen),
                                          rgba(ErpColor::border));
  whatsApp->setWhatsAppLogo(true);
  whatsApp->setToolTip(m_row.whatsAppTooltip);
  add("reportWhatsApp", whatsApp, m_actions.openWhatsApp);
  if (m_row.canDelete) {
    auto *remove = new ReportsStripButton(ErpIcons::glyph(ErpGlyph::trash), QString(), white,
                                          rgba(ErpColor::errorRed), rgba(ErpColor::border));
    remove->setToolTip(QStringLiteral("Delete Report"));
    add("reportDelete", remove, m_actions.deleteReport);
  }
  h->addStretch(1);
  h->addWidget(strip, 0, Qt::AlignVCenter);
  return box;
}

QColor ReportRowWidget::stageFill(ReportStageLook look) {
  switch (look) {
  case ReportStageLook::verified: return rgba(ErpColor::successGreen);
  case ReportStageLook::completed: return rgba(ErpColor::teal);
  case ReportStageLook::testing: return rgba(ErpColor::amberBright);
  case ReportStageLook::sampleIn: break;
  }
  return rgba(ErpColor::mutedText);
}

QColor ReportRowWidget::stageText(ReportStageLook look) {
  return look == ReportStageLook::testing ? rgba(ErpColor::slateInk) : rgba(ErpColor::white);
}

QColor ReportRowWidget::paymentFill(ReportPaymentLook look) {
  switch (look) {
  case ReportPaymentLook::paid: return rgba(ErpColor::successGreen);
  case ReportPaymentLook::partial: return rgba(ErpColor::amberBright);
  case ReportPaymentLook::due: break;
  }
  return rgba(ErpColor::errorRed);
}

QColor ReportRowWidget::paymentText(ReportPaymentLook look) {
  return look == ReportPaymentLook::partial ? rgba(ErpColor::slateInk) : rgba(ErpColor::white);
}

void ReportRowWidget::paintEvent(QPaintEvent *) {
  if (!m_hover && !hasFocus()) return;
  QPainter p(this);
  p.fillRect(rect(), withAlphaFraction(rgba(ErpColor::brandBlue), 0.035));
}

void ReportRowWidget::enterEvent(QEnterEvent *event) {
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
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.openFindings)
    m_actions.openFindings(m_row.reportId);
  QWidget::mouseReleaseEvent(event);
}

void ReportRowWidget::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_actions.openFindings) {
    m_actions.openFindings(m_row.reportId);
    return;
  }
  QWidget::keyPressEvent(event);
}
