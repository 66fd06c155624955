#include "sim/smsc/smsc_sim.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "sim/pty.h"
#include "sim/tcp_server.h"

namespace smskit {

namespace {

// Field positions of operations 51, 52 and 53.
enum { fAdC = 0, fOAdC = 1, fNRq = 3, fNT = 5, fSCTS = 14, fDst = 15, fRsn = 16, fDSCTS = 17, fMT = 18, fNB = 19,
       fMsg = 20, fXSer = 30, kSubmitFields = 33 };
// Field positions of operation 60.
enum { sOAdC = 0, sOTON = 1, sSTYP = 3, sPWD = 4 };

constexpr int kPtySession = 1;

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

bool IsHex(std::string_view s) {
  if (s.size() % 2) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string FromHex(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) out += static_cast<char>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16));
  return out;
}

std::string TwoDigits(int code) { return code < 10 ? "0" + std::to_string(code) : std::to_string(code); }

std::string ThreeDigits(int code) {
  std::string s = std::to_string(code);
  return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}

std::vector<std::string> Nak(int code) { return {"N", TwoDigits(code), ""}; }

// What is wrong with the contents of an operation (its framing already checked).
std::vector<std::string> ContentFaults(const TUCPFrame& f) {
  std::vector<std::string> faults;
  if (f.OT == 51) {
    const std::string& mt = f.Fields[fMT];
    const std::string& msg = f.Fields[fMsg];
    if (f.Fields[fAdC].empty()) faults.push_back("51 without AdC");
    if (mt != "2" && mt != "3" && mt != "4") faults.push_back("51 with MT " + mt);
    if (mt != "2" && !IsHex(msg)) faults.push_back("51 with a Msg that is not hexadecimal");
    if (mt == "4" && f.Fields[fNB] != std::to_string(msg.size() * 4)) faults.push_back("51 with NB " + f.Fields[fNB] + " for " + std::to_string(msg.size() / 2) + " bytes");
    if (mt == "3" && !f.Fields[fNB].empty()) faults.push_back("51 with MT 3 and NB");
    const std::string& nrq = f.Fields[fNRq];
    if (!nrq.empty() && nrq != "0" && nrq != "1") faults.push_back("51 with NRq " + nrq);
  } else if (f.OT == 60) {
    if (f.Fields[sSTYP] != "1") faults.push_back("60 with STYP " + f.Fields[sSTYP]);
    if (!IsHex(f.Fields[sPWD])) faults.push_back("60 with a PWD that is not hexadecimal");
  }
  return faults;
}

}  // namespace

TSMSCSimulator::TSMSCSimulator(TSMSCConfig config) : Config(std::move(config)) {}

TSMSCSimulator::~TSMSCSimulator() { Stop(); }

void TSMSCSimulator::ListenTCP(int port) {
  Server = std::make_unique<TTCPServer>(port);
  Server->Start({.OnConnect = [this](int id) { OnConnect(id); },
                 .OnReceive = [this](int id, std::string_view data) { OnReceive(id, data); },
                 .OnDisconnect = [this](int id) { OnDisconnect(id); }});
}

const std::string& TSMSCSimulator::GetHost() const { return Server->GetHost(); }
int TSMSCSimulator::GetPort() const { return Server->GetPort(); }

void TSMSCSimulator::ServePty() {
  Pty = std::make_unique<TPseudoTerminal>();
  Pty->Schedule(std::chrono::milliseconds(0), [this] { OnConnect(kPtySession); });
  Pty->Start([this](std::string_view data) { OnReceive(kPtySession, data); });
}

const std::string& TSMSCSimulator::GetDevicePath() const { return Pty->GetDevicePath(); }

void TSMSCSimulator::Stop() {
  if (Server) Server->Stop();
  if (Pty) Pty->Stop();
}

// ---- the link --------------------------------------------------------------------------------

void TSMSCSimulator::Write(int session, const std::string& bytes) {
  if (Server) Server->Write(session, bytes);
  else if (Pty) Pty->Write(bytes);
}

void TSMSCSimulator::Drop(int session, bool reset) {
  if (Server) {
    Server->Drop(session, reset);
    return;
  }
  // A pseudo-terminal cannot be hung up from this side: the session starts afresh instead.
  OnDisconnect(session);
  OnConnect(session);
}

void TSMSCSimulator::Schedule(std::chrono::milliseconds delay, std::function<void()> task) {
  if (Server) Server->Schedule(delay, std::move(task));
  else if (Pty) Pty->Schedule(delay, std::move(task));
}

void TSMSCSimulator::OnConnect(int session) {
  SessionsById[session] = TSession{};
  LatestSession = session;
  {
    std::lock_guard<std::mutex> hold(Lock);
    SessionCount = SessionsById.size();
  }
  if (!Config.User.empty()) return;
  // Without log-ins every session may take what was left for anybody.
  auto left = std::move(Undelivered);
  Undelivered.clear();
  for (auto& [address, ops] : left)
    for (TOwnOperation& op : ops) SendOwn(session, std::move(op));
}

