#pragma once
// The page kit's name for the theme's awaited record dialog
// (awaitRecordDialog): pages await their record dialogs through it, the
// theme's pickers through the theme's.
#include "theme/erp_await_record_dialog.h"
