#include "sim/hayes/hayes_sim.h"

#include <algorithm>
#include <cctype>

namespace smskit {

namespace {

constexpr std::size_t kMaxCommandLine = 256;  // a longer line is garbage; it is cut there
constexpr std::string_view kEscape = "+++";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

THayesModemSim::THayesModemSim() {
  Pty.Start([this](std::string_view data) { Receive(data); });
}

THayesModemSim::~THayesModemSim() { Pty.Stop(); }

void THayesModemSim::SetDialAnswer(const std::string& answer) {
  std::lock_guard<std::mutex> hold(Lock);
  DialAnswer = answer;
}

void THayesModemSim::SetDialDelay(std::chrono::milliseconds delay) {
  std::lock_guard<std::mutex> hold(Lock);
  DialDelay = delay;
}

void THayesModemSim::SetSilent(bool silent) {
  std::lock_guard<std::mutex> hold(Lock);
  Silent = silent;
}

void THayesModemSim::SetChunkSize(std::size_t size) {
  std::lock_guard<std::mutex> hold(Lock);
  ChunkSize = size;
}

void THayesModemSim::SetEcho(bool echo) {
  std::lock_guard<std::mutex> hold(Lock);
  Echo = echo;
}

void THayesModemSim::SetMonitor(TTrafficMonitor monitor) {
  std::lock_guard<std::mutex> hold(Lock);
  Monitor = std::move(monitor);
}

void THayesModemSim::Emit(std::string_view data) {
  // Called with Lock held. Output waits behind pieces of an answer still being sent, as a modem
  // sends one thing after the other.
  const auto now = std::chrono::steady_clock::now();
  if (NextPieceAt > now) {
    Pty.Schedule(std::chrono::ceil<std::chrono::milliseconds>(NextPieceAt - now), [this, piece = std::string(data)] {
      std::lock_guard<std::mutex> hold(Lock);
      Send(piece);
    });
    return;
  }
  Send(data);
}

void THayesModemSim::Send(std::string_view data) {
  if (Monitor) Monitor(1, data);
  Pty.Write(data);
}

std::vector<std::string> THayesModemSim::GetCommands() {
  std::lock_guard<std::mutex> hold(Lock);
  return Commands;
}

bool THayesModemSim::IsOnline() {
  std::lock_guard<std::mutex> hold(Lock);
  return Online;
}

bool THayesModemSim::WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> hold(Lock);
  return CommandArrived.wait_for(hold, timeout, [&] { return Commands.size() >= count; });
}

void THayesModemSim::Receive(std::string_view data) {
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> hold(Lock);
    if (Monitor) Monitor(2, data);
    if (!data.empty() && DialAnswerDue > std::chrono::steady_clock::now()) {
      // Like a real modem, any character aborts a dial still in progress; its answer is dropped.
      Pty.CancelPending();
      DialAnswerDue = NextPieceAt = {};
      Online = false;
    }
    for (char c : data) {
      if (Online) {
        // Data goes to the far end, which echoes it; "+++" at the start of a line escapes to
        // command mode and stays in the line as the prefix of a command ("+++ATH").
        Line.push_back(c);
        if (kEscape.substr(0, Line.size()) == Line) {
          if (Line.size() == kEscape.size()) Online = false;
          continue;
        }
        Emit(Line);
        Line.clear();
        continue;
      } else if (Echo && !Silent) {
        Emit(std::string_view(&c, 1));
      }
      if (c == '\r') {
        std::string line = Line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        Line.clear();
      } else if (c != '\n' && Line.size() < kMaxCommandLine) {
        Line.push_back(c);
      }
    }
  }
  for (std::string& line : lines) HandleLine(std::move(line));
}

void THayesModemSim::HandleLine(std::string line) {
  std::string answer;
  std::chrono::milliseconds delay{0};
  {
    std::lock_guard<std::mutex> hold(Lock);
    Commands.push_back(line);
    CommandArrived.notify_all();
    if (Silent) return;
    std::string command = Upper(line);
    if (command.rfind(kEscape, 0) == 0) command.erase(0, kEscape.size());
    if (command.empty()) {
      answer = line.empty() ? "" : "OK";  // a bare escape is answered, an empty line is not
    } else if (command.rfind("AT", 0) != 0) {
      answer = "ERROR";
    } else if (command.find('D', 2) != std::string::npos &&
               command.find_first_not_of("M0123L0123X01234", 2) == command.find('D', 2)) {
      // ATD..., also after settings such as M1L1X3 ahead of the dial command.
      answer = DialAnswer;
      delay = DialDelay;
      if (answer.rfind("CONNECT", 0) == 0) Online = true;
    } else {
      if (command.find('H', 2) != std::string::npos) Online = false;
      answer = "OK";
    }
  }
  if (!answer.empty()) Answer(answer, delay);
}

void THayesModemSim::Answer(const std::string& text, std::chrono::milliseconds delay) {
  const std::string reply = "\r\n" + text + "\r\n";
  std::lock_guard<std::mutex> hold(Lock);
  std::size_t chunk = ChunkSize;
  if (chunk == 0 && delay.count() == 0) {
    Emit(reply);
    return;
  }
  if (chunk == 0) chunk = reply.size();
  // Pieces of one answer never interleave with those of the answer before: each goes after the
  // last one already scheduled.
  const auto now = std::chrono::steady_clock::now();
  auto at = std::max(now + delay, NextPieceAt);
  for (std::size_t pos = 0; pos < reply.size(); pos += chunk, at += std::chrono::milliseconds(1)) {
    Pty.Schedule(std::chrono::ceil<std::chrono::milliseconds>(at - now), [this, piece = reply.substr(pos, chunk)] {
      std::lock_guard<std::mutex> hold(Lock);
      Send(piece);
    });
  }
  NextPieceAt = at;
  if (delay.count() > 0) DialAnswerDue = at;
}

}  // namespace smskit
