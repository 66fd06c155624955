// USSD (GSM 07.07 §7.15 AT+CUSD): a small menu of the simulated network, answered in the coding of
// the model (TModemDialect::UssdCoding), after the request's OK.
//   *100#  the balance
//   *101#  a menu that asks for a choice (1 or 2), then answers it
//   *199#  refused: +CUSD: 4
// Every other request is refused the same way.
#include <span>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/charsets.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;
using namespace simtpdu;

namespace {

constexpr int kDcsDefault = 0x0F;  // TS 23.038 §5: GSM 7-bit, language unspecified
constexpr int kDcsUcs2 = 0x48;
constexpr char kCr = 0x0D;

struct TMenuEntry {
  const char16_t* Request;
  int Status;
  const char16_t* Answer;
  bool OpensMenu = false;
};
const TMenuEntry kTopLevel[] = {
    {.Request = u"*100#", .Status = 0, .Answer = u"Your balance is 12.34 EUR, valid until 31.12."},
    {.Request = u"*101#", .Status = 1, .Answer = u"Services\n1 Balance\n2 Data left", .OpensMenu = true},
    {.Request = u"*199#", .Status = 4, .Answer = nullptr},
};
const TMenuEntry kMenuChoices[] = {
    {.Request = u"1", .Status = 0, .Answer = u"Balance: 12.34 EUR"},
    {.Request = u"2", .Status = 0, .Answer = u"Data left: 512 MB"},
};

// The request string as the model codes it; false when it is not well formed.
bool DecodeRequest(TSimUssdCoding coding, const std::string& str, std::u16string& text) {
  switch (coding) {
    case simUssdPlain:
      return TeToUnicode(csIRA, str, text);
    case simUssdUcs2:
      return TeToUnicode(csUCS2, str, text);
    case simUssdPacked: {
      std::string octets;
      if (!FromHex(str, octets)) return false;
      std::string codes = UnpackSeptets(octets, octets.size() * 8 / 7);
      if (!codes.empty() && codes.size() % 8 == 0 && codes.back() == kCr) codes.pop_back();
      text = GsmToUnicode(codes);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string TModemSimulator::UssdLine(int status, const std::string& text) const {
  std::string line = "+CUSD: " + std::to_string(status);
  if (text.empty()) return line;
  std::u16string wide;
  TeToUnicode(csIRA, text, wide);
  switch (Dialect->UssdCoding) {
    case simUssdPlain: {
      std::string shown;
      for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
      return line + "," + Quote(shown) + "," + std::to_string(kDcsDefault);
    }
    case simUssdPacked: {
      std::string codes = UnicodeToGsm(wide);
      if (codes.size() % 8 == 7) codes.push_back(kCr);  // TS 23.038 §6.1.2.3.1
      return line + "," + Quote(ToHex(PackSeptets(codes))) + "," + std::to_string(kDcsDefault);
    }
    case simUssdUcs2:
      return line + "," + Quote(UnicodeToTe(csUCS2, wide)) + "," + std::to_string(kDcsUcs2);
  }
  return line;
}

void TModemSimulator::NetworkUssd(int status, const std::string& text) {
  std::lock_guard<std::mutex> guard(Lock);
  if (PoweredOff) return;
  Send(InfoLine(UssdLine(status, text)));
}

void TModemSimulator::CmdCusd(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CUSD: (0-2)");
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CUSD: " + std::to_string(UssdPresentation));
  if (ctx.Kind != TCommandContext::kSet) return ctx.Fail(CmeText(kCmeNotSupported));
  const std::vector<std::string> p = SplitParams(ctx.Args);
  int n = 0;
  if (p.empty() || !ToInt(p[0], n, 0, 2) || p.size() > 3 || (p.size() >= 2 && !IsQuoted(p[1])))
    return ctx.Fail(CmeText(kCmeNotSupported));
  if (n == 2) {
    UssdMenu = false;
    return;
  }
  UssdPresentation = n;
  if (p.size() < 2) return;
  std::u16string request;
  if (!DecodeRequest(Dialect->UssdCoding, Unquote(p[1]), request)) return ctx.Fail(CmeText(kCmeNotSupported));

  const TMenuEntry* entry = nullptr;
  for (const TMenuEntry& e : UssdMenu ? std::span<const TMenuEntry>(kMenuChoices) : std::span<const TMenuEntry>(kTopLevel))
    if (request == e.Request) entry = &e;
  UssdMenu = entry != nullptr && entry->OpensMenu;
  std::string answer;
  if (entry != nullptr && entry->Answer != nullptr)
    for (const char16_t* c = entry->Answer; *c; ++c) answer += static_cast<char>(*c);
  // The answer comes from the network after the OK (also when AT+CUSD=0 would hide it: the
  // presentation setting is not modelled further).
  const std::string line = UssdLine(entry != nullptr ? entry->Status : 4, answer);
  ctx.Response.After.push_back([this, line] { Send(InfoLine(line), Config.UssdDelay); });
}

}  // namespace smskit
