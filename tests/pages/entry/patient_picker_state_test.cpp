// The existing-patient picker's list: server answers first, the local
// fallback, late answers and the row texts.
#include "pages/entry/patient_picker_state.h"
#include "services/async_util.h"

#include <QThreadPool>
#include <gtest/gtest.h>

namespace {
PatientModel patient(qint64 id, const QString &name, const QString &uhid, std::optional<QString> phone) {
  PatientModel p;
  p.id = id;
  p.name = name;
  p.patientId = uhid;
  p.phone = std::move(phone);
  return p;
}
template <typename List> QList<qint64> ids(const List &list) {
  QList<qint64> out;
  for (const PatientModel &p : list) out << p.id;
  return out;
}
} // namespace

TEST(PatientPickerStateTest, LocalFilterMatchesNamePhoneAndUhid) {
  QList<PatientModel> cached{
      patient(1, QStringLiteral("Asha Rao"), QStringLiteral("QOR-P001"), QStringLiteral("9876543210")),
      patient(2, QStringLiteral("RAVI kumar"), QStringLiteral("QOR-P002"), std::nullopt),
      patient(3, QStringLiteral("Meena"), QStringLiteral("LAB-P777"), QStringLiteral("080-2222"))};
  for (int i = 4; i < 40; ++i)
    cached << patient(i, QStringLiteral("Kumar %1").arg(i), QStringLiteral("X%1").arg(i), std::nullopt);
  struct Row {
    const char *text;
    QList<qint64> first;
    qsizetype count;
  };
  const Row rows[] = {
      {"", {1, 2, 3}, 39},      // empty text: every cached patient
      {"asha", {1}, 1},         // name ignores case
      {"KUMAR", {2, 4, 5}, 37}, // all of them, not only 20
      {"54321", {1}, 1},        // digits anywhere in the phone
      {"qor-p00", {1, 2}, 2},   // UHID ignores case
      {"p777", {3}, 1},         {"2222", {3}, 1}, {"nobody", {}, 0},
  };
  for (const Row &r : rows) {
    const QList<PatientModel> found = PatientPickerState::filterLocal(cached, QString::fromUtf8(r.text)).toList();
    EXPECT_EQ(found.size(), r.count) << r.text;
    EXPECT_EQ(ids(found.first(std::min(found.size(), r.first.size()))), r.first) << r.text;
  }
}

// A name, a UHID and a phone are each matched on their own: a text never
// runs from one into the next, a phone is matched as typed while a name
// ignores case, and a name beyond Latin-1 is folded like the rest.
TEST(PatientPickerStateTest, EachTextIsMatchedOnItsOwnAndPhonesAsTyped) {
  const QList<PatientModel> cached{
      patient(1, QStringLiteral("Asha Rao"), QStringLiteral("QOR-P001"), QStringLiteral("Ext 12A")),
      patient(2, QStringLiteral("Ωmega Kumar"), QStringLiteral("QOR-P002"), QStringLiteral("98450")),
      patient(3, QStringLiteral("Ravi"), QStringLiteral("EXT-9"), std::nullopt)};
  const struct {
    const char *text;
    QList<qint64> ids;
  } rows[] = {
      {"raoqor", {}},  // name then UHID
      {"p001ext", {}}, // UHID then phone
      {"12A", {1}},    // phone as typed
      {"12a", {}},     // a phone's letters keep their case
      {"ext", {3}},    // the UHID ignores case; the phone "Ext" does not match "ext"
      {"Ext", {1, 3}}, // both
      {"ωmega", {2}},  // lower-cased beyond Latin-1
      {"ΩMEGA KUMAR", {2}}, {"kumar98", {}},
  };
  for (const auto &r : rows) {
    const QString text = QString::fromUtf8(r.text);
    EXPECT_EQ(ids(PatientPickerState::filterLocal(cached, text)), r.ids) << r.text;
    // Also typed key by key: each text looks among the last one's matches.
    DerivedLists derived;
    PatientPickerState s(derived, cached);
    for (qsizetype n = 1; n <= text.size(); ++n) ASSERT_TRUE(s.takeAnswer(s.beginSearch(text.first(n)), {}));
    EXPECT_EQ(ids(s.shown()), r.ids) << r.text << " key by key";
  }
}

