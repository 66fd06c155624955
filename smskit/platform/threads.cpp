#include "smskit/platform/threads.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <deque>

#include "smskit/platform/exceptions.h"

namespace smskit {

namespace {

std::atomic<TThreadID>& MainThreadSlot() {
  static std::atomic<TThreadID> slot{std::this_thread::get_id()};
  return slot;
}
// Static initialisation runs on the process's initial thread: that is the main thread.
[[maybe_unused]] const bool kMainThreadCaptured = (MainThreadSlot(), true);

struct TSyncCall {
  const std::function<void()>* fn = nullptr;
  bool done = false;
  std::exception_ptr error;
};

// The main thread's call queue. `wake` wakes the main thread (a call was queued) and every
// thread waiting in `WaitFor` (a thread finished); `done` wakes the callers of `Synchronize`.
//
// `wakeFd` is an eventfd that counts while `calls` is not empty; it is written when the first call
// is queued and drained when the queue is taken, both under `mutex`, so its state always matches.
struct TSyncQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable done;
  std::deque<TSyncCall*> calls;
  int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

  void Push(TSyncCall* call) {
    if (calls.empty() && wakeFd >= 0) {
      const std::uint64_t one = 1;
      while (::write(wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
      }
    }
    calls.push_back(call);
  }
  void Take(std::deque<TSyncCall*>& into) {
    into.swap(calls);
    if (wakeFd >= 0) {
      std::uint64_t count = 0;
      while (::read(wakeFd, &count, sizeof count) < 0 && errno == EINTR) {
      }
    }
  }
};

TSyncQueue& Queue() {
  // Never destroyed: threads may still synchronise while static objects are torn down.
  static TSyncQueue* queue = new TSyncQueue;
  return *queue;
}

// Runs what is queued now; `lock` holds the queue's mutex on entry and on return.
bool RunQueued(std::unique_lock<std::mutex>& lock) {
  TSyncQueue& q = Queue();
  if (q.calls.empty()) return false;
  std::deque<TSyncCall*> calls;
  q.Take(calls);
  for (TSyncCall* call : calls) {
    lock.unlock();
    try {
      (*call->fn)();
    } catch (...) {
      call->error = std::current_exception();
    }
    lock.lock();
    call->done = true;
    q.done.notify_all();
  }
  return true;
}

}  // namespace

TThreadID GetCurrentThreadID() { return std::this_thread::get_id(); }
TThreadID MainThreadID() { return MainThreadSlot().load(); }
void SetMainThreadID(TThreadID id) { MainThreadSlot().store(id); }
bool IsMainThread() { return GetCurrentThreadID() == MainThreadID(); }

void Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) throw EThread("CheckSynchronize called from a thread that is not the main thread");
  TSyncQueue& q = Queue();
  std::unique_lock<std::mutex> lock(q.mutex);
  auto queued = [&q] { return !q.calls.empty(); };
  if (timeoutMs < 0) {
    q.wake.wait(lock, queued);
  } else if (timeoutMs > 0) {
    q.wake.wait_for(lock, std::chrono::milliseconds(timeoutMs), queued);
  }
  return RunQueued(lock);
}

int MainThreadWakeFd() { return Queue().wakeFd; }

void TEvent::SetEvent() {
  // Notify under the lock: a waiter that sees the signal may destroy the event right away.
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = true;
  cv_.notify_all();
}

void TEvent::ResetEvent() {
  std::lock_guard<std::mutex> lock(mutex_);
  signaled_ = false;
}

TWaitResult TEvent::WaitFor(unsigned timeoutMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto set = [this] { return signaled_; };
  if (timeoutMs == INFINITE) {
    cv_.wait(lock, set);
    return wrSignaled;
  }
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), set) ? wrSignaled : wrTimeout;
}

bool TEvent::IsSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return signaled_;
}

TThread::TThread() = default;

TThread::~TThread() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == GetCurrentThreadID()) {
    // Deleted from its own Execute: nobody is left to join it.
    thread_.detach();
    return;
  }
  Terminate();
  WaitFor();
}

void TThread::Start() {
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (started_) return;
  started_ = true;
  thread_ = std::thread(&TThread::Run, this);
  id_ = thread_.get_id();
}

void TThread::Run() {
  {
    // Start has finished setting up thread_ and id_.
    std::lock_guard<std::mutex> lock(joinMutex_);
  }
  try {
    if (!terminated_) Execute();
  } catch (...) {
    fatal_ = std::current_exception();
  }
  if (freeOnTerminate_) {
    {
      std::lock_guard<std::mutex> lock(joinMutex_);
      thread_.detach();
    }
    delete this;
    return;
  }
  TSyncQueue& q = Queue();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    finished_ = true;
  }
  q.wake.notify_all();
}

void TThread::Terminate() {
  terminated_ = true;
  TerminatedSet();
}

bool TThread::GetFinished() const {
  std::lock_guard<std::mutex> lock(Queue().mutex);
  return finished_;
}

int TThread::WaitFor() {
  if (freeOnTerminate_) throw EThread("Cannot wait for a thread that frees itself");
  {
    std::lock_guard<std::mutex> lock(joinMutex_);
    if (!started_) return returnValue_;
    if (id_ == GetCurrentThreadID()) throw EThread("A thread cannot wait for itself");
  }
  TSyncQueue& q = Queue();
  {
    std::unique_lock<std::mutex> lock(q.mutex);
    if (IsMainThread()) {
      // Keep serving the queue: this thread may be blocked in Synchronize right now.
      while (!finished_) {
        q.wake.wait(lock, [&] { return finished_ || !q.calls.empty(); });
        RunQueued(lock);
      }
    } else {
      q.wake.wait(lock, [this] { return finished_; });
    }
  }
  std::lock_guard<std::mutex> lock(joinMutex_);
  if (!joined_) {
    thread_.join();
    joined_ = true;
  }
  return returnValue_;
}

void TThread::Synchronize(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  TSyncQueue& q = Queue();
  TSyncCall call;
  call.fn = &fn;
  {
    std::unique_lock<std::mutex> lock(q.mutex);
    q.Push(&call);
    q.wake.notify_all();
    q.done.wait(lock, [&call] { return call.done; });
  }
  if (call.error) std::rethrow_exception(call.error);
}

}  // namespace smskit
