/*
 * Simulates the gateway side of a framed, checksummed message protocol over TCP or a
 * pseudo-terminal. OnReceive cuts the bytes into datagrams, HandleFrame records and checks each
 * one and applies the faults queued beforehand, and Dispatch carries out the command and answers
 * through Ack, Nak or Send. Messages wait in a user's Store or, under automatic delivery, in the
 * session's Unacked queue until the client acknowledges them. One mutex, Lock, guards this state:
 * the transport callbacks, the redelivery timer and the public state methods take it, and the
 * helpers they call run with it held.
 */
#include "sim/bmg/bmg_sim.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "sim/pty.h"
#include "sim/tcp_server.h"

namespace smskit {

namespace {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char TAB = '\t';
// Limit for a datagram still waiting for its ETX; beyond it OnReceive gives up on the buffered
// bytes.
constexpr std::size_t kMaxFrame = 64 * 1024;
constexpr int kBreach = 9997;   // the simulator's NAK for a breach of the protocol
constexpr int kMaxProfile = 1000;

// What the gateway knows of each command a client may send: its name, the version that brought
// it (BCD) and how many parameters it takes.
struct TSimCommand {
  int Code;
  const char* Name;
  unsigned Version;
  int MinParams;
  int MaxParams;
};

// HandleFrame checks the parameter count against this table before Dispatch runs, which is what
// lets Dispatch index its parameters without checking; a smaller MinParams needs a look at the
// matching case. LOGIN has version 0, so it passes the version check whatever version is
// configured.
constexpr TSimCommand kClientCommands[] = {
    {.Code = 0, .Name = "ACK", .Version = 0x100, .MinParams = 1, .MaxParams = 2},
    {.Code = 99, .Name = "NAK", .Version = 0x100, .MinParams = 2, .MaxParams = 2},
    {.Code = 1, .Name = "LOGIN", .Version = 0, .MinParams = 2, .MaxParams = 2},
    {.Code = 2, .Name = "LOGOUT", .Version = 0x100, .MinParams = 0, .MaxParams = 0},
    {.Code = 3, .Name = "SUBMIT", .Version = 0x100, .MinParams = 7, .MaxParams = 7},
    {.Code = 5, .Name = "RETRIEVE", .Version = 0x100, .MinParams = 0, .MaxParams = 0},
    {.Code = 51, .Name = "COUNT", .Version = 0x100, .MinParams = 0, .MaxParams = 0},
    {.Code = 52, .Name = "DELETE ALL", .Version = 0x100, .MinParams = 0, .MaxParams = 0},
    {.Code = 50, .Name = "RETRIEVE ALL", .Version = 0x110, .MinParams = 0, .MaxParams = 0},
    {.Code = 30, .Name = "SUBMIT PROFILE", .Version = 0x110, .MinParams = 7, .MaxParams = 7},
    {.Code = 70, .Name = "GET PROFILE", .Version = 0x110, .MinParams = 1, .MaxParams = 1},
    {.Code = 71, .Name = "NEW PROFILE", .Version = 0x110, .MinParams = 2, .MaxParams = 2},
    {.Code = 72, .Name = "DELETE PROFILE", .Version = 0x110, .MinParams = 1, .MaxParams = 1},
    {.Code = 73, .Name = "COPY PROFILE", .Version = 0x110, .MinParams = 2, .MaxParams = 2},
    {.Code = 74, .Name = "NEW USER", .Version = 0x110, .MinParams = 2, .MaxParams = 2},
    {.Code = 75, .Name = "DELETE USER", .Version = 0x110, .MinParams = 2, .MaxParams = 2},
    {.Code = 76, .Name = "TEST USER", .Version = 0x110, .MinParams = 2, .MaxParams = 2},
    {.Code = 77, .Name = "COUNT USER", .Version = 0x110, .MinParams = 1, .MaxParams = 1},
    {.Code = 78, .Name = "GET USER", .Version = 0x110, .MinParams = 1, .MaxParams = 2},
    {.Code = 79, .Name = "APPEND PROFILE", .Version = 0x110, .MinParams = 2, .MaxParams = 2},
    {.Code = 59, .Name = "RETRIEVE AUT", .Version = 0x111, .MinParams = 1, .MaxParams = 1},
    {.Code = 10, .Name = "CHANGE PAS", .Version = 0x112, .MinParams = 2, .MaxParams = 2},
    {.Code = 31, .Name = "SUBMIT BIN", .Version = 0x112, .MinParams = 7, .MaxParams = 7},
    {.Code = 32, .Name = "SUBMIT PROFILE BIN", .Version = 0x112, .MinParams = 7, .MaxParams = 7},
    {.Code = 53, .Name = "DCS ENABLE", .Version = 0x114, .MinParams = 1, .MaxParams = 1},
};

// Codes only the gateway sends.
constexpr int kGatewayCommands[] = {6, 60, 61, 62, 69, 80, 81};

const TSimCommand* FindCommand(int code) {
  for (const TSimCommand& c : kClientCommands)
    if (c.Code == code) return &c;
  return nullptr;
}

// Packs a version so that plain integer comparison orders it. A single minor digit counts as
// tenths: "1.1" becomes minor 10 and gives 0x110, the same as "1.10", while "1.12" gives 0x112.
// Minor digits after the second are ignored.
unsigned VersionBCD(const std::string& text) {
  unsigned major = 0, minor = 0;
  const std::size_t dot = text.find('.');
  std::sscanf(text.c_str(), "%u", &major);
  if (dot != std::string::npos) {
    std::string m = text.substr(dot + 1, 2);
    if (m.size() == 1) m += '0';
    std::sscanf(m.c_str(), "%u", &minor);
  }
  const auto bcd = [](unsigned v) { return ((v / 10) % 10) << 4 | (v % 10); };
  return bcd(major) << 8 | bcd(minor);
}

// Pads to four digits. Callers take substr(2) of the result for a two-digit command code: 3 gives
// "0003" and then "03".
std::string Four(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", n);
  return buf;
}

// Gives -1 for empty or non-numeric text, which the range checks of the callers then refuse along
// with real negatives.
int Number(const std::string& s) {
  int n = 0;
  if (s.empty() || std::sscanf(s.c_str(), "%d", &n) != 1) return -1;
  return n;
}

bool IsPhoneNumber(const std::string& s) {
  if (s.empty() || s.size() > 20) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (i == 0 && s[i] == '+'))) return false;
  return true;
}

