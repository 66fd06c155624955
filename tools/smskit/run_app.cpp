// How the tool runs its command line: one place that turns every failure into "smskit: ..." on
// standard error and an exit status.
#include <exception>
#include <iostream>
#include <string>

#include "tools/smskit/commands.h"

#ifndef SMSKIT_VERSION
#define SMSKIT_VERSION "unknown"
#endif

namespace smskit::tool {

namespace {

// The option parser reports a mistyped command as a missing one; this names it. The words are
// walked while they are names of commands and groups; the first option ends the walk (it may take
// a value), and so does a command, whose own words follow.
void CheckCommandWords(CLI::App& app, int argc, char** argv) {
  CLI::App* level = &app;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.empty() || word[0] == '-') return;
    CLI::App* next = nullptr;
    for (CLI::App* sub : level->get_subcommands([](CLI::App*) { return true; }))
      if (sub->check_name(word)) next = sub;
    if (!next) throw UsageError("unknown command '" + path + word + "'");
    if (next->get_subcommands([](CLI::App*) { return true; }).empty()) return;  // a command: its own words follow
    path += word + " ";
    level = next;
  }
}

}  // namespace

int RunApp(CLI::App& app, int argc, char** argv) {
  app.name("smskit");  // not the path the tool was started by
  app.set_version_flag("--version", std::string("smskit ") + SMSKIT_VERSION);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("smskit: ") + e.what() + "\nRun with --help for more information.\n";
  });
  try {
    CheckCommandWords(app, argc, argv);
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : kExitUsage;
  } catch (const UsageError& e) {
    std::cerr << "smskit: " << e.what() << "\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "smskit: " << e.what() << "\n";
    return kExitFailure;
  }
  return 0;
}

}  // namespace smskit::tool
