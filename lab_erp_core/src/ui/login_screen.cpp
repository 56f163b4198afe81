/*
 * Builds the sign-in page and keeps it in step with the store. The constructor puts a top bar, a
 * scrolling body and a footer in one column; the body holds the showcase and the login card side
 * by side, or the card alone when narrow. submit() validates the fields and starts the store's
 * login without awaiting it. The outcome comes back through the store's changed signal, on which
 * refreshFromStore redraws the error box and the button. The build methods fill the member
 * pointers that the refresh and layout methods use, so they have to run first.
 */
#include "ui/login_screen.h"

#include "config/build_settings.h"
#include "config/windows_profile.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_card_frame.h"
#include "theme/erp_icon_view.h"
#include "theme/erp_icons.h"
#include "theme/erp_pill_label.h"
#include "theme/erp_text_label.h"
#include "theme/erp_theme.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr QRgb kGrey = ErpColor::textMuted;
constexpr QRgb kDark = ErpColor::text;
constexpr QRgb kLightGreen = ErpColor::successTint;
constexpr QRgb kErrorFill = ErpColor::errorTint;
constexpr QRgb kErrorText = ErpColor::error;

// Makes a label in the theme's font and given colour. Both branches return a QLabel, so callers
// can change the text later without knowing which kind they hold.
QLabel *plainLabel(const QString &text, double px, int weight, QRgb color, QWidget *parent, bool wrap = false) {
  if (wrap) {
    // Wrapped, the program's label is a QLabel that remembers its heights:
    // the screen's nested layouts ask each paragraph for the same few
    // widths dozens of times while it is first laid out.
    auto *l = new ErpTextLabel(text, px, weight, erpColor(color), parent);
    l->setWordWrap(true);
    return l;
  }
  auto *l = new QLabel(text, parent);
  // Plain text keeps Qt from guessing at rich text, so a "<" in the string is shown as it is.
  l->setTextFormat(Qt::PlainText);
  l->setFont(ErpTheme::font(px, weight));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, erpColor(color));
  l->setPalette(pal);
  l->setWordWrap(wrap);
  return l;
}

// A tinted box with an icon and one line of text (offline notice, error,
// support line).
QWidget *noticeBox(ErpGlyph glyph, QLabel *text, QRgb fill, QRgb iconColor, QWidget *parent) {
  // The label comes in with another parent and is moved into the box, which then owns it. The icon
  // is aligned to the top, so it stays beside the first line when the text wraps.
  auto *box = new ErpCardFrame(parent);
  box->setRadius(10);
  box->setFill(erpColor(fill));
  auto *row = new QHBoxLayout(box);
  row->setContentsMargins(12, 10, 12, 10);
  row->setSpacing(10);
  row->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 18, erpColor(iconColor), box), 0, Qt::AlignTop);
  text->setParent(box);
  row->addWidget(text, 1);
  return box;
}

// Makes a line edit with a leading icon. The icon is a QAction, for which QLineEdit creates a tool
// button of its own; the loop reaches that button to name it and take it out of the tab order. It
// touches every tool button present, so actions that need their own name, such as the password
// eye, have to be added after this returns.
QLineEdit *textField(const QString &hint, ErpGlyph glyph, const QString &accessibleName, QWidget *parent) {
  auto *edit = new QLineEdit(parent);
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(accessibleName);
  edit->setMinimumHeight(44);
  QAction *icon = edit->addAction(ErpIcons::glyph(glyph, erpColor(kGrey)), QLineEdit::LeadingPosition);
  // The icon only marks the field: named for screen readers, never focused.
  icon->setText(accessibleName);
  for (QToolButton *button : edit->findChildren<QToolButton *>()) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(accessibleName);
  }
  return edit;
}

} // namespace

