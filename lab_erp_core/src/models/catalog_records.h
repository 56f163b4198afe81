#pragma once
// The test catalogue, its categories, collected samples and the lab's branches.
#include "models/json.h"
#include "models/patient_records.h"
#include "models/record_print.h"

#include <QString>
#include <optional>

struct TestCatalogItem {
  qint64 id = 0;
  QString code;
  QString name;
  std::optional<QString> description;     // general interpretation text
  std::optional<QString> lowDescription;  // shown for a low result
  std::optional<QString> highDescription; // shown for a high result
  QString category = QStringLiteral("General");
  std::optional<QString> subCategory;
  double price = 0.0;
  std::optional<QString> sampleType;
  std::optional<QString> method;
  std::optional<QString> units;
  std::optional<QString> normalRange;
  bool isActive = true;
  bool isWidal = false; // reported as a Widal table

  static TestCatalogItem fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static TestCatalogItem read(const V &value);
  Json toJson() const;
  bool operator==(const TestCatalogItem &) const = default;
};

struct TestMasterCategoryModel {
  qint64 id = 0;
  std::optional<qint64> labId; // null for a category shared by all labs
  QString name;
  std::optional<QString> slug;
  std::optional<QString> description;
  bool isActive = true;
  qint64 testsCount = 0;

  static TestMasterCategoryModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static TestMasterCategoryModel read(const V &value);
  Json toJson() const;
  // Unset slug or description keep the old value.
  TestMasterCategoryModel copyWith(const QString &name, std::optional<QString> slug = std::nullopt,
                                   std::optional<QString> description = std::nullopt) const;
  bool operator==(const TestMasterCategoryModel &) const = default;
};

struct SampleTrackingModel {
  qint64 id = 0;
  QString barcode;
  std::optional<qint64> patientId;
  std::optional<PatientModel> patient;
  std::optional<qint64> diagnosticReportId;
  std::optional<QString> reportNumber; // report.report_number
  QString sampleType = QStringLiteral("Blood EDTA");
  std::optional<QString> containerType;
  std::optional<QString> collectedAt;
  std::optional<QString> collectedBy;
  QString status = QStringLiteral("collected"); // pipeline stage
  std::optional<QString> temperatureNotes;
  std::optional<QString> notes;

  static SampleTrackingModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static SampleTrackingModel read(const V &value);
  Json toJson() const;
  SampleTrackingModel copyWith(const QString &status) const;
  bool operator==(const SampleTrackingModel &) const = default;
};

struct BranchModel {
  qint64 id = 0;
  QString name = QStringLiteral("Main Branch");
  QString code = QStringLiteral("MAIN");
  std::optional<QString> phone;
  std::optional<QString> email;
  std::optional<QString> address;
  bool isMain = false;
  bool isActive = true;
  qint64 patientsCount = 0;
  qint64 reportsCount = 0;

  static BranchModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static BranchModel read(const V &value);
  Json toJson() const;
  bool operator==(const BranchModel &) const = default;
};

void PrintTo(const TestCatalogItem &r, std::ostream *os);
void PrintTo(const TestMasterCategoryModel &r, std::ostream *os);
void PrintTo(const SampleTrackingModel &r, std::ostream *os);
void PrintTo(const BranchModel &r, std::ostream *os);
