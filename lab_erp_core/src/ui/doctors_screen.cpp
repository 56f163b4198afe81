#include "ui/doctors_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

DoctorsScreen::DoctorsScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("DoctorsScreen"));
  PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::people), QStringLiteral("Referral Doctors"),
                         QStringLiteral("Referral doctors, commissions and payouts"));
  // The page opens on fresh doctors and commissions; the shell builds it anew
  // each time the page is entered.
  Async::startDetached(m_store.fetchDoctors());
}
