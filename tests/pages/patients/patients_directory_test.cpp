// The patient directory's local filter, row texts and title counts, and the
// patient dialog's start values, referral list and request body.
#include "pages/patients/patient_form_state.h"
#include "pages/patients/patients_directory.h"
#include "services/aside_run.h"
#include "support/pool_hold.h"

#include <gtest/gtest.h>

namespace {
PatientModel patient(const Json &j) { return PatientModel::fromJson(j); }

QList<PatientModel> sampleList() {
  return {patient({{"id", 1},
                   {"patient_id", "QOR-P0001"},
                   {"name", "Asha Rao"},
                   {"phone", "9845012345"},
                   {"referred_by", "Dr. Mehta"}}),
          patient({{"id", 2}, {"patient_id", "QOR-P0002"}, {"name", "Vikram SINGH"}, {"phone", "9123401234"}}),
          patient({{"id", 3}, {"patient_id", "QOR-P0103"}, {"name", "Meera"}, {"referred_by", "Self"}}),
          patient({{"id", 4},
                   {"patient_id", "LAB-P77123"},
                   {"name", "Karan"},
                   {"phone", "7000000000"},
                   {"referred_by", "Dr. Rao Clinic"}})};
}

std::vector<int> patientIds(const QList<PatientModel> &list, const std::vector<int> &shown) {
  std::vector<int> out;
  for (int i : shown) out.push_back(int(list[i].id));
  return out;
}

ReferralDoctorModel referralDoctor(const Json &j) { return ReferralDoctorModel::fromJson(j); }

// `count` patients named "<name> 1", "<name> 2"...
RecordList<PatientModel> namedPatients(const char *name, int count) {
  QList<PatientModel> out;
  for (int i = 1; i <= count; ++i)
    out.append(patient({{"id", i}, {"name", QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(i).toStdString()}}));
  return RecordList<PatientModel>(std::move(out));
}

// The names of the patients the search finds in the list the texts are of.
QStringList found(PatientsDirectory &directory, const char *search) {
  const RecordList<PatientModel> list = directory.list();
  QStringList names;
  for (const int i : directory.filter(list, QString::fromLatin1(search))) names << list.at(i).name;
  return names;
}
} // namespace

TEST(PatientsDirectory, FiltersOnNameUhidPhoneAndReferralIgnoringCase) {
  const QList<PatientModel> list = sampleList();
  struct Case {
    const char *search;
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"", {1, 2, 3, 4}},  {"   ", {1, 2, 3, 4}}, {"singh", {2}}, // name, any case
      {"  qor-p01 ", {3}},                                        // UHID, trimmed
      {"1234", {1, 2}},                                           // phone digits
      {"rao", {1, 4}},                                            // a name and a referral
      {"dr. mehta", {1}},                                         // referral only
      {"self", {3}},                                              // a patient without a referral matches nothing there
      {"0001q", {}},                                              // a match never runs from one field into the next
      {"nobody", {}},
  };
  DerivedLists derived;
  PatientsDirectory directory(derived);
  for (const Case &c : cases)
    EXPECT_EQ(patientIds(list, directory.filter(list, QString::fromUtf8(c.search))), c.ids) << c.search;

  // The kept texts follow a new list from the store.
  QList<PatientModel> replaced = list;
  replaced[1].name = QStringLiteral("Vikram Das");
  EXPECT_EQ(patientIds(replaced, directory.filter(replaced, QStringLiteral("singh"))), std::vector<int>{});
  EXPECT_EQ(patientIds(replaced, directory.filter(replaced, QStringLiteral("das"))), std::vector<int>{2});
}

