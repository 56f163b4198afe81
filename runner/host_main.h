#pragma once
// The host's whole run, from console and COM to the end of the message loop,
// with the engine given so tests can run it with a fake one.
#include "view_controller.h"

namespace orvanta {

class ThemeSystem;

inline constexpr const wchar_t *windowTitle = L"Qor Pathology Lab ERP - Windows 11";
inline constexpr const wchar_t *projectFolder = L"data";

// Returns the process exit code: 0 once the window was closed, 1 when the
// window or the engine could not be created.
int runHost(EngineLibrary &engine, ThemeSystem *theme = nullptr);

} // namespace orvanta
