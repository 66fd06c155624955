#include <iostream>

#include "tools/smskit/commands.h"

namespace smskit::tool {

void AddDemoCommand(CLI::App& app) {
  auto* demo = app.add_subcommand("demo", "Show the library at work on a few messages");
  demo->callback([] { std::cout << "smskit demo\n"; });
}

}  // namespace smskit::tool