// Order matters here: the card and showcase must exist before the store is connected and the first
// refresh and layout run, because those use their pointers unchecked.
LoginScreen::LoginScreen(ErpStore &store, QWidget *parent) : QWidget(parent), m_store(store) {
  setObjectName(QStringLiteral("loginScreen"));
  setAutoFillBackground(true);
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTopBar());

  auto *scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("loginBodyScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto *body = new ErpCardFrame(scroll);
  body->setRadius(0);
  body->setDiagonalGradient({erpColor(ErpColor::successFaint), erpColor(ErpColor::fill)});
  m_body = body;
  m_body->setObjectName(QStringLiteral("loginBody"));
  // In the scroll area while still empty: given its content, the scroll
  // area measured all of it at once for the few pixels it has before it is
  // shown, laying every wrapped text out in narrow lines for nothing (7 ms
  // of a 10 ms build); filled afterwards, it is measured once, at its size.
  scroll->setWidget(m_body);
  auto *bodyLayout = new QVBoxLayout(m_body);
  bodyLayout->setContentsMargins(24, 20, 24, 20);
  auto *centre = new QWidget(m_body);
  centre->setMaximumWidth(1080);
  // The stretch factors 6 and 5 share the width left after the spacing. At the full 1080 that is
  // 1052, so about 574 for the showcase and 478 for the card, as far as their size limits allow.
  m_row = new QHBoxLayout(centre);
  m_row->setContentsMargins(0, 0, 0, 0);
  m_row->setSpacing(28);
  m_showcase = buildHeroShowcase();
  m_showcase->setParent(centre);
  m_card = buildLoginCard();
  m_card->setParent(centre);
  m_row->addWidget(m_showcase, 6);
  m_row->addWidget(m_card, 5);
  bodyLayout->addStretch();
  bodyLayout->addWidget(centre, 0, Qt::AlignHCenter);
  bodyLayout->addStretch();
  // The viewport is watched rather than this widget, because its width already leaves out a
  // vertical scroll bar when one takes up room.
  scroll->viewport()->installEventFilter(this);
  column->addWidget(scroll, 1);
  column->addWidget(buildFooterBar());

  // The signal reports later changes only, so one refresh is run by hand to show the store's
  // present state; it also hides the error box when there is no message.
  connect(&m_store, &ErpStore::changed, this, &LoginScreen::refreshFromStore);
  refreshFromStore();
  // A starting layout until the viewport reports its real size: 1366 is above the breakpoint, so
  // the showcase is shown and the centre is 1080 wide.
  applyLayoutForWidth(1366);
  // Focus once the window is shown (setFocus before that is lost).
  QTimer::singleShot(0, m_email, [e = m_email] { e->setFocus(); });
  loadSavedEmail();
}

// Asks for the hidden flag, not isVisible(), which would be false for as long as the window itself
// is not shown.
bool LoginScreen::showcaseVisible() const { return !m_showcase->isHidden(); }

// The 48 taken off is the body layout's left and right inset of 24 each. A viewport of 948
// therefore gives 900 and still counts as wide, while 947 gives 899 and drops the showcase. The
// event is passed on, so the viewport still handles its own resize.
bool LoginScreen::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Resize) {
    if (auto *w = qobject_cast<QWidget *>(watched)) applyLayoutForWidth(w->width() - 48);
  }
  return QWidget::eventFilter(watched, event);
}

// Chooses between two columns and the card alone. The centre is added with AlignHCenter, which
// would leave it at its size hint, so its width is fixed here on each call. A body width of 1366
// gives 1080, 1000 gives 1000, 800 gives 460 and 400 gives 400. It relies on the card's parent
// being that centre widget.
void LoginScreen::applyLayoutForWidth(int bodyWidth) {
  const bool wide = bodyWidth >= kWideBreakpoint;
  m_showcase->setHidden(!wide);
  auto *centre = m_card->parentWidget();
  if (wide) {
    // Lifts the cap set by the narrow layout; without this the card would stay at 460 after the
    // window is widened again.
    m_card->setMaximumWidth(QWIDGETSIZE_MAX);
    centre->setFixedWidth(std::min(bodyWidth, 1080));
  } else {
    m_card->setMaximumWidth(kNarrowCardMaxWidth);
    centre->setFixedWidth(std::min(bodyWidth, kNarrowCardMaxWidth));
  }
}

