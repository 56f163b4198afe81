// The texts and counts of the shell's frame.
#include "pages/shell/shell_texts.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

TEST(ShellTextsTest, LabNameRoleAndAvatar) {
  EXPECT_EQ(shellLabDisplayName(QStringLiteral("Sunrise Labs")), QStringLiteral("Sunrise Labs Pathology"));
  // The word is found in any case and anywhere in the name, so no second "Pathology" is added.
  EXPECT_EQ(shellLabDisplayName(QStringLiteral("Central PATHOLOGY Centre")),
            QStringLiteral("Central PATHOLOGY Centre"));
  // The super admin flag wins over the listed roles. Without it the first role is shown as it is
  // written, and an empty list gives "Administrator".
  EXPECT_EQ(shellRoleLabel(true, {QStringLiteral("lab_tech")}), QStringLiteral("Super Admin"));
  EXPECT_EQ(shellRoleLabel(false, {QStringLiteral("lab_tech"), QStringLiteral("x")}), QStringLiteral("lab_tech"));
  EXPECT_EQ(shellRoleLabel(false, {}), QStringLiteral("Administrator"));
  EXPECT_EQ(shellAvatarLetter(QString()), QStringLiteral("A"));
  EXPECT_EQ(shellAvatarLetter(QStringLiteral("ravi")), QStringLiteral("R"));
  EXPECT_EQ(shellDateText(QDate(2026, 3, 5)), QStringLiteral("05 Mar 2026"));
  EXPECT_EQ(shellTenantText(7, QStringLiteral("QOR")), QStringLiteral("Tenant: #7 • Code: QOR"));
}

TEST(ShellTextsTest, SyncPillAndBellCount) {
  struct Pill {
    bool offline;
    int queued;
    const char *text;
  };
  // The queue wins over the connection state: with 3 waiting, an offline shell shows the count and
  // not "Offline". Online with nothing queued gives an empty text.
  for (const Pill &c : {Pill{false, 0, ""}, Pill{true, 0, "Offline"}, Pill{true, 3, "Sync 3 Queued"},
                        Pill{false, 1, "Sync 1 Queued"}}) {
    EXPECT_EQ(shellSyncPillText(c.offline, c.queued), QString::fromUtf8(c.text)) << c.offline << " " << c.queued;
  }
  struct Badge {
    qint64 pending, lowStock;
    int count;
  };
  // The badge counts kinds of notice, not items: 4 pending reports and 2 low stock items make 2,
  // not 6. Negative counts add nothing.
  for (const Badge &c : {Badge{0, 0, 0}, Badge{4, 0, 1}, Badge{0, 2, 1}, Badge{4, 2, 2}, Badge{-1, -5, 0}}) {
    DashboardData d;
    d.pendingReportsCount = c.pending;
    d.lowStockCount = c.lowStock;
    EXPECT_EQ(shellNotificationBadge(d), c.count) << c.pending << " " << c.lowStock;
  }
}
