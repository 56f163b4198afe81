#include "qor_lab_erp_app.h"

#include "main_view_factory.h"
#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_text_label.h"
#include "ui/login_screen.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPixmapCache>
#include <QVBoxLayout>

namespace {
// A spinning ring, the loading page's only moving part.
class SpinnerRing : public QWidget {
public:
  explicit SpinnerRing(QColor color, QWidget *parent) : QWidget(parent), m_color(color) {
    setFixedSize(36, 36);
    setObjectName(QStringLiteral("loadingIndicator"));
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      m_angle = (m_angle + 6) % 360;
      update();
    });
    m_timer.start();
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.drawArc(r, -m_angle * 16, 270 * 16);
  }

private:
  QColor m_color;
  int m_angle = 0;
  QTimer m_timer;
};
} // namespace

ErpLoadingPage::ErpLoadingPage(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("loadingPage"));
  auto *layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(new SpinnerRing(QColor::fromRgba(kIndicatorColor), this), 0, Qt::AlignHCenter);
  layout->addSpacing(14);
  auto *text =
      new ErpTextLabel(QStringLiteral("Loading Qor Lab ERP Workstation..."), 14, 500, QColor(0xFF334155), this);
  text->setObjectName(QStringLiteral("loadingText"));
  layout->addWidget(text, 0, Qt::AlignHCenter);
  layout->addStretch();
}

QorLabErpApp::QorLabErpApp(const WindowsAppProfile &profile, std::unique_ptr<ErpStore> store, QWidget *parent)
    : QWidget(parent), m_store(std::move(store)), m_profile(profile), m_theme(ErpTheme::build()) {
  setObjectName(QStringLiteral("qorLabErpApp"));
  setWindowTitle(QStringLiteral("Qor Pathology Lab ERP (Win11)"));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Qt's pixmap cache is limited by size only; the 80-image count has no
  // counterpart there, the byte limit is what bounds memory.
  QPixmapCache::setCacheLimit(kImageCacheBytes / 1024);
  if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) m_theme.apply(*app);

  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_rebuildTimer.setSingleShot(true);
  m_rebuildTimer.setInterval(0);
  connect(&m_rebuildTimer, &QTimer::timeout, this, &QorLabErpApp::rebuild);

  if (!m_store) m_store = std::make_unique<ErpStore>();
  connect(m_store.get(), &ErpStore::changed, this, &QorLabErpApp::scheduleRebuild);
  rebuild();
  Async::startDetached(m_store->initialize());
}

QorLabErpApp::~QorLabErpApp() {
  m_rebuildTimer.stop();
  // Views go first: nothing on screen may outlive the store it shows.
  delete m_view.data();
  m_store->dispose();
  // Freed here rather than as a member, so the store ends its running
  // operations while the root is still whole.
  m_store.reset();
}

void QorLabErpApp::scheduleRebuild() {
  if (!m_rebuildTimer.isActive()) m_rebuildTimer.start();
}

QorLabErpApp::ViewKind QorLabErpApp::wantedKind() const {
  if (m_store->isInitializing()) return ViewKind::loading;
  if (!m_store->session()) return ViewKind::signIn;
  return ViewKind::main;
}

void QorLabErpApp::rebuild() {
  const ViewKind kind = wantedKind();
  // The child is replaced only when its kind changes; views refresh
  // themselves from the store's notifications otherwise.
  if (kind == m_kind && m_view) return;
  QWidget *next = nullptr;
  switch (kind) {
  case ViewKind::loading: next = new ErpLoadingPage(this); break;
  case ViewKind::signIn: next = new LoginScreen(*m_store, this); break;
  case ViewKind::main: next = orvanta::createMainView(*m_store, this); break;
  case ViewKind::none: return;
  }
  if (m_view) {
    m_layout->removeWidget(m_view);
    delete m_view.data();
  }
  m_view = next;
  m_kind = kind;
  m_layout->addWidget(next);
  next->show();
}