QWidget *LoginScreen::buildTopBar() {
  auto *bar = new ErpCardFrame(this);
  bar->setObjectName(QStringLiteral("loginTopBar"));
  bar->setFill(Qt::white);
  bar->setFixedHeight(58);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 0, 24, 0);
  row->setSpacing(0);
  auto *tile = new ErpCardFrame(bar);
  tile->setFixedSize(34, 34);
  tile->setRadius(9);
  tile->setFill(erpColor(kAccent));
  auto *tileLayout = new QHBoxLayout(tile);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  tileLayout->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::science), 20, Qt::white, tile), 0, Qt::AlignCenter);
  row->addWidget(tile);
  row->addSpacing(10);
  row->addWidget(new ErpTextLabel(QStringLiteral("QOR"), 18, 900, erpColor(kDark), bar));
  row->addSpacing(8);
  auto *portal = new ErpTextLabel(QStringLiteral("Diagnostic Portal"), 13, 400, erpColor(kGrey), bar);
  // The stretch on this label pushes the workstation badge to the right edge.
  row->addWidget(portal, 1);
  const auto &profile = WindowsAppProfile::instance();
  auto *badge = new ErpPillLabel(profile.displayLabel, 11.5, 700, erpColor(kAccent), Qt::white, 999,
                                 QMarginsF(10, 5, 10, 5), bar);
  badge->setBorder(erpColor(kAccent));
  badge->setObjectName(QStringLiteral("workstationBadge"));
  row->addWidget(badge);
  return bar;
}

