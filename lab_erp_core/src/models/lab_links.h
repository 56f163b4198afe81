#pragma once
// The addresses the program builds from the lab's server address: the base
// itself, trimmed one way everywhere, and a report's public verify page.
#include <QString>
#include <QtGlobal>
#include <optional>

namespace LabLinks {
// `apiBaseUrl` without surrounding white space and trailing slashes, so a
// path can be added with its own "/".
QString base(const QString &apiBaseUrl);

// base(apiBaseUrl) + "/verify-report/" + the trimmed token, the page a
// report's QR code and the patient's message lead to; none without a token.
std::optional<QString> verifyReport(const QString &apiBaseUrl, const std::optional<QString> &qrCodeToken);

// The verify page's PDF of the report: verifyReport(...) + "/pdf".
std::optional<QString> verifyReportPdf(const QString &apiBaseUrl, const std::optional<QString> &qrCodeToken);

// base(apiBaseUrl) + "/lab/reports/" + the report's id: where a report
// without a verify token leads (its QR code on the printed page).
QString reportPage(const QString &apiBaseUrl, qint64 reportId);
} // namespace LabLinks
