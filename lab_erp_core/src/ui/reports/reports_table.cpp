#include "ui/reports/reports_table.h"

#include "theme/erp_components.h"
#include "ui/reports/reports_columns_layout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The header band: the column titles at the rows' shares.
class ReportsTableHeader : public QWidget {
public:
  explicit ReportsTableHeader(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportsTableHeader"));
    setAutoFillBackground(false);
    // The rows' margins and gaps, so the titles stand over their cells.
    auto *line = new ReportsColumnsLayout(this, QMargins(16, 10, 16, 10), 12);
    const char *titles[6] = {"REPORT ACCESSION #", "PATIENT DETAILS",  "INVESTIGATIONS ORDERED",
                             "PROCESSING STAGE",   "FINANCIAL STATUS", "ACTIONS"};
    for (int i = 0; i < 6; ++i) {
      auto *title =
          new ErpTextLabel(QString::fromLatin1(titles[i]), 10.5, 800, erpColor(ErpColor::textMuted), this, 0.5);
      title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      title->setWordWrap(true); // "PROCESSING STAGE" over two lines on a narrow screen
      if (i == 3) title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      if (i == 5) title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      line->addCell(title);
    }
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), erpColor(ErpColor::fill));
  }
};

} // namespace

ReportsTable::ReportsTable(ReportRowActions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions)) {
  setObjectName(QStringLiteral("reportsTable"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ReportsTableHeader(this));
  m_rows = new QVBoxLayout;
  m_rows->setSpacing(1); // the dividers are painted in the gaps
  column->addLayout(m_rows);
}

void ReportsTable::setRows(const QList<ReportRow> &rows) {
  for (int i = 0; i < rows.size(); ++i) {
    if (i < m_rowWidgets.size()) {
      // Rows whose values changed are redrawn in their own widgets.
      if (!(m_rowWidgets[i]->row() == rows[i])) {
        m_rowWidgets[i]->setRow(rows[i]);
        ++m_rowsRedrawn;
      }
      continue;
    }
    auto *fresh = new ReportRowWidget(rows[i], m_actions, this);
    ++m_rowsRedrawn;
    m_rows->addWidget(fresh);
    m_rowWidgets.append(fresh);
    fresh->show();
  }
  while (m_rowWidgets.size() > rows.size()) {
    ReportRowWidget *old = m_rowWidgets.takeLast();
    m_rows->removeWidget(old);
    old->hide();
    old->deleteLater();
  }
  updateGeometry();
}

QSize ReportsTable::sizeHint() const {
  QSize s = QWidget::sizeHint();
  return QSize(std::max(s.width(), kMinimumWidth), s.height());
}

QSize ReportsTable::minimumSizeHint() const {
  QSize s = QWidget::minimumSizeHint();
  return QSize(kMinimumWidth, s.height());
}

void ReportsTable::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), erpColor(ErpColor::white));
  // A 1 px divider under the header and between rows.
  const QColor divider = erpColor(ErpColor::border);
  for (ReportRowWidget *row : m_rowWidgets)
    if (row->isVisible()) p.fillRect(QRect(0, row->geometry().top() - 1, width(), 1), divider);
}