// Builds the card from top to bottom and sets the field, error and button members. The error box
// and the gap below it are not hidden here; refreshFromStore decides that.
QWidget *LoginScreen::buildLoginCard() {
  auto *card = new ErpCardFrame(this);
  card->setObjectName(QStringLiteral("loginCard"));
  card->setRadius(24);
  card->setFill(Qt::white);
  card->setBorder(erpColor(ErpColor::border));
  card->setShadow({withAlphaFraction(Qt::black, 0.08), 14, 32});
  auto *outer = new QVBoxLayout(card);
  // The frame's shadow takes its room inside the widget, so its margins are added to the inner
  // padding of 28. The values repeat those given to setShadow above and have to change with them.
  const QMargins shadow = ErpBoxShadow{withAlphaFraction(Qt::black, 0.08), 14, 32}.margins();
  outer->setContentsMargins(28 + shadow.left(), 28 + shadow.top(), 28 + shadow.right(), 28 + shadow.bottom());
  outer->setSpacing(0);

  auto *header = new QHBoxLayout;
  header->setSpacing(12);
  auto *tile = new ErpCardFrame(card);
  tile->setFixedSize(44, 44);
  tile->setRadius(12);
  tile->setFill(erpColor(kLightGreen));
  auto *tileLayout = new QHBoxLayout(tile);
  tileLayout->setContentsMargins(0, 0, 0, 0);
  tileLayout->addWidget(new ErpIconView(ErpIcons::glyph(ErpGlyph::lock), 22, erpColor(kAccent), tile), 0,
                        Qt::AlignCenter);
  header->addWidget(tile);
  auto *titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(plainLabel(QStringLiteral("Sign In to Portal"), 21, 800, kDark, card));
  titles->addWidget(plainLabel(QStringLiteral("Enter your laboratory credentials below."), 12.5, 400, kGrey, card));
  header->addLayout(titles, 1);
  outer->addLayout(header);
  outer->addSpacing(14);

  auto *notice = plainLabel(BuildSettings::offlineNotice(), 12, 500, ErpColor::successText, card, true);
  outer->addWidget(noticeBox(ErpGlyph::cloudOff, notice, kLightGreen, kAccent, card));
  outer->addSpacing(14);

  m_errorText = plainLabel(QString(), 12.5, 600, kErrorText, card, true);
  m_errorText->setObjectName(QStringLiteral("loginErrorText"));
  m_errorBox = noticeBox(ErpGlyph::error, m_errorText, kErrorFill, kErrorText, card);
  m_errorBox->setObjectName(QStringLiteral("loginErrorBox"));
  outer->addWidget(m_errorBox);
  // The gap is a widget and not layout spacing, so that it can be hidden together with the error
  // box. refreshFromStore finds it by its object name, which must stay the same in both places.
  auto *errorGap = new QWidget(card);
  errorGap->setFixedHeight(14);
  errorGap->setObjectName(QStringLiteral("loginErrorGap"));
  outer->addWidget(errorGap);

  auto *emailLabel = plainLabel(QStringLiteral("Email Address"), 13, 600, ErpColor::textSecondary, card);
  outer->addWidget(emailLabel);
  outer->addSpacing(6);
  m_email = textField(QStringLiteral("reception@yourlab.in"), ErpGlyph::mail, QStringLiteral("Email Address"), card);
  m_email->setObjectName(QStringLiteral("loginEmail"));
  // A hint for on-screen keyboards only; it does not restrict what can be entered. The check is in
  // validate().
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  emailLabel->setBuddy(m_email);
  outer->addWidget(m_email);
  m_emailError = plainLabel(QString(), 12, 500, kErrorText, card);
  m_emailError->setObjectName(QStringLiteral("loginEmailError"));
  // Hidden widgets take no room in the layout, so the form closes up until validate() shows a
  // message.
  m_emailError->hide();
  outer->addWidget(m_emailError);
  outer->addSpacing(15);

  auto *passwordLabel = plainLabel(QStringLiteral("Password"), 13, 600, ErpColor::textSecondary, card);
  outer->addWidget(passwordLabel);
  outer->addSpacing(6);
  m_password = textField(QStringLiteral("Enter your password"), ErpGlyph::lock, QStringLiteral("Password"), card);
  m_password->setObjectName(QStringLiteral("loginPassword"));
  m_password->setEchoMode(QLineEdit::Password);
  passwordLabel->setBuddy(m_password);
  m_eye = m_password->addAction(ErpIcons::glyph(ErpGlyph::eyeOff, erpColor(kGrey)), QLineEdit::TrailingPosition);
  m_eye->setObjectName(QStringLiteral("loginPasswordEye"));
  // The eye button is a control: it is named after what it does next.
  const auto nameEye = [this] {
    const QString name = m_obscurePassword ? QStringLiteral("Show password") : QStringLiteral("Hide password");
    m_eye->setText(name);
    m_eye->setToolTip(name);
    // The field also has a button for the lock icon. Comparing the default action picks out the
    // eye, so the lock keeps its own name.
    for (QToolButton *button : m_password->findChildren<QToolButton *>()) {
      if (button->defaultAction() == m_eye) button->setAccessibleName(name);
    }
  };
  nameEye();
  // The flag is flipped first, because echo mode, icon and name are all derived from it. nameEye
  // is captured by copy, since the local one is gone once the card has been built.
  connect(m_eye, &QAction::triggered, this, [this, nameEye] {
    m_obscurePassword = !m_obscurePassword;
    m_password->setEchoMode(m_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    m_eye->setIcon(ErpIcons::glyph(m_obscurePassword ? ErpGlyph::eyeOff : ErpGlyph::eye, erpColor(kGrey)));
    nameEye();
  });
  outer->addWidget(m_password);
  m_passwordError = plainLabel(QString(), 12, 500, kErrorText, card);
  m_passwordError->setObjectName(QStringLiteral("loginPasswordError"));
  m_passwordError->hide();
  outer->addWidget(m_passwordError);
  outer->addSpacing(12);

  m_staySignedIn = new QCheckBox(QStringLiteral("Stay signed in on this workstation"), card);
  m_staySignedIn->setObjectName(QStringLiteral("loginStaySignedIn"));
  m_staySignedIn->setChecked(true);
  outer->addWidget(m_staySignedIn);
  outer->addSpacing(14);

  m_signIn = new QPushButton(QStringLiteral("Sign In"), card);
  m_signIn->setObjectName(QStringLiteral("loginSubmit"));
  m_signIn->setFixedHeight(46);
  m_signIn->setCursor(Qt::PointingHandCursor);
  ErpTheme::setButtonKind(m_signIn, ErpButtonKind::filled);
  ErpTheme::setButtonColors(m_signIn, erpColor(kAccent), Qt::white, erpColor(ErpHue::emerald300));
  ErpTheme::setButtonRadius(m_signIn, 10);
  m_signIn->setFont(ErpTheme::font(14, 700));
  m_signIn->setIconSize(QSize(18, 18));
  m_busyRing = new ErpButtonBusyRing(m_signIn, Qt::white);
  outer->addWidget(m_signIn);
  outer->addSpacing(16);

  const QString support = QStringLiteral("Support: ") + BuildSettings::supportPhone() + QStringLiteral(" · ") +
                          BuildSettings::supportEmail();
  auto *supportText = plainLabel(support, 12, 500, ErpHue::slate600, card);
  supportText->setObjectName(QStringLiteral("loginSupport"));
  outer->addWidget(noticeBox(ErpGlyph::phone, supportText, ErpColor::fill, kGrey, card));

  // Return in the e-mail field moves on to the password; Return there takes the same path as a
  // click on the button.
  connect(m_email, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
  connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submit);
  connect(m_signIn, &QPushButton::clicked, this, &LoginScreen::submit);
  return card;
}

// Builds the dark panel beside the card. As on the card, the shadow's margins are added to the
// padding, here 34, so the content keeps its distance from the painted edge.
QWidget *LoginScreen::buildHeroShowcase() {
  auto *panel = new ErpCardFrame(this);
  panel->setObjectName(QStringLiteral("loginShowcase"));
  panel->setRadius(24);
  panel->setDiagonalGradient({erpColor(ErpColor::text), erpColor(ErpHue::emerald900)});
  const ErpBoxShadow shadow{withAlphaFraction(erpColor(ErpHue::emerald900), 0.25), 16, 36};
  panel->setShadow(shadow);
  const QMargins m = shadow.margins();
  auto *col = new QVBoxLayout(panel);
  col->setContentsMargins(34 + m.left(), 34 + m.top(), 34 + m.right(), 34 + m.bottom());
  col->setSpacing(0);
  const auto &profile = WindowsAppProfile::instance();
  auto *pill = new ErpPillLabel(QStringLiteral("QOR PATHOLOGY MANAGEMENT · ") + profile.displayLabel, 11, 700,
                                erpColor(ErpHue::emerald300), withAlphaFraction(erpColor(ErpHue::emerald500), 0.15),
                                999, QMarginsF(10, 5, 10, 5), panel);
  col->addWidget(pill, 0, Qt::AlignLeft);
  col->addSpacing(20);
  col->addWidget(plainLabel(QStringLiteral("Precision Diagnostics."), 28, 800, ErpColor::white, panel));
  col->addWidget(plainLabel(QStringLiteral("Effortless Lab Control."), 28, 800, ErpColor::white, panel));
  col->addSpacing(14);
  // Only the host name goes into the sentence, without scheme, port or path.
  const QString host = QUrl(BuildSettings::defaultBaseUrl()).host();
  auto *para = plainLabel(
      QStringLiteral("Manage patient registrations, one-page billing & test entry, barcoded sample pipelines, "
                     "verified NABL reports, referral commissions, and accounting — synced live with ") +
          host + QStringLiteral("."),
      13.5, 400, ErpColor::borderStrong, panel, true);
  para->setObjectName(QStringLiteral("loginShowcaseParagraph"));
  col->addWidget(para);
  col->addSpacing(24);
  const std::pair<ErpGlyph, const char *> rows[] = {
      {ErpGlyph::bolt, "1-page high-density Test Entry, Discount & Instant Bill Print"},
      {ErpGlyph::qrScanner, "Real-time sample pipeline, Test Master & Diagnostic Reporting"},
      {ErpGlyph::print, "NABL A4 reports, offline queue cache & desktop printing"},
  };
  bool first = true;
  for (const auto &[glyph, text] : rows) {
    // The gap goes before each row but the first, which already has the 24 above it; three rows
    // get two gaps of 10.
    if (!first) col->addSpacing(10);
    first = false;
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new ErpIconView(ErpIcons::glyph(glyph), 17, erpColor(ErpHue::emerald300), panel));
    row->addWidget(plainLabel(QString::fromUtf8(text), 12.5, 500, ErpColor::border, panel, true), 1);
    col->addLayout(row);
  }
  // Takes up spare height at the bottom, so the rows stay together when the panel is taller than
  // its content.
  col->addStretch();
  return panel;
}

