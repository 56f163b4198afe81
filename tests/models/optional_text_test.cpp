// OptionalText reads as std::optional<QString> does, keeps an empty text
// apart from an absent one, and never changes a text another record shares.
#include "models/optional_text.h"
#include "models/patient_records.h"

#include <QThread>
#include <gtest/gtest.h>

TEST(OptionalText, ReadsAsAnOptionalText) {
  const OptionalText absent;
  const OptionalText empty = QString(QLatin1String(""));
  const OptionalText nullButSet = QString();
  const OptionalText units = QStringLiteral("g/dL");
  EXPECT_FALSE(absent.has_value());
  EXPECT_TRUE(empty.has_value());
  EXPECT_TRUE(nullButSet.has_value()); // like std::optional<QString>(QString())
  EXPECT_EQ(absent, std::nullopt);
  EXPECT_NE(empty, absent);
  EXPECT_EQ(empty, nullButSet); // QString's own rule: a null text equals an empty one
  EXPECT_EQ(units, QStringLiteral("g/dL"));
  EXPECT_EQ(*units, QStringLiteral("g/dL"));
  EXPECT_EQ(units->size(), 4);
  EXPECT_EQ(absent.value_or(QStringLiteral("-")), QStringLiteral("-"));
  EXPECT_THROW((void)absent.value(), std::bad_optional_access);

  // To and from std::optional<QString>, both ways equal.
  const std::optional<QString> asStd = units;
  EXPECT_EQ(asStd, std::optional<QString>(QStringLiteral("g/dL")));
  EXPECT_EQ(OptionalText(std::optional<QString>()), absent);
  EXPECT_TRUE(std::optional<QString>() == absent);
  EXPECT_TRUE(std::optional<QString>(QStringLiteral("g/dL")) == units);
  EXPECT_FALSE(std::optional<QString>() == empty);
}

TEST(OptionalText, ACopyChangedLeavesTheOthersAlone) {
  // Texts made from the same string data share one box.
  const QString pooled = QString::fromUtf8("Within normal limits");
  OptionalText a = pooled;
  const OptionalText b = pooled;
  OptionalText c = a;
  *c += QStringLiteral(" (rechecked)");
  c->append(QLatin1Char('!'));
  EXPECT_EQ(*a, pooled);
  EXPECT_EQ(*b, pooled);
  EXPECT_EQ(*c, QStringLiteral("Within normal limits (rechecked)!"));
  a.reset();
  EXPECT_FALSE(a.has_value());
  EXPECT_EQ(*b, pooled);
  a = std::move(c);
  EXPECT_FALSE(c.has_value());
  EXPECT_EQ(*a, QStringLiteral("Within normal limits (rechecked)!"));
  a = a; // self-assignment keeps the text
  EXPECT_EQ(*a, QStringLiteral("Within normal limits (rechecked)!"));

  // A text shared with another thread's records is theirs to keep too.
  OptionalText there;
  QThread *t = QThread::create([&there, &pooled] { there = pooled; });
  t->start();
  t->wait();
  delete t;
  EXPECT_EQ(there, b);
}

// A line's texts read and write as before: an empty or null text is absent,
// and a line read back from its JSON form equals the line written.
TEST(OptionalText, LineTextsRoundTripThroughJson) {
  const Json line = Json::parse(
      R"({"id":1,"diagnostic_report_id":2,"test_name":"Hb","test_code":"","units":"g/dL","remarks":null,"test_catalog_name":"Haemoglobin"})");
  const DiagnosticReportItemModel it = DiagnosticReportItemModel::fromJson(line);
  EXPECT_FALSE(it.testCode.has_value());
  EXPECT_FALSE(it.remarks.has_value());
  EXPECT_FALSE(it.category.has_value());
  EXPECT_EQ(it.catalogName, QStringLiteral("Haemoglobin"));
  const Json back = it.toJson();
  EXPECT_TRUE(back.at("test_code").is_null());
  EXPECT_TRUE(back.at("remarks").is_null());
  EXPECT_EQ(back.at("units"), Json("g/dL"));
  EXPECT_EQ(DiagnosticReportItemModel::fromJson(back), it);
  const DiagnosticReportItemModel edited = it.copyWith(true, QStringLiteral("13.5"), QString());
  EXPECT_EQ(edited.resultValue, QStringLiteral("13.5"));
  EXPECT_TRUE(edited.remarks.has_value());
  EXPECT_FALSE(it.resultValue.has_value());
}
