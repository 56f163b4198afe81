/*
 * Runs the separately built lab server as a child process. start() launches it and reads its
 * output until the line with the port appears; the base address depends on that port. stop() ends
 * the process and also runs on a failed start and on destruction. A state file must be set before
 * start(), since its path goes on the command line.
 */
#include "support/dev_lab_server.h"

#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

DevLabServerProcess::~DevLabServerProcess() { stop(); }

QString DevLabServerProcess::programPath() {
#ifdef Q_OS_WIN
  return testenv::buildDir() + QStringLiteral("/tools/dev_lab_server/dev_lab_server.exe");
#else
  return testenv::buildDir() + QStringLiteral("/tools/dev_lab_server/dev_lab_server");
#endif
}

bool DevLabServerProcess::start(int timeoutMs, int port, const QStringList &extra) {
  if (!QFileInfo(programPath()).isExecutable()) {
    m_error = QStringLiteral("not built: ") + programPath();
    return false;
  }
  m_process.setProcessChannelMode(QProcess::SeparateChannels);
  m_port = 0;
  QStringList args = QStringList{QStringLiteral("--port"), QString::number(port), QStringLiteral("--quiet")} + extra;
  if (!m_stateFile.isEmpty()) args << QStringLiteral("--state") << m_stateFile;
  m_process.start(programPath(), args);
  static const QRegularExpression listening(QStringLiteral("Listening on http://127\\.0\\.0\\.1:(\\d+)"));
  QByteArray seen;
  const bool up = testenv::waitUntil(
      [&] {
        // Output can arrive in pieces, so it is collected and the whole text searched again.
        seen += m_process.readAllStandardOutput();
        const auto match = listening.match(QString::fromUtf8(seen));
        if (match.hasMatch()) m_port = match.captured(1).toInt();
        // A program that exits early ends the wait at once, which is why the port is checked again
        // below.
        return m_port > 0 || m_process.state() == QProcess::NotRunning;
      },
      timeoutMs);
  if (!up || m_port <= 0) {
    m_error = QStringLiteral("did not start: ") + QString::fromUtf8(seen + m_process.readAllStandardError());
    stop();
    return false;
  }
  return true;
}

void DevLabServerProcess::stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.terminate();
  // Three seconds to close by itself, then it is killed.
  if (!m_process.waitForFinished(3000)) {
    m_process.kill();
    m_process.waitForFinished(3000);
  }
}

Json DevLabServerProcess::savedState() const {
  if (m_stateFile.isEmpty()) return nullptr;
  QFile file(m_stateFile);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  return parseJson(file.readAll());
}
