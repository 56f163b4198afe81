#pragma once
// The texts of the branches and cloud sync tab: the title with the branch
// count, the upload button's label (only while actions wait in the offline
// queue), the three workstation pills and one row per branch.
#include "models/catalog_records.h"
#include "models/session.h"

#include <QList>
#include <QString>
#include <optional>

class BranchesTabValues {
public:
  enum class Tone { blue, slate, green };

  struct Pill {
    QString text;
    Tone tone = Tone::blue;
    bool operator==(const Pill &) const = default;
  };

  struct Row {
    qint64 id = 0;
    bool isMain = false;
    QString title;
    QString subtitle;
    QString tag; // "MAIN LAB" (green) or "HUB" (blue)
    bool operator==(const Row &) const = default;
  };

  static QString title(qsizetype branchCount);
  // "Upload Queue (n)", or none while the queue is empty.
  static std::optional<QString> uploadLabel(int pendingCount);
  static QList<Pill> pills(const std::optional<LabSession> &session);
  static QList<Row> rows(const QList<BranchModel> &branches);
  static QString emptyText() { return QStringLiteral("Main Laboratory branch active."); }
};