QWidget *LoginScreen::buildFooterBar() {
  auto *bar = new ErpCardFrame(this);
  bar->setObjectName(QStringLiteral("loginFooter"));
  bar->setFill(Qt::white);
  auto *row = new QHBoxLayout(bar);
  row->setContentsMargins(24, 10, 24, 10);
  // The stretch on the notice keeps the host label at the right edge.
  row->addWidget(new ErpTextLabel(BuildSettings::productNotice(), 11.5, 400, erpColor(kGrey), bar), 1);
  const QString host = QStringLiteral("Host OS: ") + QSysInfo::prettyProductName() + QStringLiteral(" (") +
                       WindowsAppProfile::instance().shortLabel + QStringLiteral(")");
  auto *hostLabel = new ErpTextLabel(host, 11.5, 500, erpColor(kGrey), bar);
  hostLabel->setObjectName(QStringLiteral("loginHostOs"));
  row->addWidget(hostLabel);
  return bar;
}

// The coroutine lambda captures nothing and takes the screen and the store as parameters.
// Parameters are copied into the coroutine frame, whereas captures would live in the lambda
// object, which is gone when this method returns, possibly before the load has finished.
void LoginScreen::loadSavedEmail() {
  // Started on creation, not awaited: the screen may be gone when the file
  // has been read, and a text the user began to type is never replaced.
  auto load = [](QPointer<LoginScreen> self, ErpStore *store) -> QCoro::Task<> {
    QCoro::Task<std::optional<QString>> loading = store->loadLastEmail();
    const std::optional<QString> email = co_await std::move(loading);
    // The QPointer is tested first, as it is null once the screen is destroyed and m_email must
    // not be reached then. No saved value and an empty one both leave the field alone.
    if (!self || !email || email->isEmpty() || !self->m_email->text().isEmpty()) co_return;
    self->m_email->setText(*email);
  };
  Async::startDetached(load(QPointer<LoginScreen>(this), &m_store));
}

