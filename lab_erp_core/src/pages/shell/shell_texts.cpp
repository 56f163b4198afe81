/*
 * Stateless helpers that turn session values, dashboard figures and the queue length into text or
 * a small number; none calls another or keeps anything between calls.
 */
#include "pages/shell/shell_texts.h"

#include <QLocale>

QString shellLabDisplayName(const QString &labName) {
  if (labName.toLower().contains(QStringLiteral("pathology"))) return labName;
  return labName + QStringLiteral(" Pathology");
}

QString shellRoleLabel(bool isSuperAdmin, const QStringList &roles) {
  if (isSuperAdmin) return QStringLiteral("Super Admin");
  if (!roles.isEmpty()) return roles.first();
  return QStringLiteral("Administrator");
}

QString shellAvatarLetter(const QString &name) {
  if (name.isEmpty()) return QStringLiteral("A");
  return name.left(1).toUpper();
}

QString shellSyncPillText(bool offline, int queued) {
  if (!offline && queued == 0) return QString();
  // A non-empty queue wins over being offline: three queued changes read "Sync 3 Queued" in both
  // states.
  if (queued == 0) return QStringLiteral("Offline");
  return QStringLiteral("Sync %1 Queued").arg(queued);
}

// Counts kinds of alert, not items: 40 pending reports and no low stock give 1.
int shellNotificationBadge(const DashboardData &dashboard) {
  return (dashboard.pendingReportsCount > 0 ? 1 : 0) + (dashboard.lowStockCount > 0 ? 1 : 0);
}

QString shellDateText(const QDate &date) {
  // The fixed locale keeps month names English on every machine.
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dd MMM yyyy"));
}

QString shellTenantText(qint64 labId, const QString &labCode) {
  return QStringLiteral("Tenant: #%1 • Code: %2").arg(labId).arg(labCode);
}
