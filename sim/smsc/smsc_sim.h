// A simulated SMS centre speaking UCP (EMI) on loopback TCP (any number of clients) or on a
// pseudo-terminal (one client, the serial road).
//
// It answers log-in (60) against the configured user and password, alerts (31) and submits (51,
// acknowledged with the recipient and the centre's time stamp), sends delivery notifications
// (53) when a submit asks for them, after NotifyDelay and with the configured outcome, loops a
// message addressed to its own sender back as a delivery (52), and repeats its own 52 and 53 with
// the same TRN until the client acknowledges them (what a closed session leaves goes to the next
// session of that address). It validates every datagram it receives (framing, LEN, checksum,
// header fields, the field count of each operation) and keeps a bounded list of violations; a
// wrong checksum is refused with error 01, any other malformed datagram with error 02.
//
// The network side (Deliver, SendKeepAlive, Flood, DropAll) and the faults act from any thread;
// everything else runs on the simulator's own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/smsc/ucp_datagram.h"

namespace smskit {

class TTCPServer;
class TPseudoTerminal;

struct TSMSCConfig {
  std::string User;      // empty: no log-in needed
  std::string Password;
  std::chrono::milliseconds NotifyDelay{0};
  int NotifyStatus = 0;  // Dst of the notifications: 0 delivered, 1 buffered, 2 not delivered
  int NotifyReason = 0;  // Rsn
  // How long the centre waits for the acknowledgement of its own 52/53 before sending it again.
  std::chrono::milliseconds RepeatInterval{2000};
  // The centre's keep-alive (a 52): from, to, text.
  std::string KeepAliveOA = "5555";
  std::string KeepAliveDA = "5555";
  std::string KeepAliveText = "KEEPALIVE";
};

enum TSMSCFaultKind { sfkNak, sfkSilence, sfkSlow, sfkBadChecksum, sfkWrongTRN, sfkDropMidDatagram };

struct TSMSCFault {
  TSMSCFaultKind Kind;
  int Code = 0;                       // sfkNak: the error code
  std::chrono::milliseconds Delay{0};  // sfkSlow
};

// An operation the centre received.
struct TSMSCReceived {
  int Session;
  int TRN;
  bool Result;
  int OT;
  std::vector<std::string> Fields;
};

class TSMSCSimulator {
 public:
  static constexpr std::size_t kMaxViolations = 1000;
  static constexpr std::size_t kMaxReceived = 100'000;

  explicit TSMSCSimulator(TSMSCConfig config = {});
  ~TSMSCSimulator();
  TSMSCSimulator(const TSMSCSimulator&) = delete;
  TSMSCSimulator& operator=(const TSMSCSimulator&) = delete;

  // Serves loopback TCP at `port` (0: any free port).
  void ListenTCP(int port = 0);
  const std::string& GetHost() const;
  int GetPort() const;
  // Serves one client on a pseudo-terminal.
  void ServePty();
  const std::string& GetDevicePath() const;
  void Stop();

  // ---- the network side
  // A message from `from` to `to` (phone or address form as sent); to the session logged in as
  // `to`, or when none, the latest session (kept for later when there is no session at all).
  void Deliver(const std::string& from, const std::string& to, const std::string& msg, bool binary = false,
               const std::string& xser = "");
  void SendKeepAlive();
  // `count` deliveries at once, numbered texts from `from` to `to`.
  void Flood(int count, const std::string& from, const std::string& to);
  // Closes every connection (a pty session is forgotten: it cannot be hung up).
  void DropAll();
  // Changes how the next notifications end.
  void SetNotifyOutcome(int status, int reason);

  // Every datagram received ("session N <- ..."; password fields as asterisks) and every
  // violation ("session N: ..."), on the simulator's thread. Set it before serving.
  void SetLogHandler(std::function<void(const std::string&)> handler) { LogHandler = std::move(handler); }

  // ---- faults, applied in order to the next operations received (one fault each)
  void InjectFault(TSMSCFault fault, int count = 1);

  // ---- observation
  std::vector<std::string> Violations() const;
  std::vector<TSMSCReceived> Received() const;
  // Operations of one type received (results excluded).
  std::size_t CountReceived(int ot) const;
  // 52/53 the centre sent that are not acknowledged yet.
  std::size_t Unacknowledged() const;
  std::size_t Sessions() const;
  // Waits until `done` holds (true) or the time is up (false); `done` is tried again whenever the
  // centre received something or a session ended.
  bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) const;

 private:
  struct TOwnOperation {
    int TRN;
    int OT;
    std::vector<std::string> Fields;
    std::string Address;  // whose it is
  };
  struct TSession {
    TUCPReader Reader;
    bool LoggedIn = false;
    std::string Address;
    int NextTRN = 0;
    std::map<int, TOwnOperation> Unacked;  // by TRN
    std::map<int, int> Repeats;            // by TRN: copies sent again, whose results may still come
    std::deque<TOwnOperation> Backlog;     // waiting for a free TRN
  };

  void Write(int session, const std::string& bytes);
  void Drop(int session, bool reset = false);
  void Schedule(std::chrono::milliseconds delay, std::function<void()> task);
  void OnConnect(int session);
  void OnReceive(int session, std::string_view bytes);
  void OnDisconnect(int session);
  void HandleFrame(int session, const std::string& frame);
  void Answer(int session, int trn, int ot, const std::vector<std::string>& fields);
  void HandleOperation(int session, const TUCPFrame& f);
  void SendOwn(int session, TOwnOperation op);
  void RepeatLater(int session, int trn);
  void Route(const std::string& to, int ot, std::vector<std::string> fields);
  void Violation(int session, const std::string& what);
  void Notify();
  std::string Now() const;

  TSMSCConfig Config;
  std::function<void(const std::string&)> LogHandler;
  std::unique_ptr<TTCPServer> Server;
  std::unique_ptr<TPseudoTerminal> Pty;

  // Touched on the simulator's thread only.
  std::map<int, TSession> SessionsById;
  int LatestSession = 0;
  std::map<std::string, std::vector<TOwnOperation>> Undelivered;

  mutable std::mutex Lock;  // guards what follows
  std::deque<TSMSCFault> Faults;
  std::vector<std::string> ViolationList;
  std::vector<TSMSCReceived> ReceivedList;
  std::size_t UnackedCount = 0;
  std::size_t SessionCount = 0;

  mutable std::mutex WaitLock;  // taken without Lock held, never the other way round
  mutable std::condition_variable Changed;
};

}  // namespace smskit
