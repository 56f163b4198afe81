#pragma once
// Command lines of the Windows hand-off, as plain functions so that they are
// built and tested on every OS. Targets and paths always travel as data: a
// single-quoted PowerShell literal or a caret-escaped cmd argument, never as
// script text.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace WindowsCommands {

struct CommandLine {
  QString program;
  QStringList arguments;   // the arguments as the program should receive them
  QString nativeArguments; // the exact command-line tail handed to CreateProcess
  bool operator==(const CommandLine &) const = default;
};

// One argument quoted by the rules of the Microsoft C runtime (what
// CommandLineToArgvW undoes): quoted only when it is empty or holds blanks,
// tabs or quotes; backslashes doubled only before a quote.
QString quoteArgument(const QString &arg);
QString joinArguments(const QStringList &args);

// A PowerShell single-quoted literal: every single quote, the typographic
// ones U+2018 to U+201B included, doubled.
QString powerShellLiteral(const QString &text);

// cmd.exe: every metacharacter ^ & | < > ( ) % ! and the double quote
// prefixed with a caret, so the text is never parsed as commands.
QString cmdEscape(const QString &text);

// The three ways of opening a file or URL, tried in this order: the shell's
// URL handler through rundll32, PowerShell's Start-Process, cmd's start.
QList<CommandLine> openTargetCommands(const QString &target);
// Explorer with the file selected; the path always travels quoted.
CommandLine revealCommand(const QString &path);
// PowerShell script putting the files on the clipboard as a file-drop list.
QString clipboardScript(const QStringList &paths);
CommandLine clipboardCommand(const QStringList &paths);

// Starts the commands one after another until one starts; true when one did.
bool startFirst(const QList<CommandLine> &commands, const std::function<bool(const CommandLine &)> &start);

} // namespace WindowsCommands
