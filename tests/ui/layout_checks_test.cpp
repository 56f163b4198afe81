// The screen walk's checks find a text a widget paints itself and cuts with
// an ellipsis (a delegate or a custom cell, which no widget property shows),
// and a chip that wraps its words is read whole.
#include "support/layout_checks.h"
#include "theme/erp_flow_layout.h"
#include "ui/reports/reports_icon_text.h"
#include "ui/theme_fixture.h"

#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("Comprehensive Metabolic Panel with Electrolytes");

// A cell that paints its text, shortened to its width as a delegate does.
class PaintedCell : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(kName, Qt::ElideRight, width()));
  }
};

QStringList paintedFaults(QWidget &root) {
  QStringList out;
  for (const QString &fault : testenv::layoutFaults(root))
    if (fault.contains(QStringLiteral("paints a cut text"))) out << fault;
  return out;
}

} // namespace

TEST(LayoutChecks, FindsAPaintedTextCutWithAnEllipsis) {
  themetest::ensureTheme();
  QWidget root;
  auto *cell = new PaintedCell(&root);
  root.resize(600, 40);
  cell->setGeometry(0, 0, 600, 30);
  themetest::render(root);
  EXPECT_EQ(paintedFaults(root), QStringList()) << "the whole text fits 600 px";

  cell->setGeometry(0, 0, 120, 30);
  const QStringList faults = paintedFaults(root);
  ASSERT_EQ(faults.size(), 1);
  EXPECT_TRUE(faults[0].contains(QStringLiteral("Comprehensive"))) << faults[0].toStdString();

  // Free text may be shortened (its whole text in its tooltip).
  cell->setProperty(testenv::kFreeTextProperty, true);
  EXPECT_EQ(paintedFaults(root), QStringList());
}

TEST(LayoutChecks, AChipThatWrapsItsWordsIsReadWhole) {
  themetest::ensureTheme();
  for (const bool wrap : {false, true}) {
    QWidget root;
    auto *column = new QVBoxLayout(&root);
    auto *host = new QWidget;
    auto *flow = new ErpFlowLayout(4, 4, host);
    auto *chip = new ReportsIconText(QIcon(), kName, ErpTheme::font(11, 600), Qt::black, host);
    chip->setPill(Qt::white, Qt::gray);
    chip->setWrapWords(wrap);
    flow->addWidget(chip);
    column->addWidget(host);
    column->addStretch(1);
    themetest::render(root, QSize(160, 200));
    const int oneLine = chip->sizeHint().height();
    if (wrap) {
      EXPECT_EQ(paintedFaults(root), QStringList());
      EXPECT_LE(chip->width(), 160);
      EXPECT_GT(chip->height(), 2 * oneLine - 8) << "the name goes on over further lines";
    } else {
      EXPECT_EQ(paintedFaults(root).size(), 1) << "a one-line chip is cut";
    }
  }
}
