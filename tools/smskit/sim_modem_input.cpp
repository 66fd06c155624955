#include "tools/smskit/sim_modem_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "sim/modem/modem_sim.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/util/unicode.h"
#include "smskit/platform/sysutils.h"

namespace smskit::tool {
namespace {

// The rest of the line after the first word, without the blanks around it.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  return Trim(rest);
}

// A text typed at the terminal (UTF-8) as the network would code it: 7-bit when the GSM alphabet
// holds every character, else UCS-2, cut to `septets` or `octets`.
struct TCodedText {
  std::string Data;
  bool UCS2 = false;
};
TCodedText CodeText(const std::string& utf8, std::size_t septets, std::size_t octets) {
  const std::u16string text = UTF8ToWide(utf8);
  TCodedText coded;
  coded.UCS2 = ChooseTextCoding(text) == sdcUCS2;
  WideToUserData(text, ChooseTextCoding(text), coded.Data);
  coded.Data.resize(std::min(coded.Data.size(), coded.UCS2 ? octets & ~std::size_t{1} : septets));
  return coded;
}

}  // namespace

bool ApplyModemCommand(TModemSimulator& modem, const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb.empty()) return true;
  if (verb == "receive") {
    std::string from;
    in >> from;
    const std::string text = Rest(in);
    if (from.empty()) {
      error = "receive FROM TEXT";
      return false;
    }
    const TCodedText coded = CodeText(text, kMaxUDSeptets, kMaxUDOctets);
    modem.ReceiveText(from, coded.Data, coded.UCS2 ? 0x08 : 0x00);
  } else if (verb == "broadcast") {
    std::string id;
    in >> id;
    int messageId = 0;
    if (!TryStrToInt(id, messageId) || messageId < 0 || messageId > 0xFFFF) {
      error = "broadcast ID TEXT (ID 0-65535)";
      return false;
    }
    simtpdu::TBroadcastPage page;
    page.MessageId = messageId;
    const TCodedText coded = CodeText(Rest(in), 93, 82);  // GSM 03.41 §9.3.19: one page
    page.Text = coded.Data;
    if (coded.UCS2) page.DCS = 0x48;  // GSM 03.38 §5: general coding, UCS-2
    modem.Broadcast(page);
  } else if (verb == "register") {
    std::string value;
    in >> value;
    int status = 0;
    if (!TryStrToInt(value, status) || status < 0 || status > 5) {
      error = "register STATUS (0-5)";
      return false;
    }
    modem.SetRegistration(status);
  } else if (verb == "emit") {
    modem.EmitLine(Rest(in));
  } else {
    error = "unknown command '" + verb + "' (receive, broadcast, register, emit)";
    return false;
  }
  return true;
}

struct TModemCommandInput::TState {
  TModemSimulator& Modem;
  int Fd;
  int Wake[2] = {-1, -1};
  std::thread Reader;

  TState(TModemSimulator& modem, int fd) : Modem(modem), Fd(fd) {}

  void Run() {
    std::string pending;
    char buf[1024];
    for (;;) {
      pollfd p[2] = {{Fd, POLLIN, 0}, {Wake[0], POLLIN, 0}};
      if (::poll(p, 2, -1) < 0) continue;
      if (p[1].revents != 0) return;
      const ssize_t n = ::read(Fd, buf, sizeof buf);
      if (n <= 0) return;  // end of the input: the modem runs on
      pending.append(buf, static_cast<std::size_t>(n));
      for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string error;
        if (!ApplyModemCommand(Modem, line, error)) std::cerr << "smskit: " << error << std::endl;
      }
      if (pending.size() > 4096) pending.clear();  // no line that long is a command
    }
  }
};

TModemCommandInput::TModemCommandInput(TModemSimulator& modem, int fd) : state_(std::make_unique<TState>(modem, fd)) {
  if (::pipe(state_->Wake) != 0) throw std::runtime_error("cannot create a pipe");
  state_->Reader = std::thread([s = state_.get()] { s->Run(); });
}

TModemCommandInput::~TModemCommandInput() {
  const char stop = 0;
  (void)!::write(state_->Wake[1], &stop, 1);
  state_->Reader.join();
  ::close(state_->Wake[0]);
  ::close(state_->Wake[1]);
}

}  // namespace smskit::tool
