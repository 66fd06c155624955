// A loopback TCP listener for simulators (the SMS centre, the BMG gateway): it accepts any number
// of clients and serves them all from one thread that blocks in poll on the listening socket,
// every connection and a wake-up. It delivers each connection's received bytes to a callback,
// writes what Write queued as the client takes it, and runs scheduled tasks when their time
// comes, exactly as TPseudoTerminal does for one client on a pseudo-terminal.
//
// Connections are told apart by an id (1, 2, ...; never reused while the server lives). Every
// callback runs on the server thread, one at a time, so a simulator needs no lock of its own
// for state that only the callbacks and tasks touch.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "smskit/connect/wake_fd.h"

namespace smskit {

class TTCPServer {
 public:
  using TConnectionId = int;
  using TTask = std::function<void()>;
  using TClock = std::chrono::steady_clock;

  struct THandlers {
    std::function<void(TConnectionId id)> OnConnect;
    std::function<void(TConnectionId id, std::string_view data)> OnReceive;
    // The client closed or reset the connection, or the server dropped it.
    std::function<void(TConnectionId id)> OnDisconnect;
  };

  // Output queued for one connection and not yet taken by its client beyond this is dropped (the
  // oldest is kept), so a client that never reads cannot make the simulator grow without bound.
  static constexpr std::size_t kMaxPendingOutput = 1 << 20;

  // Listens on 127.0.0.1 at `port`, 0 for any free port; raises Exception when the system refuses.
  explicit TTCPServer(int port = 0);
  // Stops the thread (if started) and closes every socket. Never call it from a callback.
  ~TTCPServer();
  TTCPServer(const TTCPServer&) = delete;
  TTCPServer& operator=(const TTCPServer&) = delete;

  const std::string& GetHost() const { return Host; }
  int GetPort() const { return Port; }

  // Starts the server thread. Call once, before any client traffic matters.
  void Start(THandlers handlers);
  // Ends the thread and closes every connection; pending output and tasks are discarded.
  void Stop();

  // Queues bytes for the client of `id` (nothing when it is gone). Safe from any thread.
  void Write(TConnectionId id, std::string_view data);
  // Closes the connection once what is queued for it has been written (so a simulator can send
  // half a datagram and hang up); `reset` instead resets it at once (RST), dropping the queue.
  void Drop(TConnectionId id, bool reset = false);
  // The connections open now, in the order they came.
  std::vector<TConnectionId> Connections() const;
  std::size_t ConnectionCount() const;

  // Runs `task` on the server thread once `delay` has passed (tasks due at the same time run in the
  // order they were scheduled). Safe from any thread.
  void Schedule(std::chrono::milliseconds delay, TTask task);
  // Drops scheduled tasks and queued output not yet written (a simulator's reset).
  void CancelPending();

  bool IsServerThread() const { return std::this_thread::get_id() == ServerId.load(); }

 private:
  struct TClient {
    int Fd = -1;
    std::string Output;
    bool DropWhenFlushed = false;
    bool ResetNow = false;
  };
  struct TScheduled {
    TClock::time_point Due;
    unsigned long Seq;
    TTask Task;
  };

  void Run();
  void Accept();
  void FlushOutput(TConnectionId id, TClient& client);
  void Close(TConnectionId id);
  void RunDueTasks();
  int NextTimeout();

  int Listener = -1;
  int Port = 0;
  std::string Host = "127.0.0.1";
  TWakeFd Wake;

  mutable std::mutex Lock;  // guards Clients, Tasks, NextSeq, Stopping
  std::map<TConnectionId, TClient> Clients;
  TConnectionId NextId = 1;
  std::vector<TScheduled> Tasks;
  unsigned long NextSeq = 0;
  bool Stopping = false;

  THandlers Handlers;
  std::atomic<std::thread::id> ServerId{};
  std::thread Server;
};

}  // namespace smskit
