/*
 * Builds the page as a placeholder and starts the store's sample fetch detached, so the
 * constructor returns without waiting for it or reading its result.
 */
#include "ui/samples_screen.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_icons.h"
#include "ui/page_placeholder.h"

SamplesScreen::SamplesScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("SamplesScreen"));
  PagePlaceholder::build(this, ErpIcons::glyph(ErpGlyph::qrScanner), QStringLiteral("Sample Tracking"), QStringLiteral("Collected specimens and their pipeline"));
  Async::startDetached(m_store.fetchSamples());
}
