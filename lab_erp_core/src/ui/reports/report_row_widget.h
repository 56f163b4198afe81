#pragma once
// One row of the reports table, drawn from its ReportRow values. The whole row
// opens the findings editor; the report number opens the preview; the action
// strip offers print, bill, collect, messaging and delete.
#include "pages/reports/report_row.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <array>
#include <functional>

class ErpTextLabel;
class QAbstractButton;
class ReportsActionStrip;
class ReportsIconText;
class ReportsStripButton;

// What a row's controls do; each receives the row's report id. The two
// documents finish when their file is handed over: the pressed button shows
// its busy ring until then.
struct ReportRowActions {
  std::function<void(qint64)> openFindings;
  std::function<void(qint64)> openPreview;
  std::function<QCoro::Task<>(qint64)> printReport;
  std::function<QCoro::Task<>(qint64)> printBill;
  std::function<void(qint64)> collectPayment;
  std::function<void(qint64)> openWhatsApp;
  std::function<void(qint64)> deleteReport;
};

class ReportRowWidget final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReportRowWidget)
public:
  // The six columns' shares of the row width, left to right.
  static constexpr int kColumnShares[6] = {15, 18, 15, 11, 13, 28};
  // The columns' widths in `inner` px (the row less its margins and gaps).
  // They go by the shares while the actions' share holds every action on one
  // line; narrower, the actions take two lines (the documents above, the
  // rest below) at the width of the longer one and the other five columns
  // share what is left, so a 1280 px screen needs no sideways scroll.
  static std::array<int, 6> columnWidths(int inner);
  // The action strip's width on one line with every action, and on two.
  static int actionsOneLineWidth();
  static int actionsTwoLineWidth();

  ReportRowWidget(const ReportRow &row, const ReportRowActions &actions, QWidget *parent = nullptr);

  const ReportRow &row() const { return m_row; }
  // Shows other values in the same widgets.
  void setRow(const ReportRow &row);
  // The stage and payment badges' fill and text colours of a look.
  static QColor stageFill(ReportStageLook look);
  static QColor stageText(ReportStageLook look);
  static QColor paymentFill(ReportPaymentLook look);
  static QColor paymentText(ReportPaymentLook look);

protected:
  void paintEvent(QPaintEvent *event) override;
  void enterEvent(QEnterEvent *event) override;
  void leaveEvent(QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

private:
  QWidget *buildAccession();
  QWidget *buildPatient();
  QWidget *buildInvestigations();
  QWidget *buildStage();
  QWidget *buildFinancial();
  QWidget *buildActions();
  void apply();

  // Three test chips and the "+N more" chip.
  static constexpr int kChipSlots = 4;

  ReportRow m_row;
  ReportRowActions m_actions;
  bool m_hover = false;

  QAbstractButton *m_number = nullptr;
  ReportsIconText *m_date = nullptr;
  ReportsIconText *m_branch = nullptr;
  ErpTextLabel *m_name = nullptr;
  ReportsIconText *m_uhid = nullptr;
  ErpTextLabel *m_ageGender = nullptr;
  ReportsIconText *m_referrer = nullptr;
  ReportsIconText *m_chips[kChipSlots] = {};
  ReportsIconText *m_analytes = nullptr;
  ReportsIconText *m_stage = nullptr;
  ErpTextLabel *m_verifiedTime = nullptr;
  ReportsIconText *m_net = nullptr;
  ReportsIconText *m_struckTotal = nullptr;
  ReportsIconText *m_discount = nullptr;
  ReportsIconText *m_payment = nullptr;
  ReportsStripButton *m_findings = nullptr;
  ReportsStripButton *m_collect = nullptr;
  ReportsStripButton *m_whatsApp = nullptr;
  ReportsStripButton *m_delete = nullptr;
  ReportsActionStrip *m_strip = nullptr;
};