// Each search text, however it was reached (typed letter by letter, a letter
// or a word taken back, the box cleared, another text pasted, the list
// replaced between two keys), shows what the same text shows typed once into
// a directory that has searched nothing before: the matches kept from the
// texts typed on the way are never those of another text or list.
TEST(PatientsDirectory, EveryKeyShowsWhatTheSameTextShowsSearchedAfresh) {
  RecordList<PatientModel> list = namedPatients("Asha", 120);
  list.replace(5, patient({{"id", 6}, {"name", "Asha Rao"}, {"referred_by", "Dr. Asha"}}));
  RecordList<PatientModel> renamed = list;
  renamed.replace(11, patient({{"id", 12}, {"name", "Bala 12"}}));
  struct Key {
    const char *text;
    bool replaced = false; // the list is `renamed` from this key on
  };
  const Key keys[] = {{"a"},       {"as"},           {"asha 1"},  {"asha 11"},   {"asha 1"},
                      {"asha "},   {"asha 11"},      {"as"},      {"asha 11"},   {""},
                      {"asha 11"}, {"sha 1"},        {"sha 11"},  {"1"},         {"11"},
                      {"asha 1"},  {"asha 1", true}, {"asha 12"}, {"asha"},      {"a"},
                      {"bala"},    {"bal"},          {"asha 11"}, {"  ASHA 1 "}, {"dr. asha"}};
  DerivedLists derived;
  PatientsDirectory directory(derived);
  const RecordList<PatientModel> *now = &list;
  for (const Key &key : keys) {
    if (key.replaced) now = &renamed;
    DerivedLists fresh;
    PatientsDirectory afresh(fresh);
    EXPECT_EQ(directory.filter(*now, QString::fromUtf8(key.text)), afresh.filter(*now, QString::fromUtf8(key.text)))
        << '"' << key.text << '"';
  }
}

TEST(PatientsDirectory, RowTextsAndCounts) {
  PatientRow full = PatientsDirectory::row(patient({{"id", 5},
                                                    {"patient_id", "QOR-P5"},
                                                    {"name", "Asha"},
                                                    {"age", 42},
                                                    {"age_unit", "Years"},
                                                    {"gender", "Female"},
                                                    {"phone", " 98450 "},
                                                    {"referred_by", "Dr. Mehta"},
                                                    {"reports_count", 3}}));
  EXPECT_EQ(full, (PatientRow{5, "QOR-P5", "Asha", "42 Years / Female", QStringLiteral("98450"), "Dr. Mehta",
                              "3 REPORT(S)"}));
  // No phone (or a blank one) shows "—"; no referral shows "Self".
  for (const Json &phone : {Json(nullptr), Json("  ")}) {
    const PatientRow bare = PatientsDirectory::row(patient({{"id", 6}, {"name", "Ravi"}, {"phone", phone}}));
    EXPECT_FALSE(bare.phone.has_value()) << phone.dump();
    EXPECT_EQ(bare.referredBy, "Self");
    EXPECT_EQ(bare.ageGender, "0 Years / Male");
    EXPECT_EQ(bare.reportsText, "0 REPORT(S)");
  }
  EXPECT_EQ(PatientsDirectory::headerSubtitle(60), "Patient Directory & Registration (60 registered patients)");
  EXPECT_EQ(PatientsDirectory::cardTitle(2), "Patient Directory & Registration (2 shown)");
}

