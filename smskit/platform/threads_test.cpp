/*
 * Exercises threads, the main thread's queue, events and locks with real worker threads, while the
 * test body plays the main thread. TFnThread runs a lambda as its Execute, and the lambda shares
 * locals with the test by reference. Those locals are declared before the thread object, so its
 * destructor stops and joins the worker while they still exist. Events mark the point a worker has
 * reached wherever the next step depends on it.
 */
#include "smskit/platform/threads.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <thread>
#include <vector>
#include <stdexcept>

#include "smskit/platform/exceptions.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

// A thread running a function; the function gets the thread to look at its termination flag.
class TFnThread : public TThread {
 public:
  explicit TFnThread(std::function<int(TFnThread&)> body) : body_(std::move(body)) {}
  // Stops the thread here because Execute uses `body_` and `Wake`, which are gone by the time the
  // base destructor runs. A self-freeing thread is skipped, as WaitFor would raise EThread.
  ~TFnThread() override {
    Terminate();
    if (!GetFreeOnTerminate()) WaitFor();
  }
  bool StopRequested() const { return Terminated(); }
  TEvent Wake;

 protected:
  // If the body throws, no return value is set: the exit code stays 0 and the exception goes to
  // GetFatalException.
  void Execute() override { SetReturnValue(body_(*this)); }
  // Terminate sets the flag before calling this, so a body woken through `Wake` already sees
  // StopRequested.
  void TerminatedSet() override { Wake.SetEvent(); }

 private:
  std::function<int(TFnThread&)> body_;
};

using test::PumpUntil;

TEST(Threads, SynchronizeRunsOnTheMainThreadWhileItPumps) {
  ASSERT_TRUE(IsMainThread());
  std::atomic<int> ranOnMain{0};
  TFnThread t([&](TFnThread&) {
    EXPECT_FALSE(IsMainThread());
    // Adds 1 only when the call runs on the main thread, so reaching 3 proves it for all three
    // calls.
    for (int i = 0; i < 3; ++i) TThread::Synchronize([&] { ranOnMain += IsMainThread(); });
    return 7;
  });
  t.Start();
  EXPECT_TRUE(PumpUntil([&] { return ranOnMain == 3; }));
  EXPECT_EQ(t.WaitFor(), 7);
}

TEST(Threads, WaitForOnTheMainThreadServesAPendingSynchronize) {
  TEvent inside;
  bool ran = false;
  TFnThread t([&](TFnThread&) {
    // Must come before Synchronize: the main thread's wait on `inside` does not serve the queue,
    // so signalling afterwards would leave both sides waiting until the time-out.
    inside.SetEvent();
    TThread::Synchronize([&] { ran = IsMainThread(); });
    return 3;
  });
  t.Start();
  ASSERT_EQ(inside.WaitFor(20000), wrSignaled);
  // The thread is about to block in Synchronize; waiting for it must run that call, not hang.
  EXPECT_EQ(t.WaitFor(), 3);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(t.GetFinished());
}

TEST(Threads, SynchronizeRaisesTheCallsExceptionInTheCaller) {
  std::string seen;
  TFnThread t([&](TFnThread&) {
    try {
      TThread::Synchronize([] { throw EConvertError("bad value"); });
    } catch (const EConvertError& e) {
      seen = e.Message;
    }
    return 0;
  });
  t.Start();
  // Serves the queued call and joins the worker, so `seen` can be read without a lock.
  t.WaitFor();
  EXPECT_EQ(seen, "bad value");
  // On the main thread the call runs at once and its exception passes straight through.
  bool ran = false;
  TThread::Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_THROW(TThread::Synchronize([] { throw EAbort("x"); }), EAbort);
}

TEST(Threads, TerminateWakesExecuteThroughTerminatedSet) {
  TEvent running;
  TFnThread t([&](TFnThread& self) {
    running.SetEvent();
    while (!self.StopRequested()) self.Wake.WaitFor();
    return 42;
  });
  t.Start();
  // Terminating before Execute has begun would skip the body, and the exit code would be 0, not
  // 42.
  ASSERT_EQ(running.WaitFor(20000), wrSignaled);
  EXPECT_FALSE(t.GetTerminated());
  t.Terminate();
  EXPECT_TRUE(t.GetTerminated());
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_EQ(t.WaitFor(), 42);  // a second wait returns the same code
}

TEST(Threads, MisuseAndUnusualLifetimes) {
  // Never started: nothing to wait for.
  TFnThread idle([](TFnThread&) { return 1; });
  // 0 is the initial exit code; the body's 1 would show that it had run.
  EXPECT_EQ(idle.WaitFor(), 0);
  EXPECT_FALSE(idle.GetStarted());
  // Terminated before it starts: Execute never runs.
  bool ran = false;
  TFnThread early([&](TFnThread&) { ran = true; return 1; });
  early.Terminate();
  early.Start();
  EXPECT_EQ(early.WaitFor(), 0);
  EXPECT_FALSE(ran);

  // Waiting for oneself and servicing the main queue elsewhere are refused.
  bool selfWaitRefused = false, pumpRefused = false;
  TFnThread t([&](TFnThread& self) {
    // Caught on the spot, so that the body goes on to the next check and ends with the exception
    // meant for GetFatalException.
    try { self.WaitFor(); } catch (const EThread&) { selfWaitRefused = true; }
    try { CheckSynchronize(); } catch (const EThread&) { pumpRefused = true; }
    throw std::runtime_error("boom");
    // Never reached, but it gives the lambda the int result that TFnThread's function type needs.
    return 0;
  });
  t.Start();
  t.WaitFor();
  EXPECT_TRUE(selfWaitRefused);
  EXPECT_TRUE(pumpRefused);
  ASSERT_TRUE(t.GetFatalException());
  EXPECT_THROW(std::rethrow_exception(t.GetFatalException()), std::runtime_error);
}

