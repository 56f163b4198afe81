#pragma once
// Reading large JSON texts (the local database, the bootstrap answer) with
// simdjson straight into records. The records' readers are the same templates
// that read the program's own tree (models/json_view.h); this file gives them
// the simdjson document as a value type with the same answers:
//   - a key given twice counts with its last value, as the tree keeps it;
//   - a non-negative integer that fits 64 bits as signed is an integer, larger
//     ones up to 64 bits unsigned, as in the tree;
//   - a document simdjson refuses but the tree's parser would take (a leading
//     byte-order mark, integers beyond 64 bits, nesting beyond simdjson's
//     depth) is left to the tree's parser by the caller (FastJsonDocument).
// Texts can be pooled by their bytes, so a text repeated across thousands of
// records (units, ranges, categories) is one shared QString.
#include "models/json_view.h"

#include <QByteArray>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <vector>

// Asks the system to back a large buffer about to be filled with large pages:
// a fresh 100 MB buffer costs tens of thousands of page faults otherwise, a
// good part of reading a large file. A hint only; nothing changes where the
// system does not take it.
void preferLargePages(const void *data, std::size_t bytes);

// Writes a zero into every page of a buffer about to be filled, a large one
// from several threads at once. A page's first touch is a fault the system
// serves one at a time per thread, and on a virtual machine each costs
// several microseconds: 100 MB touched by one thread takes hundreds of
// milliseconds, by eight a fraction of that. A small buffer is touched on
// this thread.
void touchPages(void *data, std::size_t bytes);

// Has the system back every page of a buffer about to be filled in one call,
// instead of one page fault per page as it is first written: on a virtual
// machine a fault costs tens of microseconds, the call a fraction of that a
// page. What the buffer holds is unchanged. A hint only, for buffers that
// will be filled whole; nothing happens where the system has no such call.
void populatePages(void *data, std::size_t bytes);

// Hands the whole pages inside [begin, end) back to the system; what they
// held reads as zero afterwards. For memory that is never read again (a
// large text about to be freed, given back a few megabytes at a time). Does
// nothing where the system has no such call.
void releasePages(const void *begin, const void *end);

// One shared QString for texts that repeat: a bounded table indexed by the
// bytes' hash remembers the last text seen in each slot, so a text repeated
// across thousands of records (units, ranges, categories) is made once,
// while texts seen once (names, numbers) cost no growing table. Not
// thread-safe: one reading thread at a time. It keeps copies of the bytes,
// so it may outlive the document they came from.
class TextPool {
public:
  QString text(std::string_view bytes);

private:
  // Texts longer than this are rarely repeated; pooling them would only cost.
  static constexpr std::size_t kLongest = 64;
  struct Slot {
    std::uint64_t hash = 0;
    QString text;
    std::uint8_t size = 0;
    char bytes[kLongest];
  };
  static constexpr std::size_t kSlots = 4096;
  std::vector<Slot> m_slots;
};

class SimdValue {
public:
  SimdValue() = default; // absent: null
  SimdValue(simdjson::dom::element e, TextPool *pool) : m_e(e), m_pool(pool), m_state(State::element) {}

  JsonKind kind() const {
    if (m_state == State::absent) return JsonKind::null;
    if (m_state == State::emptyObject) return JsonKind::object;
    switch (m_e.type()) {
    case simdjson::dom::element_type::BOOL: return JsonKind::boolean;
    case simdjson::dom::element_type::INT64: return JsonKind::integer;
    case simdjson::dom::element_type::UINT64: return JsonKind::unsignedInteger;
    case simdjson::dom::element_type::DOUBLE: return JsonKind::decimal;
    case simdjson::dom::element_type::STRING: return JsonKind::text;
    case simdjson::dom::element_type::ARRAY: return JsonKind::list;
    case simdjson::dom::element_type::OBJECT: return JsonKind::object;
    default: return JsonKind::null;
    }
  }
  bool is_null() const { return kind() == JsonKind::null; }
  bool is_object() const { return kind() == JsonKind::object; }
  bool is_array() const { return kind() == JsonKind::list; }
  bool boolean() const { return m_e.get_bool().value_unsafe(); }
  qint64 integer() const { return m_e.get_int64().value_unsafe(); }
  quint64 unsignedInteger() const { return m_e.get_uint64().value_unsafe(); }
  double decimal() const { return m_e.get_double().value_unsafe(); }
  double number() const {
    switch (m_e.type()) {
    case simdjson::dom::element_type::INT64: return double(integer());
    case simdjson::dom::element_type::UINT64: return double(unsignedInteger());
    default: return decimal();
    }
  }
  std::string_view bytes() const { return m_e.get_string().value_unsafe(); }
  QString text() const;
  QString displayForm() const { return QString::fromUtf8(dumpJson(toJson())); }
  // Looks the key up by walking the object (the last match counts); readers
  // that ask many keys of one object use fieldsOf() instead.
  SimdValue at(std::string_view key) const;
  bool contains(std::string_view key) const;
  Json toJson() const;
  static SimdValue emptyObject() {
    SimdValue v;
    v.m_state = State::emptyObject;
    return v;
  }
  TextPool *pool() const { return m_pool; }
  // False for the absent value and the empty object made by emptyObject().
  bool hasElement() const { return m_state == State::element; }
  const simdjson::dom::element &element() const { return m_e; }

  class iterator {
  public:
    iterator() = default; // the end of a value that is no list
    iterator(simdjson::dom::array::iterator it, TextPool *pool) : m_it(it), m_pool(pool), m_list(true) {}
    SimdValue operator*() const { return SimdValue(*m_it, m_pool); }
    iterator &operator++() {
      ++m_it;
      return *this;
    }
    bool operator!=(const iterator &o) const { return m_list != o.m_list || (m_list && m_it != o.m_it); }

