/*
 * Checks sampled rows of the shell's page table in both directions, page to position and back,
 * with their labels and shortcuts, and that positions outside the table give no page.
 */
#include "pages/shell/shell_page.h"

#include <gtest/gtest.h>

TEST(ShellPageTest, TableOrderLabelsAndBounds) {
  struct Row {
    ShellPage page;
    int index;
    const char *label;
    const char *shortcut;
  };
  const Row rows[] = {
      {ShellPage::dashboard, 0, "Dashboard", "Alt+1"}, {ShellPage::incomeExpense, 4, "Income & Expense", "Alt+5"},
      {ShellPage::testList, 8, "Test List", "Alt+9"},  {ShellPage::sampleTracking, 9, "Sample Tracking", "Alt+0"},
      {ShellPage::settings, 12, "Settings", "Alt+S"},
  };
  for (const Row &row : rows) {
    EXPECT_EQ(shellPageIndex(row.page), row.index);
    EXPECT_EQ(shellPageAt(row.index), row.page);
    EXPECT_EQ(shellPageLabel(row.page), QString::fromUtf8(row.label));
    EXPECT_EQ(shellPageShortcutLabel(row.page), QString::fromUtf8(row.shortcut));
  }
  EXPECT_EQ(shellPageAt(-1), std::nullopt);
  // Positions start at 0, so the count itself is the first one past the end.
  EXPECT_EQ(shellPageAt(kShellPageCount), std::nullopt);
}
