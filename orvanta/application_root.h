#pragma once
// The program's root widget, made in one place for every host: main() on
// Linux and the Windows host's Qt adapter (runner/qt), which declares the
// same function and links orvanta_root for it.
#include <QWidget>
#include <memory>

namespace orvanta {

// The application root with the workstation profile; call once the
// QApplication exists.
std::unique_ptr<QWidget> createApplicationRoot();

} // namespace orvanta
