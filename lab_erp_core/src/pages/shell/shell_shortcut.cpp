#include "pages/shell/shell_shortcut.h"

#include <QByteArray>
#include <utility>

namespace {

// USB HID usages (keyboard page).
constexpr int kUsageF1 = 0x3A;
constexpr int kUsageDigit1 = 0x1E;
constexpr int kUsageDigit0 = 0x27;
constexpr int kUsageLetterA = 0x04;
constexpr int kUsageKeypad1 = 0x59;
constexpr int kUsageKeypad0 = 0x62;

bool isKeypadDigitUsage(int usage) { return usage >= kUsageKeypad1 && usage <= kUsageKeypad0; }

// The HID usage of a PC scan code (set 1, which Linux evdev codes follow for
// these keys); 0 for keys the shortcuts do not use. The keypad digits are
// mapped too, only so that their digit is never taken for a digit-row key.
int usageFromScanCode(quint32 code) {
  if (code >= 0x02 && code <= 0x0A) return kUsageDigit1 + int(code - 0x02);
  if (code == 0x0B) return kUsageDigit0;
  switch (code) {
  case 0x4F: return kUsageKeypad1;
  case 0x50: return kUsageKeypad1 + 1;
  case 0x51: return kUsageKeypad1 + 2;
  case 0x4B: return kUsageKeypad1 + 3;
  case 0x4C: return kUsageKeypad1 + 4;
  case 0x4D: return kUsageKeypad1 + 5;
  case 0x47: return kUsageKeypad1 + 6;
  case 0x48: return kUsageKeypad1 + 7;
  case 0x49: return kUsageKeypad1 + 8;
  case 0x52: return kUsageKeypad0;
  default: break;
  }
  if (code >= 0x3B && code <= 0x44) return kUsageF1 + int(code - 0x3B);
  if (code == 0x57) return kUsageF1 + 10;
  if (code == 0x58) return kUsageF1 + 11;
  static const char rows[][11] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const quint32 rowStart[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    const int length = int(qstrlen(rows[r]));
    if (code >= rowStart[r] && code < rowStart[r] + quint32(length)) {
      return kUsageLetterA + (rows[r][code - rowStart[r]] - 'A');
    }
  }
  return 0;
}

int letterUsage(char upper) { return kUsageLetterA + (upper - 'A'); }

// The function-key number (1..12) of the event, or 0.
int functionKeyNumber(int logicalKey, int usage) {
  for (int k = 1; k <= 12; ++k) {
    if (logicalKey == Qt::Key_F1 + (k - 1) || usage == kUsageF1 + (k - 1)) return k;
  }
  return 0;
}

// The digit (0..9) of the event, or -1. Only the digit row counts: a keypad
// digit under Alt or Control is how Windows users type characters such as
// "°" (Alt+0176), so it must reach the field, never switch the page.
int digitOf(int logicalKey, int usage) {
  if (isKeypadDigitUsage(usage)) return -1;
  if (logicalKey >= Qt::Key_0 && logicalKey <= Qt::Key_9) return logicalKey - Qt::Key_0;
  if (usage >= kUsageDigit1 && usage < kUsageDigit0) return usage - kUsageDigit1 + 1;
  if (usage == kUsageDigit0) return 0;
  return -1;
}

bool isLetter(int logicalKey, int usage, char upper) {
  return logicalKey == Qt::Key_A + (upper - 'A') || usage == letterUsage(upper);
}

} // namespace

int shellKeyUsageFromScanCode(quint32 code) { return usageFromScanCode(code); }

int shellKeyUsage(quint32 native, bool windowsPlatform, int logicalKey, bool keypad) {
  int usage = 0;
  if (native == 0) {
    usage = 0;
  } else if (windowsPlatform) {
    // Bit 8 marks an extended key (the cursor block shares the keypad's
    // codes); none of them is a shortcut key.
    usage = (native & 0x100) ? 0 : usageFromScanCode(native & 0xFF);
  } else {
    usage = native >= 8 ? usageFromScanCode(native - 8) : 0;
  }
  // Without a scan code (or with one not known here) the keypad flag still
  // tells a keypad digit from a digit-row key.
  if (usage == 0 && keypad && logicalKey >= Qt::Key_0 && logicalKey <= Qt::Key_9) {
    usage = logicalKey == Qt::Key_0 ? kUsageKeypad0 : kUsageKeypad1 + (logicalKey - Qt::Key_1);
  }
  return usage;
}

bool shellIsFunctionKey(int logicalKey, int usage) { return functionKeyNumber(logicalKey, usage) > 0; }

namespace {
std::optional<int> shortcutIndex(int logicalKey, int physicalUsage, bool alt, bool control, bool shift) {
  const int n = functionKeyNumber(logicalKey, physicalUsage);
  if (n > 0) {
    if (shift) {
      if (n <= 9) return n - 1;
      if (n == 11) return 11;
      if (n == 12) return 12;
      return std::nullopt; // Shift+F10 stays free
    }
    if (n <= 11) return n - 1;
    return 12;
  }
  const int digit = digitOf(logicalKey, physicalUsage);
  if (alt && !control) {
    if (digit == 0) return 9;
    if (digit > 0) return digit - 1;
    static const std::pair<char, int> letters[] = {{'I', 10}, {'U', 11}, {'S', 12}, {'R', 3}, {'E', 4},
                                                   {'D', 5},  {'M', 6},  {'C', 7},  {'L', 8}, {'T', 9}};
    for (const auto &[letter, index] : letters) {
      if (isLetter(logicalKey, physicalUsage, letter)) return index;
    }
    return std::nullopt;
  }
  if (control && !alt && !shift) {
    if (digit > 0) return digit - 1;
    return std::nullopt;
  }
  return std::nullopt;
}

} // namespace

std::optional<ShellPage> resolveShellShortcut(int logicalKey, int physicalUsage, bool alt, bool control, bool shift) {
  const std::optional<int> index = shortcutIndex(logicalKey, physicalUsage, alt, control, shift);
  return index ? shellPageAt(*index) : std::nullopt;
}
