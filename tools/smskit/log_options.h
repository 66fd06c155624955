// --log FILE and --trace for every command that talks to a device or a peer.
//
//   TToolLog log;
//   log.AddOptions(*command);              // before parsing
//   ...
//   port.SetLogger(log.Logger());          // after parsing: nullptr when neither switch is given
//
// --terminal shows the traffic live in the console (see console_view.h), with or without the others.
//
// Both switches may be given together: one logger formats each chunk once and writes the same
// text to the file and to standard error, so the two always agree. The log file is opened when
// Logger() is first called and held (other writers denied) until the TToolLog goes away; declare
// the TToolLog before the connections it logs for, so that it outlives them.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "smskit/connect/logger.h"

namespace smskit::tool {

class TToolLogger;
class TConsoleView;

struct TToolLog {
  TToolLog();
  ~TToolLog();
  TToolLog(const TToolLog&) = delete;
  TToolLog& operator=(const TToolLog&) = delete;

  void AddOptions(CLI::App& command);

  // The open logger for the switches given, or nullptr. Raises the file errors of the log file.
  TLogger* Logger();

  std::string LogFile;
  bool Trace = false;
  bool Terminal = false;

 private:
  std::unique_ptr<TConsoleView> view_;  // outlives the logger that feeds it
  std::unique_ptr<TToolLogger> logger_;
};

}  // namespace smskit::tool
