// The command groups of the smskit tool. Each group is a file of its own that adds its
// subcommands to the application; main.cpp calls every Add... function once.
#pragma once

#include <CLI/CLI.hpp>

#include <iostream>
#include <stdexcept>
#include <string>

namespace smskit::tool {

// Exit statuses: 0 success, 1 a failure of the work itself (bad input, device or peer error),
// 2 a usage error.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Thrown by a command for a usage error that the option parser cannot see (exit status 2);
// every other exception a command lets out is a failure of the work (exit status 1).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The check of a --to option: a destination number must not be empty.
inline const CLI::Validator kDestinationNumber(
    [](std::string& value) { return value.empty() ? std::string("the destination number is empty") : std::string(); },
    "NUMBER");

// The subcommand `name` of `app`, created on first use, so that several files can add their
// commands to one group ("pdu", "sim", ...).
inline CLI::App& SubcommandGroup(CLI::App& app, const std::string& name, const std::string& description) {
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
    if (sub->get_name() == name) return *sub;
  CLI::App* group = app.add_subcommand(name, description);
  group->require_subcommand(1);
  return *group;
}

// Parses the command line and runs what it selects: --version, help, and every error as
// "smskit: ..." on standard error with its exit status. Returns the exit status.
int RunApp(CLI::App& app, int argc, char** argv);

// A --validity duration: "90s", "30m", "12h", "2d", "1w" (a bare number is minutes), as days;
// UsageError for anything else.
double ParseDuration(const std::string& text);

void AddDemoCommand(CLI::App& app);
void AddPduCommands(CLI::App& app);  // pdu decode|encode, cb decode|encode
void AddPduSplitCommands(CLI::App& app);  // pdu split|join
void AddEMSCommands(CLI::App& app);  // ems decode|encode
void AddSmartMessageCommands(CLI::App& app);  // sm decode|encode
void AddSimCommands(CLI::App& app);  // sim modem, ...: each simulator adds its own (tools/smskit/sim.h)
void AddHayesCommands(CLI::App& app);  // sim hayes, dial
// at: open a GSM modem (or a simulated one) and send AT commands; the answers go to `out`.
void AddATCommand(CLI::App& app, std::ostream& out = std::cout);
// info, send, list, read, delete, watch: messages on a GSM modem (or a simulated one); output to `out`.
void AddGSMCommands(CLI::App& app, std::ostream& out = std::cout);
// ussd: a USSD request and its answers on a GSM modem (or a simulated one); output to `out`.
void AddUSSDCommand(CLI::App& app, std::ostream& out = std::cout);
// ucp submit|listen|test: an SMS centre over EMI/UCP; output to `out`.
void AddUCPCommands(CLI::App& app, std::ostream& out = std::cout);
// bmg ...: a session with a BMG message gateway (or the simulated one); output to `out`.
void AddBMGCommands(CLI::App& app, std::ostream& out = std::cout);

}  // namespace smskit::tool
