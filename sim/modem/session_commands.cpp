// Commands of the session: V.25ter settings, identification, the SIM's PIN, power and character set.
#include <algorithm>
#include <cstdio>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;
using namespace simtpdu;

// Above 1 is refused; 0 turns echo off.
void TModemSimulator::CmdE(TCommandContext& ctx) {
  if (ctx.Number > 1) return ctx.Fail("ERROR");
  Echo = ctx.Number == 1;
}

// Framing happens in SendResponse, after the handler has run, so the answer to this command
// already has the new form: "0\r" after a change to 0.
void TModemSimulator::CmdV(TCommandContext& ctx) {
  if (ctx.Number > 1) return ctx.Fail("ERROR");
  Verbose = ctx.Number == 1;
}

// Acts on its own answer too: once Quiet is set, FinalText gives nothing for this command either.
void TModemSimulator::CmdQ(TCommandContext& ctx) {
  if (ctx.Number > 1) return ctx.Fail("ERROR");
  Quiet = ctx.Number == 1;
}

void TModemSimulator::CmdZ(TCommandContext& ctx) { CmdAndF(ctx); }

// Resets the settings of the session only. The character set, the S registers, the PIN state, Cfun
// and Wind keep their values.
void TModemSimulator::CmdAndF(TCommandContext&) {
  Echo = true;
  Verbose = true;
  Quiet = false;
  // Goes back to the configured value, not to a fixed one, so a device set up with another error
  // mode keeps it after a reset.
  ErrorMode = Config.ErrorMode;
  // Models without PDU mode start in text mode, the others in PDU mode.
  Format = Dialect->Pdu ? 0 : 1;
  ShowHeaders = false;
  CregMode = 0;
  CgregMode = 0;
  CopsFormat = 0;
  ClipMode = 0;
  MoreMessages = 0;
  std::fill(std::begin(Cnmi), std::end(Cnmi), 0);
  Csmp[0] = 17;
  Csmp[1] = 167;
  Csmp[2] = Csmp[3] = 0;
  // Cleared together with the four numbers, so that no absolute validity period outlives the
  // reset.
  CsmpAbsoluteVp.clear();
}

void TModemSimulator::CmdI(TCommandContext& ctx) {
  ctx.Info(Dialect->Manufacturer);
  ctx.Info(Dialect->Model);
}

// Number is the register. Register 5 holding 5 reads as "005", and one that was never set as
// "000".
void TModemSimulator::CmdS(TCommandContext& ctx) {
  if (ctx.Number < 0) return ctx.Fail("ERROR");
  if (ctx.Kind == TCommandContext::kRead) {
    // Counting first keeps a mere read from creating an entry in the map.
    int v = SRegisters.count(ctx.Number) ? SRegisters[ctx.Number] : 0;
    char text[8];
    std::snprintf(text, sizeof text, "%03d", v);
    ctx.Info(text);
  } else if (ctx.Kind == TCommandContext::kSet) {
    int v;
    // The limit of 255 also keeps the read form at three digits.
    if (!ToInt(ctx.Args, v, 0, 255)) return ctx.Fail("ERROR");
    SRegisters[ctx.Number] = v;
  }
}

void TModemSimulator::CmdH(TCommandContext&) {}

// A locked SIM takes the PIN until the attempts run out, then the PUK with a new PIN. Either way
// out ends in the same unlocking steps at the bottom.
void TModemSimulator::CmdCpin(TCommandContext& ctx) {
  static constexpr const char* kStates[] = {"READY", "SIM PIN", "SIM PUK"};
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      // Some models end this answer without a final result, and the dialect says which.
      ctx.Response.NoFinal = Dialect->CpinWithoutOk;
      // Sim is used as the index, so the order of kStates must follow the values of the SIM
      // states.
      return ctx.Info(std::string("+CPIN: ") + kStates[Sim]);
    case TCommandContext::kTest:
      return;
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      break;
  }
  std::vector<std::string> p = SplitParams(ctx.Args);
  // The number of parameters is checked before the SIM state, so a malformed command gets a plain
  // ERROR even on an unlocked SIM.
  if (p.empty() || p.size() > 2) return ctx.Fail("ERROR");
  if (Sim == simReady) return ctx.Fail(CmeText(kCmeNotAllowed));
  if (Sim == simPin) {
    if (Unquote(p[0]) != Pin) {
      // With 3 attempts left, the third wrong PIN brings the counter to 0 and locks the SIM to the
      // PUK. That attempt is still answered as a wrong password; the read form shows the new
      // state.
      if (--PinLeft <= 0) Sim = simPuk;
      return ctx.Fail(CmeText(kCmeWrongPassword));
    }
  } else {
    // A lone parameter cannot unlock in this state, so the client is told that the PUK is needed.
    // A wrong PUK is not counted.
    if (p.size() < 2) return ctx.Fail(CmeText(kCmeSimPuk));
    if (Unquote(p[0]) != Config.Puk) return ctx.Fail(CmeText(kCmeWrongPassword));
    // The second parameter becomes the PIN for later unlocking.
    Pin = Unquote(p[1]);
  }
  Sim = simReady;
  // The attempts are refilled on every success, so only wrong PINs in a row add up.
  PinLeft = Config.PinAttempts;
  // Put off until the answer is queued, so that registration and the +WIND lines follow the
  // answer.
  ctx.Response.After.push_back([this] {
    UpdateRegistration();
    // 0x0C covers the two bits tested below; with neither set there is nothing to send.
    if (!Dialect->Wind || !(Wind & 0x0C)) return;
    // +WIND: 3 (ready for commands but phone book and messages) and +WIND: 4 (ready for all).
    std::string text;
    if (Wind & 0x04) text += InfoLine("+WIND: 3");
    if (Wind & 0x08) text += InfoLine("+WIND: 4");
    // Both lines go as one text, so the delay passes once, before the first of them. A Wind of 12
    // sends both, a Wind of 4 only the first.
    Send(text, Config.WindDelay);
  });
}

