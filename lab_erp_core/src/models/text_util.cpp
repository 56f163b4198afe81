/*
 * Cuts white space off both ends of a string by moving two indexes inward, leaving inner white
 * space alone.
 */
#include "models/text_util.h"

bool isUnicodeWhiteSpace(char16_t c) {
  if ((c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680) return true;
  if (c >= 0x2000 && c <= 0x200A) return true;
  return c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

QString unicodeTrim(const QString &s) {
  qsizetype begin = 0, end = s.size();
  while (begin < end && isUnicodeWhiteSpace(s.at(begin).unicode())) ++begin;
  while (end > begin && isUnicodeWhiteSpace(s.at(end - 1).unicode())) --end;
  // Nothing was cut, so the string goes back without a new one being built.
  if (begin == 0 && end == s.size()) return s;
  return s.mid(begin, end - begin);
}
