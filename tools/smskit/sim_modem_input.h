// Commands for a running simulated modem, one a line (`smskit sim modem --commands` reads them
// from standard input), so that the network side can act while a client holds the device:
//   receive FROM TEXT...    a message from FROM arrives (default-alphabet text)
//   broadcast ID TEXT...    a cell broadcast page with message identifier ID
//   register STATUS         the network registration changes (GSM 07.07 +CREG <stat>)
//   emit LINE...            the device sends LINE as it sends unsolicited lines
#pragma once

#include <memory>
#include <string>

namespace smskit {
class TModemSimulator;
}

namespace smskit::tool {

// Carries out one command line; false with `error` set for a line it does not understand.
bool ApplyModemCommand(TModemSimulator& modem, const std::string& line, std::string& error);

// Reads command lines from `fd` on a thread of its own until the end of the input or destruction,
// and carries each out; refusals go to standard error. Create it after the simulator, destroy it
// before.
class TModemCommandInput {
 public:
  TModemCommandInput(TModemSimulator& modem, int fd);
  ~TModemCommandInput();
  TModemCommandInput(const TModemCommandInput&) = delete;
  TModemCommandInput& operator=(const TModemCommandInput&) = delete;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace smskit::tool
