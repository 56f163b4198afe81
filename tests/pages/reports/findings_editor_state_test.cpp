// The findings editor's state: what opening a report marks and proposes, how
// typing, fills and clearing change the values, the detail merge and the
// findings body of a save.
#include "pages/reports/findings_editor_state.h"
#include "support/findings_builders.h"

#include <gtest/gtest.h>

namespace {

using findingsbuild::LineSpec;

DiagnosticReportItemModel withValue(DiagnosticReportItemModel line, const char *value) {
  line.resultValue = QString::fromUtf8(value);
  return line;
}

qint64 idOf(const FindingsEditorState &s, const QString &name) {
  for (const auto &l : s.openReport->items)
    if (l.testName == name) return l.id;
  ADD_FAILURE() << "no line " << name.toStdString();
  return -1;
}

LabSession sessionWith(const QString &userName, const Json &settings) {
  LabSession s;
  s.user.name = userName;
  s.lab.settings = settings;
  return s;
}

TEST(FindingsEditorStateOpen, StoredPcvCountsAsCalculatedOnlyNearThreeTimesHb) {
  struct Case {
    const char *hb, *pcv, *baso;
    bool pcvManual, basoManual;
  } cases[] = {
      {"14.5", "43.5", "", false, false},  // exactly 3 x Hb
      {"14.5", "43.65", "", false, false}, // within 0.15
      {"14.5", "43.7", "", true, false},   // 0.2 away
      {"", "43.5", "", true, false},       // no Hb to compare with
      {"14.5", "high", "", true, false},   // not a number
      {"14.5", "", "1", false, true},      // any stored basophils value is by hand
      {"14.5", "  ", "0", false, true},    // a blank PCV is no value
  };
  for (const auto &c : cases) {
    auto items = findingsbuild::lines(findingsbuild::cbcSpecs(), 1);
    items[0] = withValue(items[0], c.hb);
    items[2] = withValue(items[2], c.pcv);
    items[11] = withValue(items[11], c.baso);
    FindingsEditorState s;
    s.open(findingsbuild::report(5, items), std::nullopt);
    EXPECT_EQ(s.manualDerivedIds.contains(3), c.pcvManual) << c.hb << " / " << c.pcv;
    EXPECT_EQ(s.manualDerivedIds.contains(12), c.basoManual) << c.baso;
  }
}

TEST(FindingsEditorStateOpen, SignatoryFallsBackAndStageFollowsStatus) {
  struct Case {
    std::optional<QString> verifiedBy;
    std::optional<LabSession> session;
    QString status, signatory, stage;
  } cases[] = {
      {QStringLiteral("  Dr. Rao "), sessionWith("Anil", {{"sig3_title", "Dr. Sig"}}), "verified", "Dr. Rao",
       "verified"},
      {QStringLiteral("   "), sessionWith("Anil", {{"sig3_title", " Dr. Sig "}}), "completed", "Dr. Sig", "completed"},
      {std::nullopt, sessionWith("Anil", {{"sig3_title", "  "}}), "sample_collected", "Anil", "completed"},
      {std::nullopt, sessionWith("Anil", Json::object()), "processing", "Anil", "processing"},
      {std::nullopt, std::nullopt, "in_progress", "Chief Pathologist", "in_progress"},
  };
  for (const auto &c : cases) {
    auto r = findingsbuild::report(5, findingsbuild::lines(findingsbuild::cbcSpecs(), 1));
    r.verifiedByName = c.verifiedBy;
    r.status = c.status;
    FindingsEditorState s;
    s.paramFilter = QStringLiteral("old filter");
    s.fillDefaultsLabel = QStringLiteral("3 Defaults Loaded!");
    s.open(r, c.session);
    EXPECT_EQ(s.signatory, c.signatory);
    EXPECT_EQ(s.stage, c.stage);
    EXPECT_TRUE(s.paramFilter.isEmpty());
    EXPECT_FALSE(s.fillDefaultsLabel);
  }
}

TEST(FindingsEditorStateOpen, OnlySavedReportsAskForDetail) {
  auto r = findingsbuild::fullPanel(9);
  FindingsEditorState s;
  s.open(r, std::nullopt);
  EXPECT_TRUE(s.wantsDetail());
  r.isLocalPending = true;
  s.open(r, std::nullopt);
  EXPECT_FALSE(s.wantsDetail());
  r.isLocalPending = false;
  r.id = -4;
  s.open(r, std::nullopt);
  EXPECT_FALSE(s.wantsDetail());
}

TEST(FindingsEditorStateEdit, ManualPcvStaysUntilEmptiedAndTypedDerivedValuesAreReplaced) {
  FindingsEditorState s;
  s.open(findingsbuild::fullPanel(5), std::nullopt);
  const qint64 hb = idOf(s, "Hemoglobin (Hb)"), rbc = idOf(s, "Total RBC Count"),
               pcv = idOf(s, "Packed Cell Volume (PCV)"), mcv = idOf(s, "Mean Corpuscular Volume (MCV)"),
               mchc = idOf(s, "MCHC");
  s.editResult(hb, "14.47");
  EXPECT_EQ(s.resultText(pcv), "43.4"); // MCHC reads the written PCV, not 3 x 14.47
  EXPECT_EQ(s.resultText(mchc), "33.3");
  s.editResult(pcv, "45");
  s.editResult(hb, "15");
  EXPECT_EQ(s.resultText(pcv), "45");
  EXPECT_TRUE(s.manualDerivedIds.contains(pcv));
  s.editResult(rbc, "5");
  EXPECT_EQ(s.resultText(mcv), "90.0");
  s.editResult(mcv, "99");
  EXPECT_EQ(s.resultText(mcv), "90.0"); // replaced on the same change
  s.editResult(pcv, "");
  EXPECT_FALSE(s.manualDerivedIds.contains(pcv));
  EXPECT_EQ(s.resultText(pcv), "45.0"); // handed back to the calculation at once
  EXPECT_FALSE(s.isAbnormal(pcv));
}

TEST(FindingsEditorStateEdit, FlagsFollowVerdictsAndOnlyNumbersCount) {
  FindingsEditorState s;
  s.open(findingsbuild::fullPanel(5), std::nullopt);
  const qint64 hb = idOf(s, "Hemoglobin (Hb)"), pcv = idOf(s, "Packed Cell Volume (PCV)");
  struct Step {
    const char *text;
    bool hbFlag;
    FindingsValueLook look;
  } steps[] = {
      {"17.6", true, FindingsValueLook::abnormal},
      {"17.5", false, FindingsValueLook::normal},
      {"13.4", true, FindingsValueLook::abnormal},
      {"13.4 g", true, FindingsValueLook::abnormal}, // no verdict: the flag stays
      {"", false, FindingsValueLook::empty},         // emptying clears it
      {"nan", false, FindingsValueLook::normal},
      {"inf", false, FindingsValueLook::normal},
  };
  for (const auto &step : steps) {
    s.editResult(hb, step.text);
    EXPECT_EQ(s.isAbnormal(hb), step.hbFlag) << step.text;
    EXPECT_EQ(s.look(hb), step.look) << step.text;
  }
  EXPECT_EQ(s.resultText(pcv), ""); // derived from 13.4, gone with it at "13.4 g"
  // A hand-set mark holds until the value changes again.
  s.editResult(hb, "15");
  s.setAbnormal(hb, true);
  EXPECT_EQ(s.look(hb), FindingsValueLook::abnormal);
  s.editResult(hb, "15.1");
  EXPECT_FALSE(s.isAbnormal(hb));
}

// Typed as the view hands it over: one change per keystroke, every prefix.
void typeKeys(FindingsEditorState &s, qint64 lineId, const QString &text) {
  if (text.isEmpty()) s.editResult(lineId, text);
  for (qsizetype n = 1; n <= text.size(); ++n) s.editResult(lineId, text.left(n));
}

// Mend: a value the editor derived goes as soon as one of its inputs is no
// longer a number its rule takes, and comes back with a usable one. Before,
// PCV kept the value of the last usable prefix ("1e30" on the way to
// "1e309") and was saved beside an Hb it does not follow from.
TEST(FindingsEditorStateEdit, DerivedValuesGoWithTheirInputsAndComeBackWithThem) {
  const char *const unusable[] = {"1e309", "nan", "inf", "-5", "0", "abc", "1e", ""};
  for (const char *typed : unusable) {
    FindingsEditorState s;
    s.open(findingsbuild::fullPanel(5), std::nullopt);
    const qint64 hb = idOf(s, "Hemoglobin (Hb)"), pcv = idOf(s, "Packed Cell Volume (PCV)"),
                 mcv = idOf(s, "Mean Corpuscular Volume (MCV)"), mch = idOf(s, "Mean Corpuscular Hemoglobin (MCH)"),
                 mchc = idOf(s, "MCHC");
    typeKeys(s, idOf(s, "Total RBC Count"), "5");
    typeKeys(s, hb, "18");
    ASSERT_EQ(s.resultText(pcv), "54.0");
    ASSERT_TRUE(s.isAbnormal(pcv));
    ASSERT_EQ(s.resultText(mcv), "108.0"); // from the derived PCV
    typeKeys(s, hb, QString::fromUtf8(typed));
    for (const qint64 id : {pcv, mcv, mch, mchc}) {
      EXPECT_EQ(s.resultText(id), "") << "Hb \"" << typed << "\", line " << id;
      EXPECT_FALSE(s.isAbnormal(id)) << typed;
    }
    EXPECT_EQ(s.resultsPayload()[2]["result_value"], "") << "nothing of it is saved";
    typeKeys(s, hb, "15");
    EXPECT_EQ(s.resultText(pcv), "45.0") << typed;
    EXPECT_EQ(s.resultText(mcv), "90.0") << typed;
  }
}

// What the user typed or stored by hand stays when the inputs go; a stored
// value that is what its rule gives counts as derived.
TEST(FindingsEditorStateEdit, OnlyDerivedValuesGoWithTheirInputs) {
  auto r = findingsbuild::fullPanel(5);
  r.items[0] = withValue(r.items[0], "14.5"); // Hb
  r.items[1] = withValue(r.items[1], "4.85"); // RBC
  r.items[2] = withValue(r.items[2], "43.5"); // PCV, 3 x Hb
  r.items[3] = withValue(r.items[3], "89.7"); // MCV, as derived
  r.items[4] = withValue(r.items[4], "30");   // MCH typed by hand: not the 29.9 of its rule
  FindingsEditorState s;
  s.open(r, std::nullopt);
  s.editResult(1, ""); // Hb emptied in one change (selected and deleted)
  EXPECT_EQ(s.resultText(3), "");
  EXPECT_EQ(s.resultText(4), "");
  EXPECT_EQ(s.resultText(5), "30");

  FindingsEditorState typed;
  typed.open(findingsbuild::fullPanel(5), std::nullopt);
  typeKeys(typed, 1, "15");
  typeKeys(typed, 3, "47"); // PCV by hand
  typeKeys(typed, 4, "99"); // MCV without an RBC to derive it from
  typeKeys(typed, 1, "abc");
  EXPECT_EQ(typed.resultText(3), "47");
  EXPECT_EQ(typed.resultText(4), "99");
  // Differentials that leave more than 10 for basophils give none: the
  // basophils derived before go too.
  const std::pair<const char *, const char *> differential[] = {
      {"Neutrophils", "60"}, {"Lymphocytes", "30"}, {"Eosinophils", "3"}, {"Monocytes", "5"}};
  for (const auto &[name, value] : differential) typeKeys(typed, idOf(typed, name), value);
  const qint64 baso = idOf(typed, "Basophils");
  EXPECT_EQ(typed.resultText(baso), "2");
  typeKeys(typed, idOf(typed, "Neutrophils"), "50");
  EXPECT_EQ(typed.resultText(baso), "");
}

TEST(FindingsEditorStateFill, FillsEmptyLinesOnlyAndCountsThem) {
  auto r = findingsbuild::fullPanel(5);
  r.items[2] = withValue(r.items[2], "47"); // PCV typed by hand
  r.items[7] = withValue(r.items[7], "55"); // neutrophils
  FindingsEditorState s;
  s.open(r, std::nullopt);
  s.paramFilter = QStringLiteral("bilirubin"); // hidden lines are filled too
  const int filled = s.fillAll();
  // Every line of these panels has a default; the two typed lines keep theirs.
  EXPECT_EQ(filled, int(r.items.size()) - 2);
  EXPECT_EQ(s.fillDefaultsLabel, QString::number(filled) + " Defaults Loaded!");
  EXPECT_EQ(s.fillButtonText(), *s.fillDefaultsLabel);
  EXPECT_EQ(s.resultText(3), "47");
  EXPECT_TRUE(s.manualDerivedIds.contains(3));
  EXPECT_EQ(s.resultText(8), "55");
  EXPECT_EQ(s.resultText(idOf(s, "Mean Corpuscular Volume (MCV)")), "96.9"); // 47 x 10 / 4.85
  EXPECT_EQ(s.resultText(idOf(s, "MCHC")), "30.9");                          // 14.5 x 100 / 47
  EXPECT_EQ(s.resultText(idOf(s, "Basophils")), "6");                        // 100 - (55 + 31 + 3 + 5)
  // A second fill finds nothing empty: no label.
  EXPECT_EQ(s.fillAll(), 0);
  EXPECT_FALSE(s.fillDefaultsLabel);
  EXPECT_EQ(s.fillButtonText(), "Fill Normal Defaults");
}

TEST(FindingsEditorStateFill, SingleFillTakesTheLineOutOfTheManualSet) {
  auto r = findingsbuild::fullPanel(5);
  r.items[0] = withValue(r.items[0], "15");
  r.items[2] = withValue(r.items[2], "50");
  FindingsEditorState s;
  s.open(r, std::nullopt);
  ASSERT_TRUE(s.manualDerivedIds.contains(3));
  s.fillSingle(3, "43.5");
  EXPECT_FALSE(s.manualDerivedIds.contains(3));
  EXPECT_EQ(s.resultText(3), "45.0"); // the derived pass rewrites it from Hb at once
  s.fillSingle(3, "");                // nothing to put in: nothing happens
  EXPECT_EQ(s.resultText(3), "45.0");
  s.fillSingle(1, "18");
  EXPECT_TRUE(s.isAbnormal(1));
  EXPECT_TRUE(s.isAbnormal(3)); // 54.0 against 40 - 50
}

TEST(FindingsEditorStateSave, PayloadKeepsKeyOrderAndClearingSendsEmptyValues) {
  auto r = findingsbuild::report(5, {findingsbuild::line(7, {"Serum Creatinine", "KFT", "0.7 - 1.3", "mg/dL"}),
                                     findingsbuild::line(3, {"Blood Urea", "KFT", "15 - 40", "mg/dL"})});
  r.items[0].resultValue = QStringLiteral("2.0");
  r.items[0].isAbnormal = true;
  r.items[0].remarks = QStringLiteral("Repeat");
  r.clinicalNotes = QStringLiteral("Fasting");
  FindingsEditorState s;
  s.open(r, std::nullopt);
  s.editResult(3, " 30 ");
  s.editRemarks(3, "ok ");
  const QList<Json> expected{
      Json::parse(R"({"id":7,"item_id":7,"result_value":"2.0","is_abnormal":true,"remarks":"Repeat"})"),
      Json::parse(R"({"id":3,"item_id":3,"result_value":" 30 ","is_abnormal":false,"remarks":"ok "})")};
  EXPECT_EQ(s.resultsPayload(), expected);
  EXPECT_EQ(s.resultsPayload()[0].dump(), expected[0].dump()); // key order too

  s.clearValues();
  const QList<Json> cleared{
      Json::parse(R"({"id":7,"item_id":7,"result_value":"","is_abnormal":false,"remarks":"Repeat"})"),
      Json::parse(R"({"id":3,"item_id":3,"result_value":"","is_abnormal":false,"remarks":"ok "})")};
  EXPECT_EQ(s.resultsPayload(), cleared);
  EXPECT_EQ(s.notes, "Fasting");
}

TEST(FindingsEditorStateDetail, MergeKeepsTypedValuesAndUntouchedNotesTakeTheNewerText) {
  auto r = findingsbuild::report(5, {findingsbuild::line(1, {"Blood Urea", "KFT", "15 - 40", ""}),
                                     findingsbuild::line(2, {"Serum Creatinine", "KFT", "0.7 - 1.3", ""}),
                                     findingsbuild::line(3, {"Serum Uric Acid", "KFT", "3.5 - 7.2", ""})});
  r.clinicalNotes = QStringLiteral("old");
  auto newer = r;
  newer.items.removeAt(2);
  newer.items[0].resultValue = QStringLiteral("99");
  newer.items[1].resultValue = QStringLiteral("1.1");
  newer.items.push_back(withValue(findingsbuild::line(4, {"Blood Urea Nitrogen (BUN)", "KFT", "7 - 20", ""}), "12"));
  newer.clinicalNotes = QStringLiteral("server notes");

  struct Case {
    bool typeNotes;
    QString notes;
  } cases[] = {{false, "server notes"}, {true, "typed notes"}};
  for (const auto &c : cases) {
    FindingsEditorState s;
    s.open(r, std::nullopt);
    s.editResult(1, "30");
    s.manualDerivedIds.insert(3);
    if (c.typeNotes) s.notes = QStringLiteral("typed notes");
    ASSERT_TRUE(s.applyDetail(newer));
    EXPECT_EQ(s.resultText(1), "30"); // typed: kept
    EXPECT_EQ(s.resultText(2), "");   // existing controller: kept as it was
    EXPECT_EQ(s.resultText(4), "12"); // new line: from the newer copy
    EXPECT_FALSE(s.resultTexts.contains(3));
    EXPECT_FALSE(s.manualDerivedIds.contains(3));
    EXPECT_EQ(s.notes, c.notes);
    EXPECT_EQ(s.openReport->items.size(), 3);
    EXPECT_EQ(s.line(4)->testName, "Blood Urea Nitrogen (BUN)");
    EXPECT_EQ(s.line(3), nullptr);
  }
  FindingsEditorState other;
  other.open(findingsbuild::report(6, r.items), std::nullopt);
  EXPECT_FALSE(other.applyDetail(newer)); // another report is open by now
  EXPECT_EQ(other.openReport->id, 6);
}

TEST(FindingsEditorStateView, GroupsFollowTrimmedCategoriesAndTheFilter) {
  auto r = findingsbuild::report(5, {findingsbuild::line(1, {"Blood Urea", " KFT ", "", ""}),
                                     findingsbuild::line(2, {"Color", "", "", ""}),
                                     findingsbuild::line(3, {"Serum Creatinine", "KFT", "", ""}),
                                     findingsbuild::line(4, {"Appearance / Transparency", "  ", "", ""})});
  r.items[2].testCode = QStringLiteral("S-CREAT");
  FindingsEditorState s;
  s.open(r, std::nullopt);
  struct Case {
    const char *filter;
    QList<FindingsLineGroup> groups;
    const char *analytes;
  } cases[] = {
      {"", {{"KFT", {1, 3}}, {"General Investigation", {2, 4}}}, "4 Analytes Active"},
      {" CREAT ", {{"KFT", {3}}}, "1 Analytes Active"},
      {"kft", {{"KFT", {1, 3}}}, "2 Analytes Active"},
      {"zzz", {}, "0 Analytes Active"},
  };
  for (const auto &c : cases) {
    s.paramFilter = QString::fromUtf8(c.filter);
    EXPECT_EQ(s.visibleGroups(), c.groups) << c.filter;
    EXPECT_EQ(s.analytesText(), c.analytes);
  }
}

TEST(FindingsEditorStateView, HeaderTexts) {
  auto r = findingsbuild::report(5, {});
  EXPECT_EQ(FindingsEditorState::titleText(r), "Enter Test Findings — #REP-00005");
  EXPECT_EQ(FindingsEditorState::subtitleText(r), "Asha Verma (QOR-P00011) • 42 Years / Female");
  EXPECT_EQ(FindingsEditorState::cardTitleText(r), "Findings Accessioning — Report #REP-00005 (Asha Verma)");
  r.patient.reset();
  EXPECT_EQ(FindingsEditorState::subtitleText(r), "Patient (-) • - Yrs / -");
  EXPECT_EQ(FindingsEditorState::cardTitleText(r), "Findings Accessioning — Report #REP-00005 (Patient)");

  struct Case {
    double total, paid;
    bool localPending;
    std::optional<QString> text;
  } cases[] = {
      {1249.5, 1000, false, QStringLiteral("Collect Due (₹250)")},
      {1000, 1000, false, std::nullopt},
      {1000, 400, true, std::nullopt},
  };
  for (const auto &c : cases) {
    r.totalAmount = c.total;
    r.paidAmount = c.paid;
    r.isLocalPending = c.localPending;
    EXPECT_EQ(FindingsEditorState::collectDueText(r, QStringLiteral("₹")), c.text) << c.total;
  }
}

} // namespace
