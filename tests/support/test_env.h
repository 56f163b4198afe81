#pragma once
// Shared helpers of every test binary.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QCoro/QCoroTask>
#include "services/async_util.h"
#include "support/qt_printers.h"
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace testenv {

// Spins the event loop until `pred` holds or `timeoutMs` passes. Returns the
// last value of `pred`. Never sleeps for a fixed time.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

namespace detail {
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::optional<T> &value, std::exception_ptr &error, bool &done) {
  try {
    value.emplace(co_await std::move(task));
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}
inline QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr &error, bool &done) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  done = true;
}
inline QCoro::Task<> noteEnd(QCoro::Task<> task, std::shared_ptr<bool> done) {
  co_await std::move(task);
  *done = true;
}
} // namespace detail

// Starts a coroutine and returns at once; the flag turns true when it has
// ended. The coroutine holds the flag with the case, so a case that gives up
// waiting for it leaves nothing the coroutine would later write into.
inline std::shared_ptr<bool> start(QCoro::Task<> task) {
  auto done = std::make_shared<bool>(false);
  Async::startDetached(detail::noteEnd(std::move(task), done));
  return done;
}

// Runs a coroutine to completion on the event loop and returns its value; an
// exception it ends with is rethrown here. (QCoro::waitFor would never return
// when the coroutine throws.)
template <typename T> T run(QCoro::Task<T> task) {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  auto runner = detail::capture(std::move(task), value, error, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (error) std::rethrow_exception(error);
  return std::move(*value);
}
inline void run(QCoro::Task<> task) {
  std::exception_ptr error;
  bool done = false;
  auto runner = detail::capture(std::move(task), error, done);
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  if (error) std::rethrow_exception(error);
}

// The per-test folders set as APPDATA and USERPROFILE (fresh for each test).
QString appDataDir();

// The build folder (screenshots go to its screenshots/, the development
// server is built into it). Kept out of the compile flags so that a unit's
// cache key is the same in every clone.
QString buildDir();
QString userProfileDir();

// Fixes Clock::now() for the rest of the test (reset after each test).
void fixClock(const QDateTime &t);

// The variable that marks a test run (documents are written but not opened).
inline constexpr const char *kTestRunVariable = "QOR_LAB_ERP_TEST_RUN";

} // namespace testenv