// Accepts the empty string too; the SUBMIT commands refuse an empty text before they ask.
bool IsHex(const std::string& s) {
  if (s.size() % 2 != 0) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The seven parameters, in wire order, that the answers 6, 60 and 69 share.
std::vector<std::string> MessageParams(const TBMGSimMessage& m) {
  return {m.OA, m.DA, m.Text, m.Time, m.Binary ? "1" : "0", Four(m.Param5), Four(m.Param6)};
}

// A datagram as the log shows it: control bytes named, the passwords of LOGIN and CHANGE PAS
// masked.
std::string Shown(int code, const std::vector<std::string>& params) {
  std::string line = Four(code).substr(2);
  for (std::size_t i = 0; i < params.size(); ++i) {
    // Both parameters of CHANGE PAS are passwords, the old and the new; of LOGIN only the second
    // is, so the user name stays readable.
    const bool secret = (code == 1 && i == 1) || code == 10;
    line += "<TAB>" + (secret ? std::string(params[i].size(), '*') : params[i]);
  }
  return line + "<TAB>";
}

}  // namespace

// The checksum is the sum of all bytes from STX to the last TAB, modulo 256, as two upper-case hex
// digits. For LOGOUT, which has no parameters, 0x02 + 0x30 + 0x32 + 0x09 = 0x6D, so the frame is
// STX, "02", TAB, "6D", ETX.
std::string BMGSimBuildFrame(int code, const std::vector<std::string>& params) {
  std::string frame(1, STX);
  frame += Four(code).substr(2);
  frame += TAB;
  for (const std::string& p : params) frame += p + TAB;
  unsigned sum = 0;
  for (unsigned char c : frame) sum += c;
  char digits[4];
  std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  return frame + digits + ETX;
}

// Returns an empty string for a well-formed frame and otherwise a description of the first problem
// found. Code and params are meaningful only in the first case: they stay untouched on the early
// failures but are already filled when the last check fails.
std::string BMGSimParseFrame(const std::string& frame, int& code, std::vector<std::string>& params) {
  if (frame.size() < 2 || frame.front() != STX || frame.back() != ETX) return "not framed by STX and ETX";
  const std::string inner = frame.substr(1, frame.size() - 2);
  // Five is the shortest content: two code digits, a TAB and two checksum digits. The later
  // accesses to body[0] to body[2] depend on this.
  if (inner.size() < 5) return "datagram too short";
  const std::string digits = inner.substr(inner.size() - 2);
  const std::string body = inner.substr(0, inner.size() - 2);
  // The sum starts with STX because body no longer contains it.
  unsigned sum = STX;
  for (unsigned char c : body) sum += c;
  char expected[4];
  std::snprintf(expected, sizeof expected, "%02X", sum & 0xFF);
  // The comparison is case-sensitive; digits that would match in lower case get a message of their
  // own, so that a client's formatting slip is not mistaken for a wrong sum.
  if (digits != expected) {
    char lower[4];
    std::snprintf(lower, sizeof lower, "%02x", sum & 0xFF);
    return digits == lower ? "checksum digits in lower case" : "bad checksum " + digits + ", expected " + expected;
  }
  if (!std::isdigit(static_cast<unsigned char>(body[0])) || !std::isdigit(static_cast<unsigned char>(body[1])) ||
      body[2] != TAB)
    return "no two-digit code and TAB";
  if (body.back() != TAB) return "last parameter without its TAB";
  code = (body[0] - '0') * 10 + (body[1] - '0');
  params.clear();
  std::size_t start = 3;
  // The body is known to end in TAB, so this loop consumes it completely. "05" and a TAB gives no
  // parameters, and two TABs in a row give an empty one.
  for (std::size_t tab = body.find(TAB, start); tab != std::string::npos; tab = body.find(TAB, start)) {
    params.push_back(body.substr(start, tab - start));
    start = tab + 1;
  }
  // OnReceive starts again at an inner STX and so never passes such a frame; this matters for
  // frames that reach the parser by another way.
  for (const std::string& p : params)
    if (p.find(STX) != std::string::npos) return "STX inside a parameter";
  return "";
}

