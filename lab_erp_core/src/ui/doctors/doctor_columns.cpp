/*
 * Turns a list of columns into pixel positions and applies them to a row's cells. minimumWidth
 * gives the width below which nothing shrinks, spans shares out what lies above it, and place sets
 * the geometry from those spans. The heading band goes through the same place call as the rows,
 * which is what keeps headings and cells aligned at every width.
 */
#include "ui/doctors/doctor_columns.h"

#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// The band lays its titles out on every resize, as the rows do their cells.
class DoctorHeadingBand : public QWidget {
public:
  // Keeps its own copy of the columns, so the band does not depend on the object that made it.
  // Titles are appended in column order because place pairs them by index.
  DoctorHeadingBand(const DoctorColumns &columns, int height) : m_columns(columns) {
    setFixedHeight(height);
    for (const DoctorColumn &c : m_columns.columns()) {
      auto *title =
          new ErpTextLabel(c.headings.join(QLatin1Char('\n')), 10.5, 800, erpColor(ErpColor::textMuted), this);
      title->setObjectName(QStringLiteral("tableHeading"));
      title->setWordWrap(true);
      title->setAlignment(c.align | Qt::AlignVCenter);
      m_titles.append(title);
    }
  }

  QSize sizeHint() const override { return QSize(m_columns.minimumWidth(), height()); }
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  void resizeEvent(QResizeEvent *event) override {
    QWidget::resizeEvent(event);
    m_columns.place(m_titles, size(), 2);
  }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.fillRect(rect(), erpColor(ErpColor::fillSubtle));
  }

private:
  DoctorColumns m_columns;
  QList<QWidget *> m_titles;
};

} // namespace

DoctorColumns::DoctorColumns(QList<DoctorColumn> columns, int sidePad, int gap)
    : m_columns(std::move(columns)), m_sidePad(sidePad), m_gap(gap) {}

int DoctorColumns::minimumWidth() const {
  // The clamp keeps an empty column list from subtracting a gap; only the side padding is left.
  int width = 2 * m_sidePad + m_gap * std::max(0, int(m_columns.size()) - 1);
  for (const DoctorColumn &c : m_columns) width += c.minWidth;
  return width;
}

QList<std::pair<int, int>> DoctorColumns::spans(int width) const {
  int growTotal = 0;
  for (const DoctorColumn &c : m_columns) growTotal += c.grow;
  // In a row narrower than the minimum the spare width is 0, so columns keep their minimum and run
  // past the right edge.
  const int spare = std::max(0, width - minimumWidth());
  QList<std::pair<int, int>> out;
  int x = m_sidePad;
  int given = 0, growSoFar = 0;
  for (const DoctorColumn &c : m_columns) {
    // Whole pixels handed out by running total, so the shares add up to the spare width.
    int extra = 0;
    if (growTotal > 0 && c.grow > 0) {
      growSoFar += c.grow;
      // With 10 px spare and three columns of grow 1, the running totals are 3, 6 and 10, so the
      // columns get 3, 3 and 4. Rounding each share by itself would lose a pixel.
      const int upTo = spare * growSoFar / growTotal;
      extra = upTo - given;
      given = upTo;
    }
    out.append({x, c.minWidth + extra});
    x += c.minWidth + extra + m_gap;
  }
  return out;
}

void DoctorColumns::place(const QList<QWidget *> &cells, QSize size, int vpad) const {
  const QList<std::pair<int, int>> at = spans(size.width());
  // Stops at the shorter of the two lists. The height is clamped at 0 for a row lower than its
  // padding.
  for (int i = 0; i < cells.size() && i < at.size(); ++i)
    if (cells[i]) cells[i]->setGeometry(at[i].first, vpad, at[i].second, std::max(0, size.height() - 2 * vpad));
}

QWidget *DoctorColumns::headingBand(int height, const QString &objectName) const {
  auto *band = new DoctorHeadingBand(*this, height);
  band->setObjectName(objectName);
  return band;
}