void TSMSCSimulator::OnDisconnect(int session) {
  auto it = SessionsById.find(session);
  if (it == SessionsById.end()) return;
  std::size_t dropped = 0;
  for (auto& [trn, op] : it->second.Unacked) {
    Undelivered[op.Address].push_back(std::move(op));
    ++dropped;
  }
  for (TOwnOperation& op : it->second.Backlog) Undelivered[op.Address].push_back(std::move(op));
  SessionsById.erase(it);
  if (LatestSession == session) LatestSession = SessionsById.empty() ? 0 : SessionsById.rbegin()->first;
  {
    std::lock_guard<std::mutex> hold(Lock);
    UnackedCount -= std::min(UnackedCount, dropped);
    SessionCount = SessionsById.size();
  }
  Notify();
}

void TSMSCSimulator::OnReceive(int session, std::string_view bytes) {
  auto it = SessionsById.find(session);
  if (it == SessionsById.end()) return;
  std::vector<std::string> frames, faults;
  it->second.Reader.Append(bytes, frames, faults);
  for (const std::string& fault : faults) Violation(session, fault);
  for (const std::string& frame : frames) HandleFrame(session, frame);
  Notify();
}

void TSMSCSimulator::Notify() {
  { std::lock_guard<std::mutex> hold(WaitLock); }
  Changed.notify_all();
}

bool TSMSCSimulator::WaitFor(const std::function<bool()>& done, std::chrono::milliseconds deadline) const {
  const auto end = std::chrono::steady_clock::now() + deadline;
  std::unique_lock<std::mutex> hold(WaitLock);
  while (!done())
    if (Changed.wait_until(hold, end) == std::cv_status::timeout) return done();
  return true;
}

void TSMSCSimulator::Violation(int session, const std::string& what) {
  const std::string text = "session " + std::to_string(session) + ": " + what;
  if (LogHandler) LogHandler(text);
  std::lock_guard<std::mutex> hold(Lock);
  if (ViolationList.size() < kMaxViolations) ViolationList.push_back(text);
}

// ---- the protocol ------------------------------------------------------------------------

void TSMSCSimulator::HandleFrame(int session, const std::string& frame) {
  TUCPFrame f = ReadUCP(frame);
  if (LogHandler) {
    std::string shown = frame;
    if (f.OT == 60 && !f.Result && f.Fields.size() > sPWD) {
      // The password field as asterisks: find it behind the header and the fields before it.
      std::size_t at = 0;
      for (int slash = 0; slash < 4 + sPWD && at != std::string::npos; ++slash) at = shown.find('/', at + 1);
      if (at != std::string::npos) shown.replace(at + 1, f.Fields[sPWD].size(), f.Fields[sPWD].size(), '*');
    }
    LogHandler("session " + std::to_string(session) + " <- " + shown);
  }
  for (const std::string& fault : f.Faults) Violation(session, fault + " in " + frame);
  const bool readable = f.TRN >= 0 && f.OT >= 0;
  if (!f.Faults.empty()) {
    const bool onlyLowerCase = f.Faults.size() == 1 && f.Faults[0] == "checksum in lower case";
    if (!onlyLowerCase) {
      // A centre refuses a broken operation; a broken result is only noted.
      if (readable && !f.Result) Answer(session, f.TRN, f.OT, Nak(f.ChecksumWrong && f.Faults.size() == 1 ? 1 : 2));
      return;
    }
  }
  {
    std::lock_guard<std::mutex> hold(Lock);
    if (ReceivedList.size() < kMaxReceived) ReceivedList.push_back({session, f.TRN, f.Result, f.OT, f.Fields});
  }
  if (f.Result) {
    TSession& s = SessionsById[session];
    auto op = s.Unacked.find(f.TRN);
    if (op == s.Unacked.end() || op->second.OT != f.OT) {
      // A copy sent again may be answered after the first answer came: that is no fault.
      auto repeated = s.Repeats.find(f.TRN);
      if (repeated != s.Repeats.end() && repeated->second > 0) {
        if (--repeated->second == 0) s.Repeats.erase(repeated);
        return;
      }
      Violation(session, "a result for nothing sent: " + frame);
      return;
    }
    s.Unacked.erase(op);
    {
      std::lock_guard<std::mutex> hold(Lock);
      --UnackedCount;
    }
    if (!s.Backlog.empty()) {
      TOwnOperation next = std::move(s.Backlog.front());
      s.Backlog.pop_front();
      SendOwn(session, std::move(next));
    }
    return;
  }
  HandleOperation(session, f);
}

