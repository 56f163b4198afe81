/*
 * Encodes text as a QR code and draws it as a small SVG, returned as a string or as a base64 data
 * URI. svgBytes() does the work: it picks the smallest version from 1 to 8 that holds the UTF-8
 * bytes, cuts longer text to 192 bytes, pads the bit stream, adds Reed-Solomon codewords per block
 * and interleaves them. The grid is then filled in a fixed order: function patterns first, because
 * they mark the cells data must skip, then the masked data, then the format word. Shared state is
 * limited to the lazily built field tables.
 */
#include "services/qr_svg.h"

#include <QByteArray>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The columns depend on each other: `byteCapacity` is the data codewords less two bytes for mode,
// length and terminator. Version 1 has 26 - 1 * 7 = 19 data codewords and so holds 17 bytes.
struct VersionInfo {
  int byteCapacity;
  int blocks;
  int ecPerBlock;
  int totalCodewords;
  std::array<int, 3> align; // alignment centres; 0 marks an unused slot
};

// Level L figures of ISO/IEC 18004 for versions 1 to 8 (index 0 is version 1).
constexpr std::array<VersionInfo, 8> kVersions{{
    {17, 1, 7, 26, {0, 0, 0}},
    {32, 1, 10, 44, {6, 18, 0}},
    {53, 1, 15, 70, {6, 22, 0}},
    {78, 1, 20, 100, {6, 26, 0}},
    {106, 1, 26, 134, {6, 30, 0}},
    {134, 2, 18, 172, {6, 34, 0}},
    {154, 2, 20, 196, {6, 22, 38}},
    {192, 2, 24, 242, {6, 24, 42}},
}};

// Must equal the capacity of the last table entry, since svgBytes() truncates to it.
constexpr int kMaxBytes = 192;
// Tied to the mask formula in placeData(): a reader undoes the mask named here, so the two have to
// change together.
constexpr int kFormatBits = 0x77C4; // level L, mask 0, BCH-coded and masked

// Version information words (18 bits, BCH-coded) for versions 7 and 8.
constexpr int versionBits(int version) { return version == 7 ? 0x07C94 : 0x085BC; }

// GF(256) tables, built once on first use. The exponent table is doubled so
// that the sum of two logarithms indexes it without a modulo.
const std::array<int, 512> &gfExp() {
  static const std::array<int, 512> table = [] {
    std::array<int, 512> t{};
    int x = 1;
    for (int i = 0; i < 255; ++i) {
      t[i] = x;
      const bool high = (x & 0x80) != 0;
      x <<= 1;
      // Shifting out of eight bits is reduced by the field polynomial: 0x80 becomes 0x100, then
      // 0x1D.
      if (high) x ^= 0x11D;
    }
    // Two logarithms add up to at most 254 + 254 = 508, which stays inside the doubled table.
    for (int i = 255; i < 512; ++i) t[i] = t[i - 255];
    return t;
  }();
  return table;
}

// Inverse of gfExp(). Zero has no logarithm and its slot merely holds 0, so users of the table
// must handle zero first.
const std::array<int, 256> &gfLog() {
  static const std::array<int, 256> table = [] {
    const auto &e = gfExp();
    std::array<int, 256> t{};
    for (int j = 0; j < 255; ++j) t[e[j]] = j;
    return t;
  }();
  return table;
}

inline int gfMul(int a, int b) {
  if (a == 0 || b == 0) return 0;
  return gfExp()[gfLog()[a] + gfLog()[b]];
}

// Collects bits with the most significant first, the order in which the symbol stores them.
class BitBuffer {
public:
  void append(int value, int bits) {
    for (int i = bits - 1; i >= 0; --i) m_bits.push_back(((value >> i) & 1) != 0);
  }
  int size() const { return int(m_bits.size()); }
  std::vector<int> toBytes() const {
    // The size must be a multiple of eight, or the loop would write past the end; svgBytes() pads
    // before calling this.
    std::vector<int> out(m_bits.size() / 8, 0);
    for (size_t i = 0; i < m_bits.size(); ++i)
      if (m_bits[i]) out[i / 8] |= 0x80 >> (i % 8);
    return out;
  }

private:
  std::vector<bool> m_bits;
};

