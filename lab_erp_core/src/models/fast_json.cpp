#include "models/fast_json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <QThreadPool>

// Page advice (large pages, populate, release) exists only where mmap does;
// elsewhere the buffers are used as the allocator gives them.
#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace {

// Keys and pooled texts are short: eight bytes at a time, each word mixed in
// with a multiply and a shift, is enough to spread them over a table.
inline std::uint64_t hashBytes(std::string_view s) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  std::uint64_t h = std::uint64_t(s.size()) * kMul;
  const char *p = s.data();
  std::size_t n = s.size();
  auto mix = [&h](std::uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
    h ^= h >> 32;
  };
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    mix(w);
  }
  if (n) {
    // The last bytes byte by byte: a copy of their variable length was a
    // call for every key looked up.
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    mix(w);
  }
  return h ^ (h >> 29);
}

} // namespace

void preferLargePages(const void *data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // A buffer that cannot hold one whole large page gains nothing.
  if (!data || bytes < (std::size_t(2) << 20)) return;
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
  if (end > begin) (void)madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

namespace {

constexpr std::uintptr_t kPageSize = 4096;

std::size_t touchThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(n, 1, 8);
}

// The threads the shares run on: one pool for the program, made at its first
// use, so a load starts no thread of its own (a thread's start, and the heap
// a new thread's allocations open, cost a small file more than its shares
// save). Idle threads end after the pool's expiry and come back when needed.
QThreadPool &sharePool() {
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool; // never deleted: its threads may outlive every object
    p->setMaxThreadCount(int(std::max<std::size_t>(1, touchThreads() - 1)));
    return p;
  }();
  return *pool;
}

// Cuts [0, n) into `parts` shares and runs `work(k, begin, end)` for each
// share k, on the pool's threads where one is free (this thread takes the
// first share and any share no thread was free for).
template <typename F> void onShares(std::size_t n, std::size_t parts, F work) {
  auto run = [n, parts, &work](std::size_t k) { work(k, n / parts * k, k + 1 == parts ? n : n / parts * (k + 1)); };
  if (parts <= 1) {
    run(0);
    return;
  }
  // Not std::latch: the C++ library of MinGW (GCC 12) waits on an atomic
  // without a platform wait and can miss the last count-down, and the sweep
  // then waits for ever. The count lives on the heap, held by every share
  // too, so a share that is still leaving it touches no freed memory.
  struct Pending {
    std::mutex lock;
    std::condition_variable none;
    std::size_t left = 0;
  };
  const auto pending = std::make_shared<Pending>();
  pending->left = parts - 1;
  for (std::size_t k = 1; k < parts; ++k) {
    auto share = [&run, pending, k] {
      run(k);
      const std::lock_guard<std::mutex> hold(pending->lock);
      if (--pending->left == 0) pending->none.notify_all();
    };
    if (!sharePool().tryStart(share)) share();
  }
  run(0);
  std::unique_lock<std::mutex> hold(pending->lock);
  pending->none.wait(hold, [&pending] { return pending->left == 0; });
}

// Below this many structural characters (a file of a few megabytes), a
// sweep is quicker on one thread than handed out.
constexpr std::size_t kSharedSweep = std::size_t(1) << 21;

} // namespace

void touchPages(void *data, std::size_t bytes) {
  if (!data) return;
  // Below this, starting threads would cost about what they save.
  constexpr std::size_t kShared = std::size_t(16) << 20;
  auto *base = static_cast<volatile char *>(data);
  onShares(bytes, bytes < kShared ? 1 : touchThreads(), [base](std::size_t, std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; i += kPageSize) base[i] = 0;
  });
}

void populatePages(void *data, std::size_t bytes) {
#if defined(__linux__)
  // MADV_POPULATE_WRITE (Linux 5.14); older systems refuse it and the pages
  // fault in as they are written, as before.
  constexpr int kPopulateWrite = 23;
  if (!data || bytes == 0) return;
  // Pages the buffer shares with its neighbours are backed too; their bytes
  // stay as they are.
  const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(data) & ~(kPageSize - 1);
  const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes + kPageSize - 1) & ~(kPageSize - 1);
  (void)madvise(reinterpret_cast<void *>(from), to - from, kPopulateWrite);
#else
  (void)data;
  (void)bytes;
#endif
}

void releasePages(const void *begin, const void *end) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + kPageSize - 1) & ~(kPageSize - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(kPageSize - 1);
  if (begin && end && to > from) (void)madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
#else
  (void)begin;
  (void)end;
#endif
}