void TSMSCSimulator::Answer(int session, int trn, int ot, const std::vector<std::string>& fields) {
  Write(session, WriteUCP(trn, true, ot, fields));
}

void TSMSCSimulator::HandleOperation(int session, const TUCPFrame& f) {
  TSession& s = SessionsById[session];
  std::optional<TSMSCFault> fault;
  {
    std::lock_guard<std::mutex> hold(Lock);
    if (!Faults.empty()) {
      fault = Faults.front();
      Faults.pop_front();
    }
  }
  std::vector<std::string> answer;
  std::function<void()> then;  // what a positive answer sets going
  const std::vector<std::string> faults = ExpectedFieldCount(false, f.OT) ? ContentFaults(f) : std::vector<std::string>{};
  for (const std::string& c : faults) Violation(session, c);
  if (ExpectedFieldCount(false, f.OT) == 0) {
    answer = Nak(3);  // operation not supported
  } else if (!faults.empty()) {
    answer = Nak(2);
  } else if (f.OT == 60) {
    const bool ok = Config.User.empty() ||
                    (f.Fields[sOAdC] == Config.User && FromHex(f.Fields[sPWD]) == Config.Password);
    answer = ok ? std::vector<std::string>{"A", ""} : Nak(7);
    if (ok) {
      then = [this, session, address = f.Fields[sOAdC]] {
        auto it = SessionsById.find(session);
        if (it == SessionsById.end()) return;
        it->second.LoggedIn = true;
        it->second.Address = address;
        auto left = Undelivered.find(address);
        if (left == Undelivered.end()) return;
        auto ops = std::move(left->second);
        Undelivered.erase(left);
        for (TOwnOperation& op : ops) SendOwn(session, std::move(op));
      };
    }
  } else if (!Config.User.empty() && !s.LoggedIn) {
    answer = Nak(4);  // not logged in: operation not allowed
  } else if (f.OT == 31) {
    answer = {"A", ""};
  } else if (f.OT == 51) {
    const std::string scts = Now();
    answer = {"A", "", f.Fields[fAdC] + ":" + scts};
    then = [this, session, fields = f.Fields, scts] {
      const std::string& to = fields[fAdC];
      const std::string& from = fields[fOAdC];
      if (fields[fNRq] == "1") {
        int status, reason;
        {
          std::lock_guard<std::mutex> hold(Lock);
          status = Config.NotifyStatus;
          reason = Config.NotifyReason;
        }
        static const char* const kOutcome[] = {"delivered", "buffered", "not delivered"};
        const int bit = status == 0 ? 1 : status == 1 ? 4 : 2;
        const int nt = fields[fNT].empty() ? 7 : std::atoi(fields[fNT].c_str());
        if (nt & bit) {
          std::vector<std::string> n(kSubmitFields);
          n[fAdC] = to;
          n[fOAdC] = from;
          n[fSCTS] = scts;
          n[fDst] = std::to_string(status);
          n[fRsn] = ThreeDigits(reason);
          n[fDSCTS] = Now();
          n[fMT] = "3";
          n[fMsg] = ToHex("Message for " + to + ", with identification " + scts + " has been " +
                          kOutcome[std::clamp(status, 0, 2)]);
          Schedule(Config.NotifyDelay, [this, session, from, n] {
            if (SessionsById.count(session)) SendOwn(session, {0, 53, n, from});
            else Undelivered[from].push_back({0, 53, n, from});
          });
        }
      }
      // A message to its own sender comes back as a delivery.
      if (!to.empty() && to == from) {
        std::vector<std::string> d(kSubmitFields);
        d[fAdC] = to;
        d[fOAdC] = from;
        d[fSCTS] = scts;
        d[fMT] = fields[fMT];
        d[fNB] = fields[fNB];
        d[fMsg] = fields[fMsg];
        d[fXSer] = fields[fXSer];
        Route(to, 52, d);
      }
    };
  } else {
    answer = Nak(3);  // the centre's own operations are not taken from a client
  }

  if (fault && fault->Kind == sfkNak) {
    answer = Nak(fault->Code);
    then = nullptr;
  }
  if (then) then();
  const std::string datagram = WriteUCP(fault && fault->Kind == sfkWrongTRN ? (f.TRN + 1) % 100 : f.TRN, true, f.OT, answer);
  if (!fault || fault->Kind == sfkNak || fault->Kind == sfkWrongTRN) {
    Write(session, datagram);
  } else if (fault->Kind == sfkSlow) {
    Schedule(fault->Delay, [this, session, datagram] {
      if (SessionsById.count(session)) Write(session, datagram);
    });
  } else if (fault->Kind == sfkBadChecksum) {
    Write(session, SpoilChecksum(datagram));
  } else if (fault->Kind == sfkDropMidDatagram) {
    Write(session, datagram.substr(0, datagram.size() / 2));
    Drop(session);
  }
  // sfkSilence: nothing at all
}

