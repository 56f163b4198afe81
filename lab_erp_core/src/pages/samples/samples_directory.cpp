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

namespace {
// The same list: copies of one list that neither changed since.
bool sameList(const QList<SampleTrackingModel> &a, const QList<SampleTrackingModel> &b) {
  return a.size() == b.size() && a.constData() == b.constData();
}
} // namespace

SampleStageCounts SamplesDirectory::stageCounts(const QList<SampleTrackingModel> &samples) {
  sync(samples);
  return m_index->counts;
}

void SamplesDirectory::sync(const QList<SampleTrackingModel> &samples) {
  if (m_index && sameList(m_index->list, samples)) return;
  // The pages live on the UI thread; the index last made is theirs to share,
  // so the page opened again over the same list finds it made. The copy it
  // holds makes any change of the store's list a list of its own.
  static std::shared_ptr<const Index> lastMade;
  if (lastMade && sameList(lastMade->list, samples)) {
    m_index = lastMade;
    return;
  }
  auto made = std::make_shared<Index>();
  made->list = samples;
  made->statuses.reserve(samples.size());
  made->texts.reserve(samples.size());
  SampleStageCounts &c = made->counts;
  c.total = samples.size();
  for (const SampleTrackingModel &s : samples) {
    const QString status = s.status.toLower();
    if (status == QLatin1String("collected")) ++c.collected;
    else if (status == QLatin1String("dispatched")) ++c.dispatched;
    else if (status == QLatin1String("processing")) ++c.processing;
    else if (status == QLatin1String("completed")) ++c.completed;
    made->statuses.append(status);
    // A sample without a patient record has no name to match.
    QString t = s.barcode;
    t += kFieldBreak;
    if (s.patient) t += s.patient->name;
    t += kFieldBreak;
    t += s.sampleType;
    made->texts.append(t.toLower());
  }
  m_index = made;
  lastMade = std::move(made);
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
  const QStringList &statuses = m_index->statuses;
  const QStringList &texts = m_index->texts;
  const auto passes = [&](int i) {
    return (tab == kAll || statuses[i] == tab) && (needle.isEmpty() || texts[i].contains(needle));
  };
  // A text that holds the last one on the same tab (the next keystroke of a
  // word) looks only among the last one's matches.
  if (m_last.list.constData() == samples.constData() && m_last.list.size() == samples.size() &&
      m_last.tab == tab && !m_last.needle.isEmpty() && needle.contains(m_last.needle)) {
    for (const int i : m_last.shown)
      if (passes(i)) shown.push_back(i);
  } else {
    for (int i = 0; i < int(texts.size()); ++i)
      if (passes(i)) shown.push_back(i);
  }
  m_last = {samples, tab, needle, shown};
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
