#pragma once
// The one failure a record reader may raise: a value that must be a list
// arrived as something else. Everything else reads leniently.
#include <QString>
#include <exception>
#include <string>

class RecordFormatError : public std::exception {
public:
  explicit RecordFormatError(const QString &message) : m_message(message.toStdString()) {}
  const char *what() const noexcept override { return m_message.c_str(); }
  QString message() const { return QString::fromStdString(m_message); }

private:
  std::string m_message;
};