// Checks both fields before returning, so both messages can show at once, and a field that is now
// right loses its old message. The e-mail test is rough: something besides blanks, with an "@" in
// it. "lab" fails and "a@b" passes.
bool LoginScreen::validate() {
  const QString email = m_email->text();
  const bool emailOk = !email.trimmed().isEmpty() && email.contains(QLatin1Char('@'));
  m_emailError->setText(emailOk ? QString() : QStringLiteral("Please enter a valid email address"));
  m_emailError->setVisible(!emailOk);
  // The password is not trimmed, so one made of spaces counts as filled in.
  const bool passwordOk = !m_password->text().isEmpty();
  m_passwordError->setText(passwordOk ? QString() : QStringLiteral("Please enter your password"));
  m_passwordError->setVisible(!passwordOk);
  return emailOk && passwordOk;
}

// The e-mail goes out without surrounding blanks and the password exactly as typed. The login is
// not awaited; its progress and errors reach the card through refreshFromStore.
void LoginScreen::submit() {
  if (!validate()) return;
  Async::startDetached(m_store.login(m_store.baseUrl(), m_email->text().trimmed(), m_password->text(),
                                     WindowsAppProfile::instance().defaultWorkstationName(),
                                     m_staySignedIn->isChecked()));
}

// Rewrites the error area and the button completely from the store, so it can run any number of
// times and in any state. A missing message and an empty one both count as no error.
void LoginScreen::refreshFromStore() {
  const auto &message = m_store.errorMessage();
  const bool hasError = message.has_value() && !message->isEmpty();
  m_errorText->setText(hasError ? *message : QString());
  m_errorBox->setVisible(hasError);
  // Box and gap are shown and hidden together; otherwise 14 empty pixels would stay above the
  // e-mail label.
  if (auto *gap = m_card->findChild<QWidget *>(QStringLiteral("loginErrorGap"))) gap->setVisible(hasError);
  const bool busy = m_store.isBusy();
  // The button is disabled while the store is busy, whatever the store is busy with, and enabled
  // again by the first change that finds it idle.
  m_signIn->setEnabled(!busy);
  m_signIn->setText(busy ? QStringLiteral("Signing in...") : QStringLiteral("Sign In"));
  m_busyRing->setBusy(busy, ErpIcons::glyph(ErpGlyph::person, Qt::white));
}
