#include "services/reply_finished.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QTimer>

#include <array>
#include <memory>

ReplyFinished::ReplyFinished(QNetworkReply *reply, Wake wake) : m_reply(reply), m_wake(wake) {}

bool ReplyFinished::await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }

void ReplyFinished::await_suspend(std::coroutine_handle<> waiter) {
  // Both connections go before the coroutine runs on, so neither a second
  // finished() nor the reply's deletion afterwards can reach it.
  auto links = std::make_shared<std::array<QMetaObject::Connection, 2>>();
  const bool atOnce = m_wake == Wake::atOnce;
  auto wake = [waiter, links, atOnce] {
    if (!(*links)[0]) return; // already woken
    for (QMetaObject::Connection &c : *links) QObject::disconnect(c);
    *links = {};
    if (atOnce)
      waiter.resume();
    else
      QTimer::singleShot(0, QCoreApplication::instance(), [waiter] { waiter.resume(); });
  };
  QNetworkReply *reply = m_reply.data();
  (*links)[0] = QObject::connect(reply, &QNetworkReply::finished, wake);
  (*links)[1] = QObject::connect(reply, &QObject::destroyed, wake);
}
