// The Users & Permission page's form body and checks, chips, tiles and rows.
#include "pages/staff/staff_form_state.h"
#include "pages/staff/staff_screen_state.h"

#include <gtest/gtest.h>

// A form that passes its checks gives a body with a fixed key order. The password is the one text
// sent untouched, since trimming it would set another password than the one typed.
TEST(StaffFormState, BodyKeepsKeyOrderTrimsAllButThePassword) {
  struct Case {
    StaffFormState form;
    Json body;
  };
  // The phone of blanks only must go out as null and not as an empty text; the one in the second
  // case keeps its inner blank.
  const Case cases[] = {
      {{"  Dr. Meera  ", " meera@lab.test ", "   ", "Technician", "  pass word "},
       {{"name", "Dr. Meera"},
        {"email", "meera@lab.test"},
        {"phone", nullptr},
        {"role", "Technician"},
        {"password", "  pass word "}}},
      {{"Ravi", "r@x", " 98450 12345 ", "Receptionist", "secret"},
       {{"name", "Ravi"},
        {"email", "r@x"},
        {"phone", "98450 12345"},
        {"role", "Receptionist"},
        {"password", "secret"}}},
  };
  for (const Case &c : cases) {
    const std::optional<Json> body = c.form.body();
    ASSERT_TRUE(body.has_value());
    // The dumped texts are compared so that the order of the keys counts too.
    EXPECT_EQ(body->dump(), c.body.dump());
  }
  EXPECT_EQ(StaffFormState().role, "Technician");
  EXPECT_EQ(StaffFormState::roles(), (QStringList{"Lab Admin", "Staff Admin", "Pathologist", "Technician",
                                                  "Phlebotomist", "Receptionist", "Accountant"}));
}

TEST(StaffFormState, ChecksNameEmailAndPasswordLength) {
  struct Case {
    const char *name, *email, *password;
    // The messages stand in the order name, email, password, and nullopt marks a field that
    // passed.
    StaffFormErrors errors;
  };
  // A name of blanks counts as missing. The email check is a light one: "a@lab" passes without a
  // dot, while "asha.lab.test" fails for want of an "@". Six characters are the shortest password.
  // The last case shows that all three fields report at once, not just the first to fail.
  const Case cases[] = {
      {"Asha", "a@lab", "123456", {}},
      {"   ", "a@lab", "123456", {QStringLiteral("Required"), std::nullopt, std::nullopt}},
      {"Asha", "asha.lab.test", "123456", {std::nullopt, QStringLiteral("Valid email required"), std::nullopt}},
      {"Asha", "a@lab", "12345", {std::nullopt, std::nullopt, QStringLiteral("Minimum 6 characters")}},
      // Blanks count towards the length: the password is taken as typed.
      {"Asha", "a@lab", "     1", {}},
      {"",
       "",
       "",
       {QStringLiteral("Required"), QStringLiteral("Valid email required"), QStringLiteral("Minimum 6 characters")}},
  };
  for (const Case &c : cases) {
    StaffFormState form;
    form.name = QString::fromUtf8(c.name);
    form.email = QString::fromUtf8(c.email);
    form.password = QString::fromUtf8(c.password);
    EXPECT_EQ(form.validate(), c.errors) << c.name << "/" << c.email << "/" << c.password;
    // Ties the two methods together: a body exists exactly when validate finds nothing, so a form
    // with errors has nothing to send.
    EXPECT_EQ(form.body().has_value(), !c.errors.any()) << c.name << "/" << c.email << "/" << c.password;
  }
}

