/*
 * Wraps one job object whose handle lives exactly as long as the Job. If setup fails the handle
 * stays null, and the other methods then do nothing and answer false or 0.
 */
#include "services/platform/win/process_job_core.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace processjob {

Job::Job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  // A job without the kill-on-close limit would let its processes outlive it, so it is discarded.
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    CloseHandle(job);
    return;
  }
  m_handle = job;
}

Job::~Job() {
  if (m_handle) CloseHandle(static_cast<HANDLE>(m_handle));
}

bool Job::add(unsigned long processId) {
  if (!m_handle || processId == 0) return false;
  // These are the two rights that assigning a process to a job requires.
  HANDLE process = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, processId);
  if (!process) return false;
  const bool ok = AssignProcessToJobObject(static_cast<HANDLE>(m_handle), process) != 0;
  CloseHandle(process);
  return ok;
}

void Job::terminateAll() {
  // The ended processes report exit code 1; the job itself stays open.
  if (m_handle) TerminateJobObject(static_cast<HANDLE>(m_handle), 1);
}

int Job::activeProcesses() const {
  // 0 also stands for an invalid job or a failed query.
  if (!m_handle) return 0;
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (!QueryInformationJobObject(static_cast<HANDLE>(m_handle), JobObjectBasicAccountingInformation, &info,
                                 sizeof(info), nullptr)) {
    return 0;
  }
  return int(info.ActiveProcesses);
}

} // namespace processjob
