// A pseudo-terminal pair for device simulators. The simulator owns the master side; a client
// (the serial port under test, or any other program) opens the slave device by name, exactly as
// it opens a USB modem.
//
// The master side is served by one reader thread that blocks in poll: it delivers received bytes
// to the callback, writes what Write queued as the client takes it, and runs scheduled tasks when
// their time comes. A wake-up pipe ends the wait for new output, new tasks and stop; nothing spins.
//
// The slave fd stays open in this object for its whole life. Without it the master reads EIO and
// polls POLLHUP endlessly whenever no client has the device open, so a client that closes and
// reopens the device (as a serial port does between sessions) would meet a hung-up line. The price
// is that bytes written while no client has the device open wait in the slave's input queue; a
// client that wants a clean start flushes it (tcflush), as it would on a real serial line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace smskit {

class TPseudoTerminal {
 public:
  using TReceiveHandler = std::function<void(std::string_view data)>;
  using TTask = std::function<void()>;
  using TClock = std::chrono::steady_clock;

  // Output queued and not yet taken by the client beyond this is dropped (the oldest is kept),
  // so a client that never reads cannot make the simulator grow without bound.
  static constexpr std::size_t kMaxPendingOutput = 1 << 20;

  // Opens the pair and puts the line in raw mode; raises Exception when the system refuses.
  TPseudoTerminal();
  // Stops the reader thread (if started) and closes both sides. Never call it from the callback.
  ~TPseudoTerminal();
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

  // The slave device path a client opens, e.g. "/dev/pts/7".
  const std::string& GetDevicePath() const { return DevicePath; }

  // Starts the reader thread; `onReceive` runs on it for every chunk the client writes.
  // Call once, before any client traffic matters.
  void Start(TReceiveHandler onReceive);
  // Ends the reader thread; pending output and tasks are discarded. Safe to call twice.
  void Stop();

  // Queues bytes for the client. Safe from any thread, including the callback.
  void Write(std::string_view data);
  // Runs `task` on the reader thread once `delay` has passed (tasks due at the same time run in the
  // order they were scheduled). Safe from any thread. Tasks scheduled before Start wait for it.
  void Schedule(std::chrono::milliseconds delay, TTask task);
  // Drops scheduled tasks and queued output not yet written (a simulator's reset).
  void CancelPending();

  // True on the reader thread (for simulators that check where they are called from).
  bool IsReaderThread() const { return std::this_thread::get_id() == ReaderId.load(); }

 private:
  struct TScheduled {
    TClock::time_point Due;
    unsigned long Seq;
    TTask Task;
  };

  void Run();
  void Wake();
  void FlushOutput();
  void RunDueTasks();

  int Master = -1;
  int Slave = -1;
  int WakeRead = -1;
  int WakeWrite = -1;
  std::string DevicePath;

  std::mutex Lock;  // guards Output, Tasks, NextSeq, Stopping
  std::string Output;
  std::vector<TScheduled> Tasks;
  unsigned long NextSeq = 0;
  bool Stopping = false;

  TReceiveHandler OnReceive;
  std::atomic<std::thread::id> ReaderId{};  // set by the thread itself: Reader may not be assigned yet
  std::thread Reader;
};

}  // namespace smskit
