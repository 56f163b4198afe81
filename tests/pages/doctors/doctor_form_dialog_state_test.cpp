// The doctor form's start values and the body it hands to the store.
#include "pages/doctors/doctor_form_dialog_state.h"

#include <gtest/gtest.h>

namespace {
// Building the model from JSON lets a case leave keys out or give a number as text, as a stored
// record might.
ReferralDoctorModel doctor(const Json &j) { return ReferralDoctorModel::fromJson(j); }
} // namespace

TEST(DoctorFormDialogState, StartValuesForAddingAndEditing) {
  const DoctorFormDialogState adding = DoctorFormDialogState::forDoctor(std::nullopt);
  // Adding starts from a plain default state, so the defaults of the struct are the form's start
  // values. The same defaults are the base of the body cases further down.
  EXPECT_EQ(adding, DoctorFormDialogState{});
  EXPECT_EQ(adding.pct, "15");
  EXPECT_EQ(adding.fixedRate, "50");
  EXPECT_EQ(adding.title(), "Add New Referral Doctor");
  EXPECT_EQ(adding.saveText(), "Save Doctor");

  struct Case {
    Json doctor;
    const char *pct;
    const char *fixedRate;
  };
  // A fixed rate of 0 or below is not shown and the field offers 50 instead, while 75.5 and 40 are
  // taken over. Percentages are written in their shortest form: 15 without decimals, and 0.1
  // without the digits of its binary value. Text such as "7.25" reads like a number.
  const Case cases[] = {
      {{{"id", 4}, {"commission_percentage", 12.5}, {"fixed_rate_per_test", 0}}, "12.5", "50"},
      {{{"id", 4}, {"commission_percentage", 15}, {"fixed_rate_per_test", 75.5}}, "15", "75.5"},
      {{{"id", 4}, {"commission_percentage", "7.25"}, {"fixed_rate_per_test", -3}}, "7.25", "50"},
      {{{"id", 4}, {"commission_percentage", 0.1}, {"fixed_rate_per_test", 40}}, "0.1", "40"},
  };
  for (const Case &c : cases) {
    const DoctorFormDialogState s = DoctorFormDialogState::forDoctor(doctor(c.doctor));
    EXPECT_EQ(s.pct, c.pct) << c.doctor.dump();
    EXPECT_EQ(s.fixedRate, c.fixedRate) << c.doctor.dump();
  }

  // The record gives no rates, since the table above covers them. The inactive flag and the fixed
  // commission type differ from the defaults, so a field that was not copied would show.
  const DoctorFormDialogState editing = DoctorFormDialogState::forDoctor(doctor({{"id", 9},
                                                                                 {"name", "Dr. Mehta"},
                                                                                 {"specialization", "Cardiologist"},
                                                                                 {"clinic_hospital_name", "Apollo"},
                                                                                 {"commission_type", "fixed_per_test"},
                                                                                 {"phone", "98"},
                                                                                 {"email", "m@x.in"},
                                                                                 {"bank_upi_details", "m@upi"},
                                                                                 {"is_active", false}}));
  // The id is kept so that the form knows which doctor it edits. The title and the button text
  // change along with it.
  EXPECT_EQ(editing.doctorId, 9);
  EXPECT_EQ(editing.name, "Dr. Mehta");
  EXPECT_EQ(editing.specialization, "Cardiologist");
  EXPECT_EQ(editing.clinic, "Apollo");
  EXPECT_TRUE(editing.isFixed());
  EXPECT_EQ(editing.phone, "98");
  EXPECT_EQ(editing.email, "m@x.in");
  EXPECT_EQ(editing.upi, "m@upi");
  EXPECT_FALSE(editing.isActive);
  EXPECT_EQ(editing.title(), "Edit Referral Doctor");
  EXPECT_EQ(editing.saveText(), "Update Doctor");
}

