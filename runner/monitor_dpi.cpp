/*
 * Gives a monitor's horizontal effective DPI, or the screen default when the handle or answer is
 * unusable.
 */
#include "view_controller.h"

#include <shellscalingapi.h>

namespace orvanta {

UINT systemMonitorDpi(HMONITOR monitor) {
  UINT dpiX = 0;
  UINT dpiY = 0;
  if (monitor == nullptr || FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
    return USER_DEFAULT_SCREEN_DPI;
  return dpiX;
}

} // namespace orvanta
