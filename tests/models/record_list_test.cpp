// A shared record list must behave as the plain list it replaces through any
// run of changes, keep every copy as it was when copied, and change without
// copying records, however many copies are alive.
#include "models/patient_records.h"
#include "models/record_list.h"

#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace {

// Counts the copies made of it, so a test can see that a change copied none.
struct Counted {
  static inline int copies = 0;
  qint64 id = 0;
  Counted() = default;
  explicit Counted(qint64 i) : id(i) {}
  Counted(const Counted &o) : id(o.id) { ++copies; }
  Counted(Counted &&o) noexcept = default;
  Counted &operator=(const Counted &o) {
    id = o.id;
    ++copies;
    return *this;
  }
  Counted &operator=(Counted &&) noexcept = default;
  bool operator==(const Counted &o) const { return id == o.id; }
};

QList<qint64> idsOf(const RecordList<Counted> &list) {
  QList<qint64> out;
  for (const Counted &r : list) out.append(r.id);
  return out;
}

TEST(RecordListTest, FollowsAPlainListThroughRandomChangesAndKeepsEveryCopyAsItWas) {
  // Many changes at random places, across chunk splits and emptied chunks;
  // after each a copy is kept with the plain list it must still equal.
  std::mt19937 rng(21);
  RecordList<Counted> list;
  QList<qint64> model;
  std::vector<std::pair<RecordList<Counted>, QList<qint64>>> copies;
  qint64 next = 1;
  for (int step = 0; step < 6000; ++step) {
    const int op = int(rng() % 10);
    const qsizetype n = model.size();
    const qsizetype at = n ? qsizetype(rng() % size_t(n)) : 0;
    if (op < 4 || n == 0) {
      const qsizetype place = qsizetype(rng() % size_t(n + 1));
      list.insert(place, Counted(next));
      model.insert(place, next++);
    } else if (op < 5) {
      list.prepend(Counted(next));
      model.prepend(next++);
    } else if (op < 6) {
      list.append(Counted(next));
      model.append(next++);
    } else if (op < 8) {
      list.replace(at, Counted(next));
      model[at] = next++;
    } else if (op < 9) {
      list.removeAt(at);
      model.removeAt(at);
    } else {
      const qint64 mod = 7 + qint64(rng() % 13);
      const qsizetype gone = list.removeIf([mod](const Counted &r) { return r.id % mod == 0; });
      EXPECT_EQ(gone, model.removeIf([mod](qint64 id) { return id % mod == 0; }));
    }
    ASSERT_EQ(list.size(), model.size()) << "step " << step;
    if (step % 97 == 0) copies.emplace_back(list, model);
  }
  EXPECT_EQ(idsOf(list), model);
  for (qsizetype i = 0; i < model.size(); i += 37) EXPECT_EQ(list.at(i).id, model.at(i)) << i;
  for (const auto &[copy, expected] : copies) EXPECT_EQ(idsOf(copy), expected);
  list.clear();
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(list.begin(), list.end());
}

TEST(RecordListTest, AChangeWhileACopyIsHeldCopiesNoRecord) {
  QList<Counted> plain;
  for (qint64 i = 0; i < 5000; ++i) plain.append(Counted(i));
  RecordList<Counted> list(std::move(plain));
  const RecordList<Counted> held = list; // a save or a page holding the list
  EXPECT_TRUE(held.isSharedWith(list));
  Counted::copies = 0;
  list.replace(2500, Counted(-1));
  list.prepend(Counted(-2));
  list.removeAt(4000);
  list.removeIf([](const Counted &r) { return r.id == 17; });
  EXPECT_EQ(Counted::copies, 0);
  EXPECT_FALSE(held.isSharedWith(list));
  EXPECT_EQ(held.at(2500).id, 2500);
  EXPECT_EQ(held.size(), 5000);
  EXPECT_EQ(list.at(0).id, -2);
  EXPECT_EQ(list.at(2500).id, -1); // one in, one before it out
  EXPECT_EQ(list.size(), 4999);
}

TEST(RecordListTest, ReadsAsTheQListItReplaces) {
  DiagnosticReportModel a, b;
  a.id = 1;
  b.id = 2;
  const RecordList<DiagnosticReportModel> list{a, b};
  EXPECT_TRUE(list == (QList<DiagnosticReportModel>{a, b}));
  EXPECT_FALSE(list == (QList<DiagnosticReportModel>{b, a}));
  EXPECT_EQ(list.toList(), (QList<DiagnosticReportModel>{a, b}));
  EXPECT_EQ(list.first().id, 1);
  EXPECT_EQ(list.last().id, 2);
  EXPECT_EQ(list.value(5).id, DiagnosticReportModel().id);
  EXPECT_EQ(list.value(-1, b).id, 2);
  EXPECT_TRUE(RecordList<DiagnosticReportModel>() == RecordList<DiagnosticReportModel>());
}

TEST(RecordListTest, CopiesOnOtherThreadsReadWhileTheListChanges) {
  // A reader on another thread walks its copy while this thread keeps
  // changing the list (a save serialising while the user edits); run under
  // ThreadSanitizer or AddressSanitizer this shows no race and no freed read.
  RecordList<Counted> list;
  for (qint64 i = 0; i < 3000; ++i) list.append(Counted(i));
  for (int round = 0; round < 20; ++round) {
    const RecordList<Counted> snapshot = list;
    qint64 sum = 0;
    std::thread reader([snapshot, &sum] {
      for (const Counted &r : snapshot) sum += r.id;
    });
    for (int k = 0; k < 50; ++k) list.replace((round * 131 + k * 59) % list.size(), Counted(0));
    reader.join();
    qint64 expected = 0;
    for (const Counted &r : snapshot) expected += r.id;
    EXPECT_EQ(sum, expected);
  }
}

} // namespace
