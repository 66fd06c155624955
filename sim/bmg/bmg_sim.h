// A BMG message gateway on loopback TCP (any number of clients) or on a pseudo-terminal (one
// client): users with passwords, a protocol version to announce, a message store per user with
// retrieve, retrieve-all, count and delete, automatic delivery (DELIVERED datagrams repeated until
// the client acknowledges them), profiles with members, change of password and DCS reporting.
//
// It is a strict peer: it checks every datagram it receives on its own (framing, upper-case
// checksum digits, the trailing TAB, the number of parameters, commands the client must not send
// or that are newer than the announced version, anything before the log-in, unsolicited ACKs)
// and records what it finds in Violations(), so a test sees any mistake of the client. A breach
// of the protocol is answered with NAK 9997.
//
// Faults on request: any NAK for the next request, the repeat request (NAK 0 9999), the inactive
// gateway (NAK 8888 for everything), bad checksums, slow answers, silence and dropped connections.
//
// Threads: the simulator works on its server's (or pseudo-terminal's) thread; every public member
// locks its state and may be called from any thread. WaitFor must not be called from a callback.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace smskit {

class TTCPServer;
class TPseudoTerminal;

// A message as the gateway stores and sends it (RETRIEVED, ALL RETRIEVED, DELIVERED).
struct TBMGSimMessage {
  std::string OA = "";
  std::string DA = "";
  std::string Text = "";  // as sent: 8-bit text, or hexadecimal digits when Binary
  std::string Time = "2027-01-02 03:04:05";
  bool Binary = false;
  int Param5 = 0;
  int Param6 = 0;
};

struct TBMGSimConfig {
  std::string Version = "1.14";
  // How long a DELIVERED datagram waits for its acknowledgement before it is sent again.
  std::chrono::milliseconds DeliveryRepeat{2000};
};

class TBMGSim {
 public:
  explicit TBMGSim(TBMGSimConfig config = {});
  ~TBMGSim();
  TBMGSim(const TBMGSim&) = delete;
  TBMGSim& operator=(const TBMGSim&) = delete;

  // Serves loopback TCP at `port` (0: any free port) / a new pseudo-terminal. Call one, once.
  void ListenTCP(int port = 0);
  void ServePty();
  int GetPort() const;
  std::string GetDevicePath() const;
  void Stop();

  // --- the gateway's own data
  void SetVersion(const std::string& version);
  void AddUser(const std::string& name, const std::string& password, bool enabled = true);
  void RemoveUser(const std::string& name);
  std::string GetPassword(const std::string& name);
  int GetDCS(const std::string& name);
  std::vector<TBMGSimMessage> GetStore(const std::string& name);
  std::map<std::string, std::vector<std::string>> GetProfiles(const std::string& name);
  void SetProfile(const std::string& user, const std::string& profile, std::vector<std::string> members);

  // --- the network side
  // A message arrives for `user`: delivered at once to a session with automatic delivery on,
  // otherwise stored.
  void Arrive(const std::string& user, TBMGSimMessage message);
  // Several messages at once: with automatic delivery on, their DELIVERED datagrams go out in one
  // chunk.
  void ArriveMany(const std::string& user, std::vector<TBMGSimMessage> messages);
  // Sends these datagrams (code and parameters) to every client now, in one chunk.
  void Inject(const std::vector<std::pair<int, std::vector<std::string>>>& datagrams);
  // Sends this datagram just before the next answer, in the same chunk.
  void PrefaceNext(int code, std::vector<std::string> params);
  // An inactive gateway answers every request with NAK 8888.
  void SetActive(bool active);
  // Closes every connection (DELIVERED messages not yet acknowledged go back to the store).
  void DropConnections();

  // --- faults, each for the next requests of any client
  // The next request with `command` (-1: any) is refused with NAK `errorCode`.
  void NakNext(int command, int errorCode);
  // The next `count` requests are answered with the repeat request NAK 0 9999.
  void RepeatNext(int count);
  // The next `count` answers carry a wrong checksum.
  void BadCheckSumNext(int count);
  // The next `count` requests get no answer at all.
  void SilenceNext(int count);
  // Every answer waits this long.
  void SetAnswerDelay(std::chrono::milliseconds delay);

