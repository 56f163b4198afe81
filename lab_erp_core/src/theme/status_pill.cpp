/*
 * Derives a pill's tinted fill and border from one colour, and maps report status strings to a
 * label and colour. forReportStatus() joins the two by building a pill from the look it finds.
 */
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
  // These fractions must match the constructor's, or a pill would change its tint on its first
  // update.
  setFill(withAlphaFraction(color, 0.12));
  setBorder(withAlphaFraction(color, 0.35));
  updateGeometry();
}

StatusPill::Look StatusPill::reportStatusLook(const QString &status) {
  const QString s = status.toLower();
  if (s == QLatin1String("verified") || s == QLatin1String("approved"))
    return {QStringLiteral("VERIFIED"), erpColor(0xFF059669)};
  if (s == QLatin1String("completed")) return {QStringLiteral("COMPLETED"), erpColor(0xFF0D9488)};
  if (s == QLatin1String("in_progress") || s == QLatin1String("processing"))
    return {QStringLiteral("IN PROGRESS"), erpColor(0xFF0284C7)};
  // An unlisted status is shown as its own text: "on_hold" becomes "ON HOLD".
  return {status.toUpper().replace(QLatin1Char('_'), QLatin1Char(' ')), erpColor(0xFFD97706)};
}

StatusPill *StatusPill::forReportStatus(const QString &status, QWidget *parent) {
  Look look = reportStatusLook(status);
  return new StatusPill(look.label, look.color, parent);
}