TEST(PatientPickerStateTest, ServerFirstThenLocalAndLateAnswersNeverWin) {
  const QList<PatientModel> cached{patient(1, QStringLiteral("Asha"), QStringLiteral("P1"), std::nullopt),
                                   patient(2, QStringLiteral("Ravi"), QStringLiteral("P2"), std::nullopt)};
  const QList<PatientModel> server{patient(50, QStringLiteral("Asha Server"), QStringLiteral("S50"), std::nullopt)};
  DerivedLists derived;
  PatientPickerState s(derived, cached);
  EXPECT_EQ(ids(s.shown()), (QList<qint64>{1, 2})); // the cache at opening

  const quint64 a = s.beginSearch(QStringLiteral("a"));
  const quint64 as = s.beginSearch(QStringLiteral("as"));
  const quint64 ravi = s.beginSearch(QStringLiteral("ravi"));
  EXPECT_TRUE(s.takeAnswer(as, server)); // newer than anything shown
  EXPECT_EQ(ids(s.shown()), QList<qint64>{50});
  EXPECT_FALSE(s.takeAnswer(a, cached)); // older than the one shown
  EXPECT_EQ(ids(s.shown()), QList<qint64>{50});
  EXPECT_TRUE(s.takeAnswer(ravi, {})); // empty answer: the cache, filtered by that text
  EXPECT_EQ(ids(s.shown()), QList<qint64>{2});
  EXPECT_FALSE(s.takeAnswer(as, server)); // a repeated or late answer changes nothing
  EXPECT_EQ(ids(s.shown()), QList<qint64>{2});

  const quint64 cleared = s.beginSearch(QString());
  EXPECT_TRUE(s.takeAnswer(cleared, {}));
  EXPECT_EQ(ids(s.shown()), (QList<qint64>{1, 2}));
}

TEST(PatientPickerStateTest, RowTexts) {
  PatientModel p = patient(1, QStringLiteral("Asha Rao"), QStringLiteral("QOR-P001"), std::nullopt);
  p.title = QStringLiteral("Mrs.");
  p.ageYears = 34;
  p.ageMonths = 2;
  p.gender = QStringLiteral("Female");
  EXPECT_EQ(PatientPickerState::rowOf(p), (PatientPickerRow{QStringLiteral("Mrs. Asha Rao (QOR-P001)"),
                                                            QStringLiteral("34 Y 2 M · Female · No phone")}));
  p.phone = QStringLiteral("98765");
  p.ageYears = p.ageMonths = std::nullopt;
  p.age = 6;
  p.ageUnit = QStringLiteral("Months");
  EXPECT_EQ(PatientPickerState::rowOf(p).subtitle, QStringLiteral("6 Months · Female · 98765"));
}

// Typed key by key, each text searches among the last one's matches: the
// list shown is the one a fresh filter gives, also when a key is taken back,
// and the records shown are the cached ones, not copies.
TEST(PatientPickerStateTest, KeystrokesNarrowAndWidenLikeAFreshFilter) {
  // Also when the shell folded the list's texts on a worker thread before the
  // picker opened: the picker's matches are those of a list folded afresh.
  for (const bool prepared : {false, true}) {
    SCOPED_TRACE(prepared ? "folded on a worker" : "folded by the picker");
    QList<PatientModel> list;
    for (int i = 1; i <= 60; ++i)
      list << patient(i, QStringLiteral("%1 %2").arg(i % 3 ? "Ravi" : "Asha").arg(i), QStringLiteral("QOR-P%1").arg(i),
                      i % 4 ? std::optional(QStringLiteral("98%1").arg(i * 7)) : std::nullopt);
    const RecordList<PatientModel> cached(list);
    DerivedLists derived;
    if (prepared) {
      PatientPickerState::prepare(derived, cached);
      Async::asidePool()->waitForDone();
    }
    PatientPickerState s(derived, cached);
    for (const char *text :
         {"r", "ra", "ravi", "ravi 1", "ravi 1", "ravi", "9", "98", "981", "98", "qor-p1", "asha 3"}) {
      const quint64 ticket = s.beginSearch(QString::fromUtf8(text));
      ASSERT_TRUE(s.takeAnswer(ticket, {})) << text;
      const RecordList<PatientModel> fresh(list); // nothing shared with the picker's list: folded again
      EXPECT_EQ(ids(s.shown()), ids(PatientPickerState::filterLocal(fresh, QString::fromUtf8(text)))) << text;
    }
    ASSERT_FALSE(s.shown().isEmpty());
    const qint64 first = s.shown().first().id;
    for (qsizetype i = 0; i < cached.size(); ++i) {
      if (cached.at(i).id != first) continue;
      EXPECT_EQ(&s.shown().first(), &cached.at(i)) << "shared, not copied";
    }
  }
}
