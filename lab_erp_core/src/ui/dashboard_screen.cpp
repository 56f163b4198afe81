#include "ui/dashboard_screen.h"

#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

DashboardScreen::DashboardScreen(ErpStore &store, NavigateCallback onNavigate, OpenReportCallback onOpenReport,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_onNavigate(std::move(onNavigate)), m_onOpenReport(std::move(onOpenReport)) {
  setObjectName(QStringLiteral("DashboardScreen"));
  PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::home), QStringLiteral("Dashboard"),
                         QStringLiteral("Lab overview"));
}
