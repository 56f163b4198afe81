/*
 * Shows the lab's contact fields as editors tied to the shared settings state, and below them a
 * profile card for the signed-in user. The two halves are filled differently: the editors through
 * refreshEditors(), the card from the store's session by way of SettingsOverview::profile(). The
 * constructor only builds the widgets, so the card's name, email and role stay blank until
 * refresh() is called.
 */
#include "ui/settings/settings_identity_tab.h"

#include "pages/settings/settings_overview.h"
#include "services/store/store_view.h"
#include "theme/erp_components.h"
#include "theme/erp_theme.h"
#include "ui/settings/settings_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Places fields side by side, with a stretch of 1 for any field that has none listed. For two
// fields, {2, 1} gives the first about two thirds of the width; the default empty list treats all
// fields alike. The returned layout has no parent, so the caller must add it to another layout.
QHBoxLayout *rowOf(const QList<QWidget *> &fields, const QList<int> &stretches = {}) {
  auto *row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(14);
  for (int i = 0; i < fields.size(); ++i)
    row->addWidget(fields[i], i < stretches.size() ? stretches[i] : 1, Qt::AlignTop);
  return row;
}

// The drawing is held in the code as an SVG on a 24 by 24 grid, so its coordinates scale with the
// icon's size and no image file has to be supplied.
QIcon cameraIcon() {
  return ErpIcons::fromSvg(QByteArrayLiteral(
      "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' "
      "stroke-linecap='round' stroke-linejoin='round'><path d='M3 8h4l2-3h6l2 3h4v11H3z'/>"
      "<circle cx='12' cy='13' r='3.5'/></svg>"));
}
} // namespace

SettingsIdentityTab::SettingsIdentityTab(SettingsScreenState &state, const StoreView &store,
                                         std::function<void()> onStateChanged, QWidget *parent)
    : SettingsTab(state, store, std::move(onStateChanged), parent) {
  using SettingsWidgets::labeledField;
  using S = SettingsScreenState;
  setObjectName(QStringLiteral("settingsIdentityTab"));
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  column->addWidget(SettingsWidgets::sectionHeader(ErpIcons::glyph(ErpGlyph::medicalCase),
                                                   QStringLiteral("Official Laboratory Information")));
  // The lab name gets twice the stretch of the email.
  column->addLayout(rowOf(
      {labeledField(QStringLiteral("Laboratory Official Name"),
                    lineFor(&S::nameCtrl, QStringLiteral("settingsName"), QStringLiteral("e.g. Meron Pathology")), {},
                    true),
       labeledField(QStringLiteral("Public Contact Email"), lineFor(&S::emailCtrl, QStringLiteral("settingsEmail"),
                                                                    QStringLiteral("e.g. reports@meronlabs.in")))},
      {2, 1}));
  column->addLayout(rowOf({
      labeledField(QStringLiteral("Helpline Phone Number"),
                   lineFor(&S::phoneCtrl, QStringLiteral("settingsPhone"), QStringLiteral("e.g. +91 98200 12345"))),
      labeledField(QStringLiteral("City"), lineFor(&S::cityCtrl, QStringLiteral("settingsCity"), {})),
      labeledField(QStringLiteral("State / Province"), lineFor(&S::stateCtrl, QStringLiteral("settingsState"), {})),
      labeledField(QStringLiteral("Postal / PIN Code"),
                   lineFor(&S::pinCtrl, QStringLiteral("settingsPincode"), QStringLiteral("400001"))),
  }));
  column->addWidget(labeledField(
      QStringLiteral("Central Processing Facility Address"),
      textFor(&S::addrCtrl, QStringLiteral("settingsAddress"), QStringLiteral("Premises, Street, Landmark"), 2)));
  column->addSpacing(4);
  column->addWidget(SettingsWidgets::sectionHeader(ErpIcons::glyph(ErpGlyph::person),
                                                   QStringLiteral("Administrator Profile & Picture")));
  column->addWidget(buildProfileCard());
  column->addStretch(1);
}

// Builds the card and sets the three label pointers that refresh() writes through, so it has to
// run in the constructor, before any refresh. The avatar and the button keep their own width,
// while the text column between them has the stretch and takes the rest.
QWidget *SettingsIdentityTab::buildProfileCard() {
  auto *card = new ErpCardFrame;
  card->setObjectName(QStringLiteral("settingsProfileCard"));
  card->setRadius(10);
  card->setFill(erpColor(ErpColor::fillSubtle));
  card->setBorder(erpColor(ErpColor::border));
  auto *line = new QHBoxLayout(card);
  line->setContentsMargins(16, 14, 16, 14);
  line->setSpacing(14);
  auto *avatar = new ErpAvatarCircle(52, erpColor(ErpColor::primarySoft), erpColor(ErpColor::primary));
  avatar->setIcon(ErpIcons::glyph(ErpGlyph::person));
  line->addWidget(avatar, 0, Qt::AlignVCenter);
  auto *who = new QVBoxLayout;
  who->setSpacing(4);
  // Starts empty, like the email and role below, because the user is read from the session only in
  // refresh().
  m_userName = new ErpTextLabel(QString(), ErpText::cardTitle);
  m_userName->setObjectName(QStringLiteral("settingsProfileName"));
  who->addWidget(m_userName);
  auto *second = new QHBoxLayout;
  second->setSpacing(8);
  m_userEmail = new ErpTextLabel(QString(), ErpText::body);
  m_userEmail->setObjectName(QStringLiteral("settingsProfileEmail"));
  second->addWidget(m_userEmail);
  m_userRole = new StatusPill(QString(), erpColor(ErpColor::primary));
  m_userRole->setObjectName(QStringLiteral("settingsProfileRole"));
  second->addWidget(m_userRole);
  // Without this stretch the spare width would be spread over the email and the role; with it they
  // stay next to each other on the left.
  second->addStretch(1);
  who->addLayout(second);
  line->addLayout(who, 1);
  // Pictures are not uploaded from this workstation; the button is shown for
  // the look the lab knows from its other clients.
  auto *picture = new QPushButton(cameraIcon(), QStringLiteral("Profile Picture"));
  picture->setObjectName(QStringLiteral("settingsProfilePicture"));
  ErpTheme::setButtonKind(picture, ErpButtonKind::outlined);
  picture->setCursor(Qt::PointingHandCursor);
  line->addWidget(picture, 0, Qt::AlignVCenter);
  return card;
}

// Can be repeated at any time: it only overwrites texts and creates no widgets.
void SettingsIdentityTab::refresh() {
  refreshEditors();
  const std::optional<LabSession> &session = m_store.session();
  // Without a session a null pointer is passed, and profile() still has to return texts to show.
  // Otherwise the pointer leads into the store's own session object, so it is meant for this call
  // only and must not be kept.
  const SettingsProfile profile = SettingsOverview::profile(session ? &session->user : nullptr);
  m_userName->setText(profile.name);
  m_userEmail->setText(profile.email);
  m_userRole->setText(profile.role);
}
