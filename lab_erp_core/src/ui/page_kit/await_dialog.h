#pragma once
// The page kit's name for the theme's awaited dialog (awaitDialog): pages
// await their dialogs through it, the theme's pickers through the theme's.
#include "theme/erp_await_dialog.h"