// ---- plumbing

TBMGSim::TBMGSim(TBMGSimConfig config) : Config(std::move(config)) {}

// The transports hold callbacks that capture this, so they are stopped before the members go.
TBMGSim::~TBMGSim() { Stop(); }

void TBMGSim::ListenTCP(int port) {
  Server = std::make_unique<TTCPServer>(port);
  Server->Start({.OnConnect = [this](TId id) { OnConnect(id); },
                 .OnReceive = [this](TId id, std::string_view data) { OnReceive(id, data); },
                 .OnDisconnect = [this](TId id) { OnDisconnect(id); }});
}

void TBMGSim::ServePty() {
  Pty = std::make_unique<TPseudoTerminal>();
  // The serial line has no connect or disconnect events wired up, so its single session, with id
  // 1, is opened here and stays.
  OnConnect(1);
  Pty->Start([this](std::string_view data) { OnReceive(1, data); });
}

int TBMGSim::GetPort() const { return Server ? Server->GetPort() : 0; }
std::string TBMGSim::GetDevicePath() const { return Pty ? Pty->GetDevicePath() : std::string(); }

void TBMGSim::Stop() {
  if (Server) Server->Stop();
  if (Pty) Pty->Stop();
}

void TBMGSim::Write(TId id, const std::string& bytes) {
  if (Server) Server->Write(id, bytes);
  if (Pty) Pty->Write(bytes);
}

void TBMGSim::Schedule(std::chrono::milliseconds delay, std::function<void()> task) {
  if (Server) Server->Schedule(delay, std::move(task));
  if (Pty) Pty->Schedule(delay, std::move(task));
}

// Runs with Lock held, so an OnLog handler must not call a method of the simulator that takes
// Lock: the mutex is not recursive.
void TBMGSim::Note(const std::string& line) {
  if (OnLog) OnLog(line);
}

void TBMGSim::OnConnect(TId id) {
  std::lock_guard<std::mutex> hold(Lock);
  Sessions[id] = TSession();
  Changed.notify_all();
}

void TBMGSim::OnDisconnect(TId id) {
  std::lock_guard<std::mutex> hold(Lock);
  auto it = Sessions.find(id);
  if (it == Sessions.end()) return;
  // Must come before the erase: it puts the delivered but unacknowledged messages back into the
  // user's store.
  EndLogin(it->second);
  Sessions.erase(it);
  Changed.notify_all();
}

void TBMGSim::OnReceive(TId id, std::string_view data) {
  std::lock_guard<std::mutex> hold(Lock);
  RawReceived.append(data);
  TSession& session = Sessions[id];
  session.Input.append(data);
  // Takes out as many complete datagrams as the buffer holds. An unfinished one stays in
  // session.Input for the next chunk, so the result does not depend on how the stream is cut.
  for (;;) {
    const std::size_t stx = session.Input.find(STX);
    if (stx == std::string::npos) {
      if (!session.Input.empty()) Violation("bytes outside a datagram");
      session.Input.clear();
      break;
    }
    if (stx > 0) {
      Violation("bytes outside a datagram");
      session.Input.erase(0, stx);
    }
    // The search starts at 1 to skip the opening STX. Whichever of the two bytes comes first
    // decides: ETX completes the datagram, another STX means that this one was broken off.
    const std::size_t end = session.Input.find_first_of(std::string{STX, ETX}, 1);
    if (end == std::string::npos) {
      if (session.Input.size() > kMaxFrame) {
        Violation("datagram without ETX");
        session.Input.clear();
      }
      break;
    }
    if (session.Input[end] == STX) {
      Violation("datagram without ETX");
      // Keeps the new STX at the front, so the datagram that follows the broken one is still read.
      session.Input.erase(0, end);
      continue;
    }
    const std::string frame = session.Input.substr(0, end + 1);
    // Removed before it is handled, because handling may reset the session; the bytes left in
    // Input are then the datagrams still to come.
    session.Input.erase(0, end + 1);
    HandleFrame(id, session, frame);
  }
  Changed.notify_all();
}

void TBMGSim::Violation(const std::string& text) {
  Violations.push_back(text);
  Note("! " + text);
}

