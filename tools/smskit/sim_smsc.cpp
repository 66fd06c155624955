// smskit sim smsc: an SMS centre speaking EMI/UCP on loopback TCP or a pseudo-terminal, for the
// library's client and for any other UCP software.
#include <string.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "sim/smsc/smsc_sim.h"
#include "smskit/platform/sysutils.h"
#include "tools/smskit/command_input.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/sim.h"

namespace smskit::tool {

namespace {

struct TSMSCOptions {
  int Port = 0;
  bool Pty = false;
  std::string User;
  std::string PasswordFile;
  int NotifyDelay = 1000;
  bool Commands = false;
};

const char* const kCommandsHelp =
    "deliver FROM TO TEXT, keepalive, flood N FROM TO, drop, outcome delivered|buffered|failed [REASON], "
    "nak CODE, silence, slow MS, badsum, wrongtrn, cut";

std::string RestOfLine(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  return Trim(rest);
}

bool ReadNumber(std::istringstream& in, int low, int high, int& value) {
  std::string word;
  in >> word;
  return TryStrToInt(word, value) && value >= low && value <= high;
}

}  // namespace

// One command line for a running centre; false with `error` set for a line it does not know.
bool ApplySMSCCommand(TSMSCSimulator& centre, const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  int n = 0;
  if (verb.empty()) return true;
  if (verb == "deliver") {
    std::string from, to;
    in >> from >> to;
    if (to.empty()) return error = "deliver FROM TO TEXT", false;
    centre.Deliver(from, to, RestOfLine(in));
  } else if (verb == "keepalive") {
    centre.SendKeepAlive();
  } else if (verb == "flood") {
    std::string from, to;
    if (!ReadNumber(in, 1, 100000, n) || !(in >> from >> to)) return error = "flood N FROM TO (N 1-100000)", false;
    centre.Flood(n, from, to);
  } else if (verb == "drop") {
    centre.DropAll();
  } else if (verb == "outcome") {
    std::string what;
    in >> what;
    const int status = what == "delivered" ? 0 : what == "buffered" ? 1 : what == "failed" ? 2 : -1;
    int reason = 0;
    std::string r;
    const bool badReason = in >> r && (!TryStrToInt(r, reason) || reason < 0 || reason > 255);
    if (status < 0 || badReason) return error = "outcome delivered|buffered|failed [REASON]", false;
    centre.SetNotifyOutcome(status, reason);
  } else if (verb == "nak") {
    if (!ReadNumber(in, 0, 99, n)) return error = "nak CODE (0-99)", false;
    centre.InjectFault({.Kind = sfkNak, .Code = n});
  } else if (verb == "silence") {
    centre.InjectFault({.Kind = sfkSilence});
  } else if (verb == "slow") {
    if (!ReadNumber(in, 0, 600000, n)) return error = "slow MS", false;
    centre.InjectFault({.Kind = sfkSlow, .Delay = std::chrono::milliseconds(n)});
  } else if (verb == "badsum") {
    centre.InjectFault({.Kind = sfkBadChecksum});
  } else if (verb == "wrongtrn") {
    centre.InjectFault({.Kind = sfkWrongTRN});
  } else if (verb == "cut") {
    centre.InjectFault({.Kind = sfkDropMidDatagram});
  } else {
    error = "unknown command '" + verb + "' (" + kCommandsHelp + ")";
    return false;
  }
  return true;
}

namespace {

void RunSMSC(const TSMSCOptions& o) {
  TSMSCConfig config;
  config.User = o.User;
  config.NotifyDelay = std::chrono::milliseconds(o.NotifyDelay);
  if (!o.User.empty()) {
    if (o.PasswordFile.empty()) throw UsageError("--user needs --password-file");
    std::ifstream in(o.PasswordFile);
    if (!in) throw UsageError("cannot read the password file " + o.PasswordFile);
    std::getline(in, config.Password);
    if (!config.Password.empty() && config.Password.back() == '\r') config.Password.pop_back();
  }
  TStopSignals stop;  // before the simulator starts its thread
  TSMSCSimulator centre(config);
  centre.SetLogHandler([](const std::string& entry) { std::cout << ShowLogEntry(entry) << std::endl; });
  if (o.Pty) {
    centre.ServePty();
    std::cout << "device: " << centre.GetDevicePath() << "\n";
  } else {
    centre.ListenTCP(o.Port);
    std::cout << "host: " << centre.GetHost() << "\nport: " << centre.GetPort() << "\n";
  }
  std::cout << (o.User.empty() ? "log-in: not needed" : "log-in: as " + o.User) << "\n"
            << "Submits are acknowledged; notifications follow after " << o.NotifyDelay
            << " ms; a message to its own sender comes back. Ctrl-C stops." << std::endl;
  std::unique_ptr<TCommandInput> input;  // goes before the centre
  if (o.Commands) {
    input = std::make_unique<TCommandInput>(0, [&centre](const std::string& line, std::string& error) {
      if (!ApplySMSCCommand(centre, line, error)) return false;
      if (!Trim(line).empty()) std::cout << "done: " << line << std::endl;
      return true;
    });
    std::cout << "Commands on standard input: " << kCommandsHelp << "." << std::endl;
  }
  const int signal = stop.Wait();
  std::cout << "stopped (" << strsignal(signal) << ")" << std::endl;
}

}  // namespace

void AddSimSMSCCommand(CLI::App& sim) {
  auto o = std::make_shared<TSMSCOptions>();
  CLI::App* cmd = sim.add_subcommand("smsc", "An SMS centre speaking EMI/UCP: prints where to connect and logs what it receives");
  cmd->add_option("--port", o->Port, "TCP port on 127.0.0.1 (0: any free port)")->check(CLI::Range(0, 65535));
  cmd->add_flag("--pty", o->Pty, "Serve one client on a pseudo-terminal instead of TCP");
  cmd->add_option("--user", o->User, "The address a client logs in with (none: no log-in needed)");
  cmd->add_option("--password-file", o->PasswordFile, "File whose first line is the log-in password")->type_name("FILE");
  cmd->add_option("--notify-delay", o->NotifyDelay, "Milliseconds before a delivery notification")
      ->check(CLI::Range(0, 3600000))
      ->capture_default_str();
  cmd->add_flag("--commands", o->Commands, std::string("Read network-side commands and faults from standard input: ") + kCommandsHelp);
  cmd->callback([o] { RunSMSC(*o); });
}

}  // namespace smskit::tool
