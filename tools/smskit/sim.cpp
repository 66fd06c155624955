// smskit sim ...: the simulators of the devices and peers the library talks to.
#include "tools/smskit/sim.h"

#include "smskit/gsm/at_engine.h"
#include "tools/smskit/commands.h"

namespace smskit::tool {

// Blocks the signals so that they stay pending for sigwait. Threads started later inherit the
// mask, so create this object before them.
TStopSignals::TStopSignals() {
  sigemptyset(&Signals);
  sigaddset(&Signals, SIGINT);
  sigaddset(&Signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &Signals, &Previous);
}

// Restores the saved mask of the calling thread, so signals that were blocked before stay blocked.
TStopSignals::~TStopSignals() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }

int TStopSignals::Wait() {
  int signal = 0;
  while (sigwait(&Signals, &signal) != 0) {
  }
  return signal;
}

std::string ShowLogEntry(const std::string& entry) {
  const std::string text = MaskATSecrets(entry);
  std::string shown;
  for (unsigned char c : text) {
    if (c == 0x1A) {
      shown += "<Ctrl-Z>";
    } else if (c == 0x1B) {
      shown += "<ESC>";
    } else if (c < 0x20 || c >= 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      shown += '<';
      shown += kHex[c >> 4];
      shown += kHex[c & 0x0F];
      shown += '>';
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

void AddSimCommands(CLI::App& app) {
  CLI::App& sim = SubcommandGroup(app, "sim", "Simulated devices and peers for trying the library and other software");
  AddSimModemCommand(sim);
  AddSimSMSCCommand(sim);
  AddSimBMGCommand(sim);
}

}  // namespace smskit::tool
