#pragma once
#include <QString>

// Values fixed when the program is built (CMake cache variables). Nothing else
// hard-codes them.
namespace BuildSettings {
QString defaultBaseUrl();
QString defaultOfflineSalt();
QString supportPhone();
QString supportEmail();
QString billFallbackEmail();
QString productNotice();
QString offlineNotice();
QString messagingWebUrl();
QString messagingAppUrl();
QString reportFormatsUrl();
// Default signatory texts of the lab settings (script signatures of the three
// blocks, display names of blocks 2 and 3).
QString sig1SignatureDefault();
QString sig2SignatureDefault();
QString sig2TitleDefault();
QString sig3SignatureDefault();
QString sig3TitleDefault();
} // namespace BuildSettings
