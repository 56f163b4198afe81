// The report preview's values: switch start values from each source, one flag
// per switch change, the note blocks, the patient block's fall-backs and the
// result lines.
#include "pages/reports/report_preview_state.h"
#include "services/print/print_service.h"
#include "support/report_builders.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

using Switch = ReportPreviewState::Switch;

// Every test signs in first, because the preview reads its settings from the signed-in lab's
// session in the store; the report comes from the builder, edited per case.
class ReportPreviewStateTest : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    signIn();
  }
  // The session is copied, given the new settings and put back whole, so its other fields survive.
  // It dereferences the current session, so someone must be signed in when it is called.
  void setSettings(Json settings) {
    LabSession s = *store->session();
    s.lab.settings = std::move(settings);
    ErpStoreTestAccess::setSession(*store, s);
  }
  // The state is built from what the store holds at the moment of the call, so a test puts its
  // settings in place first and opens afterwards.
  ReportPreviewState open(const DiagnosticReportModel &r) const { return ReportPreviewState::open(*store, r); }
};

TEST_F(ReportPreviewStateTest, SwitchesStartFromTheLabSettingsElseFromTheReport) {
  struct Case {
    const char *name;
    std::optional<Json> settings; // none: nobody signed in
    bool reportComments, reportSignatures;
    bool header, footer, comments, signatures;
  };
  // Without print keys the header and footer start on, while comments and signatures follow the
  // report's own flags. A key beats the report: in "keys as bools" the report says comments off
  // and signatures on, and the keys turn both round. Texts and numbers count too: "0" and "no"
  // read as off, "yes" and 1 as on. With nobody signed in the result is the same as without keys.
  const Case cases[] = {
      {"no print keys", Json::object(), false, true, true, true, false, true},
      {"no print keys, other report", Json::object(), true, false, true, true, true, false},
      {"keys as bools",
       Json{{"print_with_header", false},
            {"print_with_footer", true},
            {"print_with_comments", true},
            {"print_with_signatures", false}},
       false, true, false, true, true, false},
      {"keys as texts and numbers",
       Json{{"print_with_header", "0"},
            {"print_with_footer", "no"},
            {"print_with_comments", "yes"},
            {"print_with_signatures", 1}},
       false, false, false, false, true, true},
      {"nobody signed in", std::nullopt, false, false, true, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.settings) {
      // setSettings needs a session to copy, and a row may follow one that cleared it, so signing
      // in comes first on each round.
      signIn();
      setSettings(*c.settings);
    } else {
      ErpStoreTestAccess::setSession(*store, std::nullopt);
    }
    const ReportPreviewState s = open(reportbuild::report(4, [&](DiagnosticReportModel &r) {
      r.showReportComments = c.reportComments;
      r.showReportSignatures = c.reportSignatures;
    }));
    EXPECT_EQ(s.header, c.header);
    EXPECT_EQ(s.footer, c.footer);
    EXPECT_EQ(s.comments, c.comments);
    EXPECT_EQ(s.signatures, c.signatures);
  }
}

TEST_F(ReportPreviewStateTest, EachSwitchSendsOnlyItsOwnFlag) {
  // All four changes run on the same state. Each result has to describe the one change just made
  // and not the whole state, so after every call the three other fields are checked as well.
  ReportPreviewState s = open(reportbuild::report(4));
  const ErpStore::PrintSwitches header = s.setSwitch(Switch::header, false);
  EXPECT_EQ(header.printWithHeader, false);
  EXPECT_FALSE(header.printWithFooter || header.printWithComments || header.printWithSignatures);
  const ErpStore::PrintSwitches footer = s.setSwitch(Switch::footer, false);
  EXPECT_EQ(footer.printWithFooter, false);
  EXPECT_FALSE(footer.printWithHeader || footer.printWithComments || footer.printWithSignatures);
  const ErpStore::PrintSwitches comments = s.setSwitch(Switch::comments, false);
  EXPECT_EQ(comments.printWithComments, false);
  EXPECT_FALSE(comments.printWithHeader || comments.printWithFooter || comments.printWithSignatures);
  const ErpStore::PrintSwitches signatures = s.setSwitch(Switch::signatures, true);
  EXPECT_EQ(signatures.printWithSignatures, true);
  EXPECT_FALSE(signatures.printWithHeader || signatures.printWithFooter || signatures.printWithComments);
  // The state itself keeps every change: a later switch must not put an earlier one back.
  // Signatures was the one turned on, so both directions are covered.
  EXPECT_FALSE(s.header);
  EXPECT_FALSE(s.footer);
  EXPECT_FALSE(s.comments);
  EXPECT_TRUE(s.signatures);
}

