#include "main_view_factory.h"

#include "services/async_util.h"
#include "services/store/erp_store.h"
#include "theme/erp_text_label.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

// Stand-in main view until the shell joins: shows who is signed in and offers
// sign-out, so the whole sign-in road can be used and tested.
QWidget *createMainView(ErpStore &store, QWidget *parent) {
  auto *view = new QWidget(parent);
  view->setObjectName(QStringLiteral("mainView"));
  auto *layout = new QVBoxLayout(view);
  const QString who = store.session() ? store.session()->user.name + QStringLiteral(" · ") + store.session()->lab.name
                                      : QString();
  layout->addStretch();
  layout->addWidget(new ErpTextLabel(who, 16, 600, QColor(0xFF0F172A), view), 0, Qt::AlignHCenter);
  auto *out = new QPushButton(QStringLiteral("Sign Out"), view);
  out->setObjectName(QStringLiteral("signOutButton"));
  QObject::connect(out, &QPushButton::clicked, view, [&store] { Async::startDetached(store.logout()); });
  layout->addWidget(out, 0, Qt::AlignHCenter);
  layout->addStretch();
  return view;
}

} // namespace orvanta
