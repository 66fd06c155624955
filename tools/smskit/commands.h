// The command groups of the smskit tool. Each group is a file of its own that adds its
// subcommands to the application; main.cpp calls every Add... function once.
#pragma once

#include <CLI/CLI.hpp>

namespace smskit::tool {

// Exit statuses: 0 success, 1 a failure of the work itself (bad input, device or peer error),
// 2 a usage error.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

void AddDemoCommand(CLI::App& app);

}  // namespace smskit::tool
