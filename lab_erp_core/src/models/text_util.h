#pragma once
#include <QString>

// Trim white space at both ends: ASCII blanks and control white space, the
// Unicode space separators, the no-break space and the byte-order mark.
QString unicodeTrim(const QString &s);
bool isUnicodeWhiteSpace(char16_t c);
