#pragma once
// One user-facing alert raised by the store. The shell shows each alert once,
// by its id; an alert with neither flag is a success.
#include <QString>
#include <ostream>

struct ErpAlertEvent {
  qint64 id = 0; // the store's alert sequence after raising it: 1, 2, 3 ... per run
  QString title;
  QString message;
  bool isError = false;
  bool isWarning = false;

  bool operator==(const ErpAlertEvent &) const = default;
};

inline void PrintTo(const ErpAlertEvent &a, std::ostream *os) {
  *os << "ErpAlertEvent{" << a.id << ", \"" << a.title.toStdString() << "\", \"" << a.message.toStdString()
      << "\", error=" << a.isError << ", warning=" << a.isWarning << "}";
}
