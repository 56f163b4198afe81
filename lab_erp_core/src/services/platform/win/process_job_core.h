#pragma once
// A Windows job object that holds the processes of one run, without any Qt,
// so that it builds with the cross compiler and is tested on its own.
// Processes started by a member join the job by themselves, wherever they go
// afterwards (a parent that exits does not set them free), and closing the
// job ends every process still in it.
namespace processjob {

class Job {
public:
  Job();  // an unnamed job that ends its processes when it is closed
  ~Job(); // closes the job: whatever is still in it ends
  Job(const Job &) = delete;
  Job &operator=(const Job &) = delete;

  bool valid() const { return m_handle != nullptr; }
  // Puts a running process (and what it starts from now on) in the job.
  bool add(unsigned long processId);
  // Ends every process in the job.
  void terminateAll();
  // How many processes of the job are still running.
  int activeProcesses() const;

private:
  void *m_handle = nullptr;
};

} // namespace processjob
