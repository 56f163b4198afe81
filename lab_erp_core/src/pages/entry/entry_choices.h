#pragma once
// The fixed choice lists of the test entry form and the title-to-gender rule.
#include <QString>
#include <QStringList>
#include <optional>

struct TestEntryChoice {
  QString value;
  QString text; // what the selector shows for the value
};

class TestEntryChoices {
public:
  TestEntryChoices() = delete;

  static const QList<TestEntryChoice> &titles(); // "" is shown "--"
  static const QStringList &genders();
  static const QStringList &visitTypes();
  static const QStringList &sources();
  static const QList<TestEntryChoice> &idProofTypes(); // "" is shown "-- None --"
  static const QStringList &collectionStatuses();
  static const QStringList &specimenTypes();
  static const QList<TestEntryChoice> &paymentModes(); // "Bank Transfer" is shown "Bank"
  static const QList<int> &quickDiscounts();           // per cent

  static bool isTitle(const QString &title);
  static bool isIdProofType(const QString &type);
  // The gender a title implies; none for "", "Dr.", "B/O", "Baby" and any
  // text that is not a title.
  static std::optional<QString> genderForTitle(const QString &title);
};