TEST(PatientFormState, StartValuesForRegisteringAndEditing) {
  const PatientFormState adding = PatientFormState::forPatient(std::nullopt);
  EXPECT_EQ(adding, PatientFormState{});
  EXPECT_EQ(adding.age, "30");
  EXPECT_EQ(adding.referredByText, "Self");
  EXPECT_EQ(adding.title(), "New Patient Registration");
  EXPECT_EQ(adding.saveText(), "Register Patient");

  const PatientFormState editing = PatientFormState::forPatient(patient({{"id", 9},
                                                                         {"patient_id", "QOR-P9"},
                                                                         {"name", "Asha"},
                                                                         {"age", 7},
                                                                         {"age_unit", "Months"},
                                                                         {"gender", "Female"},
                                                                         {"phone", "98"},
                                                                         {"email", "a@x.in"},
                                                                         {"address", "MG Road"},
                                                                         {"referred_by", "  Dr. Mehta "}}));
  EXPECT_EQ(editing.patientId, 9);
  EXPECT_EQ(editing.title(), "Edit Patient (QOR-P9)");
  EXPECT_EQ(editing.saveText(), "Update");
  EXPECT_EQ(editing.age, "7");
  EXPECT_EQ(editing.ageUnit, "Months");
  EXPECT_EQ(editing.gender, "Female");
  EXPECT_EQ(editing.email, "a@x.in");
  EXPECT_EQ(editing.address, "MG Road");
  EXPECT_EQ(editing.referredByText, "  Dr. Mehta ");
  EXPECT_EQ(editing.referralChoice, "Dr. Mehta");

  for (const Json &referral : {Json(nullptr), Json("   ")}) {
    const PatientFormState s = PatientFormState::forPatient(patient({{"id", 3}, {"referred_by", referral}}));
    EXPECT_EQ(s.referralChoice, "Self") << referral.dump();
  }
}

TEST(PatientFormState, BodyHasTheEightKeysInOrderWithAgeAndReferralFallbacks) {
  PatientFormState s;
  s.name = QStringLiteral("  Asha Rao ");
  s.phone = QStringLiteral(" 9845012345 ");
  s.email = QStringLiteral(" asha@x.in");
  s.address = QStringLiteral(" MG Road ");
  s.gender = QStringLiteral("Female");
  s.ageUnit = QStringLiteral("Months");
  s.age = QStringLiteral(" 7 ");
  s.setReferral(QStringLiteral("Dr. Mehta"));
  EXPECT_EQ(s.body(), Json::parse(R"({"name":"Asha Rao","phone":"9845012345","email":"asha@x.in","age":7,
      "age_unit":"Months","gender":"Female","referred_by":"Dr. Mehta","address":"MG Road"})"));

  // An age that is not a whole number goes as 30; a blank referral as "Self".
  struct Case {
    const char *age;
    qint64 sent;
  };
  for (const Case &c : {Case{"", 30}, Case{"12.5", 30}, Case{"abc", 30}, Case{"1e3", 30},
                        Case{"99999999999999999999", 30}, Case{"0", 0}, Case{"45", 45}}) {
    PatientFormState t;
    t.name = QStringLiteral("X");
    t.age = QString::fromLatin1(c.age);
    t.referredByText = QStringLiteral("   ");
    const Json body = t.body();
    EXPECT_EQ(body["age"], c.sent) << c.age;
    EXPECT_EQ(body["referred_by"], "Self");
    EXPECT_EQ(body["phone"], "");
  }
  PatientFormState blank;
  blank.name = QStringLiteral("   ");
  EXPECT_FALSE(blank.canSave());
}

TEST(PatientFormState, ReferralListKeepsAStoredReferralThatNoActiveDoctorHas) {
  const QList<ReferralDoctorModel> doctors = {
      referralDoctor({{"id", 1},
                      {"name", "Dr. Mehta"},
                      {"specialization", "Cardiologist"},
                      {"commission_type", "fixed_per_test"},
                      {"fixed_rate_per_test", 100}}),
      referralDoctor({{"id", 2}, {"name", "Dr. Iyer"}, {"is_active", false}}),
      referralDoctor(
          {{"id", 3}, {"name", "Dr. Rao"}, {"clinic_hospital_name", "Apollo"}, {"commission_percentage", 12.5}})};
  PatientFormState s = PatientFormState::forPatient(patient({{"id", 4}, {"referred_by", "Dr. Iyer"}}));
  QList<ReferralChoice> choices = s.referralChoices(doctors);
  QStringList values;
  for (const ReferralChoice &c : choices) values << c.value;
  EXPECT_EQ(values, (QStringList{"Self", "Dr. Mehta", "Dr. Rao", "Dr. Iyer"}));
  EXPECT_EQ(s.shownReferral(choices), "Dr. Iyer");
  EXPECT_EQ(choices[1].badge, QStringLiteral("₹100/test"));
  EXPECT_TRUE(choices[1].badgeFixed);
  EXPECT_EQ(choices[2].text, "Dr. Rao (Apollo)");
  EXPECT_EQ(choices[2].badge, QStringLiteral("12.5%"));
  EXPECT_FALSE(choices[2].badgeFixed);

  // Choosing changes what is shown and what is sent together.
  s.setReferral(QStringLiteral("Self"));
  EXPECT_EQ(s.shownReferral(s.referralChoices(doctors)), "Self");
  EXPECT_EQ(s.body()["referred_by"], "Self");
}

