#pragma once
// Secret protection on Windows: the data protection API of the current user.
// Protected values are "qsec1:dpapi:" + Base64 of the protected blob.
#include "services/secret_protector.h"

class DpapiSecretProtector final : public SecretProtector {
public:
  std::optional<QString> protect(const QString &plain) override;
  std::optional<QString> unprotect(const QString &value) override;
};
