#pragma once
// A rounded status label in one colour (tinted fill, tinted border).
#include "theme/erp_pill_label.h"

class StatusPill final : public ErpPillLabel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StatusPill)
public:
  StatusPill(const QString &label, const QColor &color, QWidget *parent = nullptr);

  struct Look {
    QString label;
    QColor color;
  };
  // The label and colour of a report status (compared in lower case).
  static Look reportStatusLook(const QString &status);
  // The pill for a report status; the caller owns it.
  static StatusPill *forReportStatus(const QString &status, QWidget *parent = nullptr);

  void setStatus(const QString &label, const QColor &color);
  QColor pillColor() const { return color(); }
};
