// Running the smskit tool from a test: its commands in this process, the built tool as a user
// types it at a shell, or as a child process whose output the test reads line by line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "smskit/gsm/tpdu_types.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/text_submits.h"

extern char** environ;

namespace smskit::tool::test {

// Parses `args` (the words after the program name) with `app`, which runs what they select.
inline void ParseArgs(CLI::App& app, std::vector<std::string> args) {
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  app.parse(args);
}

struct TToolRun {
  int status = -1;  // the exit status, or -1 when the tool did not exit normally
  std::string out;  // standard output (and standard error with WithErrors; only that with OnlyErrors)
};

enum TToolOutput { OnlyOutput, WithErrors, OnlyErrors };

// `args` is shell text after the tool's path; it may go on into a pipeline. The tool is the one
// this build made.
inline std::string ToolPath() { return std::string(SMSKIT_BINARY_DIR) + "/tools/smskit/smskit"; }

// Text as one word of shell input.
inline std::string ShellQuoted(const std::string& text) {
  std::string q = "'";
  for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// With `input`, that is the tool's standard input.
inline TToolRun RunTool(const std::string& args, TToolOutput output = OnlyOutput, const std::string& input = {}) {
  const std::string feed = input.empty() ? std::string() : "printf '%s' " + ShellQuoted(input) + " | ";
  const char* const redirect[] = {" 2>/dev/null", " 2>&1", " 2>&1 >/dev/null"};
  const std::string cmd = feed + ToolPath() + " " + args + redirect[output];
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

// The built tool as a child process whose standard output the test reads line by line; killed
// when the object goes, unless stopped before.
class TToolProcess {
 public:
  // With `input`, the child's standard input is a pipe that Write feeds; else /dev/null.
  explicit TToolProcess(std::vector<std::string> args, bool input = false) {
    int out[2];
    int in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (input && ::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    if (input)
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    else
      posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string tool = ToolPath();
    args.insert(args.begin(), tool);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&Pid, tool.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    Out = out[0];
    if (input) {
      ::close(in[0]);
      In = in[1];
    }
    if (rc != 0) throw std::runtime_error("posix_spawn");
  }
  ~TToolProcess() {
    if (Pid > 0) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
    ::close(Out);
    if (In >= 0) ::close(In);
  }
  TToolProcess(const TToolProcess&) = delete;
  TToolProcess& operator=(const TToolProcess&) = delete;

  void Write(const std::string& text) {
    if (::write(In, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
  }
  // The first whole line that holds `needle` (the lines before it are kept in All), or "".
  std::string LineWith(const std::string& needle) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      for (std::size_t eol; (eol = Pending.find('\n')) != std::string::npos;) {
        std::string line = Pending.substr(0, eol);
        Pending.erase(0, eol + 1);
        All += line + "\n";
        if (line.find(needle) != std::string::npos) return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{Out, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char buf[4096];
      const ssize_t n = ::read(Out, buf, sizeof buf);
      if (n <= 0) return {};
      Pending.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Waits for the child to end by itself (its output ends), reading what it prints into All, for
  // a generous 20 s; returns the exit status (-1 when it did not exit normally, -2 when it was
  // still running: it is then killed).
  int WaitExit() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{Out, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        Stop(SIGKILL);
        return -2;
      }
      char buf[4096];
      const ssize_t n = ::read(Out, buf, sizeof buf);
      if (n <= 0) break;
      All.append(buf, static_cast<std::size_t>(n));
    }
    int status = 0;
    ::waitpid(Pid, &status, 0);
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Sends `signal` and waits for the child to end (see WaitExit).
  int StopAndWait(int signal) {
    ::kill(Pid, signal);
    return WaitExit();
  }
  // Sends `signal` and returns the exit status (-1 when it did not exit normally).
  int Stop(int signal) {
    ::kill(Pid, signal);
    int status = 0;
    ::waitpid(Pid, &status, 0);
    Pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string All;

 private:
  pid_t Pid = -1;
  int Out = -1;
  int In = -1;
  std::string Pending;
};

// Runs the built tool with `args` to its end: exit status and standard output.
inline TToolRun RunToolProcess(std::vector<std::string> args) {
  TToolProcess child(std::move(args));
  child.LineWith("\x01");  // everything, up to its end
  TToolRun r;
  r.out = child.All;
  r.status = child.Stop(0);
  return r;
}

// The SMS-DELIVER PDUs in which the receiver gets `utf8` from `from`: one, or the parts of a
// long text with `reference`. With a `link` that puts no service centre in a PDU, they are the
// PDUs as the network hands them to a modem.
inline std::vector<std::string> DeliveredParts(const std::string& from, const std::string& utf8, int reference,
                                               const TGSMLink* link = nullptr) {
  std::vector<std::string> pdus;
  for (const auto& submit : CreateTextSubmits("+100", UTF8ToWide(utf8), reference)) {
    TSMSDeliver d;
    d.GSM = link;
    d.OA = from;
    d.DCS = submit->DCS;
    d.UD = submit->UD;
    d.SetPDUTypeBit(kBitUDHI, submit->HasUDH());
    pdus.push_back(d.GetPDU());
  }
  return pdus;
}

}  // namespace smskit::tool::test
