#pragma once
// Shared helpers of every test binary.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <QCoro/QCoroTask>
#include "support/qt_printers.h"
#include <functional>

namespace testenv {

// Spins the event loop until `pred` holds or `timeoutMs` passes. Returns the
// last value of `pred`. Never sleeps for a fixed time.
bool waitUntil(const std::function<bool()> &pred, int timeoutMs = 5000);

// Runs a coroutine to completion on the event loop and returns its value.
template <typename T> T run(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }
inline void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

// The per-test folders set as APPDATA and USERPROFILE (fresh for each test).
QString appDataDir();
QString userProfileDir();

// Fixes Clock::now() for the rest of the test (reset after each test).
void fixClock(const QDateTime &t);

// The variable that marks a test run (documents are written but not opened).
inline constexpr const char *kTestRunVariable = "QOR_LAB_ERP_TEST_RUN";

} // namespace testenv
