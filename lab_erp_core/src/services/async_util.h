#pragma once
// Starting a coroutine without waiting for it. QCoro tasks start at once; the
// task object is dropped here and any exception it ends with is swallowed, so
// a background step can never take the program down.
#include <QCoro/QCoroTask>
#include <utility>

namespace Async {

namespace detail {
template <typename T> QCoro::Task<> swallow(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {
  }
}
} // namespace detail

template <typename T> void startDetached(QCoro::Task<T> task) { detail::swallow(std::move(task)); }

} // namespace Async