  // --- what happened
  // The body (code, TAB, parameters with their TABs) of every well-framed datagram received.
  std::vector<std::string> GetReceived();
  // The raw bytes received, as they came.
  std::string GetRawReceived();
  std::vector<std::string> GetViolations();
  // Acknowledgements of DELIVERED datagrams received.
  int GetDeliveredAcks();
  int GetConnectionCount() const;
  // Waits until `done` holds over the received bodies, or `timeout` passes.
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Log of what the gateway did, one line per datagram ("< " received, "> " sent), with the
  // passwords masked; handed to the callback as it happens (the tool prints it).
  std::function<void(const std::string& line)> OnLog;

 private:
  struct TUser {
    std::string Password;
    bool Enabled = true;
    int DCS = 0;
    std::deque<TBMGSimMessage> Store;
    std::map<std::string, std::vector<std::string>> Profiles;
  };
  struct TSession {
    std::string User;  // empty until the log-in
    std::string Input;
    bool AutoDelivery = false;
    bool RetrievingAll = false;
    std::vector<std::string> ProfileWalk;
    std::size_t ProfileNext = 0;
    std::vector<std::string> MemberWalk;
    std::size_t MemberNext = 0;
    std::deque<TBMGSimMessage> Unacked;  // DELIVERED, waiting for their acknowledgement
    std::size_t Sent = 0;                // how many of Unacked have been sent
    unsigned DeliveryRound = 0;
  };
  using TId = int;

  void OnConnect(TId id);
  void OnReceive(TId id, std::string_view data);
  void OnDisconnect(TId id);
  void HandleFrame(TId id, TSession& session, const std::string& frame);
  void Dispatch(TId id, TSession& session, int code, const std::vector<std::string>& params);
  void Send(TId id, int code, const std::vector<std::string>& params);
  void Ack(TId id, int code, const std::string& number = "0000");
  void Nak(TId id, int code, int error);
  void Violation(const std::string& text);
  void Deliver(TId id, TSession& session);
  void ScheduleRedelivery(TId id, TSession& session);
  void Write(TId id, const std::string& bytes);
  void Schedule(std::chrono::milliseconds delay, std::function<void()> task);
  void Note(const std::string& line);
  TUser* SessionUser(TSession& session);
  // Ends the session's log-in: DELIVERED messages not yet acknowledged go back to the store.
  void EndLogin(TSession& session);
  // Messages for a number: to the user of that name when there is one (a submit to a user's name).
  void Route(const std::string& number, TBMGSimMessage message);
  void RouteToUser(const std::string& user, TBMGSimMessage message);

  TBMGSimConfig Config;
  mutable std::mutex Lock;
  std::condition_variable Changed;
  std::map<std::string, TUser> Users;
  std::map<TId, TSession> Sessions;
  bool Active = true;
  std::map<int, std::deque<int>> Naks;  // command (-1 any) -> error codes to give
  int Repeats = 0;
  int BadSums = 0;
  int Silences = 0;
  std::chrono::milliseconds AnswerDelay{0};
  std::vector<std::string> Prefaces;  // frames to send before the next answers
  std::vector<std::string> Received;
  std::string RawReceived;
  std::vector<std::string> Violations;
  int DeliveredAcks = 0;
  int SubmitNumber = 0;

  std::unique_ptr<TTCPServer> Server;
  std::unique_ptr<TPseudoTerminal> Pty;
};

// The simulator's own reading of a frame (STX through ETX), kept apart from the client's code so
// that the two check each other. Returns "" and fills code and params for a sound datagram,
// otherwise what is wrong with it.
std::string BMGSimParseFrame(const std::string& frame, int& code, std::vector<std::string>& params);
// STX, "%.2d" code, TAB, each parameter and a TAB, the checksum (STX included), ETX.
std::string BMGSimBuildFrame(int code, const std::vector<std::string>& params);

}  // namespace smskit
