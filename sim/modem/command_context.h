// What the modem simulator's command handlers share: the answer one command line builds and the
// command being run. Private to sim/modem.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sim/modem/at_params.h"
#include "sim/modem/modem_sim.h"

namespace smskit {

// What one command line answers: information lines, a final result (or the prompt) and the effects
// that follow the answer (arrivals, indications).
struct TModemSimulator::TResponse {
  std::vector<std::string> Lines;
  std::string Final;
  bool Prompt = false;
  bool NoFinal = false;  // the device ends this answer without a final result code
  std::vector<std::function<void()>> After;
};

// One command of a command line, as the dispatcher read it.
struct TModemSimulator::TCommandContext {
  enum TKind { kExec, kSet, kRead, kTest };
  std::string Name;  // "+CMGS", "E", "&F", "S"
  TKind Kind = kExec;
  std::string Args;
  int Number = -1;  // the digits of a basic command; the register of S
  TResponse& Response;
  bool Failed = false;

  explicit TCommandContext(TResponse& response) : Response(response) {}
  // Run plainly or set to `value`, as a command with one optional parameter of one value is.
  bool ExecOrSetTo(int value) const {
    int given = -1;
    return Kind == kExec || (Kind == kSet && simat::ToInt(simat::Trim(Args), given) && given == value);
  }
  void Info(std::string line) { Response.Lines.push_back(std::move(line)); }
  void Fail(std::string final) {
    Failed = true;
    Response.Final = std::move(final);
  }
};

}  // namespace smskit
