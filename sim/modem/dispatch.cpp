// The command table and the reading of a command line into its commands (V.25ter §5.2).
#include <cctype>
#include <string>

#include "sim/modem/at_params.h"
#include "sim/modem/command_context.h"
#include "sim/modem/result_codes.h"

namespace smskit {

using namespace simat;

struct TModemSimulator::TCommandEntry {
  const char* Name;
  THandler Handler;
  bool NeedsSim;  // a message-service command: refused while the SIM waits for its PIN or PUK
};

const TModemSimulator::TCommandEntry* TModemSimulator::FindCommand(std::string_view name) {
  static const TCommandEntry kCommands[] = {
      {"E", &TModemSimulator::CmdE, false},          {"V", &TModemSimulator::CmdV, false},
      {"Q", &TModemSimulator::CmdQ, false},          {"Z", &TModemSimulator::CmdZ, false},
      {"&F", &TModemSimulator::CmdAndF, false},      {"I", &TModemSimulator::CmdI, false},
      {"S", &TModemSimulator::CmdS, false},          {"H", &TModemSimulator::CmdH, false},
      {"+CPIN", &TModemSimulator::CmdCpin, false},   {"+CREG", &TModemSimulator::CmdCreg, false},
      {"+CSQ", &TModemSimulator::CmdCsq, false},     {"+CPMS", &TModemSimulator::CmdCpms, true},
      {"+CSMS", &TModemSimulator::CmdCsms, false},   {"+CSCA", &TModemSimulator::CmdCsca, true},
      {"+CMGF", &TModemSimulator::CmdCmgf, false},   {"+CSDH", &TModemSimulator::CmdCsdh, false},
      {"+CMEE", &TModemSimulator::CmdCmee, false},   {"+CNMI", &TModemSimulator::CmdCnmi, false},
      {"+CMGS", &TModemSimulator::CmdCmgs, true},    {"+CMGW", &TModemSimulator::CmdCmgw, true},
      {"+CMSS", &TModemSimulator::CmdCmss, true},    {"+CMGR", &TModemSimulator::CmdCmgr, true},
      {"+CMGL", &TModemSimulator::CmdCmgl, true},    {"+CMGD", &TModemSimulator::CmdCmgd, true},
      {"+CNMA", &TModemSimulator::CmdCnma, false},   {"+CSMP", &TModemSimulator::CmdCsmp, false},
      {"+CGMI", &TModemSimulator::CmdCgmi, false},   {"+CGMM", &TModemSimulator::CmdCgmm, false},
      {"+CGMR", &TModemSimulator::CmdCgmr, false},   {"+CGSN", &TModemSimulator::CmdCgsn, false},
      {"^SMSO", &TModemSimulator::CmdSmso, false},   {"+CFUN", &TModemSimulator::CmdCfun, false},
      {"+WIND", &TModemSimulator::CmdWind, false},   {"+CSCS", &TModemSimulator::CmdCscs, false},
  };
  for (const TCommandEntry& entry : kCommands)
    if (name == entry.Name) return &entry;
  return nullptr;
}

void TModemSimulator::ExecuteLine(std::string_view s, TResponse& response) {
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == ';') {
      ++i;
      continue;
    }
    TCommandContext ctx(response);
    if (c == '+' || c == '^' || c == '%' || c == '$' || c == '*' || c == '#') {
      std::size_t b = i++;
      while (i < s.size() && std::isalnum(static_cast<unsigned char>(s[i]))) ++i;
      ctx.Name = Upper(s.substr(b, i - b));
      if (s.compare(i, 2, "=?") == 0) {
        ctx.Kind = TCommandContext::kTest;
        i += 2;
      } else if (i < s.size() && s[i] == '?') {
        ctx.Kind = TCommandContext::kRead;
        ++i;
      } else if (i < s.size() && s[i] == '=') {
        ctx.Kind = TCommandContext::kSet;
        std::size_t e = ++i;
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
      if (e != i && Trim(s.substr(i, e - i)).size() > 0) ctx.Name += "?";  // malformed: unknown
      i = e;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '&') {
      std::size_t b = i++;
      if (c == '&' && i < s.size()) ++i;
      ctx.Name = Upper(s.substr(b, i - b));
      std::size_t d = i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      if (i > d) ToInt(s.substr(d, i - d), ctx.Number);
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
      response.Final = "ERROR";
      return;
    }
    if (!ExecuteOne(ctx)) return;
    if (response.Prompt) return;
  }
  response.Final = "OK";
}

bool TModemSimulator::ExecuteOne(TCommandContext& ctx) {
  const TCommandEntry* entry = FindCommand(ctx.Name);
  if (!entry) {
    ctx.Fail("ERROR");
    return false;
  }
  if (entry->NeedsSim && Sim != simReady && ctx.Kind != TCommandContext::kTest) {
    ctx.Fail("+CMS ERROR: " + std::to_string(Sim == simPin ? kCmsSimPin : kCmsSimPuk));
    return false;
  }
  (this->*entry->Handler)(ctx);
  return !ctx.Failed;
}

}  // namespace smskit