void TModemSimulator::CmdCmee(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CMEE: " + std::to_string(ErrorMode));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CMEE: (0-2)");
  int n = 0;
  // The form without a value skips the parsing and sets mode 0, as n starts there.
  if (ctx.Kind == TCommandContext::kSet && !ToInt(ctx.Args, n, 0, 2)) return ctx.Fail("ERROR");
  ErrorMode = n;
}

// Answers one line for each line of value, so a text with one newline gives two answer lines and
// an empty text gives one empty line. The value must not be null. The prefix is used only if given
// and if the dialect puts prefixes on its identification.
void TModemSimulator::Identification(TCommandContext& ctx, const char* prefix, const char* value) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  std::string_view rest(value);
  for (;;) {
    std::size_t nl = rest.find('\n');
    // Without a newline nl is npos, and substr then takes all that remains.
    std::string line(rest.substr(0, nl));
    ctx.Info(prefix && Dialect->PrefixedIds ? std::string(prefix) + ": " + Quote(line) : line);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
}

void TModemSimulator::CmdCgmi(TCommandContext& ctx) { Identification(ctx, "+CGMI", Dialect->Manufacturer); }

void TModemSimulator::CmdCgmm(TCommandContext& ctx) { Identification(ctx, "+CGMM", Dialect->Model); }

void TModemSimulator::CmdCgmr(TCommandContext& ctx) { Identification(ctx, "+CGMR", Dialect->Revision); }

void TModemSimulator::CmdCgsn(TCommandContext& ctx) { Identification(ctx, "+CGSN", Dialect->Serial); }

void TModemSimulator::CmdSmso(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  ctx.Info("^SMSO: MS OFF");
  // Power goes once the answer is out: nothing is read or answered any more.
  ctx.Response.After.push_back([this] {
    PoweredOff = true;
    InputState = inOff;
  });
}

void TModemSimulator::CmdCfun(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CFUN: " + std::to_string(Cfun));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CFUN: (0,1,4)");
  int n;
  std::vector<std::string> p = SplitParams(ctx.Args);
  // The range test lets 2 and 3 through, so they are refused by name. Parameters after the first
  // are not looked at.
  if (ctx.Kind != TCommandContext::kSet || p.empty() || !ToInt(p[0], n, 0, 4) || n == 2 || n == 3)
    return ctx.Fail(CmeText(kCmeNotAllowed));
  // Value 4 is kept as 0, so the read form answers 0 after it.
  Cfun = n == 1 ? 1 : 0;
  // The registration is worked out again only after the answer, from the new Cfun.
  ctx.Response.After.push_back([this] { UpdateRegistration(); });
}

void TModemSimulator::CmdWind(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+WIND: " + std::to_string(Wind));
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+WIND: (0-4095)");
  int n;
  // Wind is a mask of bits, not a level; CmdCpin tests two of them when the SIM is unlocked.
  if (ctx.Kind != TCommandContext::kSet || !ToInt(ctx.Args, n, 0, 4095)) return ctx.Fail(CmeText(kCmeNotAllowed));
  Wind = n;
}

void TModemSimulator::CmdCscs(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kRead) return ctx.Info("+CSCS: " + Quote(CharsetName(Charset)));
  if (ctx.Kind == TCommandContext::kTest) {
    std::string list;
    for (const char* name : kCharsetNames) list += (list.empty() ? "" : ",") + Quote(name);
    return ctx.Info("+CSCS: (" + list + ")");
  }
  // The name may come in the set in force, as every string parameter does.
  TCharset set;
  // Parsed into a local, so an unknown name leaves the set in force untouched. The decoding must
  // come before the change below, since FromTe works with the current set.
  if (ctx.Kind != TCommandContext::kSet || !FindCharset(FromTe(Unquote(Trim(ctx.Args))), set))
    return ctx.Fail(CmeText(kCmeNotAllowed));
  Charset = set;
}

