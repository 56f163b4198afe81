#pragma once
// The "Collect New Specimen" dialog's choices and the body
// ErpStore::createSample sends.
#include "models/json.h"
#include "models/patient_records.h"
#include "models/record_list.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct SampleFormState {
  std::optional<qint64> patientId;
  QString sampleType = tubeTypes().first();
  QString notes;

  static const QStringList &tubeTypes();
  // The first patient is chosen at the start.
  static SampleFormState forPatients(const RecordList<PatientModel> &patients);
  static QString patientText(const PatientModel &patient); // "Name (UHID)"
  // patient_id, sample_type, notes (trimmed); none without a patient.
  std::optional<Json> body() const;
  bool operator==(const SampleFormState &) const = default;
};
