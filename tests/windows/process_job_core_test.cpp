// A job ends the processes of one run, also one that a member started and
// that outlived it. The test program plays the run itself: "--spawn FILE"
// starts "--linger", writes that process's id to FILE and exits.
#include "services/platform/win/process_job_core.h"
#include "win_test.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::wstring selfPath() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Starts this program with `args`, suspended when asked; the handles of the
// new process and its first thread.
PROCESS_INFORMATION startSelf(const std::wstring &args, bool suspended) {
  std::wstring line = L"\"" + selfPath() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, suspended ? CREATE_SUSPENDED : 0, nullptr, nullptr,
                      &si, &pi)) {
    pi = PROCESS_INFORMATION{};
  }
  return pi;
}

std::wstring tempFile() {
  wchar_t dir[MAX_PATH] = {};
  wchar_t file[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, dir);
  GetTempFileNameW(dir, L"job", 0, file);
  return file;
}

DWORD readPid(const std::wstring &file) {
  FILE *f = _wfopen(file.c_str(), L"r");
  if (!f) return 0;
  unsigned long pid = 0;
  if (std::fscanf(f, "%lu", &pid) != 1) pid = 0;
  std::fclose(f);
  return DWORD(pid);
}

// A run in `job`: the spawner joins it before it runs, starts the lingering
// process and exits; the lingering process's handle.
HANDLE runThatLeavesAProcess(processjob::Job &job) {
  const std::wstring file = tempFile();
  PROCESS_INFORMATION spawner = startSelf(L"--spawn \"" + file + L"\"", true);
  WIN_CHECK(spawner.hProcess != nullptr);
  if (!spawner.hProcess) return nullptr;
  WIN_CHECK(job.add(spawner.dwProcessId));
  ResumeThread(spawner.hThread);
  WIN_CHECK(WaitForSingleObject(spawner.hProcess, 20000) == WAIT_OBJECT_0);
  CloseHandle(spawner.hThread);
  CloseHandle(spawner.hProcess);
  const DWORD pid = readPid(file);
  DeleteFileW(file.c_str());
  WIN_CHECK(pid != 0);
  HANDLE lingering = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
  WIN_CHECK(lingering != nullptr);
  // The spawner is gone, its child still runs.
  if (lingering) WIN_CHECK(WaitForSingleObject(lingering, 0) == WAIT_TIMEOUT);
  return lingering;
}

} // namespace

WIN_TEST(terminateEndsAProcessThatOutlivedItsParent) {
  processjob::Job job;
  WIN_CHECK(job.valid());
  HANDLE lingering = runThatLeavesAProcess(job);
  if (!lingering) return;
  WIN_CHECK(job.activeProcesses() == 1);
  job.terminateAll();
  const bool ended = WaitForSingleObject(lingering, 10000) == WAIT_OBJECT_0;
  WIN_CHECK(ended);
  if (!ended) TerminateProcess(lingering, 1);
  CloseHandle(lingering);
  WIN_CHECK(job.activeProcesses() == 0);
}

WIN_TEST(closingTheJobEndsWhatIsLeft) {
  HANDLE lingering = nullptr;
  {
    processjob::Job job;
    lingering = runThatLeavesAProcess(job);
  }
  if (!lingering) return;
  const bool ended = WaitForSingleObject(lingering, 10000) == WAIT_OBJECT_0;
  WIN_CHECK(ended);
  if (!ended) TerminateProcess(lingering, 1);
  CloseHandle(lingering);
}

WIN_TEST(aProcessThatIsGoneCannotBeAdded) {
  processjob::Job job;
  WIN_CHECK(!job.add(0));
  WIN_CHECK(job.activeProcesses() == 0);
}

int main(int argc, char **argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--spawn") == 0) {
    PROCESS_INFORMATION child = startSelf(L"--linger", false);
    if (!child.hProcess) return 2;
    FILE *f = std::fopen(argv[2], "w");
    if (!f) return 3;
    std::fprintf(f, "%lu\n", static_cast<unsigned long>(child.dwProcessId));
    std::fclose(f);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--linger") == 0) {
    Sleep(60000);
    return 0;
  }
  return wintest::runAll();
}