// ---- TextPool ----------------------------------------------------------------

QString TextPool::text(std::string_view bytes) {
  if (bytes.empty()) return QString();
  if (bytes.size() > kLongest) return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  if (m_slots.empty()) {
    // The table is written whole as it is made: its pages are backed in one
    // call first.
    m_slots.reserve(kSlots);
    populatePages(m_slots.data(), kSlots * sizeof(Slot));
    m_slots.resize(kSlots);
  }
  const std::uint64_t h = hashBytes(bytes);
  Slot &s = m_slots[h & (kSlots - 1)];
  if (s.text.isNull() || s.hash != h || std::string_view(s.bytes, s.size) != bytes) {
    s.hash = h;
    s.size = std::uint8_t(bytes.size());
    std::memcpy(s.bytes, bytes.data(), bytes.size());
    s.text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
  }
  return s.text;
}

// ---- SimdValue ---------------------------------------------------------------

QString SimdValue::text() const {
  const std::string_view s = bytes();
  if (m_pool) return m_pool->text(s);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

SimdValue SimdValue::at(std::string_view key) const {
  if (m_state != State::element || m_e.type() != simdjson::dom::element_type::OBJECT) return SimdValue();
  SimdValue found;
  for (const simdjson::dom::key_value_pair field : simdjson::dom::object(m_e.get_object().value_unsafe()))
    if (field.key == key) found = SimdValue(field.value, m_pool);
  return found;
}

bool SimdValue::contains(std::string_view key) const {
  if (m_state != State::element || m_e.type() != simdjson::dom::element_type::OBJECT) return false;
  for (const simdjson::dom::key_value_pair field : simdjson::dom::object(m_e.get_object().value_unsafe()))
    if (field.key == key) return true;
  return false;
}

Json SimdValue::toJson() const {
  switch (kind()) {
  case JsonKind::null: return Json(nullptr);
  case JsonKind::boolean: return Json(boolean());
  case JsonKind::integer: {
    // The program's parser keeps a non-negative integer as unsigned.
    const qint64 v = integer();
    return v >= 0 ? Json(std::uint64_t(v)) : Json(std::int64_t(v));
  }
  case JsonKind::unsignedInteger: return Json(std::uint64_t(unsignedInteger()));
  case JsonKind::decimal: return Json(decimal());
  case JsonKind::text: return Json(std::string(bytes()));
  case JsonKind::list: {
    Json out = Json::array();
    for (const SimdValue e : *this) out.push_back(e.toJson());
    return out;
  }
  case JsonKind::object: {
    Json out = Json::object();
    if (m_state != State::element) return out;
    // Assigning by key keeps a repeated key at its first place with its last
    // value, as the program's parser does.
    for (const simdjson::dom::key_value_pair field : simdjson::dom::object(m_e.get_object().value_unsafe()))
      out[std::string(field.key)] = SimdValue(field.value, m_pool).toJson();
    return out;
  }
  }
  return Json(nullptr);
}

SimdValue::iterator SimdValue::begin() const {
  if (m_state != State::element || m_e.type() != simdjson::dom::element_type::ARRAY) return iterator();
  return iterator(simdjson::dom::array(m_e.get_array().value_unsafe()).begin(), m_pool);
}

SimdValue::iterator SimdValue::end() const {
  if (m_state != State::element || m_e.type() != simdjson::dom::element_type::ARRAY) return iterator();
  return iterator(simdjson::dom::array(m_e.get_array().value_unsafe()).end(), m_pool);
}

qsizetype SimdValue::size() const {
  if (kind() != JsonKind::list || !hasElement()) return 0;
  // simdjson counts up to 0xFFFFFF elements and saturates there.
  const std::size_t n = m_e.get_array().value_unsafe().size();
  if (n < 0xFFFFFF) return qsizetype(n);
  qsizetype counted = 0;
  for (auto it = begin(); it != end(); ++it) ++counted;
  return counted;
}

std::vector<SimdValue> SimdValue::elements() const {
  std::vector<SimdValue> out;
  if (kind() != JsonKind::list) return out;
  const simdjson::dom::array a = m_e.get_array().value_unsafe();
  out.reserve(a.size());
  for (const simdjson::dom::element e : a) out.emplace_back(e, m_pool);
  return out;
}

// ---- SimdFields --------------------------------------------------------------

SimdFields::SimdFields(const SimdValue &value) : m_pool(value.pool()) {
  if (value.kind() != JsonKind::object) return;
  m_object = true;
  if (!value.hasElement()) return; // the empty object
  const simdjson::dom::object obj = value.element().get_object().value_unsafe();
  const std::size_t n = obj.size();
  Entry *entries = m_inline;
  if (n > kInline) {
    m_heap.resize(n);
    entries = m_heap.data();
  }
  std::size_t size = 8;
  while (size < 2 * n) size *= 2;
  m_mask = size - 1;
  if (size <= 2 * kInline) {
    m_table16 = m_inlineTable;
    std::memset(m_table16, 0, size * sizeof(std::uint16_t));
  } else {
    m_heapTable.assign(size, 0);
    m_table = m_heapTable.data();
  }
  m_entries = entries;
  for (const simdjson::dom::key_value_pair field : obj) {
    const std::size_t index = m_count++;
    entries[index] = Entry{field.key, field.value};
    m_lengths |= lengthBit(field.key.size());
    // Slots hold index + 1; a repeated key takes over its slot, so the last
    // value counts.
    for (std::size_t i = hashBytes(field.key) & m_mask;; i = (i + 1) & m_mask) {
      const std::uint32_t slot = m_table16 ? m_table16[i] : m_table[i];
      if (slot == 0) {
        if (m_table16)
          m_table16[i] = std::uint16_t(index + 1);
        else
          m_table[i] = std::uint32_t(index + 1);
        break;
      }
      if (entries[slot - 1].key == field.key) {
        m_repeated = true;
        if (m_table16)
          m_table16[i] = std::uint16_t(index + 1);
        else
          m_table[i] = std::uint32_t(index + 1);
        break;
      }
    }
  }
}

int SimdFields::find(std::string_view key) const {
  if (m_count == 0) return -1;
  // With every key given once, the next key given is the only place it can
  // be when it matches there.
  if (!m_repeated && m_next < m_count && m_entries[m_next].key == key) return int(m_next++);
  // No key of that length: absent, with no look-up (readers ask for many
  // keys a record does not have).
  if (!(m_lengths & lengthBit(key.size()))) return -1;
  for (std::size_t i = hashBytes(key) & m_mask;; i = (i + 1) & m_mask) {
    const std::uint32_t slot = m_table16 ? m_table16[i] : m_table[i];
    if (slot == 0) return -1;
    if (m_entries[slot - 1].key == key) {
      m_next = slot;
      return int(slot - 1);
    }
  }
}

SimdValue SimdFields::at(std::string_view key) const {
  const int i = find(key);
  return i < 0 ? SimdValue() : SimdValue(m_entries[i].value, m_pool);
}

// ---- FastJsonDocument --------------------------------------------------------

namespace {

// What the second pass will write for a text whose first pass found the
// structural characters `at[0..n)` (positions in `text`): the tape entries
// exactly (one per text, literal and bracket, two per number, none for ':'
// and ','; two for the root) and an upper bound of the text buffer (each
// text's length word, bytes and terminator, its bytes bounded by the
// distance to the next structural character, as escapes only shorten).
struct TapeNeed {
  std::size_t tape = 0;
  std::size_t texts = 0;
};

TapeNeed tapeNeed(const std::uint8_t *text, std::size_t size, const std::uint32_t *at, std::size_t n) {
  const std::size_t parts = n < kSharedSweep ? 1 : touchThreads();
  std::vector<TapeNeed> found(parts);
  onShares(n, parts, [&](std::size_t k, std::size_t begin, std::size_t end) {
    TapeNeed need;
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t pos = at[i];
      if (pos >= size) continue;
      switch (text[pos]) {
      case ':':
      case ',': break;
      case '"': {
        const std::size_t next = i + 1 < n ? std::min<std::size_t>(at[i + 1], size) : size;
        need.tape += 1;
        // The span holds both quotes; the buffer adds a length word and a
        // terminator.
        need.texts += (next > pos ? next - pos : 0) + 3;
        break;
      }
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9': need.tape += 2; break;
      default: need.tape += 1; break;
      }
    }
    found[k] = need;
  });
  TapeNeed total{2, 0};
  for (const TapeNeed &f : found) {
    total.tape += f.tape;
    total.texts += f.texts;
  }
  return total;
}

// Texts at least this large are parsed in two passes, with the memory each
// pass fills touched ahead on several threads.
constexpr std::size_t kLargeText = std::size_t(16) << 20;

// simdjson's first pass over a large text (kLargeText and up): where every
// structural character of the text is. The index is given large pages and
// touched ahead on several threads. A record file has about one structural character per six bytes,
// four bytes each in the index: three quarters of the text's size covers it.
simdjson::error_code firstPass(simdjson::internal::dom_parser_implementation &impl, const std::uint8_t *bytes,
                               std::size_t size) {
  preferLargePages(impl.structural_indexes.get(), (size + 64) * sizeof(std::uint32_t));
  touchPages(impl.structural_indexes.get(), size / 4 * 3);
  return impl.stage1(bytes, size, simdjson::stage1_mode::regular);
}

} // namespace