// A list that arrives whole has its texts made on a worker: until they are
// made the directory searches the list it has (a key typed meanwhile is
// answered from it, never waiting), then the new list's texts are taken. A
// change of a few patients has its texts made at once, from the last list's
// where the two share their records.
TEST(PatientsDirectory, AWholeListArrivingIsSearchedOnceItsTextsAreMade) {
  DerivedLists derived;
  PatientsDirectory directory(derived);
  const RecordList<PatientModel> asha = namedPatients("Asha", 40);
  EXPECT_TRUE(directory.syncOrKeep(asha, 0)); // nothing held yet: made at once
  const QStringList ashas{"Asha 3",  "Asha 30", "Asha 31", "Asha 32", "Asha 33", "Asha 34",
                          "Asha 35", "Asha 36", "Asha 37", "Asha 38", "Asha 39"};
  EXPECT_EQ(found(directory, "a 3"), ashas);

  auto hold = std::make_unique<PoolHold>(*Async::asidePool());
  const RecordList<PatientModel> bala = namedPatients("Bala", 40);
  EXPECT_FALSE(directory.syncOrKeep(bala, 0));
  EXPECT_TRUE(directory.list().isSharedWith(asha));
  EXPECT_EQ(found(directory, "a 3"), ashas); // a key while the texts are made
  EXPECT_FALSE(directory.syncOrKeep(bala, 0));
  EXPECT_FALSE(directory.building().isFinished());

  hold->release();
  ASSERT_TRUE(turnUntil([&] { return directory.building().isFinished(); }));
  EXPECT_TRUE(directory.syncOrKeep(bala, 0));
  EXPECT_TRUE(directory.list().isSharedWith(bala));
  EXPECT_EQ(found(directory, "a 3").value(0), "Bala 3");
  EXPECT_EQ(found(directory, "a 3").size(), 11);

  // One patient of a thousand renamed: made at once; the other runs' texts
  // are the last list's, and still find what they held.
  hold.reset();
  const RecordList<PatientModel> many = namedPatients("Chitra", 1000);
  EXPECT_TRUE(directory.syncOrKeep(many, 4096));
  RecordList<PatientModel> renamed = many;
  renamed.replace(700, patient({{"id", 701}, {"name", "Devi 701"}}));
  EXPECT_TRUE(directory.syncOrKeep(renamed, 600)) << "only the renamed patient's run is new";
  EXPECT_EQ(found(directory, "devi"), QStringList{"Devi 701"});
  EXPECT_EQ(found(directory, "chitra 70"),
            (QStringList{"Chitra 70", "Chitra 700", "Chitra 702", "Chitra 703", "Chitra 704", "Chitra 705",
                         "Chitra 706", "Chitra 707", "Chitra 708", "Chitra 709"}));
  EXPECT_EQ(found(directory, "chitra 999"), QStringList{"Chitra 999"});
}

