/*
 * Normalises the server address in one place and hangs each path on the result, so exactly one
 * slash stands at the joint.
 */
#include "models/lab_links.h"

#include "models/text_util.h"

QString LabLinks::base(const QString &apiBaseUrl) {
  QString base = unicodeTrim(apiBaseUrl);
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base;
}

std::optional<QString> LabLinks::verifyReport(const QString &apiBaseUrl, const std::optional<QString> &qrCodeToken) {
  const QString token = qrCodeToken ? unicodeTrim(*qrCodeToken) : QString();
  // A missing token and one of white space alone both end here, and verifyReportPdf passes that
  // nothing on instead of building a bare path.
  if (token.isEmpty()) return std::nullopt;
  return base(apiBaseUrl) + QStringLiteral("/verify-report/") + token;
}

std::optional<QString> LabLinks::verifyReportPdf(const QString &apiBaseUrl, const std::optional<QString> &qrCodeToken) {
  const std::optional<QString> page = verifyReport(apiBaseUrl, qrCodeToken);
  if (!page) return std::nullopt;
  return *page + QStringLiteral("/pdf");
}

QString LabLinks::reportPage(const QString &apiBaseUrl, qint64 reportId) {
  return base(apiBaseUrl) + QStringLiteral("/lab/reports/") + QString::number(reportId);
}
