// Commands about the network: registration (GSM and GPRS), the operator and signal quality.
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;

// The read form asks EffectiveRegistration at that moment, so the state follows the radio and is
// never stored here; the set form changes only the reporting mode.
void TModemSimulator::CmdCreg(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead: {
      std::string text = "+CREG: " + std::to_string(CregMode) + "," + std::to_string(EffectiveRegistration());
      // The two location fields appear only in mode 2 with state 1 or 5, so mode 2 in state 0
      // answers just "+CREG: 2,0".
      if (CregMode == 2 && (Reported == 1 || Reported == 5)) text += ",\"00C3\",\"1A2B\"";
      return ctx.Info(text);
    }
    case TCommandContext::kTest:
      return ctx.Info("+CREG: (0-2)");
    case TCommandContext::kSet: {
      int n;
      // Parsed into a local first, so a refused value leaves CregMode as it was.
      if (!ToInt(ctx.Args, n, 0, 2)) return ctx.Fail(CmeText(kCmeNotAllowed));
      CregMode = n;
      return;
    }
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
  }
}

void TModemSimulator::CmdCsq(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CSQ: (0-31,99),(0-7,99)");
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  int reg = EffectiveRegistration();
  // Signal counts only in states 1 and 5; in the others the first field is 99, whatever Signal
  // holds. The second field is the constant 99.
  ctx.Info("+CSQ: " + std::to_string(reg == 1 || reg == 5 ? Signal : 99) + ",99");
}

namespace {

// The one network there is: the test network of the default IMSI.
struct TOperatorName {
  const char* Long;
  const char* Short;
};
constexpr TOperatorName kOperator = {"Simulated Network", "SIMNET"};

}  // namespace

// CmdCops also compares a requested operator with this text, so a client must send the name
// exactly as it is given here for the same format.
std::string TModemSimulator::OperatorName(int format) const {
  if (format == 2) return Config.Imsi.substr(0, 5);  // MCC and MNC
  return format == 1 ? kOperator.Short : kOperator.Long;
}

void TModemSimulator::CmdCops(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead: {
      int reg = EffectiveRegistration();
      // Without a network there is no name to report, so the answer ends after the mode.
      if (reg != 1 && reg != 5) return ctx.Info("+COPS: 0");
      return ctx.Info("+COPS: 0," + std::to_string(CopsFormat) + "," + Quote(ToTe(OperatorName(CopsFormat))));
    }
    case TCommandContext::kTest:
      // Lists the one network as long name, short name and number, each converted for the terminal
      // as in the read form.
      return ctx.Info("+COPS: (2," + Quote(ToTe(OperatorName(0))) + "," + Quote(ToTe(OperatorName(1))) + "," +
                      Quote(ToTe(OperatorName(2))) + "),,(0-4),(0-2)");
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  // <mode>: 0 automatic, 1 manual, 3 only the <format>, 4 manual then automatic; 2 (deregister)
  // is refused: the device stays on the one network.
  std::vector<std::string> p = SplitParams(ctx.Args);
  // Starting from CopsFormat lets an absent or empty second parameter mean "keep the current
  // format".
  int mode = -1, format = CopsFormat;
  // The emptiness test has to come first, because the later ones read p[0].
  if (p.empty() || p.size() > 3 || !ToInt(p[0], mode, 0, 4) || mode == 2 ||
      (p.size() >= 2 && !p[1].empty() && !ToInt(p[1], format, 0, 2)))
    return ctx.Fail(CmeText(kCmeNotAllowed));
  // The name is compared in the format this very command asks for: with "1,2" the third parameter
  // must be the five digits, not the long name.
  if ((mode == 1 || mode == 4) && (p.size() < 3 || FromTe(Unquote(p[2])) != OperatorName(format)))
    return ctx.Fail(CmeText(kCmeNoNetwork));
  // Stored only after both refusals, so a failed command leaves the format alone.
  if (p.size() >= 2 && !p[1].empty()) CopsFormat = format;
}

// GPRS registration: the GSM registration while attached, on models with GPRS service.
int TModemSimulator::GprsRegistration() const {
  return Dialect->Gprs == gprsService && GprsAttached ? EffectiveRegistration() : 0;
}

void TModemSimulator::CmdCgreg(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CGREG: " + std::to_string(CgregMode) + "," + std::to_string(GprsRegistration()));
    case TCommandContext::kTest:
      return ctx.Info("+CGREG: (0-2)");
    case TCommandContext::kSet:
      if (!ToInt(Trim(ctx.Args), CgregMode, 0, 2)) return ctx.Fail(CmeText(kCmeNotAllowed));
      return;
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
  }
}

void TModemSimulator::CmdCgatt(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info(std::string("+CGATT: ") + (Dialect->Gprs == gprsService && GprsAttached ? "1" : "0"));
    case TCommandContext::kTest:
      return ctx.Info("+CGATT: (0,1)");
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  int state;
  if (!ToInt(Trim(ctx.Args), state, 0, 1)) return ctx.Fail(CmeText(kCmeNotAllowed));
  // Only attaching is refused on these models; a request to detach succeeds.
  if (state == 1 && Dialect->Gprs != gprsService) return ctx.Fail(CmeText(kCmeGprsNotAllowed));
  GprsAttached = state == 1;
  // SendResponse runs this once the answer is in the output queue, so anything UpdateRegistration
  // sends comes after the answer.
  ctx.Response.After.push_back([this] { UpdateRegistration(); });
}

}  // namespace smskit
