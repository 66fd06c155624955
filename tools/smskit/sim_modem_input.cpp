#include "tools/smskit/sim_modem_input.h"

#include <algorithm>
#include <sstream>

#include "sim/modem/modem_sim.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/util/unicode.h"
#include "smskit/platform/sysutils.h"
#include "tools/smskit/command_input.h"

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
  TCommandInput Input;
  TState(TModemSimulator& modem, int fd)
      : Input(fd, [&modem](const std::string& line, std::string& error) { return ApplyModemCommand(modem, line, error); }) {}
};

TModemCommandInput::TModemCommandInput(TModemSimulator& modem, int fd) : state_(std::make_unique<TState>(modem, fd)) {}

TModemCommandInput::~TModemCommandInput() = default;

}  // namespace smskit::tool
