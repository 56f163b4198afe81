#pragma once
// Waits for a network reply to end. A reply can report finished() more than
// once (an abort while its last answer is already queued reports it again
// when that answer arrives); a waiter that stayed connected would then wake a
// coroutine that has already ended. This one wakes its coroutine once and
// lets go of the reply at that moment. A reply deleted unfinished wakes it
// (its body going) too, so nothing is left waiting for ever.
//
// By default the coroutine runs on at the next turn of the event loop, not
// inside the finished() report: a reply aborted by a deadline reports
// finished from inside abort(), and a coroutine that then ran to its end
// would delete its network manager, its replies and its deadline timer
// while each of them is still in the middle of a call.
#include <QIODevice>
#include <QPointer>

#include <coroutine>

class HttpReply;

class ReplyFinished {
public:
  // atOnce: inside the finished() report, for an owner that ends its
  // requests with abort() and needs them ended when abort() returns (the
  // REST client's shut-down), and whose reply outlives that call.
  enum class Wake { onNextTurn, atOnce };

  explicit ReplyFinished(HttpReply *reply, Wake wake = Wake::onNextTurn);

  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> waiter);
  void await_resume() const noexcept {}

private:
  HttpReply *m_reply;
  // Gone with the reply: nothing to wait for then.
  QPointer<QIODevice> m_body;
  Wake m_wake;
};
