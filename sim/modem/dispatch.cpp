// The command table and the reading of a command line into its commands (V.25ter §5.2).
#include <cctype>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;

namespace {

// What a command needs of the SIM before it runs (its test form always runs).
enum TSimNeed {
  simNeedNothing,
  simNeedForMessages,  // a message-service command: +CMS ERROR: 311/316 while the PIN or PUK is pending
  simNeedForPhone,     // reads the SIM: +CME ERROR: 11/12 while the PIN or PUK is pending
};

// These tests are plain functions so that a table row can hold one as a function pointer.
bool KnowsCreg(const TModemDialect& d) { return d.Creg; }
bool KnowsGprs(const TModemDialect& d) { return d.Gprs != gprsNone; }
bool KnowsSmso(const TModemDialect& d) { return d.SiemensPowerOff; }
bool KnowsWind(const TModemDialect& d) { return d.Wind; }

}  // namespace

// One row of the command table: the name to match, the member function that carries the command
// out, and two conditions that ExecuteOne checks before calling it.
struct TModemSimulator::TCommandEntry {
  // Written in upper case with its prefix character, because ExecuteLine upper-cases what it reads
  // and FindCommand compares exactly.
  const char* Name;
  THandler Handler;
  // A row that leaves this out runs whatever the SIM state is. +CPIN has to be such a row, since
  // it is the command that enters the PIN.
  TSimNeed Sim = simNeedNothing;
  bool (*Knows)(const TModemDialect&) = nullptr;  // the models that know it (ERROR elsewhere); unset: all
};

// Expects the name already in upper case. The result points into a static table and stays valid
// after the call.
const TModemSimulator::TCommandEntry* TModemSimulator::FindCommand(std::string_view name) {
  using T = TModemSimulator;
  // Built once, on the first call. All S registers share the single "S" row, with the register
  // number passed in the context's Number.
  static const TCommandEntry kCommands[] = {
      // V.25ter
      {.Name = "E", .Handler = &T::CmdE},
      {.Name = "V", .Handler = &T::CmdV},
      {.Name = "Q", .Handler = &T::CmdQ},
      {.Name = "Z", .Handler = &T::CmdZ},
      {.Name = "&F", .Handler = &T::CmdAndF},
      {.Name = "I", .Handler = &T::CmdI},
      {.Name = "S", .Handler = &T::CmdS},
      {.Name = "H", .Handler = &T::CmdH},
      {.Name = "+GCAP", .Handler = &T::CmdGcap},
      {.Name = "+GMI", .Handler = &T::CmdGmi},
      {.Name = "+GMM", .Handler = &T::CmdGmm},
      {.Name = "+GMR", .Handler = &T::CmdGmr},
      // GSM 07.07: equipment, SIM and phone
      {.Name = "+CGMI", .Handler = &T::CmdCgmi},
      {.Name = "+CGMM", .Handler = &T::CmdCgmm},
      {.Name = "+CGMR", .Handler = &T::CmdCgmr},
      {.Name = "+CGSN", .Handler = &T::CmdCgsn},
      {.Name = "+CIMI", .Handler = &T::CmdCimi, .Sim = simNeedForPhone},
      {.Name = "+CCID", .Handler = &T::CmdCcid},
      {.Name = "+CNUM", .Handler = &T::CmdCnum, .Sim = simNeedForPhone},
      {.Name = "+CPIN", .Handler = &T::CmdCpin},
      {.Name = "+CMEE", .Handler = &T::CmdCmee},
      {.Name = "+CSCS", .Handler = &T::CmdCscs},
      {.Name = "+CFUN", .Handler = &T::CmdCfun},
      {.Name = "+CPAS", .Handler = &T::CmdCpas},
      {.Name = "+CIND", .Handler = &T::CmdCind},
      {.Name = "+CBC", .Handler = &T::CmdCbc},
      {.Name = "+CLIP", .Handler = &T::CmdClip},
      {.Name = "+CPBS", .Handler = &T::CmdCpbs, .Sim = simNeedForPhone},
      {.Name = "^SMSO", .Handler = &T::CmdSmso, .Knows = KnowsSmso},
      {.Name = "+WIND", .Handler = &T::CmdWind, .Knows = KnowsWind},
      // GSM 07.07: network
      {.Name = "+CREG", .Handler = &T::CmdCreg, .Knows = KnowsCreg},
      {.Name = "+CGREG", .Handler = &T::CmdCgreg, .Knows = KnowsGprs},
      {.Name = "+CGATT", .Handler = &T::CmdCgatt, .Knows = KnowsGprs},
      {.Name = "+COPS", .Handler = &T::CmdCops},
      {.Name = "+CSQ", .Handler = &T::CmdCsq},
      {.Name = "+CUSD", .Handler = &T::CmdCusd, .Sim = simNeedForPhone},
      // GSM 07.05: message service
      {.Name = "+CSMS", .Handler = &T::CmdCsms},
      {.Name = "+CPMS", .Handler = &T::CmdCpms, .Sim = simNeedForMessages},
      {.Name = "+CMGF", .Handler = &T::CmdCmgf},
      {.Name = "+CSCA", .Handler = &T::CmdCsca, .Sim = simNeedForMessages},
      {.Name = "+CSMP", .Handler = &T::CmdCsmp},
      {.Name = "+CSDH", .Handler = &T::CmdCsdh},
      {.Name = "+CSAS", .Handler = &T::CmdCsas},
      {.Name = "+CRES", .Handler = &T::CmdCres},
      {.Name = "+CNMI", .Handler = &T::CmdCnmi},
      {.Name = "+CNMA", .Handler = &T::CmdCnma},
      {.Name = "+CMMS", .Handler = &T::CmdCmms},
      {.Name = "+CMGS", .Handler = &T::CmdCmgs, .Sim = simNeedForMessages},
      {.Name = "+CMGW", .Handler = &T::CmdCmgw, .Sim = simNeedForMessages},
      {.Name = "+CMSS", .Handler = &T::CmdCmss, .Sim = simNeedForMessages},
      {.Name = "+CMGR", .Handler = &T::CmdCmgr, .Sim = simNeedForMessages},
      {.Name = "+CMGL", .Handler = &T::CmdCmgl, .Sim = simNeedForMessages},
      {.Name = "+CMGD", .Handler = &T::CmdCmgd, .Sim = simNeedForMessages},
  };
  for (const TCommandEntry& entry : kCommands)
    if (name == entry.Name) return &entry;
  return nullptr;
}

