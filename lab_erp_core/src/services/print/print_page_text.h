#pragma once
// Small text helpers that the bill and report pages share. One definition for
// both: sources of a folder are compiled in batches, so two files that each
// kept their own copies in an anonymous namespace would collide in one batch.
#include "models/text_util.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace PrintPageText {

inline QString trimmed(const std::optional<QString> &s) { return s ? unicodeTrim(*s) : QString(); }
inline bool blank(const std::optional<QString> &s) { return trimmed(s).isEmpty(); }
inline QString num(qint64 v) { return QString::number(v); }
// The class that keeps an element of the page out of sight.
inline QString hidden(bool hide) { return hide ? QStringLiteral(" d-none") : QString(); }

} // namespace PrintPageText
