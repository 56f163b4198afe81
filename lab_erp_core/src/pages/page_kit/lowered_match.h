#pragma once
// Whether a record's field, lower-cased, holds an already lower-cased
// needle: what a search over the field's lower-cased copy finds, without
// making the copy. Used where those copies are still being made, so that a
// key over a year's records neither waits for them nor lower-cases each
// field it reads. ASCII fields are compared letter by letter (only A-Z
// change); any other field is lower-cased as the copies are, since a
// letter's lower case can differ in length or fall in ASCII.
#include <QString>
#include <QStringView>

inline bool containsLowered(QStringView field, QStringView needle) {
  const QChar *f = field.data();
  const qsizetype size = field.size();
  for (qsizetype i = 0; i < size; ++i)
    if (f[i].unicode() >= 0x80) return field.toString().toLower().contains(needle);
  const qsizetype n = needle.size();
  const QChar *w = needle.data();
  for (qsizetype i = 0; i + n <= size; ++i) {
    qsizetype j = 0;
    for (; j < n; ++j) {
      char16_t c = f[i + j].unicode();
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
      if (c != w[j].unicode()) break;
    }
    if (j == n) return true;
  }
  return false;
}
