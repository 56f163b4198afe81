#pragma once
// Readable test-failure output for records: GoogleTest finds a PrintTo next
// to each record type by argument-dependent lookup and we print the record's
// JSON form, so a failed comparison shows which field differs.
#include "models/json.h"

#include <ostream>

void printRecordJson(const Json &j, std::ostream *os);