TEST(Threads, FreeOnTerminateDeletesTheThread) {
  struct TSelfFreeing : TThread {
    explicit TSelfFreeing(TEvent& gone) : gone_(gone) {}
    // Runs on the worker itself, through the `delete this` that ends Run.
    ~TSelfFreeing() override { gone_.SetEvent(); }
    void Execute() override {}
    TEvent& gone_;
  };
  TEvent gone;
  auto* t = new TSelfFreeing(gone);
  // Set before Start, since Run reads the flag once Execute has ended, which may be at once.
  t->SetFreeOnTerminate(true);
  EXPECT_THROW(t->WaitFor(), EThread);
  t->Start();
  EXPECT_EQ(gone.WaitFor(20000), wrSignaled);  // and LeakSanitizer sees no leak
}

TEST(Threads, CheckSynchronizeReportsWhetherAnythingRan) {
  EXPECT_FALSE(CheckSynchronize());
  EXPECT_FALSE(CheckSynchronize(1));
}

// A loop that waits only on the descriptor runs every queued call, in order, and is never woken
// when nothing waits.
TEST(Threads, MainThreadWakeFdTellsAPollLoopWhenCallsAreQueued) {
  // Takes any calls still queued, so that the descriptor starts out quiet.
  while (CheckSynchronize(0)) {
  }
  pollfd wake{MainThreadWakeFd(), POLLIN, 0};
  ASSERT_GE(wake.fd, 0);
  EXPECT_EQ(::poll(&wake, 1, 0), 0) << "quiet while nothing is queued";

  std::vector<int> ran;
  std::thread caller([&ran] {
    // Synchronize returns only after its call has run, so at most one call is queued at a time and
    // the order is fixed. The calls run on the main thread, which is why `ran` needs no lock.
    for (int i = 0; i < 200; ++i) TThread::Synchronize([&ran, i] { ran.push_back(i); });
  });
  int wakeups = 0;
  while (ran.size() < 200) {
    ASSERT_EQ(::poll(&wake, 1, 20000), 1);
    ++wakeups;
    EXPECT_TRUE(CheckSynchronize(0)) << "woken with nothing to run";
  }
  caller.join();
  EXPECT_EQ(::poll(&wake, 1, 0), 0);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
  // Each wake-up ran at least one call, so 200 calls allow no more than 200.
  EXPECT_LE(wakeups, 200);
}

TEST(Event, ManualResetSemantics) {
  TEvent e;
  EXPECT_EQ(e.WaitFor(0), wrTimeout);
  EXPECT_EQ(e.WaitFor(10), wrTimeout);
  e.SetEvent();
  EXPECT_EQ(e.WaitFor(0), wrSignaled);
  EXPECT_EQ(e.WaitFor(INFINITE), wrSignaled);  // waiting does not consume the signal
  EXPECT_TRUE(e.IsSet());
  e.ResetEvent();
  EXPECT_FALSE(e.IsSet());
  EXPECT_EQ(e.WaitFor(0), wrTimeout);
  EXPECT_EQ(TEvent(true).WaitFor(0), wrSignaled);
}

TEST(Event, SetFromAnotherThreadReleasesEveryWaiter) {
  TEvent go, ready1, ready2;
  auto waiter = [&](TEvent& ready) {
    // `ready` is a reference, so the returned lambda refers to the caller's event and not to a
    // parameter that has gone.
    return [&](TFnThread&) {
      ready.SetEvent();
      return go.WaitFor() == wrSignaled ? 1 : 0;
    };
  };
  TFnThread a(waiter(ready1)), b(waiter(ready2));
  a.Start();
  b.Start();
  ASSERT_EQ(ready1.WaitFor(20000), wrSignaled);
  ASSERT_EQ(ready2.WaitFor(20000), wrSignaled);
  // A waiter may have signalled ready without yet blocking on `go`; it is still released, because
  // the event stays set.
  go.SetEvent();
  EXPECT_EQ(a.WaitFor() + b.WaitFor(), 2);
}

TEST(CriticalSection, IsReentrantAndExcludesOtherThreads) {
  TCriticalSection cs;
  int counter = 0;
  auto body = [&](TFnThread&) {
    for (int i = 0; i < 10000; ++i) {
      TLockGuard outer(cs);
      // Enters the lock again on the same thread, which would block for ever if it were not
      // re-entrant.
      TLockGuard inner(cs);
      ++counter;
    }
    return 0;
  };
  TFnThread a(body), b(body);
  a.Start();
  b.Start();
  a.WaitFor();
  b.WaitFor();
  // `counter` is a plain int, so updates lost through missing exclusion would leave it below
  // 20000.
  EXPECT_EQ(counter, 20000);
}

}  // namespace
}  // namespace smskit