void TSMSCSimulator::SendOwn(int session, TOwnOperation op) {
  TSession& s = SessionsById[session];
  if (s.Unacked.size() >= 100) {
    // Every TRN is waiting for its acknowledgement: this one waits for a free one.
    s.Backlog.push_back(std::move(op));
    return;
  }
  while (s.Unacked.count(s.NextTRN)) s.NextTRN = (s.NextTRN + 1) % 100;
  op.TRN = s.NextTRN;
  s.Repeats.erase(op.TRN);  // a new operation: answers to an older one's copies count as its own
  s.NextTRN = (s.NextTRN + 1) % 100;
  Write(session, WriteUCP(op.TRN, false, op.OT, op.Fields));
  const int trn = op.TRN;
  s.Unacked[trn] = std::move(op);
  {
    std::lock_guard<std::mutex> hold(Lock);
    ++UnackedCount;
  }
  RepeatLater(session, trn);
}

void TSMSCSimulator::RepeatLater(int session, int trn) {
  Schedule(Config.RepeatInterval, [this, session, trn] {
    auto it = SessionsById.find(session);
    if (it == SessionsById.end()) return;
    auto op = it->second.Unacked.find(trn);
    if (op == it->second.Unacked.end()) return;
    Write(session, WriteUCP(trn, false, op->second.OT, op->second.Fields));
    ++it->second.Repeats[trn];
    RepeatLater(session, trn);
  });
}

void TSMSCSimulator::Route(const std::string& to, int ot, std::vector<std::string> fields) {
  int target = 0;
  for (const auto& [id, s] : SessionsById)
    if (s.LoggedIn && s.Address == to) target = id;
  if (target == 0 && SessionsById.count(LatestSession)) target = LatestSession;
  TOwnOperation op{0, ot, std::move(fields), to};
  if (target == 0) Undelivered[to].push_back(std::move(op));
  else SendOwn(target, std::move(op));
}

std::string TSMSCSimulator::Now() const {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d%m%y%H%M%S", &tm);
  return buf;
}

// ---- the network side ----------------------------------------------------------------------

void TSMSCSimulator::Deliver(const std::string& from, const std::string& to, const std::string& msg, bool binary,
                             const std::string& xser) {
  std::vector<std::string> d(kSubmitFields);
  d[fAdC] = to;
  d[fOAdC] = from;
  d[fMT] = binary ? "4" : "3";
  if (binary) d[fNB] = std::to_string(msg.size() * 8);
  d[fMsg] = ToHex(msg);
  d[fXSer] = xser;
  Schedule(std::chrono::milliseconds(0), [this, to, d] {
    std::vector<std::string> fields = d;
    fields[fSCTS] = Now();
    Route(to, 52, std::move(fields));
  });
}

void TSMSCSimulator::SendKeepAlive() { Deliver(Config.KeepAliveOA, Config.KeepAliveDA, Config.KeepAliveText); }

void TSMSCSimulator::Flood(int count, const std::string& from, const std::string& to) {
  for (int i = 1; i <= count; ++i) Deliver(from, to, "flood " + std::to_string(i));
}

void TSMSCSimulator::DropAll() {
  Schedule(std::chrono::milliseconds(0), [this] {
    std::vector<int> ids;
    for (const auto& [id, s] : SessionsById) ids.push_back(id);
    for (int id : ids) Drop(id);
  });
}

void TSMSCSimulator::SetNotifyOutcome(int status, int reason) {
  std::lock_guard<std::mutex> hold(Lock);
  Config.NotifyStatus = status;
  Config.NotifyReason = reason;
}

void TSMSCSimulator::InjectFault(TSMSCFault fault, int count) {
  std::lock_guard<std::mutex> hold(Lock);
  for (int i = 0; i < count; ++i) Faults.push_back(fault);
}

// ---- observation -----------------------------------------------------------------------------

std::vector<std::string> TSMSCSimulator::Violations() const {
  std::lock_guard<std::mutex> hold(Lock);
  return ViolationList;
}

std::vector<TSMSCReceived> TSMSCSimulator::Received() const {
  std::lock_guard<std::mutex> hold(Lock);
  return ReceivedList;
}

std::size_t TSMSCSimulator::CountReceived(int ot) const {
  std::lock_guard<std::mutex> hold(Lock);
  std::size_t n = 0;
  for (const TSMSCReceived& r : ReceivedList) n += !r.Result && r.OT == ot;
  return n;
}

std::size_t TSMSCSimulator::Unacknowledged() const {
  std::lock_guard<std::mutex> hold(Lock);
  return UnackedCount;
}

std::size_t TSMSCSimulator::Sessions() const {
  std::lock_guard<std::mutex> hold(Lock);
  return SessionCount;
}

}  // namespace smskit
