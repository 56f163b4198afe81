#include "services/platform/system_handoff.h"

namespace {
// The installed hand-off. Replaced only by tests, on the one event-loop thread.
std::shared_ptr<SystemHandoff> &slot() {
  static std::shared_ptr<SystemHandoff> handoff;
  return handoff;
}
} // namespace

SystemHandoff &SystemHandoff::current() {
  auto &s = slot();
  if (!s) s = createPlatformHandoff();
  return *s;
}

void SystemHandoff::install(std::shared_ptr<SystemHandoff> handoff) { slot() = std::move(handoff); }

QCoro::Task<bool> SystemHandoff::openTargetChecked(QString target) {
  QCoro::Task<> opening = openTarget(std::move(target));
  co_await std::move(opening);
  co_return true;
}