FastJsonDocument::FastJsonDocument(const QByteArray &text) : m_doc(std::make_unique<simdjson::dom::document>()) {
  // simdjson reads up to SIMDJSON_PADDING bytes past the end; a buffer with
  // that much spare capacity is parsed in place, any other is copied.
  const bool padded = text.capacity() - text.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
  simdjson::dom::element root;
  simdjson::error_code error;
  {
    const std::size_t size = std::size_t(text.size());
    simdjson::dom::parser parser;
    // Sized for the text up front so its buffers (several times the text's
    // size, mostly never touched) can be given large pages before they fill.
    if (size >= kLargeText && !parser.allocate(size) && !m_doc->allocate(size) && parser.implementation) {
      auto &impl = *parser.implementation;
      preferLargePages(m_doc->tape.get(), SIMDJSON_ROUNDUP_N(size + 3, 64) * sizeof(std::uint64_t));
      preferLargePages(m_doc->string_buf.get(), SIMDJSON_ROUNDUP_N(5 * size / 3 + simdjson::SIMDJSON_PADDING, 64));
      simdjson::padded_string copy;
      const auto *bytes = reinterpret_cast<const std::uint8_t *>(text.constData());
      if (!padded) {
        copy = simdjson::padded_string(text.constData(), size);
        bytes = reinterpret_cast<const std::uint8_t *>(copy.data());
      }
      // The same two passes simdjson's parse makes, with the first-touch
      // faults of each pass's output taken on several threads ahead of it:
      // the structural index, then the tape and texts the first pass shows
      // are needed.
      error = firstPass(impl, bytes, size);
      if (!error) {
        const TapeNeed need = tapeNeed(bytes, size, impl.structural_indexes.get(), impl.n_structural_indexes);
        touchPages(m_doc->tape.get(), std::min(need.tape, SIMDJSON_ROUNDUP_N(size + 3, 64)) * sizeof(std::uint64_t));
        touchPages(m_doc->string_buf.get(),
                   std::min(need.texts, SIMDJSON_ROUNDUP_N(5 * size / 3 + simdjson::SIMDJSON_PADDING, 64)));
        error = impl.stage2(*m_doc);
      }
      if (!error) root = m_doc->root();
    } else {
      error =
          parser.parse_into_document(*m_doc, reinterpret_cast<const std::uint8_t *>(text.constData()), size, !padded)
              .get(root);
    }
  }
  if (!error) {
    m_root = root;
    m_fast = true;
    return;
  }
  // Refused: the program's own parser decides (it takes a byte-order mark,
  // integers beyond 64 bits and deeper nesting).
  m_doc.reset();
  m_tree = parseJson(text);
}

