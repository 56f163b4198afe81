#include "models/optional_text.h"

#include <QThreadStorage>

#include <array>
#include <cstdint>

// The boxes this thread made last, by the address of their string data: a
// text set again from the same string data (a reader's pooled text, a copy
// of a field) takes the same box. Only strings with a counted buffer are
// kept: while a kept box holds that buffer it cannot change or be reused,
// so the same address and length are the same text. Raw and literal data
// (no counted buffer) are boxed each time.
struct OptionalTextRecent {
  static constexpr std::size_t kSlots = 1024;
  std::array<OptionalText::Box *, kSlots> boxes{};
  ~OptionalTextRecent() {
    for (OptionalText::Box *b : boxes) OptionalText::release(b);
  }
  static std::size_t slotOf(const QChar *data) {
    const auto a = reinterpret_cast<std::uintptr_t>(data);
    return std::size_t((a >> 4) ^ (a >> 14)) & (kSlots - 1);
  }
};

namespace {
#ifdef _WIN32
// MinGW runs the destructors of thread_local objects after it has released
// the thread's own storage (emulated TLS over winpthreads), so a thread that
// ends with an object here writes into freed memory. The thread-local part
// is only a pointer; Qt's thread storage deletes the boxes while the thread
// still runs (a QThread's end, or Qt's watch of an adopted thread).
thread_local OptionalTextRecent *t_recent = nullptr;
OptionalTextRecent &recentBoxes() {
  if (!t_recent) {
    static QThreadStorage<OptionalTextRecent *> owner;
    t_recent = new OptionalTextRecent;
    owner.setLocalData(t_recent);
  }
  return *t_recent;
}
#else
thread_local OptionalTextRecent t_recent;
OptionalTextRecent &recentBoxes() { return t_recent; }
#endif
} // namespace

OptionalText::Box *OptionalText::boxFor(const QString &text) {
  if (!text.data_ptr().isMutable()) return new Box{1, text};
  Box *&slot = recentBoxes().boxes[OptionalTextRecent::slotOf(text.constData())];
  Box *kept = slot;
  if (kept && kept->text.constData() == text.constData() && kept->text.size() == text.size()) {
    retain(kept);
    return kept;
  }
  auto *made = new Box{2, text}; // one reference for the field, one for the slot
  release(std::exchange(slot, made));
  return made;
}

OptionalText::Box *OptionalText::boxFor(QString &&text) {
  const QString held = std::move(text);
  return boxFor(held);
}

OptionalText::Box &OptionalText::own() {
  if (m_box->ref.load(std::memory_order_acquire) != 1) {
    Box *mine = new Box{1, m_box->text};
    release(std::exchange(m_box, mine));
  }
  return *m_box;
}
