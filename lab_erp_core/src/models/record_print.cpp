/*
 * Writes a record's JSON text to the stream its PrintTo passes in.
 */
#include "models/record_print.h"

void printRecordJson(const Json &j, std::ostream *os) { *os << dumpJson(j).toStdString(); }
