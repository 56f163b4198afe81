/*
 * Turns secrets into marked text that can be stored, and back. Protecting goes from UTF-8 bytes
 * through the system's encryption to Base64 behind a scheme prefix; unprotecting checks that
 * prefix and reverses the steps. Failures come back as nullopt, never as an empty text.
 */
#include "services/platform/win/dpapi_secret_protector.h"

#include "services/platform/win/dpapi_core.h"

#include <QByteArray>

namespace {
QString protectedPrefix() { return QLatin1String(SecretProtector::kProtectedMarker) + QStringLiteral("dpapi:"); }
} // namespace

std::optional<QString> DpapiSecretProtector::protect(const QString &plain) {
  // An empty text stays empty and unmarked, without a system call.
  if (plain.isEmpty()) return QString();
  const QByteArray bytes = plain.toUtf8();
  const dpapi::Result sealed = dpapi::protect(std::string_view(bytes.constData(), size_t(bytes.size())));
  if (!sealed.ok) return std::nullopt;
  const QByteArray blob(sealed.data.data(), qsizetype(sealed.data.size()));
  return protectedPrefix() + QString::fromLatin1(blob.toBase64());
}

std::optional<QString> DpapiSecretProtector::unprotect(const QString &value) {
  // Text without the marker passes through unchanged, so values stored in plain form still read.
  if (!isProtected(value)) return value;
  if (!value.startsWith(protectedPrefix())) return std::nullopt; // another platform's scheme
  // Qt's default decoding skips invalid characters; aborting rejects a damaged value here already.
  const auto decoded = QByteArray::fromBase64Encoding(value.mid(protectedPrefix().size()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  // Fails for a blob of another Windows user or a damaged one.
  const dpapi::Result opened =
      dpapi::unprotect(std::string_view(decoded.decoded.constData(), size_t(decoded.decoded.size())));
  if (!opened.ok) return std::nullopt;
  return QString::fromUtf8(opened.data.data(), qsizetype(opened.data.size()));
}

// The key folder is ignored: Windows manages the keys itself.
std::shared_ptr<SecretProtector> SecretProtector::createPlatformDefault(std::function<QString()>) {
  return std::make_shared<DpapiSecretProtector>();
}
