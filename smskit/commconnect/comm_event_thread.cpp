#include "smskit/commconnect/comm_event_thread.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "smskit/commconnect/comm_error.h"
#include "smskit/commconnect/comm_unix.h"

namespace smskit {

namespace {

// Unread input is announced again after this long even when nobody reads and nothing new comes.
constexpr int kUnreadInputRecheckMs = 50;
// Modem lines of a device without TIOCMIWAIT are sampled this often while they are monitored.
constexpr int kLineSampleMs = 20;
constexpr int kWatchedLines = TIOCM_CTS | TIOCM_DSR | TIOCM_RNG;

int Min(int timeout, int limit) { return timeout < 0 ? limit : std::min(timeout, limit); }

// The running event threads. Never destroyed: a port may be closed during static destruction.
struct TRegistry {
  std::mutex lock;
  std::vector<TCommEventThread*> threads;
};
TRegistry& Registry() {
  static TRegistry* registry = new TRegistry;
  return *registry;
}

// At exit, threads of ports that were never closed are asked to end (and awaited on the main
// thread, which can serve a delivery they may be waiting to make).
struct TShutdown {
  ~TShutdown() {
    std::vector<TCommEventThread*> left;
    {
      std::lock_guard<std::mutex> hold(Registry().lock);
      left = Registry().threads;
    }
    for (TCommEventThread* t : left) t->Terminate();
    if (!IsMainThread()) return;
    for (TCommEventThread* t : left) {
      try {
        if (!t->GetFreeOnTerminate()) t->WaitFor();
      } catch (...) {
      }
    }
  }
} gShutdown;

// The signal that interrupts a line watcher blocked in TIOCMIWAIT, or 0 when the application
// uses it itself (line changes are then sampled instead).
int LineWatchSignal() {
  static const int sig = [] {
    const int candidate = SIGRTMIN + 5;
    struct sigaction old {};
    if (candidate > SIGRTMAX || ::sigaction(candidate, nullptr, &old) != 0) return 0;
    if ((old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return 0;
    struct sigaction sa {};
    sa.sa_handler = [](int) {};  // only to make the blocked ioctl return with EINTR
    ::sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;             // no SA_RESTART
    return ::sigaction(candidate, &sa, nullptr) == 0 ? candidate : 0;
  }();
  return sig;
}

bool Unsupported(int error) { return error == EINVAL || error == ENOTTY || error == ENOSYS || error == 515; }

}  // namespace

TCommEventThread::TCommEventThread(TCommEventSink* port, int handle, TCommEventTypes events)
    : FPort(port), FHandle(handle), FEvents(events) {
  if (!FWake.Valid()) ComError2("eventfd");
  {
    std::lock_guard<std::mutex> hold(Registry().lock);
    Registry().threads.push_back(this);
  }
  int lines = 0;
  const bool haveLines = ::ioctl(FHandle, TIOCMGET, &lines) == 0;
  FLastLines = haveLines ? lines : 0;
  if (haveLines && (events.Contains(evCts) || events.Contains(evDsr) || events.Contains(evRing))) StartLineWatcher();
  Start();
}

TCommEventThread::~TCommEventThread() {
  if (!GetFreeOnTerminate()) {
    Terminate();
    WaitFor();
  }
  StopLineWatcher();
  std::lock_guard<std::mutex> hold(Registry().lock);
  auto& v = Registry().threads;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void TCommEventThread::Wake() { FWake.Wake(); }

void TCommEventThread::TerminatedSet() { Wake(); }

void TCommEventThread::TransmissionPending() {
  FTxRequested.fetch_add(1);
  Wake();
}

void TCommEventThread::InputTaken() {
  FReads.fetch_add(1);
  if (FRxStalled.exchange(false)) Wake();
}

void TCommEventThread::Abandon() {
  FAbandoned = true;
  StopLineWatcher();  // before the port closes the device under it
  SetFreeOnTerminate(true);
  Terminate();
}

void TCommEventThread::AddPending(std::uint32_t bits) {
  std::lock_guard<std::mutex> hold(FLock);
  FPending |= bits;
}

void TCommEventThread::CheckModemLines() {
  int lines = 0;
  if (::ioctl(FHandle, TIOCMGET, &lines) != 0) return;  // the device does not report them now
  int before;
  {
    std::lock_guard<std::mutex> hold(FLineLock);
    before = FLastLines;
    FLastLines = lines;
  }
  const std::uint32_t bits = ModemLineEvents(FEvents, before, lines);
  if (bits) AddPending(bits);
}

void TCommEventThread::StartLineWatcher() {
  const int sig = LineWatchSignal();
  if (sig == 0) {
    FLineMode = TLineMode::Sample;
    return;
  }
  FLineMode = TLineMode::Wait;
  FLineWatcher = std::thread([this, sig] {
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    while (!FLineWatcherStop) {
      if (::ioctl(FHandle, TIOCMIWAIT, kWatchedLines) == 0) {
        CheckModemLines();
        Wake();
      } else if (errno != EINTR) {
        // Without TIOCMIWAIT the lines are sampled by the event thread instead; any other error
        // means the device is gone and there is nothing left to watch.
        if (Unsupported(errno)) {
          FLineMode = TLineMode::Sample;
          Wake();
        }
        break;
      }
    }
    std::lock_guard<std::mutex> hold(FLineLock);
    FLineWatcherDone = true;
    FLineWatcherEnded.notify_all();
  });
}

void TCommEventThread::StopLineWatcher() {
  if (!FLineWatcher.joinable()) return;
  FLineWatcherStop = true;
  // The signal may arrive just before the watcher enters the ioctl, so it is repeated until the
  // watcher has left; each round waits a little for it to say so.
  const int sig = LineWatchSignal();
  std::unique_lock<std::mutex> hold(FLineLock);
  while (!FLineWatcherDone) {
    ::pthread_kill(FLineWatcher.native_handle(), sig);
    FLineWatcherEnded.wait_for(hold, std::chrono::milliseconds(1));
  }
  hold.unlock();
  FLineWatcher.join();
}

int TCommEventThread::DrainDelayMs(int queued) const {
  termios t{};
  return DrainWaitMs(queued, ::tcgetattr(FHandle, &t) == 0 ? SpeedBitsPerSecond(::cfgetospeed(&t)) : 0);
}

void TCommEventThread::DoOnSignal() {
  std::uint32_t mask;
  {
    std::lock_guard<std::mutex> hold(FLock);
    mask = FPending;
    FPending = 0;
  }
  if (mask == 0) return;
  FDeliveringOn = std::this_thread::get_id();
  struct TDone {
    std::atomic<std::thread::id>& on;
    ~TDone() { on = std::thread::id(); }
  } done{FDeliveringOn};
  FPort->HandleCommEvent(mask);
}

void TCommEventThread::Deliver() {
  bool rx;
  {
    std::lock_guard<std::mutex> hold(FLock);
    if (FPending == 0) return;
    rx = (FPending & kCommRxChar) != 0;
  }
  const std::uint32_t readsBefore = FReads.load();
  try {
    if (FPort->DeliverOnEventThread()) DoOnSignal();
    else TThread::Synchronize([this] { DoOnSignal(); });
  } catch (...) {
    // A handler's exception has nobody to go to here; the port goes on watching its device.
  }
  if (FAbandoned || !rx) return;
  // Input the handlers did not read at all would make poll return at once again and again: it
  // is announced again on the next read or after the re-check interval instead. (Input left
  // after a read, or arrived meanwhile, is announced at once.)
  if (FReads.load() == readsBefore && DeviceInQueCount(FHandle) > 0) FRxStalled = true;
}

void TCommEventThread::Execute() {
  bool deviceGone = false;
  bool drainWait = false;
  int drainDelay = 0;
  while (!Terminated()) {
    const std::uint32_t txRequested = FTxRequested.load();
    const bool txPending = txRequested != FTxHandled;
    const bool stalled = FRxStalled.load();
    short events = POLLPRI;
    if (!stalled) events |= POLLIN;
    if (txPending && !drainWait) events |= POLLOUT;
    int timeout = -1;
    if (txPending && drainWait) timeout = drainDelay;
    if (stalled) timeout = Min(timeout, kUnreadInputRecheckMs);
    if (FLineMode == TLineMode::Sample) timeout = Min(timeout, kLineSampleMs);

    pollfd fds[2] = {{deviceGone ? -1 : FHandle, events, 0}, {FWake.Fd(), POLLIN, 0}};
    int ready = ::poll(fds, 2, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;  // cannot wait any more: nothing sensible is left to do
    }
    if (Terminated()) break;
    if (fds[1].revents & POLLIN) FWake.Clear();
    if (ready == 0 && stalled) FRxStalled = false;  // announce the unread input again

    std::uint32_t bits = 0;
    const short got = fds[0].revents;
    if (got & POLLIN) bits |= kCommRxChar;
    if (got & POLLPRI) bits |= kCommError;
    if (got & (POLLHUP | POLLERR | POLLNVAL)) {
      bits |= kCommError;
      deviceGone = true;  // reported once; a dead device is not polled again
    }
    if (txPending && !deviceGone && ((got & POLLOUT) || drainWait)) {
      const int queued = DeviceOutQueCount(FHandle);
      if (queued <= 0) {
        bits |= kCommTxEmpty;
        FTxHandled = txRequested;
        drainWait = false;
      } else {
        drainWait = true;
        drainDelay = DrainDelayMs(queued);
      }
    }
    if (FLineMode == TLineMode::Sample && !deviceGone) CheckModemLines();
    if (bits) AddPending(bits);
    Deliver();
  }
  if (FAbandoned) return;
  StopLineWatcher();
  ::tcflush(FHandle, TCIOFLUSH);
}

}  // namespace smskit
