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
} // namespace BuildSettings
