#pragma once
// The sign-in page: e-mail and password, checked only when the user submits,
// handed to ErpStore::login. The store's busy flag and error message are
// shown on the card; the root swaps this screen for the shell on success.
#include "theme/erp_colors.h"

#include <QWidget>

class ErpButtonBusyRing;
class ErpStore;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QHBoxLayout;

class LoginScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(LoginScreen)
public:
  explicit LoginScreen(ErpStore &store, QWidget *parent = nullptr);

  static constexpr int kWideBreakpoint = 900;
  static constexpr int kNarrowCardMaxWidth = 460;
  static constexpr QRgb kAccent = ErpColor::success;

  // For tests and the screenshot tool.
  QLineEdit *emailField() const { return m_email; }
  QLineEdit *passwordField() const { return m_password; }
  QPushButton *signInButton() const { return m_signIn; }
  ErpButtonBusyRing *signInBusyRing() const { return m_busyRing; }
  bool showcaseVisible() const;
  QWidget *card() const { return m_card; }
  QWidget *showcase() const { return m_showcase; }
  QWidget *body() const { return m_body; }
  void submit();
  // Lays the body out for the width inside its insets (the viewport less 48).
  void applyLayoutForWidth(int bodyWidth);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  QWidget *buildTopBar();
  QWidget *buildLoginCard();
  QWidget *buildHeroShowcase();
  QWidget *buildFooterBar();
  void loadSavedEmail();
  bool validate();
  void refreshFromStore();

  ErpStore &m_store;
  QLineEdit *m_email = nullptr;
  QLineEdit *m_password = nullptr;
  QLabel *m_emailError = nullptr;
  QLabel *m_passwordError = nullptr;
  QWidget *m_errorBox = nullptr;
  QLabel *m_errorText = nullptr;
  QCheckBox *m_staySignedIn = nullptr;
  QPushButton *m_signIn = nullptr;
  ErpButtonBusyRing *m_busyRing = nullptr;
  QAction *m_eye = nullptr;
  bool m_obscurePassword = true;
  QWidget *m_body = nullptr;
  QHBoxLayout *m_row = nullptr;
  QWidget *m_showcase = nullptr;
  QWidget *m_card = nullptr;
};
