// The merge rules of fetches: records made offline and the server's list.
#include "services/store/store_merge.h"

#include "models/records.h"

#include <gtest/gtest.h>

namespace {
template <typename T> QList<T> withIds(std::initializer_list<qint64> ids) {
  QList<T> out;
  for (qint64 id : ids) out.append(T::fromJson({{"id", id}}));
  return out;
}
template <typename T> QList<qint64> idsOf(const QList<T> &list) {
  QList<qint64> out;
  for (const T &r : list) out << r.id;
  return out;
}
// A test named `name`, and "id name; id name" of a list of them.
TestCatalogItem named(qint64 id, const char *name) { return TestCatalogItem::fromJson({{"id", id}, {"name", name}}); }
QString shown(const QList<TestCatalogItem> &list) {
  QStringList out;
  for (const TestCatalogItem &t : list) out << QString::number(t.id) + " " + t.name;
  return out.join(QStringLiteral("; "));
}
} // namespace

TEST(StoreMerge, LocalOnTopEndsInReverseCachedOrder) {
  // A queued before B, so B is first in the cache; after the fetch A is first.
  const auto cached = withIds<TestCatalogItem>({-2 /*B*/, 5, -1 /*A*/, 6});
  const auto server = withIds<TestCatalogItem>({5, 7});
  EXPECT_EQ(idsOf(StoreMerge::localOnTop(server, cached)), (QList<qint64>{-1, -2, 5, 7}));

  // A local id the server's list already holds is not added twice.
  EXPECT_EQ(
      idsOf(StoreMerge::localOnTop(withIds<SampleTrackingModel>({-2, 3}), withIds<SampleTrackingModel>({-2, -9}))),
      (QList<qint64>{-9, -2, 3}));
  EXPECT_EQ(idsOf(StoreMerge::localOnTop(withIds<ReferralDoctorModel>({}), withIds<ReferralDoctorModel>({4}))),
            QList<qint64>{})
      << "cached server records are replaced";
}

TEST(StoreMerge, LocalFirstKeepsCachedOrderThenTheServersOthers) {
  const auto cached = withIds<ExpenseModel>({-3, 8, -1});
  const auto server = withIds<ExpenseModel>({9, -1, 8});
  EXPECT_EQ(idsOf(StoreMerge::localFirst(cached, server)), (QList<qint64>{-3, -1, 9, 8}));

  // Reports also count a record marked local pending as local.
  QList<DiagnosticReportModel> reports = withIds<DiagnosticReportModel>({4, 5});
  reports[1].isLocalPending = true;
  const auto merged =
      StoreMerge::localFirst(reports, withIds<DiagnosticReportModel>({4, 5, 6}),
                             [](const DiagnosticReportModel &r) { return r.isLocalPending || r.id < 0; });
  EXPECT_EQ(idsOf(merged), (QList<qint64>{5, 4, 6}));
  EXPECT_TRUE(merged[0].isLocalPending) << "the cached local copy stands";
}

// A fetch answered after changes made here while it was on its way: the
// list when it was asked, the list now and the server's answer.
TEST(StoreMerge, ChangesMadeWhileAFetchWasOnItsWayAreKeptOverItsAnswer) {
  using T = TestCatalogItem;
  const QList<T> asked{named(1, "Hb"), named(2, "TSH"), named(3, "Urea")};
  struct Case {
    const char *what;
    QList<T> now, answer;
    QSet<qint64> queued;
    const char *kept;
  };
  const Case cases[] = {
      {"nothing changed here: the answer as it is", asked, {named(1, "Hb!"), named(4, "Na")}, {}, "1 Hb!; 4 Na"},
      {"an edit keeps its copy",
       {named(1, "Hb"), named(2, "TSH 3rd gen"), named(3, "Urea")},
       {named(1, "Hb!"), named(2, "TSH"), named(3, "Urea")},
       {},
       "1 Hb!; 2 TSH 3rd gen; 3 Urea"},
      {"a deletion stays", {named(1, "Hb"), named(3, "Urea")}, asked, {}, "1 Hb; 3 Urea"},
      {"a record added here stays, first",
       {named(5, "Ca"), named(1, "Hb"), named(2, "TSH"), named(3, "Urea")},
       {named(1, "Hb"), named(4, "Na")},
       {},
       "5 Ca; 1 Hb; 4 Na"},
      {"an edit of a record the answer left out is not brought in",
       {named(1, "Hb"), named(2, "TSH 3rd gen"), named(3, "Urea")},
       {named(1, "Hb")},
       {},
       "1 Hb"},
      {"an untouched list keeps what still waits in the queue",
       asked,
       {named(1, "Hb!"), named(2, "TSH!")},
       {2, 3},
       "3 Urea; 1 Hb!; 2 TSH"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QList<T> fresh = c.answer;
    const bool kept = StoreMerge::keepChangesSince(fresh, asked, c.now, c.queued);
    EXPECT_EQ(shown(fresh), QString::fromLatin1(c.kept));
    EXPECT_EQ(kept, shown(fresh) != shown(c.answer));
  }
}

// A fetch of a page or a search, answered while changes wait in the queue:
// a waiting record shown here keeps its copy, a waiting deletion stays, and
// nothing the answer lacks is brought in.
TEST(StoreMerge, APageFetchKeepsWhatWaitsInTheQueueWhereItShowsIt) {
  using T = TestCatalogItem;
  const QList<T> here{named(1, "Hb"), named(3, "Urea")};
  struct Case {
    const char *what;
    QList<T> answer;
    StoreMerge::Waiting waiting;
    const char *kept;
  };
  const Case cases[] = {
      {"a waiting edit keeps its copy", {named(1, "Hb!"), named(3, "Urea!")}, {{3}, {}}, "1 Hb!; 3 Urea"},
      {"a waiting record the answer lacks is not brought in", {named(1, "Hb!")}, {{3}, {}}, "1 Hb!"},
      {"a waiting deletion stays", {named(1, "Hb"), named(2, "TSH"), named(3, "Urea")}, {{2}, {2}}, "1 Hb; 3 Urea"},
      {"a waiting edit of a record not shown here is the server's", {named(2, "TSH!")}, {{2}, {}}, "2 TSH!"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QList<T> fresh = c.answer;
    const bool kept = StoreMerge::keepChangesSince(fresh, here, here, c.waiting);
    EXPECT_EQ(shown(fresh), QString::fromLatin1(c.kept));
    EXPECT_EQ(kept, shown(fresh) != shown(c.answer));
  }
}
