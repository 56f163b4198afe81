// The sample log's stage counts, tab and search filter, pipeline steps, tube
// colours, tile columns and the collection dialog's body.
#include "pages/samples/sample_form_state.h"
#include "pages/samples/samples_directory.h"
#include "services/aside_run.h"
#include "support/pool_hold.h"

#include <gtest/gtest.h>

namespace {
SampleTrackingModel sample(const Json &j) { return SampleTrackingModel::fromJson(j); }

QList<SampleTrackingModel> mixedList() {
  return {sample({{"id", 1},
                  {"barcode", "SMP-001"},
                  {"status", "Collected"},
                  {"sample_type", "Blood EDTA"},
                  {"patient", {{"id", 10}, {"name", "Asha Rao"}}}}),
          sample({{"id", 2},
                  {"barcode", "SMP-002"},
                  {"status", "dispatched"},
                  {"sample_type", "Serum Clot (Red)"},
                  {"patient", {{"id", 11}, {"name", "Vikram"}}}}),
          sample({{"id", 3},
                  {"barcode", "SMP-003"},
                  {"status", "PROCESSING"},
                  {"sample_type", "urine container"},
                  {"patient_id", 12}}),
          sample({{"id", 4},
                  {"barcode", "SMP-004"},
                  {"status", "completed"},
                  {"sample_type", "EDTA whole blood"},
                  {"patient", {{"id", 13}, {"name", "Raon"}}}}),
          sample({{"id", 5}, {"barcode", "SMP-005"}, {"status", "rejected"}, {"sample_type", "Biopsy jar"}}),
          sample({{"id", 6}, {"barcode", "RAO-9"}})};
}

// `count` samples with barcodes "<prefix>-1", "<prefix>-2"..., all collected.
QList<SampleTrackingModel> barcoded(const char *prefix, int count) {
  QList<SampleTrackingModel> out;
  for (int i = 1; i <= count; ++i)
    out.append(sample({{"id", i},
                       {"barcode", QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(i).toStdString()},
                       {"status", "collected"}}));
  return out;
}

// The barcodes the search finds in the list the texts are of.
QStringList found(SamplesDirectory &directory, const char *search) {
  const QList<SampleTrackingModel> list = directory.list();
  QStringList barcodes;
  for (const int i : directory.filter(list, SamplesDirectory::kAll, QString::fromLatin1(search)))
    barcodes << list.at(i).barcode;
  return barcodes;
}

std::vector<int> ids(const QList<SampleTrackingModel> &list, const std::vector<int> &shown) {
  std::vector<int> out;
  for (int i : shown) out.push_back(int(list[i].id));
  return out;
}
} // namespace

TEST(SamplesDirectory, CountsAndTabsCompareStatusesInLowerCase) {
  const QList<SampleTrackingModel> list = mixedList();
  // Sample 6 has no status: it is collected. "rejected" is counted by no stage.
  EXPECT_EQ(SamplesDirectory::counts(list), (SampleStageCounts{6, 2, 1, 1, 1}));
  struct Case {
    const char *tab;
    const char *search;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"all", "", {1, 2, 3, 4, 5, 6}},
      {"collected", "", {1, 6}},
      {"dispatched", "", {2}},
      {"processing", "", {3}},
      {"completed", "", {4}},
      {"all", " edta ", {1, 4, 6}},       // sample type in any case (6 defaults to Blood EDTA)
      {"all", "smp-00", {1, 2, 3, 4, 5}}, // barcode
      {"all", "rao", {1, 4, 6}},          // patient names and a barcode; 3 has no patient record
      {"collected", "rao", {1, 6}},       // both tests apply
      {"all", "rejected", {}},            // the status is not searched
      {"rejected", "", {5}},              // a key outside the pipeline matches the status itself
      {"Collected", "", {}},              // keys are lower-case; statuses are compared lower-cased
  };
  DerivedLists derived;
  SamplesDirectory directory(derived);
  for (const Case &c : cases)
    EXPECT_EQ(ids(list, directory.filter(list, QString::fromLatin1(c.tab), QString::fromLatin1(c.search))), c.ids)
        << c.tab << " / " << c.search;
}

