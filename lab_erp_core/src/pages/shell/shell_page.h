#pragma once
// The thirteen pages of the shell, in the order of the sidebar's page table.
// Pages are addressed by these names, never by number.
#include <QString>
#include <optional>

enum class ShellPage {
  dashboard,
  testEntry,
  patients,
  reports,
  incomeExpense,
  referralDoctors,
  testMaster,
  testCategory,
  testList,
  sampleTracking,
  inventory,
  usersPermission,
  settings,
};

inline constexpr int kShellPageCount = 13;

// The position of a page in the page table, and back (none outside the table).
constexpr int shellPageIndex(ShellPage page) { return static_cast<int>(page); }
std::optional<ShellPage> shellPageAt(int index);

// The sidebar label of a page ("Income & Expense").
QString shellPageLabel(ShellPage page);
// The shortcut shown beside it ("Alt+5").
QString shellPageShortcutLabel(ShellPage page);
