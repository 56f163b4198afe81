#include "services/print/print_palette.h"

#include "models/text_util.h"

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
    if (const auto hue = ErpHue::byName(QStringView(in).mid(at + 1, end - at - 1))) {
      qsizetype alphaEnd = end + 1;
      while (alphaEnd < in.size() && (in.at(alphaEnd).isDigit() || in.at(alphaEnd) == QLatin1Char('.'))) ++alphaEnd;
      if (end < in.size() && in.at(end) == QLatin1Char('@') && alphaEnd > end + 1) {
        // "$slate900@.12": the hue seen through, "rgba(15,23,42,.12)".
        out += QStringLiteral("rgba(%1,%2,%3,").arg((*hue >> 16) & 0xFF).arg((*hue >> 8) & 0xFF).arg(*hue & 0xFF);
        out += QStringView(in).mid(end + 1, alphaEnd - end - 1);
        out += QLatin1Char(')');
        end = alphaEnd;
      } else {
        out += ErpHue::css(*hue);
      }
    } else {
      out += QStringView(in).mid(at, end - at);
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
