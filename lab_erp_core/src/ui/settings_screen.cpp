/*
 * Builds its whole content in the constructor: a page header that carries one button, a line of
 * text, and a stretch that holds both at the top. A press of the button runs the callback handed
 * in by the creator, so this widget needs no knowledge of how pages are switched.
 */
#include "ui/settings_screen.h"

#include "services/store/erp_store.h"
#include "theme/erp_components.h"

#include <QPushButton>
#include <QVBoxLayout>

SettingsScreen::SettingsScreen(ErpStore &store, std::function<void()> onOpenReports, QWidget *parent)
    : QWidget(parent), m_store(store), m_onOpenReports(std::move(onOpenReports)) {
  setObjectName(QStringLiteral("SettingsScreen"));
  m_reports = new QPushButton(ErpIcons::glyph(ErpGlyph::report), QStringLiteral("Reports Directory"));
  ErpTheme::setButtonKind(m_reports, ErpButtonKind::outlined);
  connect(m_reports, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a page made without a callback just ignores the
    // press.
    if (m_onOpenReports) m_onOpenReports();
  });
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  column->addWidget(new WebPageHeader(ErpIcons::glyph(ErpGlyph::settings), QStringLiteral("Settings"),
                                      QStringLiteral("Laboratory identity, printing and sync"),
                                      QStringLiteral("Settings"), {m_reports}));
  column->addWidget(new ErpTextLabel(QStringLiteral("This page will be available in an upcoming update."), 13, 500,
                                     QColor::fromRgba(0xFF64748B)));
  column->addStretch(1);
}
