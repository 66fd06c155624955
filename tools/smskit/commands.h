// The command groups of the smskit tool. Each group is a file of its own that adds its
// subcommands to the application; main.cpp calls every Add... function once.
#pragma once

#include <CLI/CLI.hpp>

namespace smskit::tool {

void AddDemoCommand(CLI::App& app);

}  // namespace smskit::tool
