// orvanta.exe: the Windows program that opens the lab program's window and
// hosts the user-interface engine in it.
#include "host_main.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::unique_ptr<orvanta::EngineLibrary> engine = orvanta::makeEngineLibrary();
  return orvanta::runHost(*engine);
}
