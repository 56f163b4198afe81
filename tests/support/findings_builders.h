/*
 * Builds in-memory reports from fixed tables of test names, categories, ranges and units. A table
 * row becomes a report item through line(), lines() numbers a whole table, and report() wraps the
 * items with one fixed patient and stamps its own id on them. fullPanel() joins both tables this
 * way, and largeReport() pads that result to a wanted size. The same arguments give the same ids,
 * names and order on every call, and no item is given a result value here.
 */
#pragma once
// Reports with typical panels for the findings editor's tests and bench.
#include "models/patient_records.h"

#include <QList>
#include <QString>

namespace findingsbuild {

// The pointers are read as C strings, so none may be null; an empty string stands for a field the
// item goes without.
struct LineSpec {
  const char *name;
  const char *category;
  const char *range;
  const char *units;
};

inline DiagnosticReportItemModel line(qint64 id, const LineSpec &row) {
  DiagnosticReportItemModel i;
  i.id = id;
  // A placeholder: report() overwrites it once the item belongs to a report.
  i.diagnosticReportId = 0;
  i.testName = QString::fromUtf8(row.name);
  // Looks at the first character only: for "" the field keeps the model's default instead of being
  // assigned an empty string. The units of "Albumin / Globulin Ratio (A:G)" take this path.
  if (*row.category) i.category = QString::fromUtf8(row.category);
  if (*row.range) i.referenceRange = QString::fromUtf8(row.range);
  if (*row.units) i.units = QString::fromUtf8(row.units);
  return i;
}

inline const QList<LineSpec> &cbcSpecs() {
  // Built on the first call and shared by later ones, so the returned reference stays valid. Row
  // order matters, since lines() derives the ids from it: inserting a row shifts the id of each
  // row after it.
  static const QList<LineSpec> rows{
      {"Hemoglobin (Hb)", "Haematology", "13.5 - 17.5", "g/dL"},
      {"Total RBC Count", "Haematology", "4.5 - 5.5", "mill/cumm"},
      {"Packed Cell Volume (PCV)", "Haematology", "40 - 50", "%"},
      {"Mean Corpuscular Volume (MCV)", "Haematology", "83 - 101", "fL"},
      {"Mean Corpuscular Hemoglobin (MCH)", "Haematology", "27 - 32", "pg"},
      {"MCHC", "Haematology", "31.5 - 34.5", "g/dL"},
      {"Total WBC Count (TLC)", "Haematology", "4000 - 11000", "cells/cumm"},
      {"Neutrophils", "Haematology", "40 - 80", "%"},
      {"Lymphocytes", "Haematology", "20 - 40", "%"},
      {"Eosinophils", "Haematology", "1 - 6", "%"},
      {"Monocytes", "Haematology", "2 - 10", "%"},
      {"Basophils", "Haematology", "0 - 2", "%"},
      {"Absolute Neutrophils (ANC)", "Haematology", "2000 - 7000", "cells/cumm"},
      {"Absolute Lymphocytes (ALC)", "Haematology", "1000 - 3000", "cells/cumm"},
      {"Absolute Eosinophils (AEC)", "Haematology", "20 - 500", "cells/cumm"},
      {"Absolute Monocytes (AMC)", "Haematology", "200 - 1000", "cells/cumm"},
      {"Absolute Basophils (ABC)", "Haematology", "0 - 100", "cells/cumm"},
      {"Platelet Count", "Haematology", "1.5 - 4.1", "lakh/cumm"},
  };
  return rows;
}

inline const QList<LineSpec> &chemistrySpecs() {
  static const QList<LineSpec> rows{
      {"Bilirubin Total", "Liver Function Test", "0.3 - 1.2", "mg/dL"},
      {"Bilirubin Direct (Conjugated)", "Liver Function Test", "0 - 0.3", "mg/dL"},
      {"Bilirubin Indirect (Unconjugated)", "Liver Function Test", "0.2 - 0.9", "mg/dL"},
      {"SGOT / AST (Aspartate Aminotransferase)", "Liver Function Test", "< 40", "U/L"},
      {"SGPT / ALT (Alanine Aminotransferase)", "Liver Function Test", "< 41", "U/L"},
      {"Alkaline Phosphatase (ALP)", "Liver Function Test", "44 - 147", "U/L"},
      {"Total Protein", "Liver Function Test", "6.0 - 8.3", "g/dL"},
      {"Serum Albumin", "Liver Function Test", "3.5 - 5.2", "g/dL"},
      {"Serum Globulin", "Liver Function Test", "2.0 - 3.5", "g/dL"},
      {"Albumin / Globulin Ratio (A:G)", "Liver Function Test", "1.0 - 2.1", ""},
      {"Blood Urea", "Kidney Function Test", "15 - 40", "mg/dL"},
      {"Blood Urea Nitrogen (BUN)", "Kidney Function Test", "7 - 20", "mg/dL"},
      {"Serum Creatinine", "Kidney Function Test", "0.7 - 1.3", "mg/dL"},
      {"Serum Uric Acid", "Kidney Function Test", "3.5 - 7.2", "mg/dL"},
      {"Total Cholesterol", "Lipid Profile", "< 200", "mg/dL"},
      {"Triglycerides", "Lipid Profile", "< 150", "mg/dL"},
      {"HDL Cholesterol (Good)", "Lipid Profile", "> 40", "mg/dL"},
      {"LDL Cholesterol (Bad)", "Lipid Profile", "< 130", "mg/dL"},
      {"VLDL Cholesterol", "Lipid Profile", "5 - 40", "mg/dL"},
      {"Total Cholesterol / HDL Ratio", "Lipid Profile", "< 5.0", ""},
      {"HbA1c (Glycated Hemoglobin)", "Diabetes", "4.0 - 5.6", "%"},
      {"Estimated Average Glucose (eAG)", "Diabetes", "70 - 126", "mg/dL"},
  };
  return rows;
}

// Lines numbered from `firstId` in the order of `rows`.
inline QList<DiagnosticReportItemModel> lines(const QList<LineSpec> &rows, qint64 firstId) {
  // firstId is a by-value copy that goes up by one per row; an empty table gives an empty list.
  QList<DiagnosticReportItemModel> out;
  for (const auto &row : rows) out.push_back(line(firstId++, row));
  return out;
}

inline DiagnosticReportModel report(qint64 id, QList<DiagnosticReportItemModel> items) {
  DiagnosticReportModel r;
  r.id = id;
  // Pads with zeros to at least five digits: id 7 gives "REP-00007", while 123456 stays whole as
  // "REP-123456".
  r.reportNumber = QStringLiteral("REP-%1").arg(id, 5, 10, QLatin1Char('0'));
  PatientModel p;
  p.id = 11;
  p.patientId = QStringLiteral("QOR-P00011");
  p.name = QStringLiteral("Asha Verma");
  p.age = 42;
  p.gender = QStringLiteral("Female");
  r.patient = p;
  r.status = QStringLiteral("in_progress");
  // Paid equals total, so the report carries no outstanding balance.
  r.totalAmount = 1200;
  r.paidAmount = 1200;
  r.items = std::move(items);
  // Must follow the move above, because it is the report's own list that gets the id. Items built
  // by line() still hold 0 at this point.
  for (auto &item : r.items) item.diagnosticReportId = id;
  return r;
}

// The blood count with the chemistry panels: 40 lines.
inline DiagnosticReportModel fullPanel(qint64 id) {
  // The two id ranges must not meet: the 18 blood count rows take 1 to 18 and the 22 chemistry
  // rows 101 to 122. A blood count table of more than 100 rows would produce duplicates.
  QList<DiagnosticReportItemModel> items = lines(cbcSpecs(), 1);
  items += lines(chemistrySpecs(), 101);
  return report(id, items);
}

// `count` lines: the full panel, then plain lines of a further panel.
inline DiagnosticReportModel largeReport(qint64 id, int count) {
  DiagnosticReportModel r = fullPanel(id);
  // Starts at the current size, 40, so a count of 42 adds "Serum Marker 40" and "Serum Marker 41"
  // with ids 1040 and 1041, clear of the panel ids. A count of 40 or less adds nothing and trims
  // nothing: the full panel comes back whole.
  for (int i = int(r.items.size()); i < count; ++i) {
    DiagnosticReportItemModel extra;
    extra.id = 1000 + i;
    // Set by hand because these items are appended after report() has stamped the others.
    extra.diagnosticReportId = id;
    extra.testName = QStringLiteral("Serum Marker %1").arg(i);
    extra.category = QStringLiteral("Special Chemistry");
    extra.referenceRange = QStringLiteral("10 - 50");
    extra.units = QStringLiteral("U/L");
    r.items.push_back(extra);
  }
  return r;
}

} // namespace findingsbuild
