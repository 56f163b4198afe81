#pragma once
// Readable gtest output for Qt values (gtest would print QString as UTF-16 bytes).
#include "pages/shell/shell_page.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << '"' << b.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << '[';
  for (qsizetype i = 0; i < l.size(); ++i) *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
  *os << ']';
}
inline void PrintTo(ShellPage page, std::ostream *os) { *os << shellPageLabel(page).toStdString(); }
