#pragma once
// Work made ahead for the pages and the store runs on Async::asidePool(),
// which leaves the window a core of its own. These keep QtConcurrent's habit
// that a thread waiting for a task still queued runs it itself, so a page
// that must wait never waits behind the queue.
#include "services/async_util.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <utility>
#include <vector>

namespace Async {

template <typename F> auto runAside(F work) { return QtConcurrent::run(asidePool(), std::move(work)); }

// Calls each(i) for every i in [0, count), on this thread and on the aside
// pool's other threads, and returns when all are done. This thread takes
// part, and a helper still queued when it is done is run here (it finds
// nothing left), so a task of the pool that calls it never waits on a pool
// whose threads are all taken (QtConcurrent's map would, with one thread).
template <typename F> void parallelForAside(qsizetype count, const F &each) {
  std::atomic<qsizetype> next{0};
  const auto work = [&] {
    for (qsizetype i = next++; i < count; i = next++) each(i);
  };
  std::vector<QFuture<void>> helpers;
  const qsizetype extra = std::min<qsizetype>(asidePool()->maxThreadCount(), count) - 1;
  for (qsizetype h = 0; h < extra; ++h) helpers.push_back(runAside(work));
  work();
  for (QFuture<void> &helper : helpers) helper.waitForFinished();
}

// Gives up a value on the aside pool instead of here. The last holder of a
// large list frees every record it holds, and 100,000 reports take the UI
// thread tens of milliseconds to free; a value handed over here is dropped
// by a pool task, so when that task is the list's last holder the records
// are freed off the UI thread (when it is not, dropping it only lowers a
// count). The value must be safe to drop on another thread: shared lists and
// plain data are.
template <typename T> void letGoOnWorker(T &&value) {
  using Held = std::decay_t<T>;
  if constexpr (requires { static_cast<bool>(value); })
    if (!value) return; // nothing held
  (void)runAside([held = Held(std::forward<T>(value))]() mutable { Held gone = std::move(held); });
}

} // namespace Async