// The texts of a list already replaced are never taken: not a build
// superseded while queued, nor one that ended after its list went.
TEST(PatientsDirectory, TextsOfAListAlreadyReplacedAreNeverTaken) {
  DerivedLists derived;
  PatientsDirectory directory(derived);
  const auto firstName = [&] { return directory.list().isEmpty() ? QString() : directory.list().first().name; };
  ASSERT_TRUE(directory.syncOrKeep(namedPatients("Asha", 30), 0));

  RecordList<PatientModel> now;
  {
    PoolHold hold(*Async::asidePool());
    EXPECT_FALSE(directory.syncOrKeep(namedPatients("Bala", 30), 0));
    now = namedPatients("Chitra", 30); // before Bala's texts were begun
    EXPECT_FALSE(directory.syncOrKeep(now, 0));
    EXPECT_EQ(firstName(), "Asha 1");
  }
  QStringList shown;
  ASSERT_TRUE(turnUntil([&] {
    directory.syncOrKeep(now, 0);
    shown.append(firstName());
    return shown.last() == "Chitra 1";
  }));
  EXPECT_FALSE(shown.contains("Bala 1"));

  // Devi's texts are made and wait, untaken, while the list moves on to Esha.
  // The pool is held while they are asked for: made at once, before prepare
  // returns, they would be taken, as texts of the list shown are.
  {
    PoolHold hold(*Async::asidePool());
    directory.prepare(namedPatients("Devi", 30));
  }
  Async::asidePool()->waitForDone();
  now = namedPatients("Esha", 30);
  shown.clear();
  ASSERT_TRUE(turnUntil([&] {
    directory.syncOrKeep(now, 0);
    shown.append(firstName());
    return shown.last() == "Esha 1";
  }));
  EXPECT_FALSE(shown.contains("Devi 1"));
}

// A page opened while the first texts of its list are still being made has
// none to keep showing: a key then is answered from the records themselves,
// every field matched as the texts match it, and never waits for the build.
TEST(PatientsDirectory, AKeyTypedWhileTheFirstTextsAreMadeIsAnsweredFromTheRecords) {
  const RecordList<PatientModel> list(QList<PatientModel>{
      patient({{"id", 1}, {"patient_id", "QOR-P1"}, {"name", "Asha Rao"}, {"phone", "98450 11111"}}),
      patient({{"id", 2}, {"patient_id", "QOR-P2"}, {"name", "Bala"}, {"referred_by", "Dr. RAO"}}),
      patient({{"id", 3}, {"patient_id", "QOR-P3"}, {"name", "Chitra"}, {"phone", "98450 22222"}}),
      patient({{"id", 4}, {"patient_id", "QOR-P4"}, {"name", "ÅSA Ørsted"}})});
  struct Case {
    const char *search;
    QStringList names;
  };
  const Case cases[] = {{"rao", {"Asha Rao", "Bala"}},
                        {"QOR-P3", {"Chitra"}},
                        {"22222", {"Chitra"}},
                        {"  ASHA ", {"Asha Rao"}},
                        {"qor-p", {"Asha Rao", "Bala", "Chitra", "ÅSA Ørsted"}},
                        {"åsa ø", {"ÅSA Ørsted"}},
                        {"sa", {"ÅSA Ørsted"}},
                        {"nobody", {}}};
  DerivedLists derived;
  PatientsDirectory directory(derived);
  PoolHold hold(*Async::asidePool());
  directory.prepare(list);
  ASSERT_FALSE(directory.building().isFinished());
  EXPECT_TRUE(directory.syncOrKeep(list, 0)) << "no texts to keep: the list itself is shown";
  const auto names = [&](const char *search) {
    QStringList out;
    for (const int i : directory.filter(list, QString::fromUtf8(search))) out << list.at(i).name;
    return out;
  };
  for (const Case &c : cases) EXPECT_EQ(names(c.search), c.names) << c.search;
  EXPECT_FALSE(directory.building().isFinished()) << "a key waited for the texts";
  hold.release();
  ASSERT_TRUE(turnUntil([&] { return directory.building().isFinished(); }));
  directory.sync(list);
  for (const Case &c : cases) EXPECT_EQ(names(c.search), c.names) << c.search << " from the texts";
}
