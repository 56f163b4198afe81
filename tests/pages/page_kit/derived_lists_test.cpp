// What pages derive from the store's lists is made once per list version and
// per store: asked again over the same list it is the value made before,
// after any change of the list it is made afresh, and the pages of another
// store (another DerivedLists) never see it.
#include "models/catalog_records.h"
#include "models/patient_records.h"
#include "models/record_list.h"
#include "pages/page_kit/derived_lists.h"
#include "pages/page_kit/last_made.h"
#include "support/report_builders.h"

#include <gtest/gtest.h>

namespace {

SampleTrackingModel sample(qint64 id, const char *status) {
  return SampleTrackingModel::fromJson({{"id", id}, {"status", status}});
}

// A derived value that counts how often it was made.
template <typename List> struct Counted {
  List list;
  int serial = 0;
};

template <typename List> struct Asker {
  int made = 0;
  // The value `derived` gives for `list`: the one made before, or a new one.
  int ask(DerivedLists &derived, const List &list) {
    return derived.slot<LastMade<Counted<List>>>()
        .get(list,
             [&] {
               return std::make_shared<const Counted<List>>(Counted<List>{list, ++made});
             })
        ->serial;
  }
};

} // namespace

TEST(DerivedLists, AValueIsMadeOncePerListVersionAndNeverSharedWithAnotherStore) {
  // Step by step over a patients list as the store holds it: `serial` is the
  // value given (1 = the first made), `made` how many were made so far.
  DerivedLists storeA, storeB;
  Asker<RecordList<PatientModel>> asker;
  RecordList<PatientModel> held{reportbuild::patient("Asha"), reportbuild::patient("Ravi")};
  const RecordList<PatientModel> shared = held; // a page's copy of the store's list

  EXPECT_EQ(asker.ask(storeA, held), 1);
  EXPECT_EQ(asker.ask(storeA, shared), 1) << "a copy of the same list finds it made";
  EXPECT_EQ(asker.ask(storeA, held), 1);
  EXPECT_EQ(asker.made, 1);

  EXPECT_EQ(asker.ask(storeB, held), 2) << "another store makes its own";
  EXPECT_EQ(asker.ask(storeA, held), 1) << "and leaves the first store's alone";

  held.replace(1, reportbuild::patient("Ravi Kumar")); // changed in place, as the store changes a record
  EXPECT_EQ(asker.ask(storeA, held), 3) << "a changed list is made afresh";
  EXPECT_EQ(asker.ask(storeA, held), 3);
  EXPECT_EQ(asker.ask(storeA, RecordList<PatientModel>(held.toList())), 4)
      << "the same records in a list of their own are another list";

  held.append(reportbuild::patient("Meera"));
  EXPECT_EQ(asker.ask(storeA, held), 5);
  EXPECT_EQ(asker.ask(storeA, shared), 6) << "the old version is not kept beside the new one";
  EXPECT_EQ(asker.made, 6);
}

TEST(DerivedLists, APlainListEditedInPlaceIsMadeAfresh) {
  // The samples list is a QList: the copy the value keeps makes the store's
  // edit detach, so an edit of one status in place is a new version.
  DerivedLists store;
  Asker<QList<SampleTrackingModel>> asker;
  QList<SampleTrackingModel> held{sample(1, "collected"), sample(2, "processing")};
  EXPECT_EQ(asker.ask(store, held), 1);
  EXPECT_EQ(asker.ask(store, held), 1);
  held[0].status = QStringLiteral("completed");
  EXPECT_EQ(asker.ask(store, held), 2);
  held.removeLast();
  EXPECT_EQ(asker.ask(store, held), 3);
  EXPECT_EQ(asker.ask(store, held), 3);
}
