#pragma once
// The application root: owns the one store and the one theme for the whole
// run and shows the loading page, the sign-in screen or the main view, chosen
// afresh whenever the store notifies.
#include "config/windows_profile.h"
#include "theme/erp_theme.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

class ErpStore;
class QVBoxLayout;

class QorLabErpApp : public QWidget {
  Q_OBJECT
public:
  enum class ViewKind { none, loading, signIn, main };

  // `store` may be given by tests; otherwise the root makes the one store.
  explicit QorLabErpApp(const WindowsAppProfile &profile, std::unique_ptr<ErpStore> store = nullptr,
                        QWidget *parent = nullptr);
  ~QorLabErpApp() override;

  ErpStore &store() { return *m_store; }
  const ErpThemeData &theme() const { return m_theme; }
  ViewKind viewKind() const { return m_kind; }
  QWidget *currentView() const { return m_view; }

  static constexpr int kImageCacheImages = 80;
  static constexpr int kImageCacheBytes = 20 * 1024 * 1024;

private:
  void scheduleRebuild();
  void rebuild();
  ViewKind wantedKind() const;

  // Declared first so it is destroyed last: every view goes before the store.
  std::unique_ptr<ErpStore> m_store;
  const WindowsAppProfile &m_profile;
  ErpThemeData m_theme;
  QVBoxLayout *m_layout;
  QPointer<QWidget> m_view;
  ViewKind m_kind = ViewKind::none;
  // Coalesces the store's notifications: one rebuild per event-loop turn.
  QTimer m_rebuildTimer;
};

// The page shown while the store restores a saved sign-in: a spinner and one
// line of text, nothing to click.
class ErpLoadingPage : public QWidget {
  Q_OBJECT
public:
  explicit ErpLoadingPage(QWidget *parent = nullptr);
  static constexpr QRgb kIndicatorColor = 0xFF0D9488;
};