// Takes the line without its leading AT and runs its commands from left to right, collecting their
// output in one response. "E0+CMGF=1;+CNMI=2,1" runs E with number 0, then +CMGF with "1", then
// +CNMI with "2,1". A bare AT leaves nothing to loop over and ends with OK.
void TModemSimulator::ExecuteLine(std::string_view s, TResponse& response) {
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // Empty commands are skipped, so doubled or trailing semicolons do no harm.
    if (c == ' ' || c == ';') {
      ++i;
      continue;
    }
    // Each command gets a fresh context, so kind, number and arguments do not leak into the next
    // one, while the response is shared.
    TCommandContext ctx(response);
    if (c == '+' || c == '^' || c == '%' || c == '$' || c == '*' || c == '#') {
      std::size_t b = i++;
      while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
      ctx.Name = Upper(s.substr(b, i - b));
      // The test form must be looked for before the plain "=", or "+CMGF=?" would be taken as
      // setting the value "?".
      if (s.compare(i, 2, "=?") == 0) {
        ctx.Kind = TCommandContext::kTest;
        i += 2;
      } else if (i < s.size() && s[i] == '?') {
        ctx.Kind = TCommandContext::kRead;
        ++i;
      } else if (i < s.size() && s[i] == '=') {
        ctx.Kind = TCommandContext::kSet;
        std::size_t e = ++i;
        // A semicolon inside quotes belongs to the argument and does not end the command. With an
        // unclosed quote the argument runs to the end of the line.
        bool quoted = false;
        while (e < s.size() && (quoted || s[e] != ';')) {
          if (s[e] == '"') quoted = !quoted;
          ++e;
        }
        ctx.Args = std::string(s.substr(i, e - i));
        i = e;
      }
      // Anything else up to the separator belongs to no known form.
      std::size_t e = i;
      while (e < s.size() && s[e] != ';') ++e;
      // The appended "?" makes a name that is in no table row: "+CMGF?x" becomes "+CMGF?" and ends
      // in ERROR. Trailing spaces are let through.
      if (e != i && Trim(s.substr(i, e - i)).size() > 0) ctx.Name += "?";  // malformed: unknown
      i = e;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '&') {
      // A basic command is one letter, or "&" and the character after it, with optional digits. It
      // needs no separator, so "E0V1" is read as E with 0 and then V with 1.
      std::size_t b = i++;
      if (c == '&' && i < s.size()) ++i;
      ctx.Name = Upper(s.substr(b, i - b));
      std::size_t d = i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i > d) ToInt(s.substr(d, i - d), ctx.Number);
      // Only S registers take "?" and "=" here: "S3=13" gives number 3 and argument "13". After
      // another letter, as in "E?", the command runs first and the "?" then fails as an unknown
      // character in the next round.
      if (ctx.Name == "S") {
        if (i < s.size() && s[i] == '?') {
          ctx.Kind = TCommandContext::kRead;
          ++i;
        } else if (i < s.size() && s[i] == '=') {
          ctx.Kind = TCommandContext::kSet;
          std::size_t v = ++i;
          while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
          ctx.Args = std::string(s.substr(v, i - v));
        }
      }
    } else {
      // The commands before the unreadable character have already run, and their effects stay.
      response.Final = "ERROR";
      return;
    }
    // A failed command ends the line: its error is the final answer and the commands after it are
    // not run.
    if (!ExecuteOne(ctx)) return;
    // The command now waits for its body, so the rest of the line is dropped and no final code is
    // set; FinishBody gives that later.
    if (response.Prompt) return;
  }
  if (!response.NoFinal) response.Final = "OK";
}

// Checks in order that the command exists, that this model knows it and that the SIM is ready,
// then runs it. A command foreign to the model thus answers ERROR even while the SIM is locked.
// Returns false when the line must stop.
bool TModemSimulator::ExecuteOne(TCommandContext& ctx) {
  const TCommandEntry* entry = FindCommand(ctx.Name);
  if (!entry) {
    ctx.Fail("ERROR");
    return false;
  }
  if (entry->Knows && !entry->Knows(*Dialect)) {
    ctx.Fail("ERROR");
    return false;
  }
  // Test forms pass with a locked SIM, so a handler marked with a SIM need can count on a ready
  // SIM in its other forms only.
  if (entry->Sim != simNeedNothing && Sim != simReady && ctx.Kind != TCommandContext::kTest) {
    // Message commands report +CMS errors and the others +CME errors. Any state other than ready
    // and PIN pending is answered as PUK pending.
    if (entry->Sim == simNeedForMessages)
      ctx.Fail("+CMS ERROR: " + std::to_string(Sim == simPin ? kCmsSimPin : kCmsSimPuk));
    else
      ctx.Fail(CmeText(Sim == simPin ? kCmeSimPin : kCmeSimPuk));
    return false;
  }
  (this->*entry->Handler)(ctx);
  return !ctx.Failed;
}

}  // namespace smskit
