// smskit sim modem: a GSM modem on a pseudo-terminal for any software that drives one.
#include <cctype>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <string.h>

#include "sim/modem/modem_sim.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/sim.h"
#include "tools/smskit/sim_modem_input.h"

namespace smskit::tool {

namespace {

// The initial values double as the command line defaults, which the help shows where an option
// calls capture_default_str. An empty Pin means a SIM that is ready at once.
struct TModemOptions {
  std::string Model = "TC35";
  std::string Pin;
  std::string Number = "+15550100";
  std::string ServiceCentre = "+15550001234";
  bool Commands = false;  // network-side commands on standard input (sim_modem_input.h)
};

// Accepts 1 to 20 characters, a leading + included in the count. With `plus` set, "+1" passes
// while "+" and "1+" fail; without it, digits alone pass.
bool IsNumber(const std::string& s, bool plus) {
  if (s.empty() || s.size() > 20) return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (plus && i == 0 && s[i] == '+' && s.size() > 1)))
      return false;
  return true;
}

void RunModem(const TModemOptions& options) {
  // An empty PIN skips the check because it stands for no PIN; the two numbers below may not be
  // empty.
  if (!options.Pin.empty() && !IsNumber(options.Pin, false)) throw UsageError("--pin takes digits only");
  if (!IsNumber(options.Number, true)) throw UsageError("--number takes digits with an optional leading +");
  if (!IsNumber(options.ServiceCentre, true))
    throw UsageError("--service-centre takes digits with an optional leading +");
  TModemConfig config;
  config.Model = options.Model;
  config.Pin = options.Pin;
  config.OwnNumber = options.Number;
  config.ServiceCentre = options.ServiceCentre;

  TStopSignals stop;  // before the simulator starts its thread
  TModemSimulator modem(config);
  modem.SetLogHandler([](const std::string& entry) { std::cout << "<- " << ShowLogEntry(entry) << std::endl; });
  const TModemDialect& d = modem.GetDialect();
  // Printed after the modem is built, since the device path comes from it. The std::endl at the
  // end flushes, so a program reading this through a pipe gets the path while the tool still runs.
  std::cout << "model: " << d.Name << " (" << d.Manufacturer << " " << d.Model << ")\n"
            << "device: " << modem.GetDevicePath() << "\n"
            << "number: " << config.OwnNumber << "\n"
            << "SIM: " << (config.Pin.empty() ? "ready" : "asks for its PIN") << "\n"
            << "Messages sent to the number come back as the modem's settings say. Ctrl-C stops." << std::endl;
  // Stays null without --commands. Its thread holds a reference to the modem, so it is declared
  // later and thus destroyed, and its thread joined, first.
  std::unique_ptr<TModemCommandInput> input;  // goes before the modem
  if (options.Commands) {
    input = std::make_unique<TModemCommandInput>(modem, 0);
    std::cout << "Commands on standard input: receive FROM TEXT, broadcast ID TEXT, register STATUS, emit LINE."
              << std::endl;
  }
  // Keeps the objects above alive until a signal comes; the end of standard input stops just the
  // command reader.
  int signal = stop.Wait();
  std::cout << "stopped (" << strsignal(signal) << ")" << std::endl;
}

// The help's list of models, each with what sets it apart from a plain GSM 07.07 / 07.05 device.
std::string ModelsHelp() {
  std::string text = "Models (--model), with what each does differently from a plain GSM 07.07/07.05 device:\n";
  for (const TModemDialect& d : ModemDialects()) {
    text += std::string("  ") + d.Name + " (" + d.Manufacturer + " " + d.Model + ")\n";
    std::vector<std::string> quirks = DescribeQuirks(d);
    if (quirks.empty()) text += "      nothing: a plain device\n";
    for (const std::string& q : quirks) text += "      - " + q + "\n";
  }
  // Names the models of the rows that `keep` picks.
  auto names = [](bool (*keep)(const TModemDialect&)) {
    std::string list;
    for (const TModemDialect& d : ModemDialects())
      if (keep(d)) list += std::string(list.empty() ? "" : ", ") + d.Name;
    return list;
  };
  text += "Standard clients such as gammu send, list, read and delete with every model but " +
          names([](const TModemDialect& d) { return d.Pdu && !d.ScaInPdu; }) +
          ";\ngammu's networkinfo also needs AT+CREG and AT+CGREG: " +
          names([](const TModemDialect& d) { return d.Creg && d.Gprs != gprsNone; }) + ".\n";
  return text;
}

}  // namespace

void AddSimModemCommand(CLI::App& sim) {
  auto options = std::make_shared<TModemOptions>();
  std::vector<std::string> models;
  for (const TModemDialect& d : ModemDialects()) models.push_back(d.Name);
  CLI::App* cmd = sim.add_subcommand(
      "modem", "A GSM modem on a pseudo-terminal: prints the device to open and logs every command it receives");
  cmd->add_option("--model", options->Model, "Equipment model whose dialect it speaks")
      ->check(CLI::IsMember(models, CLI::ignore_case))
      ->capture_default_str();
  cmd->add_option("--pin", options->Pin, "PIN the SIM asks for (none: the SIM is ready)");
  cmd->add_option("--number", options->Number, "The modem's own number")->capture_default_str();
  cmd->add_option("--service-centre", options->ServiceCentre, "Service centre address on the SIM")
      ->capture_default_str();
  cmd->add_flag("--commands", options->Commands,
                "Read network-side commands from standard input: receive FROM TEXT, broadcast ID TEXT, "
                "register STATUS, emit LINE");
  cmd->footer(ModelsHelp());
  cmd->callback([options] { RunModem(*options); });
}

}  // namespace smskit::tool
