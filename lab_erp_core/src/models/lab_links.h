#pragma once
// The addresses the program builds from the lab's server address: the base
// itself, trimmed one way everywhere, and a report's public verify page.
#include <QString>
#include <optional>

namespace LabLinks {
// `apiBaseUrl` without surrounding white space and trailing slashes, so a
// path can be added with its own "/".
QString base(const QString &apiBaseUrl);

// base(apiBaseUrl) + "/verify-report/" + the trimmed token, the page a
// report's QR code and the patient's message lead to; none without a token.
std::optional<QString> verifyReport(const QString &apiBaseUrl, const std::optional<QString> &qrCodeToken);
} // namespace LabLinks
