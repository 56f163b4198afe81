/*
 * Turns the flat catalogue into the rows of a grouped, searchable test list by plain functions
 * that keep no state and hand back copies. The groups that groups() filters and collects are
 * flattened by lines() into headers and tests, while idsOf() and allSelected() serve the
 * select-all switch of one such group. Catalogue order is kept throughout, so the order of the
 * input decides the order on screen.
 */
#include "pages/entry/entry_catalog_view.h"

#include <QHash>
#include <QSet>

QStringList TestCatalogView::categories(const QList<TestCatalogItem> &catalog) {
  QStringList out{QStringLiteral("All")};
  QSet<QString> seen;
  for (const TestCatalogItem &t : catalog) {
    if (!t.isActive || seen.contains(t.category)) continue;
    seen.insert(t.category);
    out << t.category;
  }
  return out;
}

QList<TestCatalogGroup> TestCatalogView::groups(const QList<TestCatalogItem> &catalog, const QString &category,
                                                const QString &search) {
  const QString needle = search.trimmed();
  const bool all = category == QStringLiteral("All");
  // The members are found first and each group's list is then filled at its
  // final size: growing thousands of records one append at a time moved
  // every one of them again at each reallocation.
  QList<QList<qsizetype>> members;
  QStringList names;
  // Maps a category to its position in both names and members, so those two lists must grow
  // together.
  QHash<QString, int> at;
  for (qsizetype i = 0; i < catalog.size(); ++i) {
    const TestCatalogItem &t = catalog[i];
    if (!t.isActive || (!all && t.category != category)) continue;
    if (!matchesSearch(t, needle)) continue;
    auto it = at.constFind(t.category);
    if (it == at.cend()) {
      it = at.insert(t.category, int(names.size()));
      names.append(t.category);
      members.append(QList<qsizetype>());
    }
    // Only the index is stored. Active tests in categories A, B, A at positions 0, 1, 2 give
    // members {0, 2} and {1}.
    members[*it].append(i);
  }
  QList<TestCatalogGroup> out;
  out.reserve(names.size());
  for (qsizetype g = 0; g < names.size(); ++g) {
    TestCatalogGroup group{names[g], {}};
    group.tests.reserve(members[g].size());
    for (qsizetype i : std::as_const(members[g])) group.tests.append(catalog[i]);
    out.append(std::move(group));
  }
  return out;
}

// The needle must arrive trimmed, as groups() passes it; stray spaces would be searched for
// literally.
bool TestCatalogView::matchesSearch(const TestCatalogItem &test, const QString &trimmedNeedle) {
  return trimmedNeedle.isEmpty() || test.name.contains(trimmedNeedle, Qt::CaseInsensitive) ||
         test.code.contains(trimmedNeedle, Qt::CaseInsensitive) ||
         test.category.contains(trimmedNeedle, Qt::CaseInsensitive);
}

QList<TestCatalogLine> TestCatalogView::lines(const QList<TestCatalogGroup> &groups) {
  QList<TestCatalogLine> out;
  // One line per header plus one per test: groups of 3 and 1 tests reserve 6 lines.
  qsizetype count = groups.size();
  for (const TestCatalogGroup &group : groups) count += group.tests.size();
  out.reserve(count);
  for (int g = 0; g < groups.size(); ++g) {
    out.append({true, g, {}});
    for (const TestCatalogItem &t : groups[g].tests) out.append({false, g, t});
  }
  return out;
}

QList<TestCatalogItem> TestCatalogView::selectedActive(const QList<TestCatalogItem> &catalog,
                                                       const QList<qint64> &ids) {
  QList<TestCatalogItem> out;
  if (ids.isEmpty()) return out;
  // The set makes each lookup cheap. The result follows the catalogue, not the order of selection,
  // and ids without an active test drop out.
  const QSet<qint64> chosen(ids.cbegin(), ids.cend());
  for (const TestCatalogItem &t : catalog)
    if (t.isActive && chosen.contains(t.id)) out.append(t);
  return out;
}

QList<qint64> TestCatalogView::idsOf(const TestCatalogGroup &group) {
  QList<qint64> out;
  for (const TestCatalogItem &t : group.tests) out << t.id;
  return out;
}

bool TestCatalogView::allSelected(const TestCatalogGroup &group, const QList<qint64> &ids) {
  for (const TestCatalogItem &t : group.tests)
    if (!ids.contains(t.id)) return false;
  // An empty group passes the loop without a miss, so it is reported as not selected here.
  return !group.tests.isEmpty();
}

QString TestCatalogView::rowText(const TestCatalogItem &test) {
  return test.name + QStringLiteral(" (") + test.code + QLatin1Char(')');
}
