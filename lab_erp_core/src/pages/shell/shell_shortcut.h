#pragma once
// The shell's page shortcuts as rules on a key: which page a press opens,
// apart from any widget or event. Keys are told by their logical key (a
// Qt::Key) and by their physical position, as a USB HID usage (0 when not
// known), since Alt+Shift+3 or a Cyrillic layout change the logical key.
#include "pages/shell/shell_page.h"

#include <QtGlobal>
#include <optional>

// The HID usage of a PC scan code (set 1; Linux evdev codes follow it for
// these keys), 0 for keys the shortcuts do not use. Keypad digits have their
// own usages, so they are never taken for digit-row keys.
int shellKeyUsageFromScanCode(quint32 code);
// The usage of a key from its native scan code as the platform reports it
// (Windows: scan code with bit 8 marking extended keys; X11, Wayland and the
// offscreen platform: evdev code plus 8); without one, a digit with the
// keypad flag still counts as a keypad digit.
int shellKeyUsage(quint32 nativeScanCode, bool windowsPlatform, int logicalKey, bool keypad);
// Whether the key is F1..F12, by symbol or by position.
bool shellIsFunctionKey(int logicalKey, int usage);
// The page a press opens, if any: F1..F12 (Shift too, but Shift+F10 stays
// free), Alt with a digit-row digit or a page letter, Control with 1..9.
std::optional<ShellPage> resolveShellShortcut(int logicalKey, int physicalUsage, bool alt, bool control, bool shift);
