#pragma once
// What the test list shows of the catalogue: the active tests, their
// categories, the tests passing the category chip and the search, grouped by
// category, and the selected active tests. Worked out again on every redraw.
#include "models/catalog_records.h"

#include <QList>
#include <QString>
#include <QStringList>

struct TestCatalogGroup {
  QString category;
  QList<TestCatalogItem> tests; // catalogue order
  bool operator==(const TestCatalogGroup &) const = default;
};

// One line of the flattened list: a group header or a test.
struct TestCatalogLine {
  bool isHeader = false;
  int group = 0;        // index into the groups
  TestCatalogItem test; // for a test line
};

class TestCatalogView {
public:
  TestCatalogView() = delete;

  // "All", then each category of the active tests in order of first appearance.
  static QStringList categories(const QList<TestCatalogItem> &catalog);
  // Active tests that pass the chip ("All" or the exact category) and the
  // search (trimmed, lower-cased, found in the name, code or category).
  static QList<TestCatalogGroup> groups(const QList<TestCatalogItem> &catalog, const QString &category,
                                        const QString &search);
  // The search rule the catalogue page shares: an empty needle, or the
  // trimmed needle found in the name, the code or the category, in any case.
  static bool matchesSearch(const TestCatalogItem &test, const QString &trimmedNeedle);
  static QList<TestCatalogLine> lines(const QList<TestCatalogGroup> &groups);
  static QList<TestCatalogItem> selectedActive(const QList<TestCatalogItem> &catalog, const QList<qint64> &ids);
  static QList<qint64> idsOf(const TestCatalogGroup &group);
  // "Unselect All" when every test of the group is selected, else "Select All".
  static bool allSelected(const TestCatalogGroup &group, const QList<qint64> &ids);
  // "CBC (HEM01)"
  static QString rowText(const TestCatalogItem &test);
};
