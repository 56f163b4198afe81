#pragma once
// The texts and counts the shell's frame shows, from the session, the store's
// figures and its queue.
#include "models/summary_records.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The sidebar's name of the lab: the name itself when it already says
// "pathology" (in any case), else the name followed by " Pathology".
QString shellLabDisplayName(const QString &labName);
// "Super Admin", else the first role, else "Administrator".
QString shellRoleLabel(bool isSuperAdmin, const QStringList &roles);
// The avatar's letter: the name's first character upper-cased, "A" without a name.
QString shellAvatarLetter(const QString &name);
// The sync pill: empty (hidden) while online with nothing queued, "Offline"
// with nothing queued, else "Sync N Queued".
QString shellSyncPillText(bool offline, int queued);
// The bell's count: one for pending reports, one for low stock.
int shellNotificationBadge(const DashboardData &dashboard);
// The top bar's date: "14 Dec 2026".
QString shellDateText(const QDate &date);
// The footer's tenant line: "Tenant: #7 • Code: QOR".
QString shellTenantText(qint64 labId, const QString &labCode);
