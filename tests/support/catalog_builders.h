#pragma once
// A catalogue test with the fields the test entry page shows and bills.
#include "models/catalog_records.h"

namespace catalogbuild {

inline TestCatalogItem test(qint64 id, const char *code, const char *name, const char *category, double price) {
  TestCatalogItem t;
  t.id = id;
  t.code = QString::fromUtf8(code);
  t.name = QString::fromUtf8(name);
  t.category = QString::fromUtf8(category);
  t.price = price;
  return t;
}

} // namespace catalogbuild
