/*
 * protect() turns text into UTF-8, reverses the bytes and puts their Base64 behind a fixed prefix;
 * unprotect() undoes this in the opposite order, so "ab" is stored as "YmE=" after the prefix.
 */
#pragma once
// A secret protector for tests: reversible without any key, recognisable in
// files ("qsec1:fake:"), and able to fail on demand.
#include "services/secret_protector.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>

class FakeSecretProtector final : public SecretProtector {
public:
  std::atomic<bool> failProtect{false};
  std::atomic<int> protectCalls{0};

  std::optional<QString> protect(const QString &plain) override {
    // Counted before the failure switch is read, so refused and empty calls count too.
    ++protectCalls;
    if (failProtect) return std::nullopt;
    if (plain.isEmpty()) return QString();
    QByteArray bytes = plain.toUtf8();
    std::reverse(bytes.begin(), bytes.end());
    return prefix() + QString::fromLatin1(bytes.toBase64());
  }

  std::optional<QString> unprotect(const QString &value) override {
    // Unmarked text passes through unchanged; a marked value with another prefix yields nullopt.
    if (!isProtected(value)) return value;
    if (!value.startsWith(prefix())) return std::nullopt;
    QByteArray bytes = QByteArray::fromBase64(value.mid(prefix().size()).toLatin1());
    std::reverse(bytes.begin(), bytes.end());
    return QString::fromUtf8(bytes);
  }

  static QString prefix() { return QStringLiteral("qsec1:fake:"); }
};
