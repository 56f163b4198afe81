#include "ui/staff_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

StaffScreen::StaffScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("StaffScreen"));
  PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::person), QStringLiteral("Users & Permission"),
                         QStringLiteral("Staff accounts and roles"));
  // The staff list and its figures are fetched whenever the page is entered.
  Async::startDetached(m_store.fetchStaff());
}