// Applies the queued faults to one answer: first the damaged checksum, then the preface, then the
// delay. Deliver and Inject write directly, so DELIVERED datagrams and injected ones are not
// affected by any of them.
void TBMGSim::Send(TId id, int code, const std::vector<std::string>& params) {
  std::string frame = BMGSimBuildFrame(code, params);
  if (BadSums > 0) {
    --BadSums;
    // The byte before ETX is the last checksum digit. A '0' becomes '1' and any other digit
    // becomes '0', so the sum is wrong in every case.
    frame[frame.size() - 2] = frame[frame.size() - 2] == '0' ? '1' : '0';
  }
  Note("> " + Shown(code, params));
  if (!Prefaces.empty()) {
    // The preface goes in front within the same write and keeps its own valid checksum, since only
    // the answer itself was damaged above.
    frame = Prefaces.front() + frame;
    Prefaces.erase(Prefaces.begin());
  }
  if (AnswerDelay.count() > 0) {
    Schedule(AnswerDelay, [this, id, frame] { Write(id, frame); });
  } else {
    Write(id, frame);
  }
}

void TBMGSim::Ack(TId id, int code, const std::string& number) { Send(id, 0, {Four(code).substr(2), number}); }

// The refused command is sent as two digits and the error as four: refusing GET PROFILE with 7021
// sends code 99 with "70" and "7021".
void TBMGSim::Nak(TId id, int code, int error) { Send(id, 99, {Four(code).substr(2), Four(error)}); }

void TBMGSim::EndLogin(TSession& session) {
  if (TUser* user = SessionUser(session))
    for (auto m = session.Unacked.rbegin(); m != session.Unacked.rend(); ++m) user->Store.push_front(*m);
  // The input buffer survives the reset because OnReceive may still be reading later datagrams of
  // the same chunk from it. All else, from automatic delivery to the profile walks, starts afresh.
  std::string input = std::move(session.Input);
  session = TSession();
  session.Input = std::move(input);
}

TBMGSim::TUser* TBMGSim::SessionUser(TSession& session) {
  // Looked up by name on every call, since RemoveUser can erase the entry while a session still
  // carries the name.
  auto it = Users.find(session.User);
  return session.User.empty() || it == Users.end() ? nullptr : &it->second;
}

// ---- one datagram

void TBMGSim::HandleFrame(TId id, TSession& session, const std::string& frame) {
  int code = -1;
  std::vector<std::string> params;
  const std::string problem = BMGSimParseFrame(frame, code, params);
  if (!problem.empty()) {
    Violation(problem);
    return;  // a gateway drops what it cannot read
  }
  {
    // Kept as the code and parameters, each followed by TAB, without STX and checksum. This is the
    // form GetReceived and WaitFor show, and commands refused further down are recorded too.
    std::string body = Four(code).substr(2) + TAB;
    for (const std::string& p : params) body += p + TAB;
    Received.push_back(body);
  }
  Note("< " + Shown(code, params));

  if (std::find(std::begin(kGatewayCommands), std::end(kGatewayCommands), code) != std::end(kGatewayCommands)) {
    Violation("the client sent " + Four(code).substr(2) + ", a command of the gateway");
    Nak(id, code, kBreach);
    return;
  }
  const TSimCommand* command = FindCommand(code);
  if (command == nullptr) {
    Violation("unknown command " + Four(code).substr(2));
    Nak(id, code, kBreach);
    return;
  }
  const int count = static_cast<int>(params.size());
  if (count < command->MinParams || count > command->MaxParams) {
    Violation(std::string(command->Name) + " with " + std::to_string(count) + " parameters");
    Nak(id, code, kBreach);
    return;
  }
  if (code == 99) return;  // the client refuses something of ours; nothing to answer
  // With version "1.1", which is 0x110, RETRIEVE ALL is accepted and RETRIEVE AUT, 0x111, is
  // refused.
  if (command->Version > VersionBCD(Config.Version)) {
    Violation(std::string(command->Name) + " is newer than version " + Config.Version);
    Nak(id, code, kBreach);
    return;
  }
  if (code != 1 && session.User.empty()) {
    Violation(std::string(command->Name) + " before the log-in");
    Nak(id, code, kBreach);
    return;
  }
  // The acknowledgement of a DELIVERED is no request: the faults below are for requests. The
  // acknowledgement of an ALL RETRIEVED asks for the next one, and its refusals name RETRIEVE ALL.
  const bool acknowledgement = code == 0 && params[0] == "69";
  const int named = code == 0 && params[0] == "60" ? 50 : code;
  if (!acknowledgement) {
    // At most one queued fault is used per request, in this order: silence, repeat, inactive
    // gateway, queued NAK. The later ones wait for the next request.
    if (Silences > 0) {
      --Silences;
      return;
    }
    if (Repeats > 0) {
      --Repeats;
      Nak(id, 0, 9999);
      return;
    }
    if (!Active) {
      Nak(id, named, 8888);
      return;
    }
    // Errors queued for this very command go before those queued under -1, which match any. An ACK
    // of ALL RETRIEVED is looked up under 0, although its refusal names 50.
    for (int key : {code, -1}) {
      auto it = Naks.find(key);
      if (it != Naks.end() && !it->second.empty()) {
        const int error = it->second.front();
        it->second.pop_front();
        Nak(id, named, error);
        return;
      }
    }
  }
  Dispatch(id, session, code, params);
}

