// smskit sim ...: the simulators of the devices and peers the library talks to.
#include "tools/smskit/sim.h"

#include <cctype>

#include "tools/smskit/commands.h"

namespace smskit::tool {

TStopSignals::TStopSignals() {
  sigemptyset(&Signals);
  sigaddset(&Signals, SIGINT);
  sigaddset(&Signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &Signals, &Previous);
}

TStopSignals::~TStopSignals() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }

int TStopSignals::Wait() {
  int signal = 0;
  while (sigwait(&Signals, &signal) != 0) {
  }
  return signal;
}

std::string ShowLogEntry(const std::string& entry) {
  std::string text = entry;
  // Mask every parameter of +CPIN= up to the end of that command.
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::size_t at = upper.find("+CPIN="); at != std::string::npos; at = upper.find("+CPIN=", at + 1)) {
    std::size_t begin = at + 6, end = begin;
    bool quoted = false;
    while (end < text.size() && (quoted || text[end] != ';')) {
      if (text[end] == '"') quoted = !quoted;
      ++end;
    }
    std::string masked = "****";
    quoted = false;
    for (std::size_t i = begin; i < end; ++i) {
      if (text[i] == '"') quoted = !quoted;
      if (text[i] == ',' && !quoted) masked += ",****";
    }
    text.replace(begin, end - begin, masked);
    upper.replace(begin, end - begin, masked);
  }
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
}

}  // namespace smskit::tool
