// The `smskit sim` group: each simulator adds its own subcommand to it (sim modem, sim hayes, ...),
// and they share the way a simulator runs until it is told to stop.
#pragma once

#include <CLI/CLI.hpp>

#include <signal.h>

#include <string>

namespace smskit {
class TBMGSim;
}

namespace smskit::tool {

// Blocks SIGINT and SIGTERM in the calling thread and in every thread started after it, so that no
// simulator thread takes them; Wait() then returns the one that came. Create it before the simulator.
class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;
  int Wait();

 private:
  sigset_t Signals;
  sigset_t Previous;
};

// A log entry of a simulated device as the tool prints it: secrets (the PIN and PUK of AT+CPIN)
// masked, control bytes named ("<Ctrl-Z>", "<ESC>", "<0D>").
std::string ShowLogEntry(const std::string& entry);

// `smskit sim modem`.
void AddSimModemCommand(CLI::App& sim);
// `smskit sim smsc`.
void AddSimSMSCCommand(CLI::App& sim);
// One network-side command line for a running simulated gateway (`smskit sim bmg --commands`):
//   arrive USER FROM TEXT...   a message from FROM arrives for USER
//   inactive | active          the gateway stops or starts serving (NAK 8888 meanwhile)
//   drop                       every connection is closed
//   nak COMMAND CODE           the next request COMMAND (two digits; "any") gets NAK CODE
//   repeat N | silence N | badsum N   the next N requests get NAK 0 9999 / no answer / a bad checksum
// False with `error` set for a line it does not understand.
bool ApplyBMGSimCommand(TBMGSim& gateway, const std::string& line, std::string& error);
// `smskit sim bmg`.
void AddSimBMGCommand(CLI::App& sim);

}  // namespace smskit::tool