void TBMGSim::Dispatch(TId id, TSession& session, int code, const std::vector<std::string>& p) {
  TUser* user = SessionUser(session);
  const auto profiles = [&]() -> std::map<std::string, std::vector<std::string>>& { return user->Profiles; };
  switch (code) {
    case 0: {  // ACK
      if (p[0] == "99") {  // the client's connection test: an ACK naming NAK
        Nak(id, 0, 9998);
      } else if (p[0] == "69") {
        if (session.Unacked.empty()) {
          Violation("ACK of a DELIVERED that was not sent");
          return;
        }
        // The ACK does not say which message it means, so the oldest one counts as delivered. Sent
        // is the number of messages at the front of Unacked that were already written, so it
        // shrinks along with the queue.
        session.Unacked.pop_front();
        if (session.Sent > 0) --session.Sent;
        ++DeliveredAcks;
        Deliver(id, session);
      } else if (p[0] == "60") {
        if (!session.RetrievingAll) {
          Violation("ACK of ALL RETRIEVED outside RETRIEVE ALL");
          return;
        }
        // Each ACK fetches the next message. With [a, b] stored, RETRIEVE ALL sends a, the first
        // ACK brings b, and the second gets 5001 and ends the run.
        if (user->Store.empty()) {
          session.RetrievingAll = false;
          Nak(id, 50, 5001);
        } else {
          Send(id, 60, MessageParams(user->Store.front()));
          user->Store.pop_front();
        }
      } else {
        Violation("unsolicited ACK naming " + p[0]);
      }
      return;
    }
    case 1: {  // LOGIN
      auto it = Users.find(p[0]);
      if (it == Users.end()) return Nak(id, 1, 9999);
      // The two reasons are combined as bits: a wrong password gives 1, a disabled user 2, and
      // both together 3.
      int flags = 0;
      if (it->second.Password != p[1]) flags |= 1;
      if (!it->second.Enabled) flags |= 2;
      if (flags != 0) return Nak(id, 1, flags);
      // A user can be logged in on one connection at a time. The session's own id is left out, so
      // a client may log in again on the same connection.
      for (const auto& [other, s] : Sessions)
        if (other != id && s.User == p[0]) return Nak(id, 1, 1101);
      // Ends any earlier login first, returning its unacknowledged messages; done after the
      // assignment it would wipe the new user name.
      EndLogin(session);
      session.User = p[0];
      Ack(id, 1, Config.Version);
      return;
    }
    case 2:  // LOGOUT
      Ack(id, 2);
      EndLogin(session);
      return;
    case 3:
    case 31:
    case 30:
    case 32: {  // SUBMIT, SUBMIT BIN, SUBMIT PROFILE, SUBMIT PROFILE BIN
      const bool binary = code == 31 || code == 32;
      const bool profile = code == 30 || code == 32;
      if (p[1].empty()) return Nak(id, code, 3091);
      // Binary text must be pairs of hex digits; other text may hold only bytes from 0x20 to 0x7F.
      if (binary ? !IsHex(p[1]) : std::any_of(p[1].begin(), p[1].end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80;
          }))
        return Nak(id, code, 3081);
      const int dcs = Number(p[2]);
      if (dcs < 0 || dcs > 0xF7) return Nak(id, code, 3051);
      TBMGSimMessage m{.OA = session.User, .DA = "", .Text = p[1], .Binary = binary,
                       .Param5 = Number(p[3]), .Param6 = Number(p[6])};
      if (!profile) {
        // The recipient may be a phone number or the name of a user known here. Only users receive
        // anything; a message to a number is acknowledged and then goes nowhere.
        if (!IsPhoneNumber(p[0]) && Users.count(p[0]) == 0) return Nak(id, code, 3061);
        m.DA = p[0];
        Route(p[0], m);
        Ack(id, code, Four(++SubmitNumber));
        return;
      }
      auto it = profiles().find(p[0]);
      if (it == profiles().end()) return Nak(id, code, 3021);
      for (const std::string& number : it->second) {
        m.DA = number;
        Route(number, m);
      }
      // For a profile the ACK carries the number of members, not a submit number. A member with
      // automatic delivery has been sent its DELIVERED before this ACK is written.
      Ack(id, code, Four(static_cast<int>(it->second.size())));
      return;
    }
    case 5:  // RETRIEVE
      if (session.AutoDelivery) return Nak(id, 5, 5021);
      if (user->Store.empty()) return Nak(id, 5, 5001);
      Send(id, 6, MessageParams(user->Store.front()));
      // Unlike a DELIVERED, a retrieved message leaves the store as soon as it is sent; no
      // acknowledgement is awaited and it is not sent again.
      user->Store.pop_front();
      return;
    case 50:  // RETRIEVE ALL
      if (session.AutoDelivery) return Nak(id, 50, 5021);
      if (user->Store.empty()) return Nak(id, 50, 5001);
      session.RetrievingAll = true;
      Send(id, 60, MessageParams(user->Store.front()));
      user->Store.pop_front();
      return;
    case 51:  // COUNT
      Send(id, 61, {Four(static_cast<int>(user->Store.size()))});
      return;
    case 52: {  // DELETE ALL
      const int n = static_cast<int>(user->Store.size());
      // Messages in a session's Unacked queue are not in the store, so they are neither deleted
      // nor counted.
      user->Store.clear();
      Send(id, 62, {Four(n)});
      return;
    }
    case 59:  // RETRIEVE AUT
      if (p[0] != "0000" && p[0] != "0001") return Nak(id, 59, 5011);
      session.AutoDelivery = p[0] == "0001";
      Ack(id, 59);
      if (session.AutoDelivery) Deliver(id, session);
      return;
    case 70: {  // GET PROFILE
      // "0001" starts a walk over a snapshot of the names, in sorted order, and any other value
      // continues it. With profiles A and B the answers are A, B and then 7021; changes made
      // during the walk do not show.
      if (p[0] == "0001") {
        session.ProfileWalk.clear();
        for (const auto& [name, members] : profiles()) session.ProfileWalk.push_back(name);
        session.ProfileNext = 0;
      }
      if (session.ProfileNext >= session.ProfileWalk.size()) return Nak(id, 70, 7021);
      Send(id, 80, {session.ProfileWalk[session.ProfileNext++]});
      return;
    }
    case 71:  // NEW PROFILE
      if (profiles().count(p[0])) return Nak(id, 71, 7011);
      if (!IsPhoneNumber(p[1]) && Users.count(p[1]) == 0) return Nak(id, 71, 7061);
      profiles()[p[0]] = {p[1]};
      Ack(id, 71);
      return;
    case 72:  // DELETE PROFILE
      if (profiles().erase(p[0]) == 0) return Nak(id, 72, 7021);
      Ack(id, 72);
      return;
    case 73: {  // COPY PROFILE
      auto from = profiles().find(p[0]);
      if (from == profiles().end()) return Nak(id, 73, 7021);
      if (profiles().count(p[1])) return Nak(id, 73, 7011);
      std::vector<std::string> members = from->second;
      profiles()[p[1]] = std::move(members);
      Ack(id, 73);
      return;
    }
    case 79: {  // APPEND PROFILE: [the profile to append, the profile it goes to]
      if (p[0] == p[1]) return Nak(id, 79, 7081);
      auto to = profiles().find(p[1]);
      if (to == profiles().end()) return Nak(id, 79, 7021);
      auto from = profiles().find(p[0]);
      if (from == profiles().end()) return Nak(id, 79, 7071);
      // Merges into a copy, so that a refusal for size leaves the target as it was. Appending [b,
      // c] to [a, b] gives [a, b, c].
      std::vector<std::string> merged = to->second;
      for (const std::string& m : from->second)
        if (std::find(merged.begin(), merged.end(), m) == merged.end()) merged.push_back(m);
      if (merged.size() > kMaxProfile) return Nak(id, 79, 7051);
      to->second = std::move(merged);
      Ack(id, 79);
      return;
    }
    case 74:
    case 75:
    case 76:
    case 77:
    case 78: {  // NEW USER, DELETE USER, TEST USER, COUNT USER, GET USER
      auto it = profiles().find(p[0]);
      if (it == profiles().end()) return Nak(id, code, 7021);
      std::vector<std::string>& members = it->second;
      if (code == 77) return Ack(id, 77, Four(static_cast<int>(members.size())));
      if (code == 78) {
        // One parameter takes a snapshot of the members and starts at the first; with two the walk
        // goes on where it stopped, until 7031 marks its end.
        if (p.size() == 1) {
          session.MemberWalk = members;
          session.MemberNext = 0;
        }
        if (session.MemberNext >= session.MemberWalk.size()) return Nak(id, 78, 7031);
        Send(id, 81, {session.MemberWalk[session.MemberNext++]});
        return;
      }
      // Shared by the three commands left: NEW USER needs the member to be absent, DELETE USER and
      // TEST USER need it to be present.
      auto member = std::find(members.begin(), members.end(), p[1]);
      if (code == 74) {
        if (!IsPhoneNumber(p[1]) && Users.count(p[1]) == 0) return Nak(id, 74, 7061);
        if (member != members.end()) return Nak(id, 74, 7041);
        if (members.size() >= kMaxProfile) return Nak(id, 74, 7051);
        members.push_back(p[1]);
        return Ack(id, 74);
      }
      if (member == members.end()) return Nak(id, code, 7031);
      if (code == 75) members.erase(member);
      Ack(id, code);
      return;
    }
    case 10:  // CHANGE PAS
      if (p[0] != user->Password) return Nak(id, 10, 1091);
      if (p[1].empty()) return Nak(id, 10, 1081);
      user->Password = p[1];
      Ack(id, 10);
      return;
    case 53: {  // DCS ENABLE
      const int value = Number(p[0]);
      if (value < 0 || value > 255) return Nak(id, 53, 1081);
      // The value is only stored for GetDCS; it changes nothing in how messages are checked or
      // delivered.
      user->DCS = value;
      Ack(id, 53);
      return;
    }
    // Reached only by a command that was added to kClientCommands without a case here.
    default:
      Nak(id, code, kBreach);
  }
}

