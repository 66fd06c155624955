// The `smskit sim` group: each simulator adds its own subcommand to it (sim modem, sim hayes, ...),
// and they share the way a simulator runs until it is told to stop.
#pragma once

#include <CLI/CLI.hpp>

#include <signal.h>

#include <string>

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

}  // namespace smskit::tool
