/*
 * Builds the root widget with the shared workstation profile and gives the caller sole ownership.
 */
#include "application_root.h"

#include "config/windows_profile.h"
#include "qor_lab_erp_app.h"
#include "services/store/erp_store.h"

namespace orvanta {

std::unique_ptr<QWidget> createApplicationRoot() {
  return std::make_unique<QorLabErpApp>(WindowsAppProfile::instance());
}

} // namespace orvanta
