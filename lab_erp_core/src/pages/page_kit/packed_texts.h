#pragma once
// PackedTexts: the lower-cased searched texts of a list's records, one after
// another in one block; record i's text spans [starts[i], starts[i + 1]).
//
// A keystroke over a year's records reads every text, so how many bytes they
// take sets its cost: held in one block, the pass reads memory in order
// instead of following a pointer per record into the heap, and texts that are
// all Latin-1 (most names, numbers and phones) are held one byte a letter,
// half what QString takes. A search runs over the block itself: sixteen
// places at a time are tested for the needle's first and last letters
// together, and the whole needle is compared only where both match. A match
// never runs from one record into the next. The texts are made on a worker
// and read on the UI thread, never changed once made.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class PackedTexts {
public:
  qsizetype size() const { return m_starts.empty() ? 0 : qsizetype(m_starts.size()) - 1; }
  qsizetype letters() const { return m_starts.empty() ? 0 : m_starts.back(); }

  // Appends `count` records' texts: `write(i, out)` appends record i's text,
  // as typed, to `out`; all of them are lower-cased in one pass, letter by
  // letter where they are plain ASCII. (A letter whose lower case is longer,
  // rare, has the texts lower-cased one by one.)
  template <typename Write> void appendLowered(qsizetype count, Write write) {
    std::vector<qsizetype> ends;
    ends.reserve(size_t(count));
    QString raw;
    for (qsizetype i = 0; i < count; ++i) {
      write(i, raw);
      ends.push_back(raw.size());
    }
    if (!lowerAscii(raw)) {
      QString lower = std::move(raw).toLower();
      if (lower.size() != (ends.empty() ? 0 : ends.back())) {
        lower.clear();
        for (qsizetype i = 0; i < count; ++i) {
          QString one;
          write(i, one);
          lower += std::move(one).toLower();
          ends[size_t(i)] = lower.size();
        }
      }
      raw = std::move(lower);
    }
    const qsizetype base = letters();
    appendText(raw);
    if (m_starts.empty()) m_starts.push_back(0);
    for (const qsizetype end : ends) m_starts.push_back(base + end);
  }
  // Appends the texts of records [from, from + count) of `other`.
  void appendFrom(const PackedTexts &other, qsizetype from, qsizetype count) {
    if (m_starts.empty()) m_starts.push_back(0);
    if (count <= 0) return;
    const qsizetype a = other.m_starts[size_t(from)], b = other.m_starts[size_t(from + count)];
    const qsizetype shift = letters() - a;
    if (other.m_narrow)
      appendText(QLatin1StringView(other.m_bytes.constData() + a, b - a));
    else
      appendText(QStringView(other.m_wide).sliced(a, b - a));
    for (qsizetype k = 1; k <= count; ++k) m_starts.push_back(other.m_starts[size_t(from + k)] + shift);
  }
  void reserve(qsizetype records, qsizetype letters) {
    m_starts.reserve(size_t(records) + 1);
    m_bytes.reserve(letters + kPad);
  }

  // Whether record i's text holds `needle` (lower-cased).
  bool holds(qsizetype i, QStringView needle) const {
    const Needle n(needle, m_narrow);
    return n.any && findIn(m_starts[size_t(i)], m_starts[size_t(i) + 1], n) >= 0;
  }
  // Appends to `out`, in order, every record whose text holds `needle`.
  template <typename Out> void findAll(QStringView needle, Out &out) const {
    const qsizetype n = size();
    if (needle.isEmpty()) {
      for (qsizetype i = 0; i < n; ++i) out.push_back(int(i));
      return;
    }
    const Needle w(needle, m_narrow);
    if (!w.any) return;
    const qsizetype length = letters(), m = needle.size();
    qsizetype at = 0, r = 0;
    for (;;) {
      const qsizetype hit = findIn(at, length, w);
      if (hit < 0) return;
      while (m_starts[size_t(r) + 1] <= hit) ++r;
      const qsizetype end = m_starts[size_t(r) + 1];
      if (hit + m <= end) {
        out.push_back(int(r));
        at = end;
      } else {
        at = hit + 1; // ran into the next record's text
      }
    }
  }
  // Appends to `out` those of `among` whose text holds `needle`.
  template <typename In, typename Out> void findAmong(const In &among, QStringView needle, Out &out) const {
    const Needle w(needle, m_narrow);
    if (!w.any) return;
    for (const int i : among)
      if (findIn(m_starts[size_t(i)], m_starts[size_t(i) + 1], w) >= 0) out.push_back(i);
  }

