#pragma once
// A recording hand-off that answers an opening only when it is let go: on
// its own after three seconds, or at once when the test fires `release`.
// It stands in for a browser or viewer that is slow to take a page.
#include "support/fake_handoff.h"

#include <QCoro/QCoroSignal>
#include <QTimer>

class SlowPageOpener : public FakeHandoff {
public:
  SlowPageOpener() { release.setSingleShot(true); }
  QCoro::Task<bool> openTargetChecked(QString target) override {
    calls << FakeHandoffCall{QStringLiteral("openTarget"), QString(), {target}, std::chrono::milliseconds(0)};
    opening = true;
    release.start(3000);
    co_await qCoro(&release, &QTimer::timeout);
    opening = false;
    co_return openSucceeds;
  }
  QTimer release;
  bool opening = false;
};
