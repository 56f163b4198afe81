/*
 * Builds the final colour text of the printed pages. The style sheet is copied across in runs,
 * each hue reference found by its dollar sign being swapped on the way, and a payment status is
 * matched after trimming and lowercasing.
 */
#include "services/print/print_palette.h"

#include "models/text_util.h"

namespace {
// The length of the alpha written after a hue's "@" at `at` ("@.12": 3), 0
// when none follows.
qsizetype alphaLength(const QString &in, qsizetype at) {
  if (at >= in.size() || in.at(at) != QLatin1Char('@')) return 0;
  qsizetype end = at + 1;
  while (end < in.size() && (in.at(end).isDigit() || in.at(end) == QLatin1Char('.'))) ++end;
  // The "@" is not counted, so the caller skips one character more than this. A lone "@" gives 0
  // and stays in the text.
  return end - at - 1;
}
} // namespace

QString PrintPalette::withHues(const char *css) {
  const QString in = QString::fromUtf8(css);
  QString out;
  out.reserve(in.size());
  qsizetype i = 0;
  while (i < in.size()) {
    const qsizetype at = in.indexOf(QLatin1Char('$'), i);
    if (at < 0) break;
    out += QStringView(in).mid(i, at - i);
    qsizetype end = at + 1;
    while (end < in.size() && in.at(end).isLetterOrNumber()) ++end;
    const auto hue = ErpHue::byName(QStringView(in).mid(at + 1, end - at - 1));
    if (!hue) {
      // The dollar sign is copied along with the unknown name. Since `end` is at least `at + 1`,
      // the loop moves on even when no name follows.
      out += QStringView(in).mid(at, end - at);
    } else if (const qsizetype alpha = alphaLength(in, end)) {
      // "$slate900@.12": the hue seen through, "rgba(15,23,42,.12)".
      out += QStringLiteral("rgba(%1,%2,%3,").arg((*hue >> 16) & 0xFF).arg((*hue >> 8) & 0xFF).arg(*hue & 0xFF);
      out += QStringView(in).mid(end + 1, alpha);
      out += QLatin1Char(')');
      end += 1 + alpha;
    } else {
      out += ErpHue::css(*hue);
    }
    i = end;
  }
  out += QStringView(in).mid(i);
  return out;
}

QString PrintPalette::paymentStatus(const QString &status) {
  const QString s = unicodeTrim(status).toLower();
  if (s == QLatin1String("paid")) return ErpHue::css(ErpHue::green600);
  if (s == QLatin1String("partial")) return ErpHue::css(ErpHue::yellow600);
  return ErpHue::css(ErpHue::red600);
}
