#pragma once
// Starts the development lab server (tools/dev_lab_server) on a free port for
// one test and stops it afterwards. Each instance is a fresh demo lab, unless
// it is given a state file: then the lab is kept there, and a stop and a
// start again (on port()) come back with the same records and sign-ins.
//
//   DevLabServerProcess server;
//   if (!server.start()) GTEST_SKIP() << server.error();
//   store.login(server.baseUrl(), DevLabServerProcess::kEmail, DevLabServerProcess::kPassword, ...);
#include "models/json.h"

#include <QProcess>
#include <QString>
#include <QStringList>

class DevLabServerProcess {
public:
  static constexpr const char *kEmail = "admin@demo.lab";
  static constexpr const char *kPassword = "demo1234";

  DevLabServerProcess() = default;
  ~DevLabServerProcess();
  DevLabServerProcess(const DevLabServerProcess &) = delete;
  DevLabServerProcess &operator=(const DevLabServerProcess &) = delete;

  // The built program's path.
  static QString programPath();
  // Starts the program and waits until it listens. False (see error()) when
  // the program is missing or does not come up. `port` 0 picks a free port;
  // a restart passes port() so a saved sign-in still reaches it. `extra`
  // goes on the program's command line after the port.
  bool start(int timeoutMs = 10000, int port = 0, const QStringList &extra = {});
  void stop();
  bool isRunning() const { return m_process.state() != QProcess::NotRunning; }

  // Keeps the lab in `path` (the program's --state) from the next start on.
  void setStateFile(const QString &path) { m_stateFile = path; }
  QString stateFile() const { return m_stateFile; }
  // The lab as last written to the state file; null without one or before
  // it was written. "lists" holds the records by kind ("patients",
  // "reports", "stock_logs", ...); "answered_keys" every applied change by
  // its Idempotency-Key, with the request that applied it ("request", like
  // "POST /test-entry") and how often that key arrived ("hits").
  Json savedState() const;

  int port() const { return m_port; }
  QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
  QString error() const { return m_error; }

private:
  QProcess m_process;
  int m_port = 0;
  QString m_stateFile;
  QString m_error;
};
