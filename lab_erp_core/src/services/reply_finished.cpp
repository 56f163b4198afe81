#include "services/reply_finished.h"
#include "services/http_transport.h"

#include <QCoreApplication>
#include <QTimer>

#include <array>
#include <memory>

ReplyFinished::ReplyFinished(HttpReply *reply, Wake wake)
    : m_reply(reply), m_body(reply ? reply->body() : nullptr), m_wake(wake) {}

bool ReplyFinished::await_ready() const noexcept { return !m_body || m_reply->isFinished(); }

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
  (*links)[0] = m_reply->onFinished(nullptr, wake);
  (*links)[1] = QObject::connect(m_body.data(), &QObject::destroyed, wake);
}