// ---- splitJsonObject ---------------------------------------------------------

namespace {

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// One pass over the bytes that finds the root object's keys and values and
// the elements of the lists asked for, without the structural index of a
// full parse (four bytes for every structural character: for a database of
// 80 MB some 50 MB of fresh memory, more than its records' first half).
// Deeper levels are only skipped, with their brackets matched; every element
// and the rest are parsed afterwards, which checks everything else.
class TopScanner {
public:
  TopScanner(const char *text, std::size_t size) : m_text(text), m_size(size) {}

  void skipSpace() {
    while (m_at < m_size && isJsonSpace(m_text[m_at])) ++m_at;
  }
  bool atEnd() const { return m_at >= m_size; }
  char peek() const { return m_at < m_size ? m_text[m_at] : '\0'; }
  std::size_t at() const { return m_at; }
  bool take(char c) {
    if (peek() != c) return false;
    ++m_at;
    return true;
  }
  // A text from its opening quote, the quote included; false when it never
  // ends. `escaped` tells whether it holds a backslash.
  bool skipText(bool *escaped = nullptr) {
    if (!take('"')) return false;
    bool sawEscape = false;
    for (;;) {
      const void *quote = std::memchr(m_text + m_at, '"', m_size - m_at);
      if (!quote) return false;
      const std::size_t end = std::size_t(static_cast<const char *>(quote) - m_text);
      // A quote after an odd run of backslashes is part of the text.
      std::size_t slashes = 0;
      while (end - slashes > m_at && m_text[end - slashes - 1] == '\\') ++slashes;
      if (!sawEscape && std::memchr(m_text + m_at, '\\', end - m_at)) sawEscape = true;
      m_at = end + 1;
      if (slashes % 2 == 0) break;
    }
    if (escaped) *escaped = sawEscape;
    return true;
  }
  // One value of any kind: a container with every bracket inside matched, a
  // text, or a scalar's run of bytes up to the next separator.
  bool skipValue() {
    const char c = peek();
    if (c == '"') return skipText();
    if (c == '{' || c == '[') return skipContainer();
    const std::size_t from = m_at;
    while (m_at < m_size) {
      const char d = m_text[m_at];
      if (d == ',' || d == ':' || d == ']' || d == '}' || d == '[' || d == '{' || d == '"' || isJsonSpace(d)) break;
      ++m_at;
    }
    return m_at > from;
  }

private:
  bool skipContainer() {
    m_open.clear();
    while (m_at < m_size) {
      const char c = m_text[m_at];
      if (c == '"') {
        if (!skipText()) return false;
        continue;
      }
      ++m_at;
      if (c == '{' || c == '[') {
        m_open.push_back(c == '{' ? '}' : ']');
      } else if (c == '}' || c == ']') {
        if (m_open.empty() || m_open.back() != c) return false;
        m_open.pop_back();
        if (m_open.empty()) return true;
      }
    }
    return false;
  }