TEST(StaffScreenState, ChipsAndTilesWriteTheCounters) {
  // The values are given by position, so the order of the model's fields matters here. The texts
  // below show 9 as all staff, 7 as active, 3 as technicians and 1 as phlebotomists.
  const StaffStatsModel stats{9, 7, 2, 2, 3, 1, 2};
  const QList<StaffRoleChip> chips = StaffScreenState::chips(stats);
  // The second text is the role the chip stands for, empty for all staff. It can differ from the
  // label: "Front Desk" stands for Receptionist.
  const QList<StaffRoleChip> expectedChips{{"All Staff (9)", ""},
                                           {"Pathologists (2)", "Pathologist"},
                                           {"Technicians (3)", "Technician"},
                                           {"Phlebotomists (1)", "Phlebotomist"},
                                           {"Front Desk (2)", "Receptionist"}};
  EXPECT_EQ(chips, expectedChips);
  const QList<StaffTile> tiles = StaffScreenState::tiles(stats);
  ASSERT_EQ(tiles.size(), 3);
  EXPECT_EQ(tiles[0],
            (StaffTile{"Pathologists", "Doctors", "2 Verified", "Authorized report sign-off", StaffTileTone::doctors}));
  // The 4 is the 3 technicians and 1 phlebotomist together, not the 7 active accounts of the next
  // tile.
  EXPECT_EQ(tiles[1], (StaffTile{"Lab Techs & Phlebotomy", "Operations", "4 Active", "3 Techs · 1 Phlebotomists",
                                 StaffTileTone::operations}));
  EXPECT_EQ(tiles[2], (StaffTile{"Account Status", "Security", "7 Active", "2 Receptionists · 2 Suspended",
                                 StaffTileTone::security}));
  EXPECT_EQ(StaffScreenState::directorySubtitle(0), "0 team member(s) displayed");
  EXPECT_EQ(StaffScreenState::headerSubtitle("City Lab"),
            "Manage clinical pathologists, technicians, phlebotomists, and desk receptionists for City Lab.");
  // Tests both sides of each limit: three columns from 980 up, two from 600 to 979, one below
  // that.
  for (auto [width, columns] : {std::pair{1200, 3}, {980, 3}, {979, 2}, {600, 2}, {599, 1}})
    EXPECT_EQ(StaffScreenState::tileColumns(width), columns) << width;
}

TEST(StaffScreenState, RowsMarkTheOwnAccountStatusAndFallbacks) {
  auto member = [](const Json &j) { return StaffMemberModel::fromJson(j); };
  const QList<StaffMemberModel> staff{
      member({{"id", 70},
              {"name", "asha rao"},
              {"email", "asha@lab"},
              {"phone", "98450"},
              {"role", "Lab Admin"},
              {"status", "ACTIVE"}}),
      member({{"id", 71}, {"name", ""}, {"email", "x@lab"}, {"role", "Technician"}, {"status", "suspended"}}),
      member({{"id", 72}, {"name", " émile"}, {"email", "e@lab"}, {"status", "on leave"}}),
  };
  // The 70 is the signed-in user's id, and only the row with that id is marked as the own account.
  const QList<StaffRow> rows = StaffScreenState::rows(staff, 70);
  ASSERT_EQ(rows.size(), 3);
  // The stored "ACTIVE" counts as active whatever its case, and the button offers the opposite of
  // the current status. Row numbers start at 1.
  EXPECT_EQ(rows[0],
            (StaffRow{70, "1", "A", "asha rao", "asha@lab", true, "LAB ADMIN", "98450", true, "ACTIVE", "Suspend"}));
  // With no name the initial falls back to "U" while the name itself stays empty, and an absent
  // phone shows as a dash.
  EXPECT_EQ(rows[1], (StaffRow{71, "2", "U", "", "x@lab", false, "TECHNICIAN", "—", false, "SUSPENDED", "Activate"}));
  // The leading blank is skipped and the accented letter is put in capitals, which a plain ASCII
  // conversion would leave small.
  EXPECT_EQ(rows[2].initial, "É");
  EXPECT_EQ(rows[2].role, "STAFF");
  EXPECT_EQ(rows[2].status, "SUSPENDED"); // any status but "active" reads as suspended
  // With nobody signed in, even the row that was marked above is not the own account.
  EXPECT_FALSE(StaffScreenState::rows(staff, std::nullopt)[0].isSelf);
}