// ---- delivery

void TBMGSim::Route(const std::string& number, TBMGSimMessage message) {
  if (Users.count(number)) RouteToUser(number, std::move(message));
}

// Hands the message to the session that is logged in under this name with automatic delivery, or
// else stores it. LOGIN allows one session per name, so the first match is the only one. Storing
// for an unknown name creates that user.
void TBMGSim::RouteToUser(const std::string& name, TBMGSimMessage message) {
  for (auto& [id, session] : Sessions)
    if (session.User == name && session.AutoDelivery) {
      session.Unacked.push_back(std::move(message));
      Deliver(id, session);
      return;
    }
  Users[name].Store.push_back(std::move(message));
}

// Sends every DELIVERED the session owes and has not sent yet, in one go; they are sent again
// until acknowledged.
void TBMGSim::Deliver(TId id, TSession& session) {
  TUser* user = SessionUser(session);
  if (user == nullptr || !session.AutoDelivery) return;
  // Everything moves to Unacked before it is written, so that EndLogin can return it if the
  // connection ends before the ACK.
  while (!user->Store.empty()) {
    session.Unacked.push_back(user->Store.front());
    user->Store.pop_front();
  }
  if (session.Sent >= session.Unacked.size()) return;
  std::string chunk;
  // Starts behind what was already written: with [a, b] sent and c new, only c goes out and Sent
  // becomes 3. An ACK then removes a and leaves Sent at 2.
  for (std::size_t i = session.Sent; i < session.Unacked.size(); ++i) {
    chunk += BMGSimBuildFrame(69, MessageParams(session.Unacked[i]));
    Note("> " + Shown(69, MessageParams(session.Unacked[i])));
  }
  session.Sent = session.Unacked.size();
  // One write: several datagrams arrive at the client in one chunk.
  Write(id, chunk);
  ScheduleRedelivery(id, session);
}

