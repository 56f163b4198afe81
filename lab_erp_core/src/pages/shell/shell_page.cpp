/*
 * Converts table positions to pages and looks up each page's label and shortcut text in one table
 * indexed by the ShellPage value.
 */
#include "pages/shell/shell_page.h"

#include <array>

namespace {
struct PageText {
  const char *label;
  const char *shortcut;
};
// Entries must stay in ShellPage order: settings has the value 12 and reads the thirteenth entry.
constexpr std::array<PageText, kShellPageCount> kPages = {{
    {"Dashboard", "Alt+1"},
    {"Test Entry", "Alt+2"},
    {"Patients", "Alt+3"},
    {"Reports", "Alt+4"},
    {"Income & Expense", "Alt+5"},
    {"Referral Doctors", "Alt+6"},
    {"Test Master", "Alt+7"},
    {"Test Category", "Alt+8"},
    {"Test List", "Alt+9"},
    {"Sample Tracking", "Alt+0"},
    {"Inventory", "Alt+I"},
    {"Users & Permission", "Alt+U"},
    {"Settings", "Alt+S"},
}};
} // namespace

std::optional<ShellPage> shellPageAt(int index) {
  // Only 0 to 12 pass, so the cast never yields a page without a table entry.
  if (index < 0 || index >= kShellPageCount) return std::nullopt;
  return static_cast<ShellPage>(index);
}

QString shellPageLabel(ShellPage page) { return QString::fromUtf8(kPages[size_t(shellPageIndex(page))].label); }

QString shellPageShortcutLabel(ShellPage page) {
  return QString::fromUtf8(kPages[size_t(shellPageIndex(page))].shortcut);
}