// A square grid stored row by row, with a second plane marking the function cells that placeData()
// must not overwrite.
class Symbol {
public:
  explicit Symbol(int n) : m_n(n), m_modules(size_t(n) * n, 0), m_isFunction(size_t(n) * n, 0) {}

  int side() const { return m_n; }
  bool inside(int r, int c) const { return r >= 0 && c >= 0 && r < m_n && c < m_n; }
  bool dark(int r, int c) const { return m_modules[idx(r, c)] != 0; }
  bool isFunction(int r, int c) const { return m_isFunction[idx(r, c)] != 0; }

  // Cells outside the grid are ignored, which lets drawFunctionPatterns() draw finder borders that
  // overhang the edge.
  void setMod(int r, int c, int value, bool isFixed = true) {
    if (!inside(r, c)) return;
    m_modules[idx(r, c)] = char(value ? 1 : 0);
    if (isFixed) m_isFunction[idx(r, c)] = 1;
  }
  // Data modules and the format word are written straight into the grid.
  void setRaw(int r, int c, int value) { m_modules[idx(r, c)] = char(value ? 1 : 0); }

private:
  size_t idx(int r, int c) const { return size_t(r) * m_n + c; }
  int m_n;
  std::vector<char> m_modules;
  std::vector<char> m_isFunction;
};

void drawFunctionPatterns(Symbol &s, int version, const VersionInfo &info) {
  const int n = s.side();
  // Indices -1 and 7 form the light separator around each 7 by 7 finder; one loop draws all three
  // corners.
  for (int r = -1; r <= 7; ++r) {
    for (int c = -1; c <= 7; ++c) {
      const bool inCore = r >= 0 && r <= 6 && c >= 0 && c <= 6;
      const bool ring = r == 0 || r == 6 || c == 0 || c == 6;
      const bool centre = r >= 2 && r <= 4 && c >= 2 && c <= 4;
      const int v = inCore && (ring || centre) ? 1 : 0;
      s.setMod(r, c, v);
      s.setMod(r, n - 7 + c, v);
      s.setMod(n - 7 + r, c, v);
    }
  }

  for (int rc : info.align) {
    if (rc == 0) continue;
    for (int cc : info.align) {
      // Skips centres that fall on a finder. This has to run before the timing lines, or centres
      // in row or column 6 would look occupied as well.
      if (cc == 0 || s.isFunction(rc, cc)) continue;
      for (int dr = -2; dr <= 2; ++dr)
        for (int dc = -2; dc <= 2; ++dc) {
          const bool outer = dr == -2 || dr == 2 || dc == -2 || dc == 2;
          s.setMod(rc + dr, cc + dc, outer || (dr == 0 && dc == 0) ? 1 : 0);
        }
    }
  }

  // The timing lines alternate between the separators, dark on even indices, and leave alignment
  // patterns intact.
  for (int i = 8; i <= n - 9; ++i) {
    const int v = i % 2 == 0 ? 1 : 0;
    if (!s.isFunction(6, i)) s.setMod(6, i, v);
    if (!s.isFunction(i, 6)) s.setMod(i, 6, v);
  }

  // This module is dark in every symbol. It is set before the reservation below, which would
  // otherwise make it light.
  s.setMod(n - 8, 8, 1);

  // Reserves the format cells with light placeholders so that data flows around them;
  // placeFormat() fills them in later.
  for (int i = 0; i <= 8; ++i) {
    if (!s.isFunction(8, i)) s.setMod(8, i, 0);
    if (!s.isFunction(i, 8)) s.setMod(i, 8, 0);
  }
  for (int i = 0; i <= 7; ++i) {
    if (!s.isFunction(8, n - 1 - i)) s.setMod(8, n - 1 - i, 0);
    if (!s.isFunction(n - 1 - i, 8)) s.setMod(n - 1 - i, 8, 0);
  }

  // From version 7 on, the 18-bit version word appears twice, as two blocks that mirror each other
  // across the diagonal.
  if (version >= 7) {
    const int bits = versionBits(version);
    for (int i = 0; i < 18; ++i) {
      const int bit = (bits >> i) & 1;
      const int a = n - 11 + i % 3;
      const int b = i / 3;
      s.setMod(b, a, bit);
      s.setMod(a, b, bit);
    }
  }
}

