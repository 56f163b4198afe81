// The engine of a build without a Windows Qt: it never starts, so the host
// ends with exit code 1 after its window could not be completed. Such a
// build checks the host itself; the program proper needs the Qt adapter.
#include "view_controller.h"

namespace orvanta {

namespace {

class StandInEngine final : public EngineLibrary {
public:
  std::unique_ptr<ViewController> createViewController(int, int, const ProjectDescription &) override {
    return nullptr;
  }
  UINT dpiForMonitor(HMONITOR monitor) override { return systemMonitorDpi(monitor); }
  void resyncOutputStreams() override {}
};

} // namespace

std::unique_ptr<EngineLibrary> makeEngineLibrary() { return std::make_unique<StandInEngine>(); }

} // namespace orvanta
