#pragma once
// Waits for a network reply to end. A reply can report finished() more than
// once (an abort while its last answer is already queued reports it again
// when that answer arrives); a waiter that stayed connected would then wake a
// coroutine that has already ended. This one wakes its coroutine once and
// lets go of the reply at that moment. A reply deleted unfinished wakes it
// too, so nothing is left waiting for ever.
#include <QPointer>

#include <coroutine>

class QNetworkReply;

class ReplyFinished {
public:
  explicit ReplyFinished(QNetworkReply *reply);

  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> waiter);
  void await_resume() const noexcept {}

private:
  QPointer<QNetworkReply> m_reply;
};
