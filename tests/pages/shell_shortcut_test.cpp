// Which page a key press opens: function keys, Alt with digits and page
// letters, Control with digits, by symbol and by position; keypad digits never.
#include "pages/shell/shell_shortcut.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

// A key press is given twice: key is the symbol the layout produced and usage the key's physical
// position, with 0 where no position is known. Cases can set the two against each other.
struct ResolveCase {
  const char *name;
  int key;
  int usage;
  bool alt, control, shift;
  int expected; // page position, -1: none
};

// Named in the test list by its case name, not by its bytes.
void PrintTo(const ResolveCase &c, std::ostream *os) { *os << c.name; }

class ShortcutResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ShortcutResolve, MapsToPage) {
  const ResolveCase &c = GetParam();
  const std::optional<ShellPage> got = resolveShellShortcut(c.key, c.usage, c.alt, c.control, c.shift);
  // Position -1 lies outside the page table, so shellPageAt gives nullopt for it, and cases that
  // open nothing need no check of their own.
  EXPECT_EQ(got, shellPageAt(c.expected)) << c.name;
}

// The symbol alone is not enough: Alt+Shift+3 arrives as "#", and only position 0x20 leads it to
// page 2. Nor may the symbol win each time: keypad 1 also reports Key_1, and position 0x59 must
// stop it from opening page 0. Shift is let through on F1, stops F10 and moves F11 from page 10 to
// 11. Zero opens page 9 with Alt but nothing with Control.
INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutResolve,
    ::testing::Values(ResolveCase{"F1", Qt::Key_F1, 0, false, false, false, 0},
                      ResolveCase{"ShiftF1", Qt::Key_F1, 0, false, false, true, 0},
                      ResolveCase{"AltF4", Qt::Key_F4, 0, true, false, false, 3},
                      ResolveCase{"F10", Qt::Key_F10, 0, false, false, false, 9},
                      ResolveCase{"ShiftF10", Qt::Key_F10, 0, false, false, true, -1},
                      ResolveCase{"F11", Qt::Key_F11, 0, false, false, false, 10},
                      ResolveCase{"AltF11", Qt::Key_F11, 0, true, false, false, 10},
                      ResolveCase{"ShiftF11", Qt::Key_F11, 0, false, false, true, 11},
                      ResolveCase{"F12", Qt::Key_F12, 0, false, false, false, 12},
                      ResolveCase{"CtrlShiftF1", Qt::Key_F1, 0, false, true, true, 0},
                      ResolveCase{"Alt1", Qt::Key_1, 0, true, false, false, 0},
                      ResolveCase{"Alt0", Qt::Key_0, 0, true, false, false, 9},
                      ResolveCase{"AltShift3ByPosition", Qt::Key_NumberSign, 0x20, true, false, true, 2},
                      ResolveCase{"AltI", Qt::Key_I, 0, true, false, false, 10},
                      ResolveCase{"AltT", Qt::Key_T, 0, true, false, false, 9},
                      ResolveCase{"AltCyrillicOnI", 0x0448, 0x0C, true, false, false, 10},
                      ResolveCase{"AltX", Qt::Key_X, 0, true, false, false, -1},
                      ResolveCase{"Ctrl3", Qt::Key_3, 0, false, true, false, 2},
                      ResolveCase{"Ctrl0", Qt::Key_0, 0, false, true, false, -1},
                      ResolveCase{"AltCtrl1", Qt::Key_1, 0, true, true, false, -1},
                      ResolveCase{"CtrlShift1", Qt::Key_1, 0, false, true, true, -1},
                      ResolveCase{"Plain3", Qt::Key_3, 0, false, false, false, -1},
                      ResolveCase{"F5ByPosition", Qt::Key_unknown, 0x3E, false, false, false, 4},
                      // Control+Alt turns F-keys into other symbols under X11.
                      ResolveCase{"CtrlAltF5ByPosition", Qt::Key_unknown, 0x3E, true, true, false, 4},
                      // Keypad digits type characters with Alt (Alt+0176 is "°").
                      ResolveCase{"AltKeypad0", Qt::Key_0, 0x62, true, false, false, -1},
                      ResolveCase{"AltKeypad1", Qt::Key_1, 0x59, true, false, false, -1},
                      ResolveCase{"AltShiftKeypad7", Qt::Key_7, 0x5F, true, false, true, -1},
                      ResolveCase{"CtrlKeypad3", Qt::Key_3, 0x5B, false, true, false, -1}),
    [](const ::testing::TestParamInfo<ResolveCase> &info) { return std::string(info.param.name); });

} // namespace

TEST(ShellKeyUsageTest, ScanCodesByPlatformAndTheKeypadFlag) {
  struct Case {
    const char *name;
    // X11 numbers its keys 8 above the evdev codes, hence the + 8 in those rows. Windows codes are
    // used as they come.
    quint32 native;
    // Passed in as a value, so both code tables are tested whatever system the tests run on.
    bool windows;
    int key;
    bool keypad;
    // 0 means that no position could be told; the resolver then has only the symbol to go by.
    int usage;
  };
  // Home's 0x147 differs from keypad 7's 0x47 only in the extended bit. Dropping that bit would
  // turn Home into 0x5F, a keypad digit. Without a scan code the keypad flag still places keypad 0
  // at 0x62, while a digit of the top row stays at 0.
  const Case cases[] = {
      {"evdev 3 on X11", 0x04 + 8, false, Qt::Key_NumberSign, false, 0x20},
      {"Windows 3", 0x04, true, Qt::Key_3, false, 0x20},
      {"Windows extended Home (keypad 7's code)", 0x147, true, Qt::Key_Home, false, 0},
      {"Windows keypad 7", 0x47, true, Qt::Key_7, true, 0x5F},
      {"X11 F5", 0x3F + 8, false, Qt::Key_F5, false, 0x3E},
      {"no scan code, keypad 0", 0, false, Qt::Key_0, true, 0x62},
      {"no scan code, digit row 0", 0, false, Qt::Key_0, false, 0},
      {"X11 letter I", 0x17 + 8, false, Qt::Key_I, false, 0x0C},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(shellKeyUsage(c.native, c.windows, c.key, c.keypad), c.usage) << c.name;
  }
  // The position is enough when the symbol is unknown, as with F5 pressed under Control+Alt.
  EXPECT_TRUE(shellIsFunctionKey(Qt::Key_unknown, 0x3E));
  EXPECT_FALSE(shellIsFunctionKey(Qt::Key_A, 0x04));
}
