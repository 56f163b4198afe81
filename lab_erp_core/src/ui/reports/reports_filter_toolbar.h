#pragma once
// The directory's filter toolbar: the search box, the date, payment and
// doctor selectors, the "Filter" button and the clear button. It writes the
// user's edits into the page state and shows the state's values; at 980 px or
// wider everything stands in one line, narrower on three.
#include "pages/reports/reports_directory.h"

#include <QWidget>

class ErpTextField;
class QGridLayout;
class QPushButton;
class QToolButton;
class ReportsScreenState;
template <typename T> class ErpDropdown;

class ReportsFilterToolbar final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReportsFilterToolbar)
public:
  static constexpr int kOneLineWidth = 980;
  // From here to one line: the search, then the three selectors and the
  // buttons side by side (a 1280 px window at 150 % has about 940 px).
  static constexpr int kTwoLinesWidth = 760;

  explicit ReportsFilterToolbar(ReportsScreenState &state, QWidget *parent = nullptr);

  // Shows the state's filters and the directory's doctor options.
  void refresh(const ReportsDirectory &directory);
  bool isOneLine() const { return m_lines == 1; }
  int lineCount() const { return m_lines; }

  ErpTextField *searchField() const { return m_search; }
  ErpDropdown<QString> *dateSelector() const { return m_date; }
  ErpDropdown<QString> *paymentSelector() const { return m_payment; }
  ErpDropdown<QString> *doctorSelector() const { return m_doctor; }

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  void arrange(int lines);

  ReportsScreenState &m_state;
  ErpTextField *m_search;
  ErpDropdown<QString> *m_date;
  ErpDropdown<QString> *m_payment;
  ErpDropdown<QString> *m_doctor;
  QPushButton *m_filter;
  QToolButton *m_clear;
  QWidget *m_buttons;
  QGridLayout *m_grid;
  int m_lines = 0;
  QList<ReportsFilterOption> m_doctorOptions;
};
