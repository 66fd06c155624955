// Commands for a running simulated modem, one a line (`smskit sim modem --commands` reads them
// from standard input), so that the network side can act while a client holds the device:
//   receive FROM TEXT...    a message from FROM arrives (default-alphabet text)
//   broadcast ID TEXT...    a cell broadcast page with message identifier ID
//   register STATUS         the network registration changes (GSM 07.07 +CREG <stat>)
//   emit LINE...            the device sends LINE as it sends unsolicited lines
#pragma once

#include <string>

#include "tools/smskit/command_input.h"

namespace smskit {
class TModemSimulator;
}

namespace smskit::tool {

// Carries out one command line; false with `error` set for a line it does not understand.
bool ApplyModemCommand(TModemSimulator& modem, const std::string& line, std::string& error);

// The modem's commands read from `fd` (see TCommandInput). Create it after the simulator, destroy
// it before.
class TModemCommandInput {
 public:
  TModemCommandInput(TModemSimulator& modem, int fd);
  TModemCommandInput(const TModemCommandInput&) = delete;
  TModemCommandInput& operator=(const TModemCommandInput&) = delete;

 private:
  TCommandInput input_;
};

}  // namespace smskit::tool
