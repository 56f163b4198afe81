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