void TBMGSim::ScheduleRedelivery(TId id, TSession& session) {
  // Each call makes the timers set before it stale, as their round no longer matches. A session
  // therefore has one live timer, counted from its latest delivery.
  const unsigned round = ++session.DeliveryRound;
  // The task runs later, so it takes Lock itself and looks the session up by id instead of keeping
  // a reference, which a disconnect would leave dangling. It sends all unacknowledged messages
  // again and sets the next timer; once the queue is empty it stops.
  Schedule(Config.DeliveryRepeat, [this, id, round] {
    std::lock_guard<std::mutex> hold(Lock);
    auto it = Sessions.find(id);
    if (it == Sessions.end() || it->second.DeliveryRound != round || it->second.Unacked.empty()) return;
    std::string chunk;
    for (const TBMGSimMessage& m : it->second.Unacked) chunk += BMGSimBuildFrame(69, MessageParams(m));
    Write(id, chunk);
    ScheduleRedelivery(id, it->second);
  });
}

// ---- the public side

void TBMGSim::SetVersion(const std::string& version) {
  std::lock_guard<std::mutex> hold(Lock);
  Config.Version = version;
}

void TBMGSim::AddUser(const std::string& name, const std::string& password, bool enabled) {
  std::lock_guard<std::mutex> hold(Lock);
  // For an existing user only the password and the enabled flag change; the store, the profiles
  // and the DCS stay.
  TUser& user = Users[name];
  user.Password = password;
  user.Enabled = enabled;
}

void TBMGSim::RemoveUser(const std::string& name) {
  std::lock_guard<std::mutex> hold(Lock);
  Users.erase(name);
}

std::string TBMGSim::GetPassword(const std::string& name) {
  std::lock_guard<std::mutex> hold(Lock);
  auto it = Users.find(name);
  return it == Users.end() ? "" : it->second.Password;
}

int TBMGSim::GetDCS(const std::string& name) {
  std::lock_guard<std::mutex> hold(Lock);
  auto it = Users.find(name);
  return it == Users.end() ? -1 : it->second.DCS;
}

std::vector<TBMGSimMessage> TBMGSim::GetStore(const std::string& name) {
  std::lock_guard<std::mutex> hold(Lock);
  auto it = Users.find(name);
  if (it == Users.end()) return {};
  return {it->second.Store.begin(), it->second.Store.end()};
}