// A block needs its own enabled key and a text that is not blank. The interpretation block has two
// sources: the report's clinical notes, or the settings' default line when the report has none. In
// these rows at most one of the two is filled.
TEST_F(ReportPreviewStateTest, NoteBlocksFollowTheSettingsAndTheInterpretation) {
  struct Case {
    const char *name;
    Json settings;
    std::optional<QString> clinicalNotes;
    ReportPreviewNotes expected;
  };
  // The instruments text has outer spaces, which the expected value lacks, and the conditions key
  // is the text "1" instead of a bool, so trimming and the loose reading of switches are both
  // exercised.
  const Json all{{"report_instruments_enabled", true},    {"report_instruments_text", " Sysmex XN-350 "},
                 {"report_interpretation_enabled", true}, {"report_interpretation_default", "Correlate clinically."},
                 {"report_conditions_enabled", "1"},      {"report_conditions_text", "Results relate to the sample."}};
  // The expected notes are filled by position: instruments, interpretation, default
  // interpretation, conditions. The last two rows lack one half each, a text without content and a
  // text without its switch, and both must leave every block empty.
  const Case cases[] = {
      {"nothing enabled", Json::object(), std::nullopt, {}},
      {"everything, notes on the report",
       all,
       QStringLiteral("Iron deficiency suspected."),
       {QStringLiteral("Sysmex XN-350"), QStringLiteral("Iron deficiency suspected."), std::nullopt,
        QStringLiteral("Results relate to the sample.")}},
      {"no interpretation: the default line",
       all,
       std::nullopt,
       {QStringLiteral("Sysmex XN-350"), std::nullopt, QStringLiteral("Correlate clinically."),
        QStringLiteral("Results relate to the sample.")}},
      {"enabled with blank texts",
       Json{{"report_instruments_enabled", true},
            {"report_instruments_text", "  "},
            {"report_interpretation_enabled", true},
            {"report_interpretation_default", ""},
            {"report_conditions_enabled", true}},
       std::nullopt,
       {}},
      {"texts without their switches",
       Json{{"report_instruments_text", "Sysmex"},
            {"report_interpretation_default", "Correlate."},
            {"report_conditions_text", "Limits."}},
       std::nullopt,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The settings go in before the state is opened, since opening is when the notes are worked
    // out.
    setSettings(c.settings);
    const ReportPreviewState s =
        open(reportbuild::report(4, [&](DiagnosticReportModel &r) { r.clinicalNotes = c.clinicalNotes; }));
    EXPECT_EQ(s.notes.instruments, c.expected.instruments);
    EXPECT_EQ(s.notes.interpretation, c.expected.interpretation);
    EXPECT_EQ(s.notes.interpretationDefault, c.expected.interpretationDefault);
    EXPECT_EQ(s.notes.conditions, c.expected.conditions);
  }

  // The blocks go with the comments switch and come back with it.
  setSettings(all);
  // These settings hold no print_with_comments key, so the switch starts from the built report's
  // flag. Turning it off only hides the notes; they must still be there when it is turned on
  // again, without opening the preview anew.
  ReportPreviewState s = open(reportbuild::report(4));
  EXPECT_TRUE(s.notesShown());
  s.setSwitch(Switch::comments, false);
  EXPECT_FALSE(s.notesShown());
  s.setSwitch(Switch::comments, true);
  EXPECT_TRUE(s.notesShown());
}

TEST_F(ReportPreviewStateTest, PatientBlockFallsBack) {
  // Address first, then the branch, then "Main Clinic".
  struct Place {
    std::optional<QString> address, branch;
    QString expected;
  };
  // Blank counts as absent at each step, and the text that wins is trimmed. In the second row the
  // address is three spaces, so " City Branch " is taken and shown as "City Branch"; in the third
  // the branch is empty too, which leaves the fixed name.
  const Place places[] = {
      {QStringLiteral("  12 MG Road, Pune "), QStringLiteral("City Branch"), QStringLiteral("12 MG Road, Pune")},
      {QStringLiteral("   "), QStringLiteral(" City Branch "), QStringLiteral("City Branch")},
      {std::nullopt, QStringLiteral(""), QStringLiteral("Main Clinic")},
      {std::nullopt, std::nullopt, QStringLiteral("Main Clinic")},
  };
  for (const Place &p : places) {
    const ReportPreviewState s = open(reportbuild::report(4, [&](DiagnosticReportModel &r) {
      r.patient->address = p.address;
      r.branchName = p.branch;
    }));
    EXPECT_EQ(s.collectionPlace, p.expected);
  }

  // Without a collection time the registration time stands in.
  const QString created = QStringLiteral("2026-12-14T09:15:00");
  // The blank collection time must be treated like a missing one, while a report time that cannot
  // be read is shown as it was stored and not dropped.
  const ReportPreviewState uncollected = open(reportbuild::report(4, [&](DiagnosticReportModel &r) {
    r.createdAt = created;
    r.sampleCollectedAt = QStringLiteral("  ");
    r.reportedAt = QStringLiteral("not a date");
  }));
  // The expected text comes from the print service's own formatter, so these checks pin which time
  // is chosen, not how it is written.
  const QString shown = DesktopPrintService::formatDisplayDateTime(created);
  EXPECT_EQ(uncollected.registeredLine, QStringLiteral("Registered on: ") + shown);
  EXPECT_EQ(uncollected.collectedLine, QStringLiteral("Collected on: ") + shown);
  EXPECT_EQ(uncollected.reportedLine, QStringLiteral("Reported on: not a date"));

  // A report without a patient.
  const ReportPreviewState anonymous = open(reportbuild::report(4, [](DiagnosticReportModel &r) {
    r.patient.reset();
    r.reportNumber = QStringLiteral("REP-9");
  }));
  EXPECT_EQ(anonymous.title, QStringLiteral("Report #REP-9 — Patient"));
  EXPECT_EQ(anonymous.patientName, QStringLiteral("N/A"));
  EXPECT_EQ(anonymous.ageLine, QStringLiteral("Age : - Years"));
  EXPECT_EQ(anonymous.sexLine, QStringLiteral("Sex : -"));
  EXPECT_EQ(anonymous.pidLine, QStringLiteral("PID : -"));
  EXPECT_EQ(anonymous.referrerLine, QStringLiteral("Ref. By Doctor: Self"));

  // The patient's referrer stands in for a report without one.
  const ReportPreviewState referred = open(reportbuild::report(4, [](DiagnosticReportModel &r) {
    r.patient->referredBy = QStringLiteral("Self (Direct)");
    r.patient->gender = QStringLiteral("Female");
    r.patient->ageUnit = QStringLiteral("Months");
    r.patient->age = 7;
  }));
  EXPECT_EQ(referred.title, QStringLiteral("Report #REP-00004 — Patient 4"));
  EXPECT_EQ(referred.referrerLine, QStringLiteral("Ref. By Doctor: Self (Direct)"));
  EXPECT_EQ(referred.ageLine, QStringLiteral("Age : 7 Months"));
  EXPECT_EQ(referred.sexLine, QStringLiteral("Sex : Female"));
  EXPECT_EQ(referred.pidLine, QStringLiteral("PID : QOR-P00001"));
}

TEST_F(ReportPreviewStateTest, ResultLinesShowPendingAbnormalMarksAndDashes) {
  const ReportPreviewState s = open(reportbuild::report(4, [](DiagnosticReportModel &r) {
    // An abnormal line whose value is blank: the result reads "Pending", yet the abnormal flag
    // stays. The name is put in capitals and the method trimmed.
    DiagnosticReportItemModel pending = reportbuild::line(1, QStringLiteral("Haemoglobin"));
    pending.isAbnormal = true;
    pending.resultValue = QStringLiteral("  ");
    pending.referenceRange = QStringLiteral("13 - 17");
    pending.units = QStringLiteral("g/dL");
    pending.method = QStringLiteral(" Photometry ");
    // 90 lies below the range's lower bound of 150, so the badge must say "Low"; the value is
    // trimmed for display.
    DiagnosticReportItemModel low = reportbuild::line(2, QStringLiteral("Platelets"));
    low.isAbnormal = true;
    low.resultValue = QStringLiteral(" 90 ");
    low.referenceRange = QStringLiteral("150 - 450");
    // A blank method gives no method at all, while the range and units left unset become "--". A
    // normal line has no badge.
    DiagnosticReportItemModel normal = reportbuild::line(3, QStringLiteral("Remarks"));
    normal.resultValue = QStringLiteral("Nil");
    normal.method = QStringLiteral("  ");
    r.items = {pending, low, normal};
  }));
  // The rows are read by index below, so a wrong count has to end the test here.
  ASSERT_EQ(s.rows.size(), 3);
  EXPECT_EQ(s.rows[0],
            (ReportPreviewRow{QStringLiteral("HAEMOGLOBIN"), QStringLiteral("Photometry"), QStringLiteral("Pending"),
                              true, DesktopPrintService::abnormalBadgeLabel(s.report.items[0]),
                              QStringLiteral("13 - 17"), QStringLiteral("g/dL")}));
  EXPECT_EQ(s.rows[1].result, QStringLiteral("90"));
  EXPECT_EQ(s.rows[1].badge, QStringLiteral("Low"));
  EXPECT_EQ(s.rows[2], (ReportPreviewRow{QStringLiteral("REMARKS"), std::nullopt, QStringLiteral("Nil"), false,
                                         std::nullopt, QStringLiteral("--"), QStringLiteral("--")}));
}
