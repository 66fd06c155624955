// Command lines for a running simulator, read from a descriptor (standard input) on a thread of
// its own, so that the network side can act while a client holds the simulated device or peer.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace smskit::tool {

// Carries out one command line; false with `error` set for a line it does not understand.
using TApplyCommand = std::function<bool(const std::string& line, std::string& error)>;

// Reads lines from `fd` until the end of the input or destruction and hands each to `apply`;
// refusals go to standard error as "smskit: <error>". Create it after the simulator, destroy it
// before.
class TCommandInput {
 public:
  TCommandInput(int fd, TApplyCommand apply);
  ~TCommandInput();
  TCommandInput(const TCommandInput&) = delete;
  TCommandInput& operator=(const TCommandInput&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace smskit::tool
