#pragma once
// The sample tracking page as values: the stage counts, which samples the
// chosen tab and the search show, each row's texts, the pipeline step a row
// offers, the tube colour of a sample type and the tile columns for a width.
// Statuses are compared in lower case everywhere, so "Collected" from one
// server and "collected" from another count alike.
#include "models/catalog_records.h"
#include "pages/page_kit/derived_lists.h"
#include "pages/page_kit/kept_while_made.h"
#include "pages/page_kit/last_made.h"
#include "pages/page_kit/made_ahead.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

struct SampleStageCounts {
  qsizetype total = 0;
  qsizetype collected = 0;
  qsizetype dispatched = 0;
  qsizetype processing = 0;
  qsizetype completed = 0;
  bool operator==(const SampleStageCounts &) const = default;
};

// The tube colour of a sample type; the screen maps it to a named colour.
enum class SampleTube { purple, red, blue, grey, amber, cyan, slate };

// The step a sample's "Advance Stage" cell offers: the button's text and the
// status it sends. None past the pipeline (completed, or a status outside it).
struct SampleStep {
  QString buttonText;
  QString nextStatus;
  bool operator==(const SampleStep &) const = default;
};

struct SampleRow {
  qint64 id = 0;
  QString barcode;
  QString patientText; // the patient's name, or "Patient #" and the id
  QString sampleType;
  SampleTube tube = SampleTube::slate;
  QString status; // as stored; the pill is worked out from it
  std::optional<SampleStep> step;
  bool operator==(const SampleRow &) const = default;
};

class SamplesDirectory {
public:
  static inline const QString kAll = QStringLiteral("all");

  // `derived` is the one beside the store whose samples are shown: the
  // stages and texts made over its list are shared by every page over it.
  explicit SamplesDirectory(DerivedLists &derived) : m_derived(derived) {}

  static SampleStageCounts counts(const QList<SampleTrackingModel> &samples);
  // Indexes into `samples` shown for the tab key and the search text, in the
  // store's order.
  std::vector<int> filter(const QList<SampleTrackingModel> &samples, const QString &tab, const QString &search);

  static std::optional<SampleStep> step(const QString &status);
  // The first keyword the lower-cased type contains, in the order edta,
  // serum, clot, citrate, fluoride, urine, swab, gives the colour.
  static SampleTube tubeOf(const QString &sampleType);
  static SampleRow row(const SampleTrackingModel &sample);
  static QString cardSubtitle(qsizetype shown);
  // 5 columns from 980 px, 2 from 600 px, else 1.
  static int tileColumns(int width);

  // Makes the searched texts those of `list`, at once (waiting for them when
  // a worker is making them). The counts and the tabs never wait for them.
  void sync(const QList<SampleTrackingModel> &list);
  // As sync, but without waiting when `list` holds more than `readAtOnce`
  // samples and texts are held: the texts then stay those of their own list
  // (list()), which the page is to count, search and show meanwhile, they
  // are made on a worker, and false comes back; building() gives what to
  // watch. The next call once they are made takes them.
  bool syncOrKeep(const QList<SampleTrackingModel> &list, qsizetype readAtOnce);
  QFuture<void> building() const { return m_building; }
  // The list the texts held are those of (none before the first).
  const QList<SampleTrackingModel> &list() const;
  // Starts making the texts of `list` on a worker, so the first keystroke
  // over it finds them made, and takes them once they are (building() gives
  // what to watch until then); the page calls it when its list changes.
  void prepare(const QList<SampleTrackingModel> &list);
  // As prepare, for a page with nothing searched; true when `list` is to be
  // shown now: its texts are held, it holds no more than `readAtOnce`
  // samples, or nothing is held yet. Else the page keeps showing list()
  // until the worker has made the texts and the stage counts of `list`,
  // which are then taken together: counting a year's samples on the UI
  // thread as they arrive is a stalled frame.
  bool showOrKeep(const QList<SampleTrackingModel> &list, qsizetype readAtOnce);

  // counts() of the list, worked out once per list (and shared by every
  // page over it).
  SampleStageCounts stageCounts(const QList<SampleTrackingModel> &list);

private:
  // A status's stage, read once per sample: the tabs and the counts compare
  // codes, not lower-cased copies of every status.
  enum class Stage : quint8 { other, collected, dispatched, processing, completed };
  static Stage stageOf(const QString &status);
  struct Stages;
  static std::shared_ptr<const Stages> countStages(const QList<SampleTrackingModel> &list);
  // What a page's first frame needs of a list: its counts and each sample's
  // stage (a few milliseconds at 100,000 samples).
  struct Stages {
    QList<SampleTrackingModel> list;
    SampleStageCounts counts;
    std::vector<Stage> stages;
  };
  // The searched texts, made only once a search needs them (or after the
  // first frame): barcode, patient name, sample type; lower-cased. Made on
  // a worker, they carry the list's stages counted there too.
  struct Texts {
    QList<SampleTrackingModel> list;
    QStringList texts;
    std::shared_ptr<const Stages> stages;
    HeldRuns runs; // a QList has none to share
    QFuture<void> unfinished() const { return {}; }
  };
  static std::shared_ptr<Texts> makeTexts(const QList<SampleTrackingModel> &list, const Texts *previous);
  struct MadeSlot;
  MadeAhead<QList<SampleTrackingModel>, Texts> &made();
  const Stages &stagesOf(const QList<SampleTrackingModel> &list);
  const Texts &textsOf(const QList<SampleTrackingModel> &list);
  DerivedLists &m_derived;
  std::shared_ptr<const Stages> m_stages;
  std::shared_ptr<const Stages> m_stagesBefore;
  std::shared_ptr<Texts> m_texts;
  QFuture<void> m_building;
  // The last filter: its list, tab and text and the samples it found.
  struct Last {
    QList<SampleTrackingModel> list;
    QString tab;
    QString needle;
    std::vector<int> shown;
  };
  Last m_last;
};

void PrintTo(const SampleRow &row, std::ostream *os);
