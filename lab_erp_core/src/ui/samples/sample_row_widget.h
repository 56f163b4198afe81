#pragma once
// One row of the specimen log: barcode, patient, the tube pill in its tube
// colour, the pipeline pill and the "Advance Stage" button (or the green
// "Completed"). Built once and rebound as the table scrolls.
#include "pages/samples/samples_directory.h"

#include <QWidget>
#include <functional>

class ErpPillLabel;
class ErpTextLabel;
class QPushButton;
class StatusPill;

class SampleRowWidget final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SampleRowWidget)
public:
  static constexpr int kHeight = 52;
  static constexpr int kMinimumWidth = 900;
  static constexpr int kShares[5] = {20, 22, 20, 18, 20};

  // `advance` gets the sample id and the status that follows its present one.
  explicit SampleRowWidget(std::function<void(qint64, QString)> advance, QWidget *parent = nullptr);

  void setRow(const SampleRow &row);
  const SampleRow &row() const { return m_row; }

  static QColor tubeColor(SampleTube tube);

private:
  std::function<void(qint64, QString)> m_advance;
  SampleRow m_row;
  bool m_bound = false;
  ErpTextLabel *m_barcode;
  ErpTextLabel *m_patient;
  ErpPillLabel *m_tube;
  StatusPill *m_stage;
  QPushButton *m_button;
  ErpTextLabel *m_done;
};
