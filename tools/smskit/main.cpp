#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>

#include "smskit/platform/exceptions.h"
#include "tools/smskit/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"smskit: SMS PDUs, content codecs, GSM modems and SMS centres from the command line"};
  app.require_subcommand(1);
  smskit::tool::AddDemoCommand(app);
  smskit::tool::AddPduCommands(app);
  smskit::tool::AddPduSplitCommands(app);
  smskit::tool::AddEMSCommands(app);
  smskit::tool::AddSimCommands(app);
  smskit::tool::AddHayesCommands(app);
  smskit::tool::AddATCommand(app);
  smskit::tool::AddGSMCommands(app);
  smskit::tool::AddUCPCommands(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : smskit::tool::kExitUsage;
  } catch (const smskit::tool::UsageError& e) {
    std::cerr << "smskit: " << e.what() << "\n";
    return smskit::tool::kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "smskit: " << e.what() << "\n";
    return smskit::tool::kExitFailure;
  }
  return 0;
}
