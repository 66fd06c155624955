/*
 * Registers the commands on one parser and leaves the parse and the exit status to RunApp.
 */
#include <CLI/CLI.hpp>

#include "tools/smskit/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"smskit: SMS PDUs, content codecs, GSM modems and SMS centres from the command line"};
  // Exactly one top-level command must be given: with none, or with two, the parse fails.
  app.require_subcommand(1);
  smskit::tool::AddDemoCommand(app);
  smskit::tool::AddPduCommands(app);
  smskit::tool::AddPduSplitCommands(app);
  smskit::tool::AddEMSCommands(app);
  smskit::tool::AddSmartMessageCommands(app);
  smskit::tool::AddSimCommands(app);
  smskit::tool::AddHayesCommands(app);
  smskit::tool::AddATCommand(app);
  smskit::tool::AddGSMCommands(app);
  smskit::tool::AddUSSDCommand(app);
  smskit::tool::AddUCPCommands(app);
  smskit::tool::AddBMGCommands(app);
  return smskit::tool::RunApp(app, argc, argv);
}