std::map<std::string, std::vector<std::string>> TBMGSim::GetProfiles(const std::string& name) {
  std::lock_guard<std::mutex> hold(Lock);
  auto it = Users.find(name);
  return it == Users.end() ? std::map<std::string, std::vector<std::string>>{} : it->second.Profiles;
}

void TBMGSim::SetProfile(const std::string& user, const std::string& profile, std::vector<std::string> members) {
  std::lock_guard<std::mutex> hold(Lock);
  // Replaces the member list without the checks of NEW PROFILE, and creates the user if the name
  // is new.
  Users[user].Profiles[profile] = std::move(members);
}

void TBMGSim::Arrive(const std::string& user, TBMGSimMessage message) {
  std::lock_guard<std::mutex> hold(Lock);
  if (message.DA.empty()) message.DA = user;
  RouteToUser(user, std::move(message));
}

void TBMGSim::ArriveMany(const std::string& user, std::vector<TBMGSimMessage> messages) {
  std::lock_guard<std::mutex> hold(Lock);
  TUser& target = Users[user];
  for (TBMGSimMessage& m : messages) {
    if (m.DA.empty()) m.DA = user;
    // All messages are stored first and delivered by one call below, so they reach the client in a
    // single write; repeated calls of Arrive would write each one separately.
    target.Store.push_back(std::move(m));
  }
  for (auto& [id, session] : Sessions)
    if (session.User == user && session.AutoDelivery) {
      Deliver(id, session);
      break;
    }
}

void TBMGSim::Inject(const std::vector<std::pair<int, std::vector<std::string>>>& datagrams) {
  std::lock_guard<std::mutex> hold(Lock);
  std::string chunk;
  for (const auto& [code, params] : datagrams) {
    chunk += BMGSimBuildFrame(code, params);
    Note("> " + Shown(code, params));
  }
  // Goes to every connection, logged in or not, and changes no session state.
  for (const auto& [id, session] : Sessions) Write(id, chunk);
}

void TBMGSim::PrefaceNext(int code, std::vector<std::string> params) {
  std::lock_guard<std::mutex> hold(Lock);
  // Queued datagrams are used one per answer, each in front of the next answer that Send builds.
  Prefaces.push_back(BMGSimBuildFrame(code, params));
}

void TBMGSim::SetActive(bool active) {
  std::lock_guard<std::mutex> hold(Lock);
  Active = active;
}

void TBMGSim::DropConnections() {
  std::vector<TId> ids;
  {
    // The ids are copied under Lock and dropped after its release, because OnDisconnect takes Lock
    // as well. A pseudo-terminal session is not affected.
    std::lock_guard<std::mutex> hold(Lock);
    for (const auto& [id, s] : Sessions) ids.push_back(id);
  }
  if (Server)
    for (TId id : ids) Server->Drop(id);
}

void TBMGSim::NakNext(int command, int errorCode) {
  std::lock_guard<std::mutex> hold(Lock);
  // Errors for the same command are used up in the order they were queued, one per request;
  // command -1 stands for any request.
  Naks[command].push_back(errorCode);
}

void TBMGSim::RepeatNext(int count) {
  std::lock_guard<std::mutex> hold(Lock);
  Repeats += count;
}

void TBMGSim::BadCheckSumNext(int count) {
  std::lock_guard<std::mutex> hold(Lock);
  BadSums += count;
}

void TBMGSim::SilenceNext(int count) {
  // Adds to what is still pending, so two calls with 1 leave two requests unanswered.
  std::lock_guard<std::mutex> hold(Lock);
  Silences += count;
}

void TBMGSim::SetAnswerDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> hold(Lock);
  AnswerDelay = delay;
}

std::vector<std::string> TBMGSim::GetReceived() {
  std::lock_guard<std::mutex> hold(Lock);
  return Received;
}

std::string TBMGSim::GetRawReceived() {
  std::lock_guard<std::mutex> hold(Lock);
  // The bytes of all connections in order of arrival, including those outside any datagram.
  return RawReceived;
}

std::vector<std::string> TBMGSim::GetViolations() {
  std::lock_guard<std::mutex> hold(Lock);
  return Violations;
}

int TBMGSim::GetDeliveredAcks() {
  std::lock_guard<std::mutex> hold(Lock);
  return DeliveredAcks;
}

int TBMGSim::GetConnectionCount() const {
  std::lock_guard<std::mutex> hold(Lock);
  return static_cast<int>(Sessions.size());
}

bool TBMGSim::WaitFor(const std::function<bool(const std::vector<std::string>&)>& done,
                      std::chrono::milliseconds timeout) {
  // The condition is tested at once and again after each connect, disconnect or received chunk;
  // other state changes do not wake it. It runs with Lock held, so it should judge by its argument
  // and not call the getters. On timeout the result is that of a last test.
  std::unique_lock<std::mutex> hold(Lock);
  return Changed.wait_for(hold, timeout, [&] { return done(Received); });
}

}  // namespace smskit
