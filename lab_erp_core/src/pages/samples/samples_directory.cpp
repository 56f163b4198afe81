#include "pages/samples/samples_directory.h"

#include "pages/page_kit/lowered_match.h"
#include "services/aside_run.h"

#include <ostream>
#include <utility>

namespace {
constexpr QChar kSampleFieldBreak(0x1F);
} // namespace

SamplesDirectory::Stage SamplesDirectory::stageOf(const QString &status) {
  // The status lower-cased letter by letter against the four stage names,
  // without a lower-cased copy: only A-Z lower-case to the names' letters.
  static const std::pair<QLatin1String, Stage> names[] = {{QLatin1String("collected"), Stage::collected},
                                                          {QLatin1String("dispatched"), Stage::dispatched},
                                                          {QLatin1String("processing"), Stage::processing},
                                                          {QLatin1String("completed"), Stage::completed}};
  const QChar *text = status.constData();
  for (const auto &[name, stage] : names) {
    if (status.size() != name.size()) continue;
    qsizetype i = 0;
    for (; i < name.size(); ++i) {
      char16_t c = text[i].unicode();
      if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
      if (c != char16_t(name.data()[i])) break;
    }
    if (i == name.size()) return stage;
  }
  return Stage::other;
}

namespace {
void countStage(SampleStageCounts &c, int stage) {
  switch (stage) {
  case 1: ++c.collected; break;
  case 2: ++c.dispatched; break;
  case 3: ++c.processing; break;
  case 4: ++c.completed; break;
  default: break;
  }
}

// The three texts a search looks in, joined and lower-cased in one buffer:
// letter by letter while they are ASCII (only A-Z change), else by toLower.
// At 100,000 samples this is a third of joining them and lower-casing the
// copy.
QString searchedText(const QString &barcode, const QString &name, const QString &type) {
  QString out(barcode.size() + name.size() + type.size() + 2, Qt::Uninitialized);
  QChar *at = out.data();
  for (const QString *part : {&barcode, &name, &type}) {
    if (part != &barcode) *at++ = kSampleFieldBreak;
    for (const QChar c : *part) {
      const char16_t u = c.unicode();
      if (u >= 0x80) {
        QString t = barcode;
        t += kSampleFieldBreak;
        t += name;
        t += kSampleFieldBreak;
        t += type;
        return t.toLower();
      }
      *at++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
    }
  }
  return out;
}
} // namespace

SampleStageCounts SamplesDirectory::counts(const QList<SampleTrackingModel> &samples) {
  SampleStageCounts c;
  c.total = samples.size();
  for (const SampleTrackingModel &s : samples) countStage(c, int(stageOf(s.status)));
  return c;
}

SampleStageCounts SamplesDirectory::stageCounts(const QList<SampleTrackingModel> &samples) {
  return stagesOf(samples).counts;
}

// The index last made over the store's list is shared through the store's
// DerivedLists, so the page opened again over the same list finds it made.
// The copy each holds makes any change of the store's list a list of its own.
const SamplesDirectory::Stages &SamplesDirectory::stagesOf(const QList<SampleTrackingModel> &samples) {
  // The stages of the list the texts are of are kept beside those of the
  // store's list while the texts of a list that arrived whole are made: the
  // page flips between the two as keys are typed, and counts neither again.
  const auto heldForTexts = [this](const std::shared_ptr<const Stages> &stages) {
    return stages && m_texts && sameList(stages->list, m_texts->list);
  };
  if (m_stagesBefore && !heldForTexts(m_stagesBefore)) Async::letGoOnWorker(std::move(m_stagesBefore));
  if (m_stages && sameList(m_stages->list, samples)) return *m_stages;
  if (m_stagesBefore && sameList(m_stagesBefore->list, samples)) {
    std::swap(m_stages, m_stagesBefore);
    return *m_stages;
  }
  if (heldForTexts(m_stages)) m_stagesBefore = m_stages;
  m_stages = m_derived.slot<LastMade<Stages>>().get(samples, [&] {
    // Texts made on a worker bring their list's stages.
    if (m_texts && m_texts->stages && sameList(m_texts->list, samples)) return m_texts->stages;
    return countStages(samples);
  });
  return *m_stages;
}

std::shared_ptr<const SamplesDirectory::Stages> SamplesDirectory::countStages(
    const QList<SampleTrackingModel> &samples) {
  auto made = std::make_shared<Stages>();
  made->list = samples;
  made->stages.reserve(size_t(samples.size()));
  made->counts.total = samples.size();
  for (const SampleTrackingModel &s : samples) {
    const Stage stage = stageOf(s.status);
    made->stages.push_back(stage);
    countStage(made->counts, int(stage));
  }
  return made;
}