  const char *m_text;
  std::size_t m_size;
  std::size_t m_at = 0;
  std::vector<char> m_open; // the closing brackets awaited, innermost last
};

} // namespace

std::optional<SplitJsonObject>
splitJsonObject(const QByteArray &text, const std::vector<std::string_view> &listKeys,
                const std::function<void(std::size_t, const std::vector<std::string_view> &)> &listDone) {
  if (text.capacity() - text.size() < qsizetype(simdjson::SIMDJSON_PADDING)) return std::nullopt;
  const std::size_t size = std::size_t(text.size());
  if (size == 0 || !simdjson::validate_utf8(text.constData(), size)) return std::nullopt;
  TopScanner s(text.constData(), size);

  SplitJsonObject out;
  out.split.assign(listKeys.size(), false);
  out.elements.resize(listKeys.size());
  // The list bracket pairs of each key's last list value, to empty in `rest`.
  std::vector<std::pair<std::size_t, std::size_t>> cuts(listKeys.size(), {0, 0});
  s.skipSpace();
  if (!s.take('{')) return std::nullopt;
  s.skipSpace();
  if (!s.take('}')) {
    for (;;) {
      // key ':' value
      const std::size_t keyAt = s.at();
      bool escaped = false;
      if (!s.skipText(&escaped) || escaped) return std::nullopt;
      const std::string_view key(text.constData() + keyAt + 1, s.at() - keyAt - 2);
      const auto wanted = std::find(listKeys.begin(), listKeys.end(), key);
      const std::size_t slot = wanted == listKeys.end() ? listKeys.size() : std::size_t(wanted - listKeys.begin());
      s.skipSpace();
      if (!s.take(':')) return std::nullopt;
      s.skipSpace();
      if (slot < listKeys.size()) { // until this value proves a list
        out.split[slot] = false;
        out.elements[slot].clear();
      }
      if (slot < listKeys.size() && s.peek() == '[') {
        const std::size_t open = s.at();
        s.take('[');
        s.skipSpace();
        std::vector<std::string_view> &elements = out.elements[slot];
        if (!s.take(']')) {
          for (;;) {
            // The element runs to its separator, white space after it included.
            const std::size_t first = s.at();
            if (!s.skipValue()) return std::nullopt;
            s.skipSpace();
            elements.emplace_back(text.constData() + first, s.at() - first);
            if (s.take(',')) {
              s.skipSpace();
              continue;
            }
            if (s.take(']')) break;
            return std::nullopt;
          }
        }
        out.split[slot] = true;
        cuts[slot] = {open, s.at() - 1};
        if (listDone) listDone(slot, elements);
      } else if (!s.skipValue()) {
        return std::nullopt;
      }
      s.skipSpace();
      if (s.take(',')) {
        s.skipSpace();
        continue;
      }
      if (s.take('}')) break;
      return std::nullopt;
    }
  }
  // The root object must be the whole text.
  s.skipSpace();
  if (!s.atEnd()) return std::nullopt;

  std::vector<std::pair<std::size_t, std::size_t>> emptied;
  for (std::size_t k = 0; k < listKeys.size(); ++k)
    if (out.split[k]) emptied.push_back(cuts[k]);
  std::sort(emptied.begin(), emptied.end());
  std::size_t kept = size;
  for (const auto &[open, close] : emptied) kept -= close - open - 1;
  out.rest.reserve(qsizetype(kept) + qsizetype(simdjson::SIMDJSON_PADDING));
  std::size_t from = 0;
  for (const auto &[open, close] : emptied) {
    out.rest.append(text.constData() + from, qsizetype(open + 1 - from));
    from = close;
  }
  out.rest.append(text.constData() + from, qsizetype(size - from));
  return out;
}

