// The packed search texts find what a search of each record's own lower-cased
// text finds: at every place a needle can start (the scan reads sixteen places
// at once), never across two records, and the same once a letter beyond
// Latin-1 widens the block or a record's lower case is longer than its text.
#include "pages/page_kit/packed_texts.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Packs `records` in runs of `run`, as a list's runs are packed, and keeps
// each record's own lower-cased text beside.
struct Packed {
  PackedTexts texts;
  QStringList lowered;
};
Packed pack(const QStringList &records, qsizetype run) {
  Packed p;
  for (qsizetype at = 0; at < records.size(); at += run) {
    const qsizetype count = std::min(run, records.size() - at);
    p.texts.appendLowered(count, [&](qsizetype i, QString &out) { out += records[at + i]; });
  }
  for (const QString &r : records) p.lowered << r.toLower();
  return p;
}

std::vector<int> naive(const QStringList &lowered, const QString &needle, const std::vector<int> &among) {
  std::vector<int> out;
  for (const int i : among)
    if (lowered[i].contains(needle)) out.push_back(i);
  return out;
}

void expectSameAsEachText(const Packed &p, const QStringList &needles) {
  std::vector<int> every(size_t(p.lowered.size())), odd;
  for (int i = 0; i < int(every.size()); ++i) {
    every[size_t(i)] = i;
    if (i % 2) odd.push_back(i);
  }
  for (const QString &needle : needles) {
    std::vector<int> all, among;
    p.texts.findAll(needle, all);
    p.texts.findAmong(odd, needle, among);
    EXPECT_EQ(all, naive(p.lowered, needle, every)) << needle.toStdString();
    EXPECT_EQ(among, naive(p.lowered, needle, odd)) << needle.toStdString();
    for (int i = 0; i < int(p.lowered.size()); ++i)
      ASSERT_EQ(p.texts.holds(i, needle), p.lowered[i].contains(needle)) << needle.toStdString() << " in " << i;
  }
}

// Records of every length up to 40 with the needle's letters at every place,
// empty records among them.
QStringList ladder(const QString &tail) {
  QStringList records;
  for (int length = 0; length <= 40; ++length) {
    QString r;
    for (int k = 0; k < length; ++k) r += QChar(u'a' + (k * 7 + length) % 26);
    records << r + (length % 5 == 0 ? tail : QString());
  }
  return records;
}

} // namespace

TEST(PackedTexts, FindsWhatEachRecordsOwnTextFinds) {
  QStringList needles{QStringLiteral("a"), QStringLiteral("hov"), QStringLiteral("ahov"), QStringLiteral("z")};
  // Every slice of a long record: each length, each place a scan can reach.
  const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz0123456789");
  for (int from = 0; from < 40; from += 3)
    for (int length = 1; length <= 20; length += 4) needles << alphabet.mid(from, length);
  // The end of one record and the start of the next: never a match.
  needles << QStringLiteral("zk") << QStringLiteral("za");

  struct Case {
    const char *what;
    QStringList records;
  };
  const Case cases[] = {
      {"plain ASCII, mixed case", ladder(QStringLiteral("ZK")) << alphabet.toUpper() << alphabet},
      {"Latin-1 letters", ladder(QStringLiteral("Øre")) << QStringLiteral("ÅSA Ørsted") << alphabet},
      {"beyond Latin-1 after the first run", ladder(QString()) << QStringLiteral("Ωmega abc") << alphabet},
      {"a letter whose lower case is longer", ladder(QString()) << QStringLiteral("İstanbul abc") << alphabet},
  };
  needles << QStringLiteral("øre") << QStringLiteral("åsa ø") << QStringLiteral("ωmega") << QStringLiteral("stanbul")
          << QStringLiteral("i̇stanbul");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    expectSameAsEachText(pack(c.records, 7), needles);
  }
}

// A list edited in a few places copies the texts of the runs it shares with
// the last list: the copied runs find what texts made afresh find, whichever
// of the two blocks is narrow or wide.
TEST(PackedTexts, TextsCopiedFromAnotherBlockFindWhatTheyFoundThere) {
  const QStringList latin = ladder(QStringLiteral("Øre"));
  const QStringList wide = QStringList(latin) << QStringLiteral("Ωmega");
  for (const QStringList *from : {&latin, &wide})
    for (const QString &fresh : {QStringLiteral("Fresh"), QStringLiteral("Fresh Ωmega")}) {
      const Packed source = pack(*from, 5);
      Packed copy;
      copy.texts.appendLowered(1, [&](qsizetype, QString &out) { out += fresh; });
      copy.lowered << fresh.toLower();
      copy.texts.appendFrom(source.texts, 3, source.lowered.size() - 3);
      copy.lowered << source.lowered.mid(3);
      expectSameAsEachText(copy, {QStringLiteral("øre"), QStringLiteral("ωmega"), QStringLiteral("hov"),
                                  QStringLiteral("a"), QStringLiteral("re"), QStringLiteral("fresh")});
    }
}
