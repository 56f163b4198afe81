#include "pages/samples/samples_directory.h"

#include <ostream>

namespace {
constexpr QChar kFieldBreak(0x1F);
} // namespace

SampleStageCounts SamplesDirectory::counts(const QList<SampleTrackingModel> &samples) {
  SampleStageCounts c;
  c.total = samples.size();
  for (const SampleTrackingModel &s : samples) {
    const QString status = s.status.toLower();
    if (status == QLatin1String("collected")) ++c.collected;
    else if (status == QLatin1String("dispatched")) ++c.dispatched;
    else if (status == QLatin1String("processing")) ++c.processing;
    else if (status == QLatin1String("completed")) ++c.completed;
  }
  return c;
}

void SamplesDirectory::sync(const QList<SampleTrackingModel> &samples) {
  if (m_built && m_indexed == samples) return;
  m_indexed = samples;
  m_statuses.clear();
  m_texts.clear();
  m_statuses.reserve(samples.size());
  m_texts.reserve(samples.size());
  for (const SampleTrackingModel &s : samples) {
    m_statuses.append(s.status.toLower());
    // A sample without a patient record has no name to match.
    QString t = s.barcode;
    t += kFieldBreak;
    if (s.patient) t += s.patient->name;
    t += kFieldBreak;
    t += s.sampleType;
    m_texts.append(t.toLower());
  }
  m_built = true;
}

std::vector<int> SamplesDirectory::filter(const QList<SampleTrackingModel> &samples, const QString &tab,
                                          const QString &search) {
  const QString needle = search.trimmed().toLower();
  std::vector<int> shown;
  if (tab == kAll && needle.isEmpty()) {
    shown.resize(size_t(samples.size()));
    for (int i = 0; i < int(samples.size()); ++i) shown[size_t(i)] = i;
    return shown;
  }
  sync(samples);
  for (int i = 0; i < int(m_texts.size()); ++i) {
    if (tab != kAll && m_statuses[i] != tab) continue;
    if (!needle.isEmpty() && !m_texts[i].contains(needle)) continue;
    shown.push_back(i);
  }
  return shown;
}

std::optional<SampleStep> SamplesDirectory::step(const QString &status) {
  const QString s = status.toLower();
  if (s == QLatin1String("collected")) return SampleStep{QStringLiteral("Mark Dispatched"), QStringLiteral("dispatched")};
  if (s == QLatin1String("dispatched"))
    return SampleStep{QStringLiteral("Start Processing"), QStringLiteral("processing")};
  if (s == QLatin1String("processing")) return SampleStep{QStringLiteral("Mark Completed"), QStringLiteral("completed")};
  return std::nullopt;
}

SampleTube SamplesDirectory::tubeOf(const QString &sampleType) {
  static const std::pair<QLatin1String, SampleTube> keywords[] = {
      {QLatin1String("edta"), SampleTube::purple},   {QLatin1String("serum"), SampleTube::red},
      {QLatin1String("clot"), SampleTube::red},      {QLatin1String("citrate"), SampleTube::blue},
      {QLatin1String("fluoride"), SampleTube::grey}, {QLatin1String("urine"), SampleTube::amber},
      {QLatin1String("swab"), SampleTube::cyan}};
  const QString type = sampleType.toLower();
  for (const auto &[keyword, tube] : keywords)
    if (type.contains(keyword)) return tube;
  return SampleTube::slate;
}

SampleRow SamplesDirectory::row(const SampleTrackingModel &s) {
  SampleRow r;
  r.id = s.id;
  r.barcode = s.barcode;
  r.patientText = s.patient ? s.patient->name
                            : QStringLiteral("Patient #") + (s.patientId ? QString::number(*s.patientId) : QString());
  r.sampleType = s.sampleType;
  r.tube = tubeOf(s.sampleType);
  r.status = s.status;
  r.step = step(s.status);
  return r;
}

QString SamplesDirectory::cardSubtitle(qsizetype shown) {
  return QString::number(shown) + QStringLiteral(" specimen(s) tracked");
}

int SamplesDirectory::tileColumns(int width) { return width >= 980 ? 5 : width >= 600 ? 2 : 1; }

void PrintTo(const SampleRow &r, std::ostream *os) {
  *os << "SampleRow{" << r.id << ", " << r.barcode.toStdString() << ", " << r.patientText.toStdString() << ", "
      << r.sampleType.toStdString() << ", tube=" << int(r.tube) << ", " << r.status.toStdString() << ", step="
      << (r.step ? r.step->buttonText.toStdString() + "->" + r.step->nextStatus.toStdString() : std::string("none"))
      << "}";
}
