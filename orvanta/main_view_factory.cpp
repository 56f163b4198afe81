/*
 * Creates the shell screen, owned by the given parent through Qt.
 */
#include "main_view_factory.h"

#include "services/store/erp_store.h"
#include "ui/shell_screen.h"

namespace orvanta {

QWidget *createMainView(ErpStore &store, QWidget *parent) { return new ErpShellScreen(store, parent); }

} // namespace orvanta
