/*
 * Sets the specimen dialog's starting choices and turns the current ones into a JSON body, which
 * exists only once a patient is chosen.
 */
#include "pages/samples/sample_form_state.h"

const QStringList &SampleFormState::tubeTypes() {
  // The first entry is also a new form's default sampleType, so reordering the list changes the
  // preselected tube.
  static const QStringList types{QStringLiteral("Blood EDTA (Purple)"),
                                 QStringLiteral("Serum Clot (Red)"),
                                 QStringLiteral("Fluoride Plasma (Grey)"),
                                 QStringLiteral("Sodium Citrate (Blue)"),
                                 QStringLiteral("Urine Container"),
                                 QStringLiteral("Stool Container"),
                                 QStringLiteral("Swab")};
  return types;
}

SampleFormState SampleFormState::forPatients(const RecordList<PatientModel> &patients) {
  SampleFormState s;
  // An empty list leaves patientId unset, so body() returns none.
  if (!patients.isEmpty()) s.patientId = patients.first().id;
  return s;
}

QString SampleFormState::patientText(const PatientModel &p) {
  return p.name + QStringLiteral(" (") + p.patientId + QLatin1Char(')');
}

std::optional<Json> SampleFormState::body() const {
  if (!patientId) return std::nullopt;
  Json j = Json::object();
  // This is the record's id, not the patientId that patientText() shows.
  j["patient_id"] = *patientId;
  j["sample_type"] = jsonText(sampleType);
  j["notes"] = jsonText(notes.trimmed());
  return j;
}