std::optional<SimdValue> FastJsonValueParser::parse(std::string_view text, TextPool *pool) {
  simdjson::dom::element root;
  if (m_parser.parse(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), false).get(root))
    return std::nullopt;
  return SimdValue(root, pool);
}

// ---- writeCompactJson ----------------------------------------------------------

namespace {

class CompactWriter {
public:
  CompactWriter(const std::function<void(const QByteArray &)> &sink, qsizetype chunk) : m_sink(sink), m_chunk(chunk) {
    m_out.reserve(chunk + 4096);
  }
  void value(const SimdValue &v) {
    switch (v.kind()) {
    case JsonKind::null: m_out.append("null", 4); break;
    case JsonKind::boolean: v.boolean() ? m_out.append("true", 4) : m_out.append("false", 5); break;
    case JsonKind::integer: integer(v.integer()); break;
    case JsonKind::unsignedInteger: integer(v.unsignedInteger()); break;
    case JsonKind::decimal: decimal(v.decimal()); break;
    case JsonKind::text: text(v.bytes()); break;
    case JsonKind::list: {
      m_out.append('[');
      bool first = true;
      for (const SimdValue e : v) {
        if (!first) m_out.append(',');
        first = false;
        value(e);
      }
      m_out.append(']');
      break;
    }
    case JsonKind::object: object(v); break;
    }
    if (m_out.size() >= m_chunk) flush();
  }
  void flush() {
    if (m_out.isEmpty()) return;
    m_sink(m_out);
    m_out.resize(0);
  }

private:
  void object(const SimdValue &v) {
    const SimdFields fields(v);
    if (fields.hasRepeatedKeys()) {
      // Rare: let the program's own writer place each key once.
      m_out.append(dumpJson(v.toJson()));
      return;
    }
    m_out.append('{');
    bool first = true;
    if (v.hasElement()) {
      for (const simdjson::dom::key_value_pair field : simdjson::dom::object(v.element().get_object().value_unsafe())) {
        if (!first) m_out.append(',');
        first = false;
        text(field.key);
        m_out.append(':');
        value(SimdValue(field.value, nullptr));
      }
    }
    m_out.append('}');
  }
  template <typename I> void integer(I v) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    m_out.append(buffer, r.ptr - buffer);
  }
  void decimal(double d) {
    if (!std::isfinite(d)) {
      m_out.append("null", 4);
      return;
    }
    char buffer[64];
    char *end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, d);
    m_out.append(buffer, end - buffer);
  }
  // The escapes of the program's writer: the two-character forms, \u00xx for
  // the other control characters, everything else as it is.
  void text(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    m_out.append('"');
    const char *run = s.data();
    const char *end = s.data() + s.size();
    for (const char *p = run; p < end; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c >= 0x20 && c != '"' && c != '\\') continue;
      m_out.append(run, p - run);
      run = p + 1;
      switch (c) {
      case '\b': m_out.append("\\b", 2); break;
      case '\t': m_out.append("\\t", 2); break;
      case '\n': m_out.append("\\n", 2); break;
      case '\f': m_out.append("\\f", 2); break;
      case '\r': m_out.append("\\r", 2); break;
      case '"': m_out.append("\\\"", 2); break;
      case '\\': m_out.append("\\\\", 2); break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
        m_out.append(u, 6);
      }
      }
    }
    m_out.append(run, end - run);
    m_out.append('"');
  }

  const std::function<void(const QByteArray &)> &m_sink;
  qsizetype m_chunk;
  QByteArray m_out;
};

} // namespace

void writeCompactJson(const SimdValue &value, const std::function<void(const QByteArray &)> &sink, qsizetype chunk) {
  CompactWriter w(sink, chunk);
  w.value(value);
  w.flush();
}