// Walks strips two columns wide from right to left, alternately upward and downward, taking the
// right cell of each row first.
void placeData(Symbol &s, const std::vector<int> &codewords) {
  const int n = s.side();
  const int totalBits = int(codewords.size()) * 8;
  int bitIndex = 0;
  bool upward = true;
  for (int right = n - 1; right > 0; right -= 2) {
    // Column 6 is the vertical timing line. Stepping over it keeps the remaining pairs at 5-4, 3-2
    // and 1-0.
    if (right == 6) right = 5;
    for (int step = 0; step < n; ++step) {
      const int row = upward ? n - 1 - step : step;
      for (int k = 0; k < 2; ++k) {
        const int col = right - k;
        if (s.isFunction(row, col)) continue;
        int bit = 0;
        // Cells left over after the last codeword count as 0 but are still masked.
        if (bitIndex < totalBits) bit = (codewords[bitIndex / 8] >> (7 - bitIndex % 8)) & 1;
        ++bitIndex;
        const int mask = (row + col) % 2 == 0 ? 1 : 0;
        s.setRaw(row, col, bit ^ mask);
      }
    }
    upward = !upward;
  }
}

void placeFormat(Symbol &s) {
  const int n = s.side();
  for (int i = 0; i < 15; ++i) {
    const int bit = (kFormatBits >> i) & 1;
    // Bits 0 to 7 run down column 8 and jump over timing row 6; bits 8 to 14 fill rows n-7 to n-1,
    // just below the fixed dark module.
    const int row = i <= 5 ? i : i == 6 ? 7 : i == 7 ? 8 : n - 15 + i;
    s.setRaw(row, 8, bit);
    const int col = i <= 7 ? n - 1 - i : i == 8 ? 7 : 14 - i;
    s.setRaw(8, col, bit);
  }
}

// Expects a non-negative value. Digits come out in reverse, so they are buffered; the do-while
// makes zero print as "0".
void appendInt(QByteArray &out, int v) {
  char buf[12];
  int len = 0;
  do {
    buf[len++] = char('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (len > 0) out.append(buf[--len]);
}

} // namespace

int QrSvg::getTotalDataCodewords(int version, int blocks, int ecPerBlock) {
  return kVersions[size_t(version - 1)].totalCodewords - blocks * ecPerBlock;
}

// Multiplies the factors (x + 2^i) for i below `degree`, highest power first. Degree 2 goes from
// {1} to {1, 1} to {1, 3, 2}.
QList<int> QrSvg::rsGenerator(int degree) {
  QList<int> poly{1};
  for (int i = 0; i < degree; ++i) {
    const int root = gfExp()[i];
    QList<int> next(poly.size() + 1, 0);
    for (qsizetype j = 0; j < poly.size(); ++j) {
      next[j] ^= poly[j];
      next[j + 1] ^= gfMul(poly[j], root);
    }
    poly = next;
  }
  return poly;
}

// Polynomial long division: the leading generator coefficient is 1, so each step clears work[i],
// and the last `degree` entries are the EC codewords.
QList<int> QrSvg::rsRemainder(const QList<int> &data, int degree) {
  const QList<int> gen = rsGenerator(degree);
  const auto &exp = gfExp();
  const auto &log = gfLog();
  QList<int> work(data.size() + degree, 0);
  for (qsizetype i = 0; i < data.size(); ++i) work[i] = data[i];
  for (qsizetype i = 0; i < data.size(); ++i) {
    const int f = work[i];
    // Skipping zero is required, because it has no logarithm.
    if (f == 0) continue;
    const int logF = log[f];
    for (int j = 0; j <= degree; ++j)
      if (gen[j] != 0) work[i + j] ^= exp[log[gen[j]] + logF];
  }
  return work.mid(data.size());
}

QString QrSvg::toSvg(const QString &text) { return QString::fromLatin1(svgBytes(text)); }

QString QrSvg::toDataUri(const QString &text) {
  // The SVG text is plain ASCII, so its bytes are already its UTF-8 form.
  return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svgBytes(text).toBase64());
}

