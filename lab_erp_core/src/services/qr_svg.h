#pragma once
// QR codes for the report's verification link, drawn as SVG.
//
// One configuration only: byte mode, error-correction level L, versions 1 to 8,
// mask pattern 0. Input longer than 192 UTF-8 bytes is cut to its first 192
// bytes (the cut may split a character). Never fails.
#include <QByteArray>
#include <QList>
#include <QString>

class QrSvg {
public:
  // The SVG text of the QR code of the UTF-8 bytes of `text`.
  static QString toSvg(const QString &text);
  // "data:image/svg+xml;base64," + the Base64 of toSvg(text) in UTF-8.
  static QString toDataUri(const QString &text);

  // Reed-Solomon pieces, public so they can be checked against known values.
  // Generator polynomial of `degree`, highest power first, leading 1 included.
  static QList<int> rsGenerator(int degree);
  // The `degree` error-correction codewords of one data block.
  static QList<int> rsRemainder(const QList<int> &data, int degree);

private:
  static QByteArray svgBytes(const QString &text);
  static int getTotalDataCodewords(int version, int blocks, int ecPerBlock);
};
