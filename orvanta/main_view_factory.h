#pragma once
// The view the root shows once somebody is signed in. One function, so the
// main shell plugs in here without the root knowing its type.
#include <QWidget>

class ErpStore;

namespace orvanta {
QWidget *createMainView(ErpStore &store, QWidget *parent);
} // namespace orvanta