TEST(SamplesDirectory, PipelineStepsAndRowTexts) {
  struct Case {
    const char *status;
    std::optional<SampleStep> step;
  };
  const Case cases[] = {
      {"collected", SampleStep{"Mark Dispatched", "dispatched"}},
      {"Collected", SampleStep{"Mark Dispatched", "dispatched"}},
      {"DISPATCHED", SampleStep{"Start Processing", "processing"}},
      {"processing", SampleStep{"Mark Completed", "completed"}},
      {"completed", std::nullopt},
      {"rejected", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case &c : cases) EXPECT_EQ(SamplesDirectory::step(QString::fromLatin1(c.status)), c.step) << c.status;

  const QList<SampleTrackingModel> list = mixedList();
  EXPECT_EQ(SamplesDirectory::row(list[0]).patientText, "Asha Rao");
  // Logged offline: no patient record, only its id; with neither, nothing after "#".
  EXPECT_EQ(SamplesDirectory::row(list[2]).patientText, "Patient #12");
  EXPECT_EQ(SamplesDirectory::row(list[4]).patientText, "Patient #");
  EXPECT_EQ(SamplesDirectory::cardSubtitle(3), "3 specimen(s) tracked");
}

TEST(SamplesDirectory, TubeColourTakesTheFirstKeywordFound) {
  struct Case {
    const char *type;
    SampleTube tube;
  };
  const Case cases[] = {
      {"Blood EDTA (Purple)", SampleTube::purple},
      {"Serum Clot (Red)", SampleTube::red},
      {"Clot activator", SampleTube::red},
      {"Sodium Citrate (Blue)", SampleTube::blue},
      {"Fluoride Plasma (Grey)", SampleTube::grey},
      {"Urine Container", SampleTube::amber},
      {"Nasal SWAB", SampleTube::cyan},
      {"Stool Container", SampleTube::slate},
      {"Biopsy jar", SampleTube::slate},
      {"EDTA serum mix", SampleTube::purple},
      {"citrate fluoride", SampleTube::blue},
  };
  for (const Case &c : cases) EXPECT_EQ(SamplesDirectory::tubeOf(QString::fromLatin1(c.type)), c.tube) << c.type;
}

TEST(SamplesDirectory, TileColumnsByWidth) {
  struct Case {
    int width;
    int columns;
  };
  for (const Case &c :
       {Case{1200, 5}, Case{980, 5}, Case{979, 2}, Case{700, 2}, Case{600, 2}, Case{599, 1}, Case{0, 1}})
    EXPECT_EQ(SamplesDirectory::tileColumns(c.width), c.columns) << c.width;
}

TEST(SampleFormState, StartsOnTheFirstPatientAndSendsThreeKeys) {
  const QList<PatientModel> patients = {
      PatientModel::fromJson({{"id", 21}, {"patient_id", "QOR-P21"}, {"name", "Asha"}}),
      PatientModel::fromJson({{"id", 22}, {"name", "Ravi"}})};
  SampleFormState s = SampleFormState::forPatients(patients);
  EXPECT_EQ(s.patientId, 21);
  EXPECT_EQ(s.sampleType, "Blood EDTA (Purple)");
  EXPECT_EQ(SampleFormState::tubeTypes().size(), 7);
  EXPECT_EQ(SampleFormState::patientText(patients[0]), "Asha (QOR-P21)");
  EXPECT_EQ(s.body(), Json::parse(R"j({"patient_id":21,"sample_type":"Blood EDTA (Purple)","notes":""})j"));
  s.patientId = 22;
  s.sampleType = QStringLiteral("Swab");
  s.notes = QStringLiteral("  fasting 12 h ");
  EXPECT_EQ(s.body(), Json::parse(R"({"patient_id":22,"sample_type":"Swab","notes":"fasting 12 h"})"));
  EXPECT_FALSE(SampleFormState::forPatients({}).body().has_value());
}

// The counts and the searched texts are kept per list: a list the store
// changed (even in place, one sample's status) is counted and searched
// afresh, and a longer text narrows only the last matches of the same tab.
TEST(SamplesDirectory, KeptCountsAndNarrowedSearchesFollowTheList) {
  QList<SampleTrackingModel> list = mixedList();
  DerivedLists derived;
  SamplesDirectory directory(derived);
  EXPECT_EQ(directory.stageCounts(list), SamplesDirectory::counts(list));
  EXPECT_EQ(ids(list, directory.filter(list, "all", "ra")), (std::vector<int>{1, 2, 4, 6})); // "Vikram" too
  EXPECT_EQ(ids(list, directory.filter(list, "all", "rao")), (std::vector<int>{1, 4, 6}));
  EXPECT_EQ(ids(list, directory.filter(list, "collected", "rao ")), (std::vector<int>{1, 6}));
  EXPECT_EQ(ids(list, directory.filter(list, "completed", "raon")), (std::vector<int>{4}));
  list[0].status = QStringLiteral("completed");
  list[1].barcode = QStringLiteral("RAON-2");
  EXPECT_EQ(directory.stageCounts(list), (SampleStageCounts{6, 1, 1, 1, 2}));
  EXPECT_EQ(ids(list, directory.filter(list, "completed", "raon")), (std::vector<int>{4}));
  EXPECT_EQ(ids(list, directory.filter(list, "all", "raon")), (std::vector<int>{2, 4}));
}

// The searched texts are lower-cased as toLower does, ASCII or not.
TEST(SamplesDirectory, SearchFindsTextsInAnyCase) {
  const QList<SampleTrackingModel> list = {
      sample({{"id", 1},
              {"barcode", "SMP-A1"},
              {"sample_type", "Serum"},
              {"patient", {{"id", 1}, {"name", "ÅSA Ørsted"}}}}),
      sample({{"id", 2}, {"barcode", "smp-b2"}, {"sample_type", "URINE"}, {"patient", {{"id", 2}, {"name", "Zoë"}}}})};
  DerivedLists derived;
  SamplesDirectory directory(derived);
  EXPECT_EQ(ids(list, directory.filter(list, "all", "åsa ø")), (std::vector<int>{1}));
  EXPECT_EQ(ids(list, directory.filter(list, "all", "SMP-")), (std::vector<int>{1, 2}));
  EXPECT_EQ(ids(list, directory.filter(list, "all", "urine")), (std::vector<int>{2}));
  EXPECT_EQ(ids(list, directory.filter(list, "all", "ZOË")), (std::vector<int>{2}));
}

// A list that arrives whole has its texts made on a worker: until they are
// made the directory searches the list it has (a key typed meanwhile is
// answered from it, never waiting), then the new list's texts are taken.
// Texts of a list replaced before they were taken never are.
TEST(SamplesDirectory, AWholeListArrivingIsSearchedOnceItsTextsAreMade) {
  DerivedLists derived;
  SamplesDirectory directory(derived);
  const QList<SampleTrackingModel> asha = barcoded("ASH", 40);
  EXPECT_TRUE(directory.syncOrKeep(asha, 0)); // nothing held yet: made at once
  const QStringList ashas{"ASH-3",  "ASH-30", "ASH-31", "ASH-32", "ASH-33", "ASH-34",
                          "ASH-35", "ASH-36", "ASH-37", "ASH-38", "ASH-39"};
  EXPECT_EQ(found(directory, "-3"), ashas);

  QList<SampleTrackingModel> now;
  {
    PoolHold hold(*Async::asidePool());
    EXPECT_FALSE(directory.syncOrKeep(barcoded("BAL", 40), 0));
    EXPECT_TRUE(directory.list().isSharedWith(asha));
    EXPECT_EQ(found(directory, "-3"), ashas); // a key while the texts are made
    EXPECT_FALSE(directory.building().isFinished());
    now = barcoded("CHI", 40); // before Bala's texts were begun
    EXPECT_FALSE(directory.syncOrKeep(now, 0));
    EXPECT_EQ(found(directory, "-3"), ashas);
    EXPECT_TRUE(directory.syncOrKeep(now, 40)) << "a list this small is made at once";
    EXPECT_TRUE(directory.list().isSharedWith(now));
    now = barcoded("DEV", 40);
    EXPECT_FALSE(directory.syncOrKeep(now, 0));
  }
  QStringList seen;
  ASSERT_TRUE(turnUntil([&] {
    directory.syncOrKeep(now, 0);
    seen.append(found(directory, "-3").value(0));
    return directory.list().isSharedWith(now);
  }));
  EXPECT_FALSE(seen.contains("BAL-3"));
  EXPECT_EQ(found(directory, "-3").value(0), "DEV-3");
  EXPECT_EQ(found(directory, "-3").size(), 11);

  // Esha's texts are made and wait, untaken, while the list moves on. The
  // pool is held while they are asked for: made before prepare returns, they
  // would be taken, as texts of the list shown are.
  {
    PoolHold hold(*Async::asidePool());
    directory.prepare(barcoded("ESH", 40));
  }
  Async::asidePool()->waitForDone();
  now = barcoded("FAT", 40);
  seen.clear();
  ASSERT_TRUE(turnUntil([&] {
    directory.syncOrKeep(now, 0);
    seen.append(found(directory, "-3").value(0));
    return directory.list().isSharedWith(now);
  }));
  EXPECT_FALSE(seen.contains("ESH-3"));
}

// A page opened while the first texts of its list are still being made has
// none to keep showing: a key then is answered from the samples themselves,
// on its tab, as the texts would answer it, and never waits for the build.
TEST(SamplesDirectory, AKeyTypedWhileTheFirstTextsAreMadeIsAnsweredFromTheSamples) {
  const QList<SampleTrackingModel> list = mixedList();
  struct Case {
    const char *tab;
    const char *search;
    std::vector<int> ids;
  };
  const Case cases[] = {{"all", "ra", {1, 2, 4, 6}},      {"all", "RAO", {1, 4, 6}}, {"collected", "rao", {1, 6}},
                        {"all", "urine", {3}},            {"all", "smp-00", {1, 2, 3, 4, 5}},
                        {"completed", "edta", {4}},       {"all", "nothing", {}}};
  DerivedLists derived;
  SamplesDirectory directory(derived);
  PoolHold hold(*Async::asidePool());
  directory.prepare(list);
  ASSERT_FALSE(directory.building().isFinished());
  EXPECT_TRUE(directory.syncOrKeep(list, 0)) << "no texts to keep: the list itself is shown";
  for (const Case &c : cases)
    EXPECT_EQ(ids(list, directory.filter(list, QString::fromLatin1(c.tab), QString::fromLatin1(c.search))), c.ids)
        << c.tab << " " << c.search;
  EXPECT_FALSE(directory.building().isFinished()) << "a key waited for the texts";
  hold.release();
  ASSERT_TRUE(turnUntil([&] { return directory.building().isFinished(); }));
  directory.sync(list);
  for (const Case &c : cases)
    EXPECT_EQ(ids(list, directory.filter(list, QString::fromLatin1(c.tab), QString::fromLatin1(c.search))), c.ids)
        << c.tab << " " << c.search << " from the texts";
}
