// Records read straight from simdjson documents must be the records the
// program's own tree gives, for every record type and for any text: wrong
// kinds, huge numbers, deep nesting, repeated keys, escapes and invalid
// UTF-8. The corpus is generated from a fixed seed, so a failure repeats.
#include "models/fast_json.h"
#include "models/records.h"
#include "models/session.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

namespace {

// One generated text with the keys of a record type: each key present or
// not, repeated or not, with a value of any kind.
class CorpusWriter {
public:
  explicit CorpusWriter(std::uint32_t seed) : m_rng(seed) {}

  QByteArray record(const QStringList &keys, int depth = 0) {
    // One text in five may hold what simdjson refuses (integers beyond 64
    // bits, nesting beyond its depth); the others stay within its reach.
    if (depth == 0) m_wild = pick(5) == 0;
    QByteArray out = "{";
    bool first = true;
    auto field = [&](const QByteArray &key, const QByteArray &value) {
      if (!first) out += ',';
      first = false;
      out += '"' + key + "\":" + value;
    };
    for (const QString &k : keys) {
      const int roll = pick(10);
      if (roll == 0) continue; // absent
      const QByteArray key = k.toUtf8();
      field(key, value(depth, k));
      if (roll == 1) field(key, value(depth, k)); // the same key again
    }
    if (pick(4) == 0) field("unknown_key", value(depth, QString()));
    out += '}';
    return out;
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

private:
  QByteArray value(int depth, const QString &key) {
    // Keys that hold records or lists of them get a nested record now and then.
    if (depth < 2 && (key == QLatin1String("patient") || key == QLatin1String("test_catalog")) && pick(2) == 0)
      return record({"id", "name", "code", "price", "patient_id", "age", "title", "branch"}, depth + 1);
    if (depth < 2 &&
        (key == QLatin1String("items") || key == QLatin1String("recent_reports") ||
         key == QLatin1String("recent_patients")) &&
        pick(2) == 0) {
      QByteArray list = "[";
      const int n = pick(4);
      for (int i = 0; i < n; ++i) {
        if (i) list += ',';
        list += pick(5) ? record({"id", "test_name", "price", "result_value", "is_abnormal", "test_catalog", "name"},
                                 depth + 1)
                        : scalar();
      }
      return list + ']';
    }
    if (depth < 2 &&
        (key == QLatin1String("kpis") || key == QLatin1String("branch") || key == QLatin1String("settings") ||
         key == QLatin1String("doctor")) &&
        pick(2) == 0)
      return record({"name", "currency", "patient_count", "today_revenue", "branch_count", "clinic_hospital_name"},
                    depth + 1);
    switch (pick(12)) {
    case 0: return nested();
    case 1: return "[" + scalar() + "," + scalar() + "]";
    case 2: return "{\"a\":" + scalar() + ",\"b\":[1,2.5,\"x\"],\"a\":" + scalar() + "}";
    default: return scalar();
    }
  }

  QByteArray nested() {
    // Now and then deeper than simdjson takes (1024), so both parsers answer.
    const int depth = m_wild && pick(3) == 0 ? 1100 + pick(200) : 1 + pick(40);
    QByteArray open, close;
    for (int i = 0; i < depth; ++i) {
      const bool object = pick(2) == 0;
      open += object ? "{\"k\":" : "[";
      close.prepend(object ? '}' : ']');
    }
    return open + scalar() + close;
  }

  QByteArray scalar() {
    static const QList<QByteArray> beyond = {"18446744073709551616", "-9223372036854775809",
                                             "123456789012345678901234567890", "-123456789012345678901234567890.5"};
    if (m_wild && pick(8) == 0) return beyond.at(pick(int(beyond.size())));
    static const QList<QByteArray> forms = {"null",
                                            "true",
                                            "false",
                                            "0",
                                            "-0",
                                            "-0.0",
                                            "1",
                                            "-1",
                                            "12",
                                            "12.0",
                                            "12.5",
                                            "-2.5",
                                            "0.1",
                                            "1e2",
                                            "1E-7",
                                            "2.5e+3",
                                            "1e21",
                                            "1e-320",
                                            "1e308",
                                            "9223372036854775807",
                                            "9223372036854775808",
                                            "-9223372036854775808",
                                            "18446744073709551615",
                                            "0.30000000000000004",
                                            "\"\"",
                                            "\" \"",
                                            "\"12\"",
                                            "\" 42 \"",
                                            "\"+7\"",
                                            "\"0x1F\"",
                                            "\"-0x1f\"",
                                            "\"12.5\"",
                                            "\"1,200\"",
                                            "\"\\u20b9100\"",
                                            "\" 3.5e2 \"",
                                            "\"yes\"",
                                            "\" Yes \"",
                                            "\"NO\"",
                                            "\"y\"",
                                            "\"1.0\"",
                                            "\"true\"",
                                            "\"\\u00a012\\ufeff\"",
                                            "\"99999999999999999999\"",
                                            "\"1e999\"",
                                            "\"Haematology\"",
                                            "\"g/dL\"",
                                            "\"caf\\u00e9 \\/ \\\"q\\\" \\\\ \\b\\f\\n\\r\\t\\u0001\\u001f\\u007f\"",
                                            "\"\\ud83d\\ude00\"",
                                            "\"\xe2\x82\xb9 \xf0\x9f\x98\x80 \xc3\xa9\"",
                                            "\"\\u0000x\"",
                                            "\"completed\"",
                                            "\"2026-12-01T10:15:30\""};
    return forms.at(pick(int(forms.size())));
  }

  std::mt19937 m_rng;
  bool m_wild = false;
};

// Spoils a text now and then: invalid UTF-8, a byte-order mark, a cut, or
// numbers beyond what either parser takes.
QByteArray damaged(QByteArray text, CorpusWriter &w) {
  switch (w.pick(16)) {
  case 0: text.insert(text.size() / 2, "\"\xff\xfe\"", 4); break;
  case 1: text.replace("\"12\"", "\"1\xc3\x28\""); break;
  case 2: text.prepend("\xef\xbb\xbf"); break;
  case 3: text.chop(text.size() / 3); break;
  case 4: text.replace("1e308", "1e999"); break;
  case 5: text = "  \n" + text + " \t"; break;
  default: break;
  }
  return text;
}

// What reading `text` as a T gives: the record, or that the text is no
// document at all, or that the reader refused it.
template <typename T> struct Outcome {
  enum Kind { record, noDocument, refused } kind = noDocument;
  T value{};
  bool operator==(const Outcome &o) const { return kind == o.kind && (kind != record || value == o.value); }
};

template <typename T> Outcome<T> readWithTree(const QByteArray &text) {
  const Json tree = parseJson(text);
  if (tree.is_discarded() || (tree.is_null() && text.trimmed() != "null")) return {};
  try {
    return {Outcome<T>::record, T::fromJson(asMap(tree))};
  } catch (const RecordFormatError &) {
    return {Outcome<T>::refused, T{}};
  }
}

template <typename T> Outcome<T> readFast(const QByteArray &text, TextPool *pool) {
  const FastJsonDocument doc(text);
  if (!doc.isFast()) {
    // Refused by simdjson: the tree reads it (and must agree it is no document).
    if (doc.tree().is_null() && text.trimmed() != "null") return {};
    try {
      return {Outcome<T>::record, T::read(asMap(JsonRef(doc.tree())))};
    } catch (const RecordFormatError &) {
      return {Outcome<T>::refused, T{}};
    }
  }
  try {
    return {Outcome<T>::record, T::read(asMap(doc.root(pool)))};
  } catch (const RecordFormatError &) {
    return {Outcome<T>::refused, T{}};
  }
}

template <typename T> QStringList keysOf() {
  QStringList keys;
  const Json written = T{}.toJson();
  for (const auto &[k, v] : written.items()) keys << QString::fromStdString(k);
  return keys;
}

using AllRecords =
    std::tuple<PatientModel, DiagnosticReportItemModel, DiagnosticReportModel, TestCatalogItem, TestMasterCategoryModel,
               SampleTrackingModel, BranchModel, ReferralDoctorModel, DoctorCommissionModel, DoctorTransactionModel,
               InventoryItemModel, InventoryStockLogModel, ExpenseModel, IncomeModel, StaffMemberModel, StaffStatsModel,
               DashboardData, FinanceSummary, ReportsDirectoryStats, LabInfo>;

} // namespace

TEST(FastJsonReaders, EveryRecordTypeReadsAlikeFromBothParsers) {
  CorpusWriter w(20261216);
  int fastDocuments = 0, treeDocuments = 0;
  std::apply(
      [&](auto... records) {
        auto check = [&](auto record) {
          using T = decltype(record);
          QStringList keys = keysOf<T>();
          // Keys only the server's form has (nested records, lists).
          keys << "patient"
               << "branch"
               << "test_catalog"
               << "doctor"
               << "report"
               << "payment_history"
               << "test_catalog_price"
               << "nabl_license"
               << "item";
          for (int i = 0; i < 400; ++i) {
            TextPool pool; // pools point into one document's texts
            const QByteArray text = damaged(w.record(keys), w);
            const Outcome<T> expected = readWithTree<T>(text);
            // With and without pooled texts.
            EXPECT_TRUE(readFast<T>(text, nullptr) == expected) << typeid(T).name() << "\n"
                                                                << text.left(2000).toStdString();
            EXPECT_TRUE(readFast<T>(text, &pool) == expected) << typeid(T).name();
            (FastJsonDocument(text).isFast() ? fastDocuments : treeDocuments)++;
          }
        };
        (check(records), ...);
      },
      AllRecords{});
  // The corpus exercises both roads.
  EXPECT_GT(fastDocuments, 3000);
  EXPECT_GT(treeDocuments, 1000);
}

// Readers ask for keys in the order the program writes them; a text that
// gives them in another order, or gives one twice, reads as the tree does.
TEST(FastJsonReaders, KeysInAnyOrderReadAsTheTreeReadsThem) {
  const Json line = {{"id", 7},           {"diagnostic_report_id", 3}, {"test_name", "Haemoglobin"},
                     {"test_code", "HB"}, {"units", "g/dL"},           {"price", 180.5},
                     {"remarks", "Low"},  {"result_value", "9.1"},     {"is_abnormal", true}};
  std::vector<std::pair<std::string, Json>> fields;
  for (const auto &[k, v] : line.items()) fields.emplace_back(k, v);
  auto textOf = [](const std::vector<std::pair<std::string, Json>> &f) {
    QByteArray out = "{";
    for (const auto &[k, v] : f)
      out += (out.size() > 1 ? ",\"" : "\"") + QByteArray::fromStdString(k) + "\":" + dumpJson(v);
    return out + '}';
  };
  std::vector<std::vector<std::pair<std::string, Json>>> orders;
  orders.push_back(fields);
  orders.emplace_back(fields.rbegin(), fields.rend());
  std::mt19937 rng(59);
  for (int i = 0; i < 20; ++i) {
    auto shuffled = fields;
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    orders.push_back(shuffled);
  }
  // A key given again later, with another value: the last one counts.
  auto repeated = fields;
  repeated.emplace_back("units", "mmol/L");
  repeated.emplace_back("id", 8);
  orders.push_back(repeated);
  auto repeatedFirst = fields;
  repeatedFirst.insert(repeatedFirst.begin(), {"test_name", "Glucose"});
  orders.push_back(repeatedFirst);
  for (const auto &order : orders) {
    const QByteArray text = textOf(order);
    const Outcome<DiagnosticReportItemModel> expected = readWithTree<DiagnosticReportItemModel>(text);
    ASSERT_EQ(expected.kind, Outcome<DiagnosticReportItemModel>::record);
    TextPool pool;
    EXPECT_TRUE(readFast<DiagnosticReportItemModel>(text, &pool) == expected) << text.toStdString();
  }
}

TEST(FastJsonReaders, WrittenTextIsWhatTheProgramsWriterGives) {
  CorpusWriter w(7);
  const QStringList keys = keysOf<DiagnosticReportModel>() << "patient"
                                                           << "items"
                                                           << "branch";
  int compared = 0;
  for (int i = 0; i < 600; ++i) {
    const QByteArray text = w.record(keys);
    const FastJsonDocument doc(text);
    if (!doc.isFast()) continue;
    QByteArray written;
    // Small pieces, so the joins between pieces are exercised too.
    writeCompactJson(
        doc.root(), [&written](const QByteArray &piece) { written += piece; }, 64);
    EXPECT_EQ(written, dumpJson(parseJson(text))) << text.left(2000).toStdString();
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

TEST(FastJsonReaders, TextPoolSharesEqualTextsAndKeepsOthersApart) {
  TextPool pool;
  const std::string a = "Haematology", b = "Haematology", c = "Biochemistry";
  const QString first = pool.text(a);
  const QString second = pool.text(b);
  EXPECT_EQ(first, QStringLiteral("Haematology"));
  EXPECT_TRUE(first.isSharedWith(second));
  EXPECT_EQ(pool.text(c), QStringLiteral("Biochemistry"));
  // Far more distinct texts than the table has slots, each met twice: every
  // one comes back intact, whatever it displaced, and the repeat is shared.
  std::vector<std::string> many;
  for (int i = 0; i < 20000; ++i) many.push_back("text " + std::to_string(i));
  for (const std::string &s : many) {
    const QString once = pool.text(s);
    const QString again = pool.text(s);
    EXPECT_EQ(once, QString::fromStdString(s));
    EXPECT_TRUE(again.isSharedWith(once));
  }
  EXPECT_EQ(pool.text(a), first);
}

// A text of many megabytes is parsed in two passes with its buffers touched
// ahead on several threads; the document must be the one a small text of the
// same records gives, and what simdjson refuses still goes to the tree.
TEST(FastJsonReaders, ALargeTextParsesToTheSameDocumentAsItsPieces) {
  CorpusWriter w(42);
  const QStringList keys = keysOf<DiagnosticReportModel>() << "patient"
                                                           << "items"
                                                           << "branch";
  QList<QByteArray> pieces, written;
  while (pieces.size() < 300) {
    const QByteArray text = w.record(keys);
    const FastJsonDocument doc(text);
    if (!doc.isFast()) continue;
    pieces << text;
    written << dumpJson(parseJson(text));
  }
  // Repeated until well past the size that takes the two passes.
  QByteArray large = "[", expected = "[";
  for (int i = 0; large.size() < (17 << 20); ++i) {
    if (i) {
      large += i % 3 ? "," : " ,\n ";
      expected += ',';
    }
    large += pieces.at(i % pieces.size());
    expected += written.at(i % written.size());
  }
  large += ']';
  expected += ']';

  const FastJsonDocument doc(large);
  ASSERT_TRUE(doc.isFast());
  QByteArray out;
  out.reserve(expected.size());
  writeCompactJson(doc.root(), [&out](const QByteArray &piece) { out += piece; });
  EXPECT_TRUE(out == expected) << "the large document differs from its pieces";

  // Refused in either pass: a byte-order mark, an integer beyond 64 bits,
  // invalid UTF-8 deep inside, a cut. The tree decides, as for a small text:
  // it takes the first two. (Plain texts, which the tree parses quickly.)
  QByteArray plain = "[";
  while (plain.size() < (17 << 20)) plain += "\"a text of some length, as a remark would be \\u20b9 100\",";
  const struct {
    QByteArray text;
    bool tree;
  } refused[] = {{"\xef\xbb\xbf" + plain + "1]", true},
                 {plain + "123456789012345678901234567890]", true},
                 {plain + "\"\xff\"]", false},
                 {plain + "\"cut", false}};
  for (const auto &r : refused) {
    const FastJsonDocument d(r.text);
    EXPECT_FALSE(d.isFast());
    EXPECT_EQ(d.tree().is_array(), r.tree) << r.text.right(40).toStdString();
  }
}

namespace {
QByteArray padded(const QByteArray &text) {
  QByteArray out;
  out.reserve(text.size() + qsizetype(simdjson::SIMDJSON_PADDING));
  out.append(text);
  return out;
}
} // namespace

// Splitting the big lists from a database's text: the rest parsed with each
// list's elements parsed one by one and put back must be the whole text's
// value, and any text whose top level is not a plain object is left to a
// whole parse.
TEST(FastJsonReaders, ASplitTextPutBackTogetherIsTheWholeText) {
  const std::vector<std::string_view> keys = {"patients", "reports"};
  const Json pretty = {{"lab", {{"id", 7}, {"tags", {"[", "]", "{", "}"}}}},
                       {"patients", {{{"id", 1}, {"name", "A, \"B\" [C]"}}, nullptr, 17, "x", Json::array({1, {2}})}},
                       {"reports", Json::array()},
                       {"dashboard", {{"kpis", {{"branch_count", 2}}}}}};
  const struct {
    QByteArray text;
    std::vector<std::size_t> elements; // per key; SIZE_MAX: not split
  } cases[] = {
      {dumpJson(pretty), {5, 0}},
      {dumpJson(pretty, 2), {5, 0}},
      {" \n{ \"reports\" :\t[ {\"id\" : 1 } ,\n{ } ] , \"samples\":[{\"id\":2}] }\n ", {SIZE_MAX, 2}},
      // Given twice, the last counts; a last value that is no list is kept whole.
      {"{\"patients\":[1],\"reports\":[1,2,3],\"patients\":[2,3]}", {2, 3}},
      {"{\"patients\":[1,2],\"patients\":null,\"reports\":{\"id\":[1]}}", {SIZE_MAX, SIZE_MAX}},
      {"{}", {SIZE_MAX, SIZE_MAX}},
      {"{\"a\":\"patients\",\"b\":[\"reports\"]}", {SIZE_MAX, SIZE_MAX}},
      // Quotes and brackets inside texts, after runs of backslashes.
      {R"({"patients":["a\\", "b\"]\\", {"c":"\\\"}"}, "]"],"reports":[{"d":["\\"]}]})", {4, 1}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const QByteArray text = padded(c.text);
    const std::optional<SplitJsonObject> split = splitJsonObject(text, keys);
    ASSERT_TRUE(split);
    Json rebuilt = parseJson(split->rest);
    ASSERT_TRUE(rebuilt.is_object());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      ASSERT_EQ(split->split[k], c.elements[k] != SIZE_MAX);
      if (!split->split[k]) continue;
      ASSERT_EQ(split->elements[k].size(), c.elements[k]);
      Json list = Json::array();
      for (const std::string_view e : split->elements[k]) {
        const QByteArray one = QByteArray(e.data(), qsizetype(e.size()));
        list.push_back(parseJson(one));
        // Each element parses alone, in place, into the reused document.
        FastJsonValueParser parser;
        const std::optional<SimdValue> v = parser.parse(e, nullptr);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->toJson(), parseJson(one));
      }
      const std::string key(keys[k]);
      EXPECT_EQ(rebuilt[key], Json::array()) << "the list is left out of the rest";
      rebuilt[key] = list;
    }
    EXPECT_EQ(dumpJson(rebuilt), dumpJson(parseJson(c.text)));
  }

  for (const QByteArray &bad : {QByteArray("[1,2]"),
                                QByteArray("\"x\""),
                                QByteArray("{\"patients\":[1]} x"),
                                QByteArray("{\"patients\":[1,]}"),
                                QByteArray("{\"patients\":[,1]}"),
                                QByteArray("{\"patients\":[1 2]}"),
                                QByteArray("{\"patients\" [1]}"),
                                QByteArray("{\"patients\":[1],}"),
                                QByteArray("{\"a\":1 \"b\":2}"),
                                QByteArray("{\"patients\":[{\"id\":]}]}"),
                                QByteArray("{\"patients\":[{]}"),
                                QByteArray("{\"patients\":[1]]}"),
                                QByteArray("{\"patients\":[\"a\":1]}"),
                                QByteArray("{\"rep\\u006frts\":[1]}"),
                                QByteArray("\xef\xbb\xbf{\"reports\":[1]}"),
                                QByteArray("{\"reports\":[\"cut]}"),
                                QByteArray(R"({"reports":["a\"]})"),
                                QByteArray(R"({"a":[1}})"),
                                QByteArray("{\"reports\":[\"\xff\"]}"),
                                QByteArray(""),
                                QByteArray("   ")})
    EXPECT_FALSE(splitJsonObject(padded(bad), keys)) << bad.toStdString();
  // A large text: element boundaries fall inside texts that hold brackets,
  // between elements, at every depth.
  QByteArray large = "{\"lab\":{\"id\":1},\"reports\":[";
  std::vector<QByteArray> expected;
  for (int i = 0; large.size() < (6 << 20); ++i) {
    QByteArray e = i % 3 == 0   ? QByteArray("{\"id\":") + QByteArray::number(i) + ",\"t\":\"]}[{,\"}"
                   : i % 3 == 1 ? QByteArray("[[1,{\"a\":[") + QByteArray::number(i) + "]}],\"x\"]"
                                : QByteArray::number(i);
    if (i) large += i % 2 ? "," : " ,\n";
    large += e;
    expected.push_back(e);
  }
  large += "],\"patients\":[{\"id\":1}]}";
  const QByteArray largeText = padded(large); // the spans point into it
  const std::optional<SplitJsonObject> split = splitJsonObject(largeText, keys);
  ASSERT_TRUE(split);
  ASSERT_TRUE(split->split[0] && split->split[1]);
  EXPECT_EQ(split->elements[0], std::vector<std::string_view>{"{\"id\":1}"});
  ASSERT_EQ(split->elements[1].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    std::string_view e = split->elements[1][i];
    while (!e.empty() && (e.back() == ' ' || e.back() == '\n')) e.remove_suffix(1);
    ASSERT_EQ(e, std::string_view(expected[i].constData(), std::size_t(expected[i].size()))) << i;
  }
  EXPECT_EQ(split->rest, QByteArray("{\"lab\":{\"id\":1},\"reports\":[],\"patients\":[]}"));

  // Without simdjson's padding after it, a text is not split in place.
  QByteArray tight = QByteArray::fromRawData("{\"reports\":[1]}", 15);
  EXPECT_FALSE(splitJsonObject(tight, keys));
}
