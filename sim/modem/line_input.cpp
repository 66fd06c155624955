// The device end of the line: command lines and the bodies of two-stage commands, byte by byte.
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"

namespace smskit {

using namespace simat;

namespace {

// Bounds on what the device keeps of one line, so garbage cannot grow memory without limit.
constexpr std::size_t kMaxCommandLine = 2048;
constexpr std::size_t kMaxBody = 2048;

}  // namespace

void TModemSimulator::Receive(std::string_view data) {
  std::vector<std::string> entries;
  std::function<void(const std::string&)> handler;
  {
    std::lock_guard<std::mutex> guard(Lock);
    std::string echo;
    for (char c : data) {
      switch (InputState) {
        case inOff:
          break;
        case inCommand:
          ReceiveCommandByte(c, echo);
          break;
        case inBody:
          ReceiveBodyByte(c, echo);
          break;
      }
    }
    if (!echo.empty()) Send(echo);
    entries.swap(PendingLogCallbacks);
    handler = LogHandler;
  }
  if (handler)
    for (const std::string& e : entries) handler(e);
}

void TModemSimulator::ReceiveCommandByte(char c, std::string& echo) {
  if (Echo) echo += c;
  if (c == '\r') {  // S3
    Send(echo);
    echo.clear();
    std::string line;
    line.swap(LineBuffer);
    bool overflow = LineOverflow;
    LineOverflow = false;
    if (overflow) {
      AddLog(line);
      Send(ErrorText());
      return;
    }
    ProcessLine(line);
  } else if (c == '\b') {  // S5
    if (!LineBuffer.empty()) LineBuffer.pop_back();
  } else if (static_cast<unsigned char>(c) < 0x20) {
    // LF after CR and other control bytes are no part of a command line.
  } else if (LineBuffer.size() < kMaxCommandLine) {
    LineBuffer += c;
    if (LineBuffer.size() == 2 && EqualsNoCase(LineBuffer, "A/")) {  // repeat the last command line
      LineBuffer.clear();
      Send(echo);
      echo.clear();
      if (!LastLine.empty()) ProcessLine(LastLine);
    }
  } else {
    LineOverflow = true;
  }
}

void TModemSimulator::ReceiveBodyByte(char c, std::string& echo) {
  if (Echo) echo += c;
  if (c == '\x1a' || c == '\x1b') {  // Ctrl-Z sends, ESC cancels
    Send(echo);
    echo.clear();
    FinishBody(c == '\x1a');
    return;
  }
  if (BodyBuffer.size() >= kMaxBody) {
    BodyOverflow = true;
    return;
  }
  if (Format == 1) {
    // Text is taken as it comes (in the GSM character set control codes are characters too);
    // a CR breaks the line and the device asks for the next one.
    BodyBuffer += c;
    if (c == '\r') {
      Send(echo + "\n> ");
      echo.clear();
    }
  } else if (static_cast<unsigned char>(c) >= 0x20) {
    BodyBuffer += c;  // line breaks around a PDU are no part of it
  }
}

void TModemSimulator::ProcessLine(const std::string& raw) {
  // Devices look for the AT that begins a command; anything before it is line noise.
  std::size_t at = Upper(raw).find("AT");
  if (at == std::string::npos) return;
  std::string line = raw.substr(at);
  AddLog(line);
  LastLine = line;

  std::optional<TModemReply> reply;
  if (TModemReply* r = MatchReply(line)) {
    reply = *r;
    if (r->Times > 0 && --r->Times == 0)
      Replies.erase(Replies.begin() + (r - Replies.data()));
  }
  std::string upper = Upper(line);
  bool twoStage = upper.rfind("AT+CMGS=", 0) == 0 || upper.rfind("AT+CMGW", 0) == 0;
  const TModemReply* now = reply && (reply->AtPrompt || !twoStage) ? &*reply : nullptr;

  TResponse response;
  if (now && now->Answer && !now->Execute) {
    SendResponse(response, now);
    return;
  }
  ExecuteLine(std::string_view(line).substr(2), response);
  if (response.Prompt) {
    InputState = inBody;
    BodyBuffer.clear();
    BodyOverflow = false;
    if (reply && !reply->AtPrompt) BodyReply = reply;
    SendResponse(response, now);
  } else {
    // A two-stage command refused at once: the scripted answer is its only answer.
    SendResponse(response, reply ? &*reply : nullptr);
  }
}

}  // namespace smskit
