#pragma once
// Whether Windows has a program to open a file, asked without starting
// anything and without any Qt, so that it builds with the cross compiler and
// is tested on its own. The openers the hand-off starts (rundll32, Start-
// Process, start) all start even for a file nobody can open, so their own
// start says nothing about whether the file will be shown.
#include <string>

namespace shellopen {

enum class Opener {
  found,   // a program is registered for the file's type
  none,    // no program is registered for it
  unknown, // the question could not be answered (a missing file, a shell error)
};

// The opener of the existing file at `path` (a full Windows path).
Opener openerFor(const std::wstring &path);

} // namespace shellopen
