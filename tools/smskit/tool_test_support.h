// Running the built smskit tool from a test, as a user types it at a shell.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace smskit::tool::test {

struct TToolRun {
  int status = -1;  // the exit status, or -1 when the tool did not exit normally
  std::string out;  // standard output (and standard error with WithErrors)
};

enum TToolOutput { OnlyOutput, WithErrors };

// `args` is shell text after the tool's path; it may go on into a pipeline. The tool is the one
// this build made.
inline std::string ToolPath() { return std::string(SMSKIT_BINARY_DIR) + "/tools/smskit/smskit"; }

inline TToolRun RunTool(const std::string& args, TToolOutput output = OnlyOutput) {
  const std::string cmd = ToolPath() + " " + args + (output == WithErrors ? " 2>&1" : " 2>/dev/null");
  TToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace smskit::tool::test