// GSM 07.07 §5.6: the SIM's identity, and the subscriber's own number from the SIM.
void TModemSimulator::CmdCimi(TCommandContext& ctx) { Identification(ctx, nullptr, Config.Imsi.c_str()); }

void TModemSimulator::CmdCcid(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  // Both the plain and the read form are accepted, unlike the other identification commands, which
  // take only the plain one.
  if (ctx.Kind != TCommandContext::kExec && ctx.Kind != TCommandContext::kRead) return ctx.Fail("ERROR");
  ctx.Info("+CCID: " + Config.Iccid);
}

void TModemSimulator::CmdCnum(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  // The name field is empty. The number type follows from the number itself, by whether it starts
  // with a plus.
  ctx.Info("+CNUM: " + Quote("") + "," + Quote(ToTe(Config.OwnNumber)) + "," +
           std::to_string(AddressType(Config.OwnNumber)));
}

// GSM 07.07 §8: phone activity, indicators, battery, calling line identification, phone book.
void TModemSimulator::CmdCpas(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CPAS: (0-5)");
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  ctx.Info("+CPAS: 0");  // ready
}

// The values of the read form have no names, so their order must stay that of the list in the test
// form.
void TModemSimulator::CmdCind(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest)
    return ctx.Info(
        "+CIND: (\"battchg\",(0-5)),(\"signal\",(0-5)),(\"service\",(0,1)),(\"message\",(0,1)),"
        "(\"call\",(0,1)),(\"roam\",(0,1)),(\"smsfull\",(0,1))");
  if (ctx.Kind == TCommandContext::kSet) return ctx.Fail(CmeText(kCmeNotSupported));
  if (ctx.Kind != TCommandContext::kRead) return ctx.Fail("ERROR");
  int reg = EffectiveRegistration();
  bool registered = reg == 1 || reg == 5;
  // Scales the signal to 0 to 5, rounding up: 1 to 6 give 1, 17 gives 3, and 31 would give 6 but
  // for the cap. Unknown (99) and unregistered give 0.
  int signal = registered && Signal != 99 ? std::min(5, (Signal + 5) / 6) : 0;
  bool unread = false;
  // Status 0 is "REC UNREAD", so one such message is enough to set the indicator.
  for (auto& entry : List(Mem[2])) unread = unread || entry.second->Status == 0;
  bool full = Used(Mem[2]) >= Capacity(Mem[2]);
  // The battery and call fields are constants; the flags print as 0 or 1. State 5 counts as
  // registered and also as roaming.
  ctx.Info("+CIND: 5," + std::to_string(signal) + "," + std::to_string(registered) + "," + std::to_string(unread) +
           ",0," + std::to_string(reg == 5) + "," + std::to_string(full));
}

void TModemSimulator::CmdCbc(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return ctx.Info("+CBC: (0-3),(0-100)");
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  ctx.Info("+CBC: 0,80");  // on its battery, 80 % charged
}

void TModemSimulator::CmdClip(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      return ctx.Info("+CLIP: " + std::to_string(ClipMode) + ",1");  // the service is provisioned
    case TCommandContext::kTest:
      return ctx.Info("+CLIP: (0,1)");
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      if (!ToInt(Trim(ctx.Args), ClipMode, 0, 1)) return ctx.Fail(CmeText(kCmeNotAllowed));
  }
}

// The SIM's phone book is there (and empty): clients select it before anything else.
void TModemSimulator::CmdCpbs(TCommandContext& ctx) {
  switch (ctx.Kind) {
    case TCommandContext::kRead:
      // No entries used, out of 250.
      return ctx.Info("+CPBS: " + Quote(ToTe("SM")) + ",0,250");
    case TCommandContext::kTest:
      return ctx.Info("+CPBS: (" + Quote(ToTe("SM")) + ")");
    case TCommandContext::kExec:
      return ctx.Fail("ERROR");
    case TCommandContext::kSet:
      // Choosing "SM" succeeds without storing anything, as there is no other phone book to switch
      // to.
      if (FromTe(Unquote(Trim(ctx.Args))) != "SM") return ctx.Fail(CmeText(kCmeNotSupported));
  }
}

// V.25ter §6.1: capabilities and identification in their plain form.
void TModemSimulator::CmdGcap(TCommandContext& ctx) {
  if (ctx.Kind == TCommandContext::kTest) return;
  if (ctx.Kind != TCommandContext::kExec) return ctx.Fail("ERROR");
  ctx.Info("+GCAP: +CGSM");
}

// These three pass no prefix, so they answer bare text even on models that prefix the +CG forms.
void TModemSimulator::CmdGmi(TCommandContext& ctx) { Identification(ctx, nullptr, Dialect->Manufacturer); }
void TModemSimulator::CmdGmm(TCommandContext& ctx) { Identification(ctx, nullptr, Dialect->Model); }
void TModemSimulator::CmdGmr(TCommandContext& ctx) { Identification(ctx, nullptr, Dialect->Revision); }

}  // namespace smskit