// The texts made last over a store's list are its pages' to share (a page
// opened again over the same list finds them made), and so is a build under
// way for the list the store holds.
struct SamplesDirectory::MadeSlot {
  MadeAhead<QList<SampleTrackingModel>, Texts> made{&SamplesDirectory::makeTexts};
};

MadeAhead<QList<SampleTrackingModel>, SamplesDirectory::Texts> &SamplesDirectory::made() {
  return m_derived.slot<MadeSlot>().made;
}

std::shared_ptr<SamplesDirectory::Texts> SamplesDirectory::makeTexts(const QList<SampleTrackingModel> &samples,
                                                                     const Texts *) {
  auto made = std::make_shared<Texts>();
  made->list = samples;
  made->texts.reserve(samples.size());
  for (const SampleTrackingModel &s : samples) {
    // A sample without a patient record has no name to match.
    const QString &name = s.patient ? s.patient->name : QString();
    made->texts.append(searchedText(s.barcode, name, s.sampleType));
  }
  made->stages = countStages(samples);
  return made;
}

const SamplesDirectory::Texts &SamplesDirectory::textsOf(const QList<SampleTrackingModel> &samples) {
  if (!m_texts || !m_texts->list.isSharedWith(samples))
    Async::letGoOnWorker(std::exchange(m_texts, made().get(samples)));
  return *m_texts;
}

void SamplesDirectory::sync(const QList<SampleTrackingModel> &samples) {
  stagesOf(samples);
  textsOf(samples);
}

bool SamplesDirectory::syncOrKeep(const QList<SampleTrackingModel> &samples, qsizetype readAtOnce) {
  // While the first texts are made the filter looks in the samples themselves.
  if (lookInRecordsWhileFirstMade(made(), m_texts, m_building, samples)) return true;
  return ::syncOrKeep(made(), m_texts, m_building, samples, readAtOnce);
}

void SamplesDirectory::prepare(const QList<SampleTrackingModel> &samples) {
  ::prepareAndTake(made(), m_texts, m_building, samples);
}

bool SamplesDirectory::showOrKeep(const QList<SampleTrackingModel> &samples, qsizetype readAtOnce) {
  const bool held = m_texts != nullptr;
  prepare(samples);
  return !held || samples.size() <= readAtOnce || sameList(m_texts->list, samples);
}

const QList<SampleTrackingModel> &SamplesDirectory::list() const {
  static const QList<SampleTrackingModel> none;
  return m_texts ? m_texts->list : none;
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
  // A tab is a stage's name; any other key is matched by the lower-cased
  // status itself.
  const Stage tabStage = stageOf(tab);
  const bool stageTab = tab != kAll && tabStage != Stage::other && tab == tab.toLower();
  const std::vector<Stage> &stages = stagesOf(samples).stages;
  // Texts still being made on a worker are not waited for: the fields are
  // matched in place (containsLowered), as their lower-cased copies are.
  const bool textsReady = (m_texts && m_texts->list.isSharedWith(samples)) || made().building(samples).isFinished();
  const QStringList *texts = needle.isEmpty() || !textsReady ? nullptr : &textsOf(samples).texts;
  const auto found = [&](int i) {
    if (needle.isEmpty()) return true;
    if (texts) return (*texts)[i].contains(needle);
    const SampleTrackingModel &s = samples[i];
    const auto has = [&](const QString &field) { return containsLowered(field, needle); };
    return has(s.barcode) || (s.patient && has(s.patient->name)) || has(s.sampleType);
  };
  const auto passes = [&](int i) {
    const bool onTab = tab == kAll || (stageTab ? stages[size_t(i)] == tabStage : samples[i].status.toLower() == tab);
    return onTab && found(i);
  };
  // A text that holds the last one on the same tab (the next keystroke of a
  // word) looks only among the last one's matches.
  if (sameList(m_last.list, samples) && m_last.tab == tab && !m_last.needle.isEmpty() &&
      needle.contains(m_last.needle)) {
    for (const int i : m_last.shown)
      if (passes(i)) shown.push_back(i);
  } else {
    for (int i = 0; i < int(samples.size()); ++i)
      if (passes(i)) shown.push_back(i);
  }
  // The last holder of a replaced year of samples frees them aside.
  Async::letGoOnWorker(std::exchange(m_last.list, samples));
  m_last.tab = tab;
  m_last.needle = needle;
  m_last.shown = shown;
  return shown;
}

std::optional<SampleStep> SamplesDirectory::step(const QString &status) {
  const QString s = status.toLower();
  if (s == QLatin1String("collected"))
    return SampleStep{QStringLiteral("Mark Dispatched"), QStringLiteral("dispatched")};
  if (s == QLatin1String("dispatched"))
    return SampleStep{QStringLiteral("Start Processing"), QStringLiteral("processing")};
  if (s == QLatin1String("processing"))
    return SampleStep{QStringLiteral("Mark Completed"), QStringLiteral("completed")};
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
