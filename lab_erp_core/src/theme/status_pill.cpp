#include "theme/status_pill.h"

#include "theme/erp_colors.h"

StatusPill::StatusPill(const QString &label, const QColor &color, QWidget *parent)
    : ErpPillLabel(label, 11, 700, color, withAlphaFraction(color, 0.12), 999, QMarginsF(8, 3, 8, 3), parent, 0.3) {
  setBorder(withAlphaFraction(color, 0.35));
  setObjectName(QStringLiteral("statusPill"));
}

void StatusPill::setStatus(const QString &label, const QColor &color) {
  setText(label);
  setColor(color);
  setFill(withAlphaFraction(color, 0.12));
  setBorder(withAlphaFraction(color, 0.35));
  updateGeometry();
}

StatusPill::Look StatusPill::reportStatusLook(const QString &status) {
  const QString s = status.toLower();
  if (s == QLatin1String("verified") || s == QLatin1String("approved"))
    return {QStringLiteral("VERIFIED"), erpColor(ErpColor::success)};
  if (s == QLatin1String("completed")) return {QStringLiteral("COMPLETED"), erpColor(ErpHue::teal600)};
  if (s == QLatin1String("in_progress") || s == QLatin1String("processing"))
    return {QStringLiteral("IN PROGRESS"), erpColor(ErpColor::secondary)};
  return {status.toUpper().replace(QLatin1Char('_'), QLatin1Char(' ')), erpColor(ErpColor::warning)};
}

StatusPill *StatusPill::forReportStatus(const QString &status, QWidget *parent) {
  Look look = reportStatusLook(status);
  return new StatusPill(look.label, look.color, parent);
}
