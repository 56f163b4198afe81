// The host's whole run with the fake engine (exit codes, what the engine is
// given) and the launch arguments as UTF-8. CTest starts this program with
// the arguments: --first "second arg".
#include "fake_engine.h"
#include "host_main.h"
#include "host_support.h"
#include "win32_window.h"
#include "win_test.h"

#include <string>

using fake::FakeEngine;
using fake::RecordingTheme;
using orvanta::Win32Window;

WIN_TEST(runEndsWithZeroOnceTheWindowIsClosed) {
  FakeEngine engine;
  engine.closeWindowAfterFirstFrame = true;
  RecordingTheme theme;
  WIN_CHECK(orvanta::runHost(engine, &theme) == 0);
  WIN_CHECK(engine.framesShown == 1);
  WIN_CHECK(engine.called("release"));
  WIN_CHECK(engine.liveControllers == 0);
  WIN_CHECK(Win32Window::liveCount() == 0 && !Win32Window::classRegistered());
  // The engine was described with the project folder and the launch arguments.
  WIN_CHECK(engine.createdFolder == L"data");
  WIN_CHECK((engine.createdArguments == std::vector<std::string>{"--first", "second arg"}));
  // The thread's queue holds no stray quit message for later windows.
  MSG message;
  WIN_CHECK(!PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

WIN_TEST(runEndsWithOneWhenTheEngineFails) {
  for (FakeEngine::Failure failure :
       {FakeEngine::Failure::noController, FakeEngine::Failure::noEngine, FakeEngine::Failure::noView}) {
    FakeEngine engine;
    engine.failure = failure;
    RecordingTheme theme;
    WIN_CHECK(orvanta::runHost(engine, &theme) == 1);
    WIN_CHECK(engine.liveControllers == 0);
    WIN_CHECK(FindWindowW(Win32Window::className, nullptr) == nullptr);
    WIN_CHECK(Win32Window::liveCount() == 0 && !Win32Window::classRegistered());
  }
}

WIN_TEST(launchArgumentsDropTheProgramNameAndKeepQuotedBlanks) {
  struct Case {
    const wchar_t *commandLine;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {L"\"C:\\Program Files\\Qor\\orvanta.exe\" --first \"second arg\"", {"--first", "second arg"}},
      {L"orvanta.exe", {}},
      {L"orvanta.exe \"\" last", {"", "last"}},
      {L"orvanta.exe \"a \\\"quoted\\\" word\"", {"a \"quoted\" word"}},
      {L"orvanta.exe \x20B9\x0031\x0032 \xD83D\xDE00",
       {"\xE2\x82\xB9"
        "12",
        "\xF0\x9F\x98\x80"}},
      // An argument that is not valid UTF-16 keeps its place as "".
      {L"orvanta.exe one \xD800 three", {"one", "", "three"}},
  };
  for (const Case &c : cases) WIN_CHECK(orvanta::launchArgumentsFrom(c.commandLine) == c.arguments);
  // This process's own command line, as CTest gave it.
  WIN_CHECK((orvanta::collectLaunchArguments() == std::vector<std::string>{"--first", "second arg"}));
}

WIN_TEST(toUtf8HandlesNullInvalidAndOverlongText) {
  WIN_CHECK(orvanta::toUtf8(nullptr).empty());
  WIN_CHECK(orvanta::toUtf8(L"").empty());
  WIN_CHECK(orvanta::toUtf8(L"caf\x00E9") == "caf\xC3\xA9");
  WIN_CHECK(orvanta::toUtf8(L"\xD83D\xDE00") == "\xF0\x9F\x98\x80");
  // Unpaired surrogates: high alone, high at the end, low alone.
  WIN_CHECK(orvanta::toUtf8(L"a\xD800z").empty());
  WIN_CHECK(orvanta::toUtf8(L"abc\xD83D").empty());
  WIN_CHECK(orvanta::toUtf8(L"\xDE00").empty());

  // Longer than 32767 units: the first 32767 are converted.
  const std::wstring longAscii(40000, L'x');
  WIN_CHECK(orvanta::toUtf8(longAscii.c_str()) == std::string(32767, 'x'));
  const std::wstring exact(32767, L'\x00E9');
  std::string twoBytes;
  for (int i = 0; i < 32767; ++i) twoBytes += "\xC3\xA9";
  WIN_CHECK(orvanta::toUtf8(exact.c_str()) == twoBytes);
  // Whatever lies past the limit does not matter, even invalid UTF-16.
  std::wstring tailInvalid(32767, L'y');
  tailInvalid += L'\xD800';
  WIN_CHECK(orvanta::toUtf8(tailInvalid.c_str()) == std::string(32767, 'y'));
}

WIN_TEST_MAIN()
