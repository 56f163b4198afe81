/*
 * Builds the command lines for rundll32, PowerShell, cmd and Explorer, and starts nothing by
 * itself. Each builder fills the argument list and the native tail; the Windows hand-off passes on
 * the tail. Text is first made a literal for PowerShell and then quoted for the process, while for
 * cmd the caret escape goes on last, over the quotes. startFirst walks such a list through the
 * caller's start function.
 */
#include "services/platform/windows_commands.h"

namespace WindowsCommands {

QString quoteArgument(const QString &arg) {
  const bool needsQuotes = arg.isEmpty() || arg.contains(QLatin1Char(' ')) || arg.contains(QLatin1Char('\t')) ||
                           arg.contains(QLatin1Char('"'));
  if (!needsQuotes) return arg;
  QString out = QStringLiteral("\"");
  // A run of backslashes is held back until the next character decides its meaning: n of them
  // become 2n+1 before a quote and stay n before anything else. So a\"b comes out as "a\\\"b".
  int backslashes = 0;
  for (const QChar c : arg) {
    if (c == QLatin1Char('\\')) {
      ++backslashes;
      continue;
    }
    if (c == QLatin1Char('"')) {
      out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
      out += c;
    } else {
      out += QString(backslashes, QLatin1Char('\\'));
      out += c;
    }
    backslashes = 0;
  }
  // Backslashes before the closing quote must be doubled.
  out += QString(backslashes * 2, QLatin1Char('\\'));
  out += QLatin1Char('"');
  return out;
}

QString joinArguments(const QStringList &args) {
  QStringList quoted;
  quoted.reserve(args.size());
  for (const QString &a : args) quoted << quoteArgument(a);
  return quoted.join(QLatin1Char(' '));
}

QString powerShellLiteral(const QString &text) {
  QString out = QStringLiteral("'");
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    out += c;
    // PowerShell reads the typographic single quotes as quotes too, so an undoubled one would end
    // the literal early. O'Neil.pdf becomes 'O''Neil.pdf'.
    if (u == u'\'' || (u >= 0x2018 && u <= 0x201B)) out += c;
  }
  out += QLatin1Char('\'');
  return out;
}

QString cmdEscape(const QString &text) {
  static const QString meta = QStringLiteral("^&|<>()%!\"");
  QString out;
  out.reserve(text.size() * 2);
  for (const QChar c : text) {
    if (meta.contains(c)) out += QLatin1Char('^');
    out += c;
  }
  return out;
}

QList<CommandLine> openTargetCommands(const QString &target) {
  QList<CommandLine> cmds;
  {
    CommandLine c;
    c.program = QStringLiteral("rundll32.exe");
    c.arguments = {QStringLiteral("url.dll,FileProtocolHandler"), target};
    c.nativeArguments = joinArguments(c.arguments);
    cmds << c;
  }
  {
    CommandLine c;
    c.program = QStringLiteral("powershell.exe");
    c.arguments = {QStringLiteral("-NoProfile"),    QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
                   QStringLiteral("Start-Process"), QStringLiteral("-FilePath"),       powerShellLiteral(target)};
    // A literal with blanks gets double quotes around it here; argument parsing removes them again
    // before PowerShell reads the single-quoted text.
    c.nativeArguments = joinArguments(c.arguments);
    cmds << c;
  }
  {
    // The whole argument, quotes included, is caret-escaped: cmd then never
    // enters its quoted state, so every metacharacter stays literal, and
    // start still receives one quoted argument.
    CommandLine c;
    c.program = QStringLiteral("cmd.exe");
    const QString escaped = cmdEscape(quoteArgument(target));
    c.arguments = {QStringLiteral("/c"), QStringLiteral("start"), QStringLiteral("\"\""), escaped};
    // The empty pair of quotes fills start's window title; without it start would take the quoted
    // target as the title. The tail is joined by hand because joinArguments would quote these
    // pieces a second time.
    c.nativeArguments = QStringLiteral("/c start \"\" ") + escaped;
    cmds << c;
  }
  return cmds;
}

CommandLine revealCommand(const QString &path) {
  CommandLine c;
  c.program = QStringLiteral("explorer.exe");
  c.arguments = {QStringLiteral("/select,") + path};
  // Explorer splits its own command line at commas as well as blanks, so the
  // path is always quoted: "C:\Reports\Rao,Anil.pdf" arrives whole. A
  // Windows path cannot hold a double quote, so the quotes need no escaping.
  c.nativeArguments = QStringLiteral("/select,\"") + path + QLatin1Char('"');
  return c;
}

QString clipboardScript(const QStringList &paths) {
  QString s = QStringLiteral("Add-Type -AssemblyName System.Windows.Forms; "
                             "$sc = New-Object System.Collections.Specialized.StringCollection; ");
  for (const QString &p : paths) s += QStringLiteral("[void]$sc.Add(") + powerShellLiteral(p) + QStringLiteral("); ");
  s += QStringLiteral("[System.Windows.Forms.Clipboard]::SetFileDropList($sc)");
  return s;
}

CommandLine clipboardCommand(const QStringList &paths) {
  CommandLine c;
  c.program = QStringLiteral("powershell.exe");
  // The Windows Forms clipboard works only from a single-threaded apartment, hence -STA.
  c.arguments = {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-STA"),
                 QStringLiteral("-Command"), clipboardScript(paths)};
  c.nativeArguments = joinArguments(c.arguments);
  return c;
}

bool startFirst(const QList<CommandLine> &commands, const std::function<bool(const CommandLine &)> &start) {
  // Success means that a process started, not that the target was shown. An empty list gives
  // false.
  for (const CommandLine &c : commands) {
    if (start(c)) return true;
  }
  return false;
}

} // namespace WindowsCommands
