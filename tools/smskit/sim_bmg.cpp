// smskit sim bmg: a BMG message gateway on loopback TCP (or a pseudo-terminal) for trying the
// client and any other gateway software.
#include <string.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "sim/bmg/bmg_sim.h"
#include "smskit/platform/sysutils.h"
#include "tools/smskit/command_input.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/sim.h"

namespace smskit::tool {

namespace {

struct TSimBMGOptions {
  int Port = 0;
  bool Pty = false;
  std::string Version = "1.14";
  std::string User = "demo";
  std::string PasswordFile;
  bool Commands = false;
};

bool ReadCount(std::istringstream& in, int& n) {
  std::string word;
  in >> word;
  return TryStrToInt(word, n) && n >= 0;
}

void RunSimBMG(const TSimBMGOptions& options) {
  if (options.Version.empty() || options.Version.find_first_not_of("0123456789.") != std::string::npos)
    throw UsageError("--version takes a version such as 1.14");
  std::string password;
  if (!options.PasswordFile.empty()) {
    std::ifstream in(options.PasswordFile);
    if (!in || !std::getline(in, password)) throw UsageError("cannot read --password-file " + options.PasswordFile);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else if (const char* value = std::getenv("SMSKIT_BMG_PASSWORD")) {
    password = value;
  } else {
    throw UsageError("give the user's password with --password-file or SMSKIT_BMG_PASSWORD");
  }

  TStopSignals stop;  // before the simulator starts its thread
  TBMGSim gateway({.Version = options.Version});
  gateway.AddUser(options.User, password);
  gateway.OnLog = [](const std::string& line) { std::cout << line << std::endl; };
  if (options.Pty) {
    gateway.ServePty();
    std::cout << "device: " << gateway.GetDevicePath() << "\n";
  } else {
    gateway.ListenTCP(options.Port);
    std::cout << "port: " << gateway.GetPort() << "\n";
  }
  std::cout << "version: " << options.Version << "\n"
            << "user: " << options.User << "\n"
            << "A submit to the user's name lands in the user's store. Ctrl-C stops." << std::endl;
  std::unique_ptr<TCommandInput> input;  // goes before the gateway
  if (options.Commands) {
    input = std::make_unique<TCommandInput>(0, [&gateway](const std::string& line, std::string& error) {
      if (!ApplyBMGSimCommand(gateway, line, error)) return false;
      if (!line.empty()) std::cout << "= " << line << std::endl;  // done
      return true;
    });
    std::cout << "Commands on standard input: arrive USER FROM TEXT, inactive, active, drop, nak COMMAND CODE, "
                 "repeat N, silence N, badsum N."
              << std::endl;
  }
  const int signal = stop.Wait();
  input.reset();
  std::cout << "stopped (" << strsignal(signal) << ")" << std::endl;
}

}  // namespace

bool ApplyBMGSimCommand(TBMGSim& gateway, const std::string& line, std::string& error) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  int n = 0;
  if (verb.empty()) return true;
  if (verb == "arrive") {
    std::string user, from, text;
    in >> user >> from;
    std::getline(in, text);
    text = Trim(text);
    if (user.empty() || from.empty()) {
      error = "arrive USER FROM TEXT";
      return false;
    }
    gateway.Arrive(user, TBMGSimMessage{.OA = from, .Text = text});
  } else if (verb == "inactive" || verb == "active") {
    gateway.SetActive(verb == "active");
  } else if (verb == "drop") {
    gateway.DropConnections();
  } else if (verb == "nak") {
    std::string command;
    int code = 0;
    in >> command;
    if (!((command == "any" || TryStrToInt(command, n)) && ReadCount(in, code) && code <= 9999)) {
      error = "nak COMMAND CODE (COMMAND a code or any, CODE 0-9999)";
      return false;
    }
    gateway.NakNext(command == "any" ? -1 : n, code);
  } else if (verb == "repeat" || verb == "silence" || verb == "badsum") {
    if (!ReadCount(in, n)) {
      error = verb + " N";
      return false;
    }
    if (verb == "repeat") gateway.RepeatNext(n);
    if (verb == "silence") gateway.SilenceNext(n);
    if (verb == "badsum") gateway.BadCheckSumNext(n);
  } else {
    error = "unknown command '" + verb + "' (arrive, inactive, active, drop, nak, repeat, silence, badsum)";
    return false;
  }
  return true;
}

void AddSimBMGCommand(CLI::App& sim) {
  auto options = std::make_shared<TSimBMGOptions>();
  CLI::App* cmd = sim.add_subcommand(
      "bmg", "A BMG message gateway on loopback TCP: prints its port and logs every datagram (passwords masked)");
  cmd->add_option("--port", options->Port, "TCP port to listen on (0: any free port)")->capture_default_str();
  cmd->add_flag("--pty", options->Pty, "Serve a pseudo-terminal instead of TCP");
  cmd->add_option("--version", options->Version, "Protocol version the gateway announces")->capture_default_str();
  cmd->add_option("--user", options->User, "The gateway's user")->capture_default_str();
  cmd->add_option("--password-file", options->PasswordFile,
                  "File whose first line is the user's password (else $SMSKIT_BMG_PASSWORD)");
  cmd->add_flag("--commands", options->Commands,
                "Read network-side commands from standard input: arrive USER FROM TEXT, inactive, active, drop, "
                "nak COMMAND CODE, repeat N, silence N, badsum N");
  cmd->callback([options] { RunSimBMG(*options); });
}

}  // namespace smskit::tool
