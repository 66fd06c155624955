// The serial port's event thread.
//
// While a port is open, one TCommEventThread watches its device and hands what it found, as a
// mask of the bits below, to the port's HandleCommEvent: on the application's main thread
// (TThread::Synchronize) by default, on the event thread itself when the port's DontSynchronize
// is set at the moment of delivery.
//
// The thread blocks in poll() on the device and on a wake-up counter (eventfd) that a write, a
// read after unread input, a modem-line change and termination signal; an idle port costs no CPU.
//  - Received bytes: POLLIN. When a notification reads nothing at all, the bytes are announced
//    again once somebody reads or a short re-check interval passes, so an input queue that
//    nobody reads does not keep the thread spinning.
//  - End of a transmission: after a write, POLLOUT says the line discipline has room; the output
//    queue count (TIOCOUTQ) then says whether the driver has sent everything. While bytes remain,
//    the count is re-checked after about the time the line needs to send them, never in a spin.
//  - Modem lines (clear-to-send, data-set-ready, ring), only while the port monitors them and
//    the device reports them: a helper thread blocks in TIOCMIWAIT, or, on a device without it,
//    the lines are sampled at a short interval. A device without modem lines (a pseudo-terminal)
//    gets no line checks at all, and no line event is ever invented.
//  - A device that hangs up or fails is reported once as a line error (0x0080) and then no
//    longer watched.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "smskit/commconnect/comm_settings.h"
#include "smskit/connect/wake_fd.h"
#include "smskit/platform/threads.h"

namespace smskit {

// Event mask bits, the Status argument of TCommEventSink::HandleCommEvent.
inline constexpr std::uint32_t kCommRxChar = 0x0001;   // bytes received: OnRxChar
inline constexpr std::uint32_t kCommRxFlag = 0x0002;   // event character received: OnRxFlag
inline constexpr std::uint32_t kCommTxEmpty = 0x0004;  // output drained after a write: OnTxEmpty
inline constexpr std::uint32_t kCommCts = 0x0008;      // clear-to-send changed: OnCts
inline constexpr std::uint32_t kCommDsr = 0x0010;      // data-set-ready changed: OnDsr
inline constexpr std::uint32_t kCommRlsd = 0x0020;     // carrier detect changed: OnRlsd
inline constexpr std::uint32_t kCommBreak = 0x0040;    // break received: OnBreak
inline constexpr std::uint32_t kCommError = 0x0080;    // line error: OnError
inline constexpr std::uint32_t kCommRing = 0x0100;     // ring indicator changed: OnRing

// What the event thread reports to (the port), so that the thread does not depend on it.
class TCommEventSink {
 public:
  // Whether events are delivered on the event thread itself rather than on the main thread;
  // asked at every delivery.
  virtual bool DeliverOnEventThread() const = 0;
  // Raises the events of the bits in Status.
  virtual void HandleCommEvent(std::uint32_t Status) = 0;

 protected:
  ~TCommEventSink() = default;
};

class TCommEventThread : public TThread {
 public:
  // Starts watching `handle` for `port` at once.
  TCommEventThread(TCommEventSink* port, int handle, TCommEventTypes events);
  ~TCommEventThread() override;

  // A write has put bytes in the output queue: report once when it has drained.
  void TransmissionPending();
  // Somebody read from the port: announce input that was left unread again.
  void InputTaken();
  // True while the calling thread is inside a delivery of this thread's events.
  bool IsDeliveringHere() const { return FDeliveringOn.load() == std::this_thread::get_id(); }
  // Ends the thread without waiting for it, for a port closed from within one of its own
  // notifications: the thread touches neither port nor device again and frees itself.
  void Abandon();

  // Whether the modem lines are watched (the port monitors them and the device reports them).
  bool WatchesModemLines() const { return FLineMode != TLineMode::None; }

 protected:
  void Execute() override;
  void TerminatedSet() override;

 private:
  enum class TLineMode { None, Wait, Sample };

  void Wake();
  void AddPending(std::uint32_t bits);
  void CheckModemLines();
  void Deliver();
  void DoOnSignal();
  void StartLineWatcher();
  void StopLineWatcher();
  int DrainDelayMs(int queued) const;

  TCommEventSink* FPort;
  int FHandle;
  TCommEventTypes FEvents;
  TWakeFd FWake;

  std::mutex FLock;  // guards FPending
  std::uint32_t FPending = 0;

  std::atomic<std::uint32_t> FTxRequested{0};  // counted by writes
  std::uint32_t FTxHandled = 0;                // the count already reported drained
  std::atomic<bool> FRxStalled{false};
  std::atomic<std::uint32_t> FReads{0};  // reads from the port, counted
  std::atomic<bool> FAbandoned{false};
  std::atomic<std::thread::id> FDeliveringOn{};

  std::atomic<TLineMode> FLineMode{TLineMode::None};
  int FLastLines = 0;  // guarded by FLineLock
  std::mutex FLineLock;  // guards FLastLines and the watcher's end
  std::thread FLineWatcher;
  std::atomic<bool> FLineWatcherStop{false};
  std::atomic<bool> FLineWatcherDone{false};  // set under FLineLock
  std::condition_variable FLineWatcherEnded;
};

}  // namespace smskit