private:
  // The block is followed by this many letters that belong to no record, so
  // that a scan reads sixteen places at once up to a record's last letter.
  static constexpr qsizetype kPad = 16;

  // The needle in the block's own letters; `any` is false when it holds a
  // letter that Latin-1 texts cannot hold (then nothing matches).
  struct Needle {
    Needle(QStringView needle, bool narrow) : wide(needle) {
      if (!narrow) return;
      for (const QChar c : needle)
        if (c.unicode() > 0xFF) {
          any = false;
          return;
        }
      bytes = needle.toLatin1();
    }
    QStringView wide;
    QByteArray bytes;
    bool any = true;
  };

  template <typename Text> void appendText(Text text) {
    if (m_narrow && !fitsLatin1(text)) {
      // The first letter beyond Latin-1: the block widens, once.
      m_wide = QString::fromLatin1(m_bytes.constData(), letters());
      m_bytes = QByteArray();
      m_narrow = false;
    }
    if (m_narrow) {
      m_bytes.truncate(letters());
      if constexpr (std::is_same_v<Text, QLatin1StringView>)
        m_bytes.append(text.data(), text.size());
      else
        m_bytes.append(QStringView(text).toLatin1());
      m_bytes.append(QByteArray(kPad, '\0'));
    } else {
      m_wide.truncate(letters());
      m_wide.append(text);
      m_wide.append(QString(kPad, QChar(0)));
    }
  }
  static bool fitsLatin1(QLatin1StringView) { return true; }
  static bool fitsLatin1(QStringView text) {
    const char16_t *c = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
      if (c[i] > 0xFF) return false;
    return true;
  }
  static bool fitsLatin1(const QString &text) { return fitsLatin1(QStringView(text)); }

  // Lower-cases `text` in place when it is plain ASCII (only A-Z change, as
  // QString::toLower changes them); false, with `text` as it was, otherwise.
  static bool lowerAscii(QString &text) {
    const char16_t *read = QStringView(text).utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i)
      if (read[i] >= 0x80) return false;
    for (QChar &c : text)
      if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(char16_t(c.unicode() + 32));
    return true;
  }

  qsizetype findIn(qsizetype from, qsizetype to, const Needle &needle) const {
    if (m_narrow)
      return find(reinterpret_cast<const unsigned char *>(m_bytes.constData()), from, to,
                  reinterpret_cast<const unsigned char *>(needle.bytes.constData()), needle.bytes.size());
    return find(QStringView(m_wide).utf16(), from, to, needle.wide.utf16(), needle.wide.size());
  }

  // Where the needle `w` of `m` letters first starts in text[from, to), else
  // -1; the text holds at least kPad letters past `to`.
  template <typename Char>
  static qsizetype find(const Char *text, qsizetype from, qsizetype to, const Char *w, qsizetype m) {
    if (m == 0) return from;
    const qsizetype lastStart = to - m;
    if (lastStart < from) return -1;
    const Char first = w[0], last = w[m - 1];
    const auto rest = [&](qsizetype at) { return m <= 2 || std::equal(w + 1, w + m - 1, text + at + 1); };
#if defined(__SSE2__)
    constexpr qsizetype kLanes = 16 / qsizetype(sizeof(Char));
    constexpr unsigned kBits = unsigned(sizeof(Char)); // mask bits per place
    const auto splat = [](Char c) {
      if constexpr (sizeof(Char) == 1)
        return _mm_set1_epi8(char(c));
      else
        return _mm_set1_epi16(short(c));
    };
    const auto equal = [](__m128i a, __m128i b) {
      if constexpr (sizeof(Char) == 1)
        return _mm_cmpeq_epi8(a, b);
      else
        return _mm_cmpeq_epi16(a, b);
    };
    const __m128i firsts = splat(first), lasts = splat(last);
    for (qsizetype p = from; p <= lastStart; p += kLanes) {
      // Reads up to p + m - 1 + kLanes - 1 <= to + kLanes - 2: within the padding.
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text + p + m - 1));
      unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(equal(a, firsts), equal(b, lasts))));
      // Places past the last start may match letters of the next record.
      if (lastStart - p < kLanes - 1) mask &= (1u << (kBits * unsigned(lastStart - p + 1))) - 1;
      while (mask) {
        const qsizetype k = qsizetype(__builtin_ctz(mask)) / qsizetype(kBits);
        if (rest(p + k)) return p + k;
        mask &= ~(((1u << kBits) - 1) << (kBits * unsigned(k)));
      }
    }
    return -1;
#else
    for (qsizetype p = from; p <= lastStart; ++p)
      if (text[p] == first && text[p + m - 1] == last && rest(p)) return p;
    return -1;
#endif
  }

  // One of the two holds the letters: m_bytes while every one is Latin-1.
  QByteArray m_bytes;
  QString m_wide;
  bool m_narrow = true;
  std::vector<qsizetype> m_starts;
};
