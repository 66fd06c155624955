// Threads, the main thread's call queue, events and locks.
//
// The main thread is the process's initial thread (captured when the library is initialised;
// `SetMainThreadID` re-declares it). Work that must run there is queued with
// `TThread::Synchronize` and runs when the main thread calls `CheckSynchronize` in its loop, or
// while it waits in `TThread::WaitFor`. Every wait blocks on a condition variable.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace smskit {

using TThreadID = std::thread::id;

// A time-out that never ends.
inline constexpr unsigned INFINITE = 0xFFFFFFFFu;

TThreadID GetCurrentThreadID();
TThreadID MainThreadID();
// Declares the calling thread (or `id`) to be the main thread; for a tool or test whose loop
// does not run on the initial thread.
void SetMainThreadID(TThreadID id = std::this_thread::get_id());
bool IsMainThread();

void Sleep(unsigned milliseconds);

// Runs the calls queued for the main thread. Waits up to `timeoutMs` milliseconds for the first
// one when none is queued (a negative time-out waits without limit). Returns whether a call ran.
// Raises EThread when called on another thread.
bool CheckSynchronize(int timeoutMs = 0);

// A descriptor that is readable while calls wait in the main thread's queue and quiet again once
// they have been taken (by CheckSynchronize, or by TThread::WaitFor on the main thread). Any event
// loop can wait on it (poll, Qt's QSocketNotifier, GLib, libuv) and call CheckSynchronize when it
// is readable, with no timer. The descriptor belongs to the library: never read or close it.
int MainThreadWakeFd();

// A re-entrant lock: the thread that holds it may enter it again.
class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  bool TryEnter() { return mutex_.try_lock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // BasicLockable, so that std::lock_guard and std::unique_lock work too.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds a critical section for its lifetime.
class TLockGuard {
 public:
  explicit TLockGuard(TCriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~TLockGuard() { cs_.Leave(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TCriticalSection& cs_;
};

// TEvent waits give wrSignaled or wrTimeout; the other two values are never produced here.
enum TWaitResult { wrSignaled, wrTimeout, wrAbandoned, wrError };

// A manual-reset event: once set it stays set, releasing every waiter, until `ResetEvent`.
// Waiting never changes its state.
class TEvent {
 public:
  explicit TEvent(bool initialState = false) : signaled_(initialState) {}
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // Waits until the event is set or `timeoutMs` passes; 0 only looks, INFINITE waits for ever.
  TWaitResult WaitFor(unsigned timeoutMs = INFINITE);
  bool IsSet();

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool signaled_;
};

// A thread of execution running `Execute`. Threads are created suspended and begin with
// `Start`: a class that wants to run at once calls `Start()` as the last step of its own
// constructor (never in a base class constructor, where `Execute` is not yet complete).
//
// A class whose `Execute` uses its own members stops the thread in its destructor
// (`Terminate(); WaitFor();`); the base destructor does it too, but only after those members
// are gone.
class TThread {
 public:
  TThread();
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Runs `Execute` on a new thread; a thread terminated before it starts skips `Execute`.
  void Start();
  // Asks `Execute` to end: sets the termination flag and calls `TerminatedSet`.
  void Terminate();
  bool GetTerminated() const { return terminated_; }
  // Waits until `Execute` has ended and returns the exit code. On the main thread it keeps running
  // the calls queued by `Synchronize` while it waits. A thread never started returns at once.
  // Raises EThread when called by the thread itself or for a thread that frees itself.
  int WaitFor();
  bool GetFinished() const;
  bool GetStarted() const { return started_; }

  // The thread deletes itself when `Execute` ends; nobody may wait for or delete it then.
  void SetFreeOnTerminate(bool value) { freeOnTerminate_ = value; }
  bool GetFreeOnTerminate() const { return freeOnTerminate_; }

  int GetReturnValue() const { return returnValue_; }
  TThreadID GetThreadID() const { return id_; }
  // The exception that ended `Execute`, if any.
  std::exception_ptr GetFatalException() const { return fatal_; }

  // Runs `fn` on the main thread and waits for it to finish; on the main thread it runs at once.
  // An exception thrown by `fn` is raised again in the caller.
  static void Synchronize(const std::function<void()>& fn);

 protected:
  virtual void Execute() = 0;
  // Called by `Terminate`, on the terminating thread: wake `Execute` from whatever it waits on.
  virtual void TerminatedSet() {}
  bool Terminated() const { return terminated_; }
  void SetReturnValue(int value) { returnValue_ = value; }

 private:
  void Run();

  std::thread thread_;
  TThreadID id_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> freeOnTerminate_{false};
  bool started_ = false;
  bool finished_ = false;  // guarded by the main thread's queue lock
  bool joined_ = false;
  std::mutex joinMutex_;
  std::atomic<int> returnValue_{0};
  std::exception_ptr fatal_;
};

}  // namespace smskit