  private:
    simdjson::dom::array::iterator m_it{};
    TextPool *m_pool = nullptr;
    bool m_list = false;
  };
  iterator begin() const;
  iterator end() const;
  // How many elements a list has (0 for any other value).
  qsizetype size() const;
  // The elements of a list (none otherwise), for reading them in parallel.
  std::vector<SimdValue> elements() const;

private:
  enum class State : std::uint8_t { absent, emptyObject, element };
  simdjson::dom::element m_e;
  TextPool *m_pool = nullptr;
  State m_state = State::absent;
};

// The keys of one object, hashed once so a reader's many look-ups are cheap.
// A key given twice answers with its last value. Not copyable (it points into
// itself); lives on the reader's stack.
class SimdFields {
public:
  explicit SimdFields(const SimdValue &value);
  SimdFields(const SimdFields &) = delete;
  SimdFields &operator=(const SimdFields &) = delete;

  JsonKind kind() const { return m_object ? JsonKind::object : JsonKind::null; }
  bool is_object() const { return m_object; }
  bool is_null() const { return !m_object; }
  SimdValue at(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) >= 0; }
  // True when some key is given more than once.
  bool hasRepeatedKeys() const { return m_repeated; }

private:
  struct Entry {
    std::string_view key;
    simdjson::dom::element value;
  };
  static constexpr std::size_t kInline = 64;
  int find(std::string_view key) const;

  TextPool *m_pool = nullptr;
  bool m_object = false;
  bool m_repeated = false;
  std::size_t m_count = 0;
  // Where the key after the last one found is: readers ask for keys in
  // about the order the program writes them, so the next key asked is
  // most often the next one given, found with one comparison.
  mutable std::size_t m_next = 0;
  // One bit for each length of key given (the last bit for 63 and longer).
  std::uint64_t m_lengths = 0;
  static std::uint64_t lengthBit(std::size_t length) { return std::uint64_t(1) << std::min<std::size_t>(length, 63); }
  std::size_t m_mask = 0;
  Entry m_inline[kInline];
  std::uint16_t m_inlineTable[2 * kInline];
  std::vector<Entry> m_heap;
  std::vector<std::uint32_t> m_heapTable;
  const Entry *m_entries = m_inline;
  std::uint32_t *m_table = nullptr;
  std::uint16_t *m_table16 = nullptr;
};

inline SimdFields fieldsOf(const SimdValue &v) { return SimdFields(v); }

// A parsed document. When simdjson refuses the text, `tree` holds what the
// program's own parser makes of it (a null value when that fails too), so a
// text is always read by the same rules whichever parser took it.
class FastJsonDocument {
public:
  // The document keeps its own copy of every text, so `text` may go once this
  // returns; it is parsed in place when it has simdjson's padding as spare
  // capacity, else copied first.
  explicit FastJsonDocument(const QByteArray &text);
  bool isFast() const { return m_fast; }
  SimdValue root(TextPool *pool = nullptr) const { return m_fast ? SimdValue(m_root, pool) : SimdValue(); }
  const Json &tree() const { return m_tree; }

private:
  // The parsed document alone: the parser's own buffers (as large as the
  // text) are freed once the text is parsed.
  std::unique_ptr<simdjson::dom::document> m_doc;
  simdjson::dom::element m_root;
  Json m_tree;
  bool m_fast = false;
};

// A JSON object text whose large lists are read element by element: the
// elements of the lists of a few keys as spans of the text, and the text with
// those lists emptied, for an ordinary parse of everything else. Each element
// is then parsed on its own into a small reused document (FastJsonValueParser)
// instead of the whole text into one document several times its size.
struct SplitJsonObject {
  // The text with the split lists' elements left out (`[]` in their place).
  QByteArray rest;
  // For each key asked for, in the same order: whether its value (the last
  // one, for a key given twice) is a list, and that list's elements, each
  // with its trailing white space.
  std::vector<bool> split;
  std::vector<std::vector<std::string_view>> elements;
};

// Splits `text` (which must have simdjson's padding as spare capacity; the
// spans point into it) in one pass over its bytes, with no parse index: the
// memory it takes is the spans and `rest`. Nothing when the text is not valid
// UTF-8, when its top level is not an object of well-placed keys and values
// (brackets matched at every depth), or when a top-level key is written with
// escapes (it could be any of the keys asked for). The elements themselves
// are not checked further here: each must be parsed.
// `listDone(k, elements)`, when given, hears of each list value of key k as
// soon as it is split, on this thread, while the rest of the text is still
// being split: its elements can be read meanwhile. It may hear of a key
// more than once (a key given twice; the last one counts), and of a list
// in a text the split then refuses.
std::optional<SplitJsonObject>
splitJsonObject(const QByteArray &text, const std::vector<std::string_view> &listKeys,
                const std::function<void(std::size_t, const std::vector<std::string_view> &)> &listDone = {});

// Parses one value's text after another into a document it reuses, so reading
// thousands of elements touches a few kilobytes instead of fresh memory for
// each. One per reading thread.
class FastJsonValueParser {
public:
  // The value, valid until the next parse, or nothing when simdjson refuses
  // the text. `text` must be followed by simdjson's padding of readable bytes
  // (as a span of a padded text is).
  std::optional<SimdValue> parse(std::string_view text, TextPool *pool);

private:
  simdjson::dom::parser m_parser;
};

// The text of `value` exactly as dumpJson() writes the same value read by the
// program's own parser (compact, keys once in first-seen order with their
// last value, the same number and escape forms), streamed in pieces of about
// `chunk` bytes to `sink`.
void writeCompactJson(const SimdValue &value, const std::function<void(const QByteArray &)> &sink,
                      qsizetype chunk = 1 << 20);
