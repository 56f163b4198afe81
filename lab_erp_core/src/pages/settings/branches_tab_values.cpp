/*
 * Builds the texts of the branches tab purely from the arguments, with no state kept between
 * calls.
 */
#include "pages/settings/branches_tab_values.h"

QString BranchesTabValues::title(qsizetype branchCount) {
  return QStringLiteral("Workstation Sync & Registered Branches (") + QString::number(branchCount) + QLatin1Char(')');
}

// A negative count is treated like an empty queue, so no label reads "(-1)".
std::optional<QString> BranchesTabValues::uploadLabel(int pendingCount) {
  if (pendingCount <= 0) return std::nullopt;
  return QStringLiteral("Upload Queue (") + QString::number(pendingCount) + QLatin1Char(')');
}

// Without a session the workstation and server pills stay in place and show "-", so the list keeps
// its length and order.
QList<BranchesTabValues::Pill> BranchesTabValues::pills(const std::optional<LabSession> &session) {
  const QString dash = QStringLiteral("-");
  return {{QStringLiteral("OS: Windows 11 Workstation"), Tone::blue},
          {QStringLiteral("Workstation: ") + (session ? session->workstationName : dash), Tone::slate},
          {QStringLiteral("Server: ") + (session ? session->baseUrl : dash), Tone::green}};
}

QList<BranchesTabValues::Row> BranchesTabValues::rows(const QList<BranchModel> &branches) {
  QList<Row> rows;
  rows.reserve(branches.size());
  for (const BranchModel &b : branches) {
    // The address wins over the phone; this text stays only when the branch has neither.
    QString subtitle = QStringLiteral("Active Location");
    if (b.address)
      subtitle = *b.address;
    else if (b.phone)
      subtitle = *b.phone;
    // A branch "North" with code "BR-7" is titled "North (BR-7)".
    rows.push_back({b.id, b.isMain, b.name + QStringLiteral(" (") + b.code + QLatin1Char(')'), subtitle,
                    b.isMain ? QStringLiteral("MAIN LAB") : QStringLiteral("HUB")});
  }
  return rows;
}
