#include <CLI/CLI.hpp>

#include "tools/smskit/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"smskit: SMS PDUs, content codecs, GSM modems and SMS centres from the command line"};
  app.require_subcommand(1);
  smskit::tool::AddDemoCommand(app);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