TEST(DoctorFormDialogState, BodyHasTheTenKeysInOrderWithTheUnusedRateAtZero) {
  // Applies an edit to a fresh default state, so a case names just the fields that matter to it
  // and the remaining ones keep their defaults, such as 15 percent, 50 per test and active.
  auto state = [](auto edit) {
    DoctorFormDialogState s;
    edit(s);
    return s;
  };
  struct Case {
    const char *what;
    DoctorFormDialogState state;
    // The keys stand here in the order in which the body must list them, and the rates are written
    // as 15.0 and not 15, because the comparison works on the printed text.
    Json expected;
  };
  const Case cases[] = {
      {"only a name, padded",
       state([](auto &s) { s.name = "  Dr. Asha Rao  "; }),
       {{"name", "Dr. Asha Rao"},
        {"specialization", ""},
        {"clinic_hospital_name", ""},
        {"commission_type", "percentage"},
        {"commission_percentage", 15.0},
        {"fixed_rate_per_test", 0.0},
        {"phone", ""},
        {"email", ""},
        {"bank_upi_details", ""},
        {"is_active", true}}},
      {"fixed rate keeps the typed percentage out",
       state([](auto &s) {
         // Every text field is padded here, and the payout details end in a line break, to show
         // that the spaces and the line end around a value are cut before it is sent.
         s.name = "Rao";
         s.commissionType = DoctorFormDialogState::kFixedPerTest;
         // Typed before the switch to a fixed rate, say. It must not reach the body: the rate that
         // does not belong to the chosen type goes out as 0.0, so 22 is dropped and 75.5 is sent.
         s.pct = "22";
         s.fixedRate = " 75.5 ";
         s.specialization = " Cardio ";
         s.clinic = " Apollo ";
         s.phone = " 98 ";
         s.email = " r@x.in ";
         s.upi = " r@upi\n";
         s.isActive = false;
       }),
       {{"name", "Rao"},
        {"specialization", "Cardio"},
        {"clinic_hospital_name", "Apollo"},
        {"commission_type", "fixed_per_test"},
        {"commission_percentage", 0.0},
        {"fixed_rate_per_test", 75.5},
        {"phone", "98"},
        {"email", "r@x.in"},
        {"bank_upi_details", "r@upi"},
        {"is_active", false}}},
      {"an unreadable percentage goes out as 0",
       state([](auto &s) {
         s.name = "Rao";
         // Text that is no number becomes 0.0, and the form still gives a body. An unreadable rate
         // does not stop the save.
         s.pct = "abc";
         // The type is still percentage, so this field is not in use and goes out as 0.0 whatever
         // it holds.
         s.fixedRate = "inf";
       }),
       {{"name", "Rao"},
        {"specialization", ""},
        {"clinic_hospital_name", ""},
        {"commission_type", "percentage"},
        {"commission_percentage", 0.0},
        {"fixed_rate_per_test", 0.0},
        {"phone", ""},
        {"email", ""},
        {"bank_upi_details", ""},
        {"is_active", true}}},
      {"a percentage above 100 is sent as typed",
       state([](auto &s) {
         s.name = "Rao";
         // The form sets no upper limit on the percentage, so 150 leaves as 150.0.
         s.pct = "150";
       }),
       {{"name", "Rao"},
        {"specialization", ""},
        {"clinic_hospital_name", ""},
        {"commission_type", "percentage"},
        {"commission_percentage", 150.0},
        {"fixed_rate_per_test", 0.0},
        {"phone", ""},
        {"email", ""},
        {"bank_upi_details", ""},
        {"is_active", true}}},
      {"a fixed rate past the largest number goes out as 0",
       state([](auto &s) {
         s.name = "Rao";
         s.commissionType = DoctorFormDialogState::kFixedPerTest;
         // 1e999 does not fit into a double. It must leave as 0.0, since JSON has no way to write
         // infinity.
         s.fixedRate = "1e999";
       }),
       {{"name", "Rao"},
        {"specialization", ""},
        {"clinic_hospital_name", ""},
        {"commission_type", "fixed_per_test"},
        {"commission_percentage", 0.0},
        {"fixed_rate_per_test", 0.0},
        {"phone", ""},
        {"email", ""},
        {"bank_upi_details", ""},
        {"is_active", true}}},
      {"fixed with letters",
       state([](auto &s) {
         s.name = "Rao";
         s.commissionType = DoctorFormDialogState::kFixedPerTest;
         // Letters in the rate that is in use are treated like letters in the percentage: 0.0
         // instead of a refusal.
         s.fixedRate = "fifty";
       }),
       {{"name", "Rao"},
        {"specialization", ""},
        {"clinic_hospital_name", ""},
        {"commission_type", "fixed_per_test"},
        {"commission_percentage", 0.0},
        {"fixed_rate_per_test", 0.0},
        {"phone", ""},
        {"email", ""},
        {"bank_upi_details", ""},
        {"is_active", true}}},
  };
  for (const Case &c : cases) {
    const std::optional<Json> body = c.state.body();
    // Has to be an ASSERT, because the next check reads through the optional and would have
    // nothing to read if the form had refused.
    ASSERT_TRUE(body.has_value()) << c.what;
    // dump() compares key order and tells 15 from 15.0.
    EXPECT_EQ(body->dump(), c.expected.dump()) << c.what;
  }
  // The name is the one field that can hold back the body in these tests. It is judged after
  // trimming, so spaces, tabs and line breaks count as empty, while the other fields stay at valid
  // defaults.
  for (const char *blank : {"", "   ", "\t\n"}) {
    DoctorFormDialogState s;
    s.name = blank;
    EXPECT_EQ(s.body(), std::nullopt) << '"' << blank << '"';
  }
}
