// Commands about the network: registration and signal quality.
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;

void TModemSimulator::CmdCreg(TCommandContext& ctx) {
  if (!Dialect->Creg) return ctx.Fail("ERROR");
  switch (ctx.Kind) {
    case TCommandContext::kRead: {
      std::string text = "+CREG: " + std::to_string(CregMode) + "," + std::to_string(EffectiveRegistration());
      if (CregMode == 2 && (Reported == 1 || Reported == 5)) text += ",\"00C3\",\"1A2B\"";
      return ctx.Info(text);
    }
    case TCommandContext::kTest:
      return ctx.Info("+CREG: (0-2)");
    case TCommandContext::kSet: {
      int n;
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
  ctx.Info("+CSQ: " + std::to_string(reg == 1 || reg == 5 ? Signal : 99) + ",99");
}

}  // namespace smskit
