// Commands for a running simulator, one a line on a descriptor (`smskit sim ... --commands` reads
// them from standard input), so that the network side can act while a client is connected.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace smskit::tool {

// Carries out one command line; false with `error` set for a line it does not understand.
using TApplyCommand = std::function<bool(const std::string& line, std::string& error)>;

// Reads command lines from `fd` on a thread of its own until the end of the input or destruction,
// and carries each out; refusals go to standard error. Create it after the simulator, destroy it
// before.
class TCommandInput {
 public:
  TCommandInput(TApplyCommand apply, int fd);
  ~TCommandInput();
  TCommandInput(const TCommandInput&) = delete;
  TCommandInput& operator=(const TCommandInput&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace smskit::tool
