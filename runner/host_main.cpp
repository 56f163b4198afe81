#include "host_main.h"

#include "engine_window.h"
#include "host_support.h"

#include <objbase.h>

namespace orvanta {

int runHost(EngineLibrary &engine, ThemeSystem *theme) {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) attachDebugConsole(engine);

  // Only a successful initialisation (S_OK or S_FALSE) is balanced by an
  // uninitialisation; a thread already in another apartment keeps its own.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  ProjectDescription project(projectFolder);
  project.entrypointArguments = collectLaunchArguments();

  auto window = std::make_unique<EngineWindow>(project, engine, theme);
  if (!window->open(windowTitle, {10, 10}, {1360, 840})) {
    window.reset();
    if (SUCCEEDED(com)) CoUninitialize();
    return 1;
  }
  window->setExitOnClose(true);

  MSG message;
  // GetMessageW answers -1 on failure; treating that as a message would spin
  // for ever, so only a positive answer carries on.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }

  if (SUCCEEDED(com)) CoUninitialize();
  window.reset();
  return 0;
}

} // namespace orvanta
