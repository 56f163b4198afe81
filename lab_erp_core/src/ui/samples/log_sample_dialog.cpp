/*
 * Builds the form for collecting a specimen: a patient list, a tube list and a notes field, all
 * writing into one SampleFormState. That state starts from the given patients, each control's
 * callback keeps it current, and the caller reads it through state() once the dialog has closed.
 */
#include "ui/samples/log_sample_dialog.h"

#include "theme/erp_components.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

LogSampleDialog::LogSampleDialog(const RecordList<PatientModel> &patients, QWidget *from)
    : ErpRecordDialog(from, QStringLiteral("Collect New Specimen"), ErpIcons::glyph(ErpGlyph::flask)),
      m_state(SampleFormState::forPatients(patients)) {
  setObjectName(QStringLiteral("logSampleDialog"));
  auto *body = new QWidget;
  auto *column = new QVBoxLayout(body);
  column->setContentsMargins(0, 8, 0, 0);
  column->setSpacing(16);

  // The selectors show what is passed back to them, so each callback writes
  // the choice and shows it.
  std::vector<ErpDropdownItem<qint64>> people;
  // The patient id is the value and the text only its label, so two patients with the same text
  // stay separate choices.
  people.reserve(size_t(patients.size()));
  for (const PatientModel &p : patients) people.push_back({p.id, SampleFormState::patientText(p), {}});
  // The callback needs the dropdown that its own constructor is still building. It captures a
  // shared slot that starts null and is filled right after construction, before the user can
  // choose anything; capturing the local pointer by value would copy it uninitialised.
  auto patientBox = std::make_shared<ErpDropdown<qint64> *>(nullptr);
  auto *patient = new ErpDropdown<qint64>(m_state.patientId, QStringLiteral("Patient *"), std::move(people),
                                          [this, patientBox](const qint64 &id) {
                                            m_state.patientId = id;
                                            (*patientBox)->setValue(id);
                                          });
  *patientBox = patient;
  patient->setObjectName(QStringLiteral("logSamplePatient"));
  column->addWidget(patient);

  std::vector<ErpDropdownItem<QString>> tubes;
  // The tube's name is both value and label, so the text the user sees is the text stored in
  // sampleType.
  for (const QString &t : SampleFormState::tubeTypes()) tubes.push_back({t, t, {}});
  auto tubeBox = std::make_shared<ErpDropdown<QString> *>(nullptr);
  auto *tube = new ErpDropdown<QString>(m_state.sampleType, QStringLiteral("Tube / Sample Type"), std::move(tubes),
                                        [this, tubeBox](const QString &t) {
                                          m_state.sampleType = t;
                                          (*tubeBox)->setValue(t);
                                        });
  *tubeBox = tube;
  tube->setObjectName(QStringLiteral("logSampleTube"));
  column->addWidget(tube);

  auto *notes = new ErpTextField(QStringLiteral("Phlebotomy / Chain Notes"));
  notes->setObjectName(QStringLiteral("logSampleNotes"));
  // textEdited fires for the user's typing but not for setText, so text set from code would not
  // reach m_state.notes.
  connect(notes->edit(), &QLineEdit::textEdited, this, [this](const QString &text) { m_state.notes = text; });
  column->addWidget(notes);

  setBody(body, 420);
  addCancelButton()->setObjectName(QStringLiteral("logSampleCancel"));
  addSaveButton(QStringLiteral("Log Specimen"))->setObjectName(QStringLiteral("logSampleSave"));
}
