#pragma once
// RecordList<T>: a list of records whose copies share everything and whose
// changes cost about the size of what changed, not of the list.
//
// A QList of large records is cheap to copy but not to change while a copy
// is alive: the first change detaches it and copies every record. The store
// hands its lists to a save running on another thread and to the pages, so
// with 20,000 reports an edit made while a save runs would copy 20,000
// reports. Here each record is held once, immutable, behind a shared
// pointer, and the pointers sit in chunks of a few hundred that are shared
// between copies too: a change copies the chunk index and the one chunk it
// touches (a few hundred pointers), never a record.
//
// Reading is QList's const interface (at, [], value, first, last, size,
// iteration by const reference); changing goes through replace, append,
// prepend, insert, removeAt, removeIf and clear. Iterators and references
// stay valid until the list is changed.
#include <QList>
#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

template <typename T> class RecordList {
  using Ptr = std::shared_ptr<const T>;
  using Chunk = std::vector<Ptr>;
  struct Body {
    std::vector<std::shared_ptr<Chunk>> chunks;
    std::vector<qsizetype> starts; // index of the first record of each chunk
    qsizetype size = 0;
  };

public:
  // A chunk is split once it holds twice this many.
  static constexpr qsizetype kChunk = 256;

  using value_type = T;
  using size_type = qsizetype;
  using difference_type = qsizetype;
  using const_reference = const T &;
  using reference = const T &;

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = qsizetype;
    using pointer = const T *;
    using reference = const T &;
    const_iterator() = default;
    reference operator*() const { return *(*m_body->chunks[m_chunk])[m_pos]; }
    pointer operator->() const { return (*m_body->chunks[m_chunk])[m_pos].get(); }
    const_iterator &operator++() {
      if (++m_pos == m_body->chunks[m_chunk]->size()) {
        ++m_chunk;
        m_pos = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator &o) const { return m_chunk == o.m_chunk && m_pos == o.m_pos; }

  private:
    friend class RecordList;
    const_iterator(const Body *body, size_t chunk, size_t pos) : m_body(body), m_chunk(chunk), m_pos(pos) {}
    const Body *m_body = nullptr;
    size_t m_chunk = 0;
    size_t m_pos = 0;
  };
  using iterator = const_iterator;

  RecordList() = default;
  RecordList(std::initializer_list<T> records) {
    for (const T &r : records) append(r);
  }
  // From a plain list: every record is copied once.
  RecordList(const QList<T> &records) { // NOLINT: implicit, lists convert where a QList was taken
    for (const T &r : records) append(r);
  }
  RecordList(QList<T> &&records) {
    for (T &r : records) append(std::move(r));
    records.clear();
  }
  // Records already held by shared pointers, in order (a reader's output).
  static RecordList fromShared(std::vector<Ptr> records) {
    RecordList out;
    if (records.empty()) return out;
    auto body = std::make_shared<Body>();
    const qsizetype n = qsizetype(records.size());
    for (qsizetype start = 0; start < n; start += kChunk) {
      const qsizetype end = std::min(n, start + kChunk);
      auto chunk = std::make_shared<Chunk>();
      chunk->reserve(size_t(kChunk));
      for (qsizetype i = start; i < end; ++i) chunk->push_back(std::move(records[size_t(i)]));
      body->chunks.push_back(std::move(chunk));
    }
    body->size = n;
    out.m_body = std::move(body);
    out.restart(0);
    return out;
  }

  qsizetype size() const { return m_body ? m_body->size : 0; }
  qsizetype count() const { return size(); }
  qsizetype length() const { return size(); }
  bool isEmpty() const { return size() == 0; }
  bool empty() const { return isEmpty(); }

  const T &at(qsizetype i) const {
    const auto [c, p] = locate(i);
    return *(*m_body->chunks[c])[p];
  }
  const T &operator[](qsizetype i) const { return at(i); }
  // Record i's shared pointer, to hold the record itself elsewhere.
  const Ptr &sharedAt(qsizetype i) const {
    const auto [c, p] = locate(i);
    return (*m_body->chunks[c])[p];
  }
  T value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : T{}; }
  T value(qsizetype i, const T &fallback) const { return i >= 0 && i < size() ? at(i) : fallback; }
  const T &first() const { return at(0); }
  const T &constFirst() const { return at(0); }
  const T &front() const { return at(0); }
  const T &last() const { return at(size() - 1); }
  const T &constLast() const { return at(size() - 1); }
  const T &back() const { return at(size() - 1); }

  const_iterator begin() const { return m_body && m_body->size ? const_iterator(m_body.get(), 0, 0) : end(); }
  const_iterator end() const {
    return m_body ? const_iterator(m_body.get(), m_body->chunks.size(), 0) : const_iterator();
  }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }
  const_iterator constBegin() const { return begin(); }
  const_iterator constEnd() const { return end(); }

  // True when both are copies of one list that neither changed since.
  bool isSharedWith(const RecordList &other) const { return m_body == other.m_body; }

  // Calls f(key, records) for each run of records the list holds together
  // (a few hundred, in order): `key` is the same object for as long as the
  // run is unchanged, and holding it keeps that run's memory, so a figure
  // summed over a run can be kept by its key and only the runs a change
  // touched counted again.
  template <typename F> void forEachRun(F f) const {
    if (!m_body) return;
    for (const std::shared_ptr<Chunk> &chunk : m_body->chunks) f(std::shared_ptr<const void>(chunk), *chunk);
  }

  // The records at `positions` (each a valid index), in that order, shared
  // with this list: no record is copied.
  template <typename Positions> RecordList pick(const Positions &positions) const {
    std::vector<Ptr> out;
    out.reserve(size_t(positions.size()));
    for (const auto i : positions) {
      const auto [c, p] = locate(qsizetype(i));
      out.push_back((*m_body->chunks[c])[p]);
    }
    return fromShared(std::move(out));
  }

  QList<T> toList() const {
    QList<T> out;
    out.reserve(size());
    for (const T &r : *this) out.append(r);
    return out;
  }

  bool operator==(const RecordList &other) const {
    return m_body == other.m_body || std::equal(begin(), end(), other.begin(), other.end());
  }
  friend bool operator==(const RecordList &a, const QList<T> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

  void replace(qsizetype i, T record) {
    const auto [c, p] = locate(i);
    writableChunk(c)[p] = std::make_shared<const T>(std::move(record));
  }
  void append(T record) { insert(size(), std::move(record)); }
  void push_back(T record) { append(std::move(record)); }
  void prepend(T record) { insert(0, std::move(record)); }
  void insert(qsizetype i, T record) {
    Ptr held = std::make_shared<const T>(std::move(record));
    Body &b = writableBody();
    if (b.chunks.empty()) {
      b.chunks.push_back(std::make_shared<Chunk>());
      b.chunks.back()->reserve(size_t(kChunk));
      b.starts.assign(1, 0);
    }
    // The chunk holding position i; past the end, the last chunk.
    size_t c = b.chunks.size() - 1;
    if (i < b.size) c = locate(i).first;
    Chunk &chunk = writableChunk(c);
    chunk.insert(chunk.begin() + (i - b.starts[c]), std::move(held));
    ++b.size;
    if (qsizetype(chunk.size()) >= 2 * kChunk) {
      auto tail = std::make_shared<Chunk>(chunk.begin() + kChunk, chunk.end());
      chunk.erase(chunk.begin() + kChunk, chunk.end());
      b.chunks.insert(b.chunks.begin() + qsizetype(c) + 1, std::move(tail));
    }
    restart(c);
  }
  void removeAt(qsizetype i) {
    const auto [c, p] = locate(i);
    Body &b = writableBody();
    Chunk &chunk = writableChunk(c);
    chunk.erase(chunk.begin() + qsizetype(p));
    --b.size;
    if (chunk.empty()) b.chunks.erase(b.chunks.begin() + qsizetype(c));
    restart(c);
  }
  // Removes every record `pred` accepts; only the chunks that lose one are
  // copied. Gives how many went.
  template <typename Pred> qsizetype removeIf(Pred pred) {
    if (isEmpty()) return 0;
    qsizetype removed = 0;
    for (size_t c = 0; c < m_body->chunks.size(); ++c) {
      const Chunk &seen = *m_body->chunks[c];
      if (std::none_of(seen.begin(), seen.end(), [&](const Ptr &r) { return pred(*r); })) continue;
      Chunk &chunk = writableChunk(c);
      const auto gone = std::remove_if(chunk.begin(), chunk.end(), [&](const Ptr &r) { return pred(*r); });
      removed += qsizetype(chunk.end() - gone);
      chunk.erase(gone, chunk.end());
    }
    if (removed) {
      Body &b = writableBody();
      b.size -= removed;
      std::erase_if(b.chunks, [](const std::shared_ptr<Chunk> &chunk) { return chunk->empty(); });
      restart(0);
    }
    return removed;
  }
  void clear() { m_body.reset(); }
  void reserve(qsizetype) {}

private:
  // (chunk, position in it) of record i.
  std::pair<size_t, size_t> locate(qsizetype i) const {
    Q_ASSERT(i >= 0 && i < size());
    const std::vector<qsizetype> &s = m_body->starts;
    const size_t c = size_t(std::upper_bound(s.begin(), s.end(), i) - s.begin()) - 1;
    return {c, size_t(i - s[c])};
  }
  // The body, copied first when another list shares it (the copy shares
  // every chunk).
  // A count of one means no other list holds it, and none can start to:
  // copies are made only from a holder. The fence orders this thread's
  // writes after the reads of a holder on another thread that let go.
  template <typename P> static bool soleHolder(const std::shared_ptr<P> &p) {
    if (p.use_count() != 1) return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
  }
  Body &writableBody() {
    if (!m_body)
      m_body = std::make_shared<Body>();
    else if (!soleHolder(m_body))
      m_body = std::make_shared<Body>(*m_body);
    return *m_body;
  }
  Chunk &writableChunk(size_t c) {
    Body &b = writableBody();
    std::shared_ptr<Chunk> &chunk = b.chunks[c];
    if (!soleHolder(chunk)) chunk = std::make_shared<Chunk>(*chunk);
    return *chunk;
  }
  // Recounts the chunk starts from chunk c on.
  void restart(size_t c) {
    Body &b = *m_body;
    b.starts.resize(b.chunks.size());
    for (size_t k = c; k < b.chunks.size(); ++k)
      b.starts[k] = k == 0 ? 0 : b.starts[k - 1] + qsizetype(b.chunks[k - 1]->size());
    if (b.chunks.empty()) m_body.reset();
  }

  std::shared_ptr<Body> m_body;
};