QByteArray QrSvg::svgBytes(const QString &text) {
  QByteArray bytes = text.toUtf8();
  // Version 8 stands when none of the smaller ones fits. 20 bytes exceed version 1 (17) and select
  // version 2 (32).
  int version = 8;
  for (int v = 1; v <= 7; ++v) {
    if (kVersions[size_t(v - 1)].byteCapacity >= bytes.size()) {
      version = v;
      break;
    }
  }
  if (bytes.size() > kMaxBytes) bytes.truncate(kMaxBytes);
  const VersionInfo &info = kVersions[size_t(version - 1)];
  const int n = 4 * version + 17;

  BitBuffer bits;
  bits.append(0b0100, 4);
  bits.append(int(bytes.size()), 8);
  for (char b : bytes) bits.append(static_cast<unsigned char>(b), 8);

  const int dataCodewords = getTotalDataCodewords(version, info.blocks, info.ecPerBlock);
  const int capacityBits = dataCodewords * 8;
  // The terminator shrinks when less than four bits remain. A single byte in version 1 uses 4 + 8
  // + 8 + 4 = 24 of 152 bits, leaving 16 pad bytes.
  const int terminator = std::max(0, std::min(4, capacityBits - bits.size()));
  bits.append(0, terminator);
  if (bits.size() % 8 != 0) bits.append(0, 8 - bits.size() % 8);
  for (int pad = 0xEC; bits.size() < capacityBits; pad ^= 0xEC ^ 0x11) bits.append(pad, 8);
  const std::vector<int> data = bits.toBytes();

  // Split into blocks (the shorter ones first) and compute their EC codewords.
  const int shortLen = dataCodewords / info.blocks;
  // Zero for all versions in the table, whose data codewords divide evenly among their blocks.
  const int longBlocks = dataCodewords % info.blocks;
  std::vector<QList<int>> blocks;
  std::vector<QList<int>> ecc;
  int pos = 0;
  for (int b = 0; b < info.blocks; ++b) {
    const int len = shortLen + (b >= info.blocks - longBlocks ? 1 : 0);
    QList<int> block(data.begin() + pos, data.begin() + pos + len);
    pos += len;
    ecc.push_back(rsRemainder(block, info.ecPerBlock));
    blocks.push_back(std::move(block));
  }

  std::vector<int> codewords;
  codewords.reserve(size_t(info.totalCodewords));
  // Longer blocks would come last, so the last block bounds the interleaving loop.
  const qsizetype longest = blocks.back().size();
  for (qsizetype k = 0; k < longest; ++k)
    for (const auto &block : blocks)
      if (k < block.size()) codewords.push_back(block[k]);
  for (int k = 0; k < info.ecPerBlock; ++k)
    for (const auto &e : ecc) codewords.push_back(e[k]);

  Symbol symbol(n);
  drawFunctionPatterns(symbol, version, info);
  placeData(symbol, codewords);
  placeFormat(symbol);

  // Adds a margin of two modules on each side, matched by the + 2 on the path coordinates.
  const int s = n + 4;
  QByteArray svg;
  svg.reserve(400 + n * n * 9);
  svg.append("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"65\" height=\"65\" viewBox=\"0 0 ");
  appendInt(svg, s);
  svg.append(' ');
  appendInt(svg, s);
  svg.append("\" shape-rendering=\"crispEdges\"><rect width=\"");
  appendInt(svg, s);
  svg.append("\" height=\"");
  appendInt(svg, s);
  svg.append("\" fill=\"#fff\"/><path fill=\"#000\" d=\"");
  // The path is most of the text: write it straight into the buffer.
  const qsizetype head = svg.size();
  // A module takes at most 14 bytes: two letters or marks, two 2-digit numbers and eight fixed
  // characters. 16 per cell is thus enough even if all were dark. `out` points into this buffer,
  // so it must not be resized while writing.
  svg.resize(head + qsizetype(n) * n * 16);
  char *out = svg.data() + head;
  // Handles at most two digits, which suffices: the largest coordinate is 48 + 2 = 50.
  const auto putNumber = [&out](int v) {
    if (v >= 10) *out++ = char('0' + v / 10);
    *out++ = char('0' + v % 10);
  };
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      if (!symbol.dark(r, c)) continue;
      *out++ = 'M';
      putNumber(c + 2);
      *out++ = ',';
      putNumber(r + 2);
      std::memcpy(out, "h1v1h-1z", 8);
      out += 8;
    }
  }
  // Drops the unused reserve before the closing tags are appended.
  svg.truncate(out - svg.constData());
  svg.append("\"/></svg>");
  return svg;
}
