// Page shortcuts of the shell: one application-wide event filter resolves
// function keys, Alt with a digit or letter and Control with a digit to a
// page and switches through navigateTo, whose 120 ms rule folds the repeated
// delivery of one press into one switch.
#include "ui/shell_screen.h"

#include "theme/erp_barrier_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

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

bool isTextEditor(const QWidget *w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
      qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)) {
    return true;
  }
  if (const auto *combo = qobject_cast<const QComboBox *>(w)) return combo->isEditable();
  return false;
}

} // namespace

int ErpShellScreen::physicalUsage(const QKeyEvent &event) {
  const quint32 native = event.nativeScanCode();
  int usage = 0;
  if (native == 0) {
    usage = 0;
  } else if (QGuiApplication::platformName() == QLatin1String("windows")) {
    // Bit 8 marks an extended key (the cursor block shares the keypad's
    // codes); none of them is a shortcut key.
    usage = (native & 0x100) ? 0 : usageFromScanCode(native & 0xFF);
  } else {
    // X11, Wayland and the offscreen platform report evdev codes plus 8.
    usage = native >= 8 ? usageFromScanCode(native - 8) : 0;
  }
  // Without a scan code (or with one not known here) the keypad flag still
  // tells a keypad digit from a digit-row key.
  const int key = event.key();
  if (usage == 0 && event.modifiers().testFlag(Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9) {
    usage = key == Qt::Key_0 ? kUsageKeypad0 : kUsageKeypad1 + (key - Qt::Key_1);
  }
  return usage;
}

std::optional<int> ErpShellScreen::resolveShortcut(int logicalKey, int physicalUsage, bool alt, bool control,
                                                   bool shift) {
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

bool ErpShellScreen::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && m_alive) {
    if (handleKeyEvent(static_cast<QKeyEvent *>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool ErpShellScreen::handleKeyEvent(QKeyEvent *event) {
  if (!isVisible()) return false;
  // Nothing may be open above the shell: no dialog, no menu, no other window.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  if (ErpBarrierDialog::isShownOver(window())) return false;
  QWidget *focus = QApplication::focusWidget();
  if (focus && focus->window() != window()) return false;

  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool alt = mods.testFlag(Qt::AltModifier);
  const bool control = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const bool meta = mods.testFlag(Qt::MetaModifier);
  const int logical = event->key();
  const int usage = physicalUsage(*event);

  if (isTextEditor(focus)) {
    // Typing is never taken for a shortcut: function keys always work, and
    // Alt with a digit or letter only with Alt alone. A function key counts
    // by its position too: under X11 Control+Alt turns F1..F12 into the
    // console-switch symbols, and Control plays no part for function keys.
    const bool functionKey = functionKeyNumber(logical, usage) > 0;
    if (!functionKey && !(alt && !control && !shift && !meta)) return false;
  }
  const std::optional<int> index = resolveShortcut(logical, usage, alt, control, shift);
  const std::optional<ShellPage> page = index ? shellPageAt(*index) : std::nullopt;
  if (!page) return false;
  navigateTo(*page);
  return true;
}
