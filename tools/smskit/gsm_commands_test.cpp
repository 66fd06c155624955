#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/modem_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/text_submits.h"
#include "tools/smskit/commands.h"

extern char** environ;

namespace smskit::tool {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kTool = std::string(SMSKIT_BINARY_DIR) + "/tools/smskit/smskit";

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "smskit-gsmtool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    Path = pattern;
  }
  ~TempDir() { fs::remove_all(Path); }
  std::string Path;
};

// Runs one command of the tool in this process; what it printed.
std::string RunTool(std::vector<std::string> args) {
  std::ostringstream out;
  CLI::App app;
  AddGSMCommands(app, out);
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  app.parse(args);
  return out.str();
}

class GSMToolOnSimulator : public ::testing::Test {
 protected:
  std::vector<std::string> On(std::vector<std::string> args, bool textMode = false) {
    args.insert(args.end(), {"--device", Sim.GetDevicePath(), "--lock-dir", Locks.Path});
    if (textMode) args.push_back("--text-mode");
    return args;
  }
  TModemSimulator Sim;
  TempDir Locks;
};

TEST_F(GSMToolOnSimulator, SendListReadDelete) {
  const std::string own = Sim.GetOwnNumber();
  EXPECT_EQ(RunTool(On({"send", "--to", own, "--text", "hello"})), "sent 1 message to " + own + "\n");
  const std::string listed = RunTool(On({"list"}));
  EXPECT_EQ(listed.rfind("1 [unread] from " + own + " at ", 0), 0u) << listed;
  EXPECT_NE(listed.find(": hello\n"), std::string::npos) << listed;

  auto list = nlohmann::json::parse(RunTool(On({"list", "--json", "--status", "read"})));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["index"], 1);
  EXPECT_EQ(list[0]["status"], "read");
  EXPECT_EQ(list[0]["message"]["class"], "TSMSDeliver");
  EXPECT_EQ(list[0]["message"]["OA"], own);
  EXPECT_EQ(list[0]["message"]["DCS"], 0);
  EXPECT_EQ(list[0]["message"]["text"], "hello");

  // Text mode, and a text outside the GSM alphabet: UCS-2.
  EXPECT_EQ(RunTool(On({"send", "--to", own, "--text", "Grüße €"}, true)), "sent 1 message to " + own + "\n");
  auto read = nlohmann::json::parse(RunTool(On({"read", "2", "--json"}, true)));
  EXPECT_EQ(read["message"]["DCS"], 8);
  EXPECT_EQ(read["message"]["text"], "Grüße €");

  EXPECT_EQ(RunTool(On({"delete", "1"})), "deleted message 1\n");
  EXPECT_EQ(RunTool(On({"delete", "2"})), "deleted message 2\n");
  EXPECT_EQ(RunTool(On({"list"})), "no messages\n");
}

TEST_F(GSMToolOnSimulator, LongTextsReportsAndValidity) {
  const std::string own = Sim.GetOwnNumber();
  auto sent = nlohmann::json::parse(
      RunTool(On({"send", "--to", own, "--text", std::string(200, 'a'), "--report", "--validity", "12h", "--json"})));
  ASSERT_EQ(sent["sent"].size(), 2u);
  for (const auto& part : sent["sent"]) {
    EXPECT_EQ(part["PDUType"].get<int>() & 0x78, 0x70);  // UDHI, status report, relative validity
    EXPECT_EQ(part["VP"], 12 * 3600);
  }
  EXPECT_EQ(nlohmann::json::parse(RunTool(On({"list", "--json"}))).size(), 2u);
}

TEST_F(GSMToolOnSimulator, InfoAndUsage) {
  auto info = nlohmann::json::parse(RunTool(On({"info", "--json"})));
  EXPECT_EQ(info["manufacturer"], "SIEMENS");
  EXPECT_EQ(info["model"], "TC35");
  EXPECT_EQ(info["registration"], 1);
  EXPECT_THROW(RunTool({"list"}), UsageError);  // neither --device nor --sim
  EXPECT_THROW(RunTool(On({"list", "--model", "WaveCom"}, true)), UsageError);
  EXPECT_THROW(RunTool(On({"send", "--to", "+1", "--text", "x", "--validity", "soon"})), UsageError);
  EXPECT_THROW(RunTool(On({"read", "9"})), EGSMError);
}

// ---- the tool as a process

// A child process whose standard output the test reads line by line.
class Child {
 public:
  // With `input`, the child's standard input is a pipe that Write feeds; else /dev/null.
  explicit Child(std::vector<std::string> args, bool input = false) {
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
    args.insert(args.begin(), kTool);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&Pid, kTool.c_str(), &actions, &attr, argv.data(), environ);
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
  ~Child() {
    if (Pid > 0) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
    ::close(Out);
    if (In >= 0) ::close(In);
  }
  void Write(const std::string& text) {
    if (::write(In, text.data(), text.size()) != static_cast<ssize_t>(text.size())) throw std::runtime_error("write");
  }
  // The first whole line that holds `needle` (the lines before it are kept in All), or "".
  std::string LineWith(const std::string& needle) {
    const auto end = std::chrono::steady_clock::now() + 20s;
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

// Runs the tool to its end; exit status and output.
std::pair<int, std::string> RunProcess(std::vector<std::string> args) {
  Child child(std::move(args));
  child.LineWith("\x01");  // everything, up to its end
  std::string out = child.All;
  return {child.Stop(0), out};
}

bool WaitForIndicationSettings(TModemSimulator& sim) {
  const auto end = std::chrono::steady_clock::now() + 20s;
  for (std::size_t seen = 0;; ++seen) {
    if (!sim.WaitForLog(seen + 1, 20s)) return false;
    const auto log = sim.GetLog();
    if (log[seen].starts_with("AT+CNMI=") && log[seen] != "AT+CNMI=?") return true;
    if (std::chrono::steady_clock::now() > end) return false;
  }
}

TEST(GSMToolProcess, WatchPrintsEveryEventUntilInterrupted) {
  TModemSimulator sim;
  TempDir locks;
  Child watch({"watch", "--json", "--device", sim.GetDevicePath(), "--lock-dir", locks.Path});
  ASSERT_TRUE(WaitForIndicationSettings(sim));

  sim.ReceiveText("+4917", "hi");
  auto delivered = nlohmann::json::parse(watch.LineWith("\"delivered\""));
  EXPECT_EQ(delivered["message"]["OA"], "+4917");
  EXPECT_EQ(delivered["message"]["text"], "hi");
  sim.SetRegistration(5);
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"registration\""))["status"], 5);
  sim.EmitLine("+CUSD: 0,\"Balance 5.00\",15");
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("+CUSD"))["line"], "+CUSD: 0,\"Balance 5.00\",15");
  simtpdu::TBroadcastPage page;
  page.MessageId = 50;
  page.Text = "Storm warning";
  sim.Broadcast(page);
  auto cb = nlohmann::json::parse(watch.LineWith("\"cell-broadcast\""));
  EXPECT_EQ(cb["message"]["MessageIdentifier"], 50);
  EXPECT_EQ(watch.Stop(SIGINT), 0);
}

// The parts of a long message, as the network delivers them to the modem (no service centre field).
std::vector<std::string> DeliveredParts(const std::string& from, const std::string& utf8, int reference) {
  struct TNoSCA : TGSMLink {
    bool SCAinPDU() const override { return false; }
    std::string GetSCA() const override { return {}; }
  } noSCA;
  std::vector<std::string> parts;
  for (const auto& submit : CreateTextSubmits("+100", UTF8ToWide(utf8), reference)) {
    TSMSDeliver d;
    d.GSM = &noSCA;
    d.OA = from;
    d.DCS = submit->DCS;
    d.UD = submit->UD;
    d.SetPDUTypeBit(kBitUDHI, submit->HasUDH());
    parts.push_back(d.GetPDU());
  }
  return parts;
}

TEST(GSMToolProcess, WatchJoinsThePartsOfALongMessage) {
  TModemSimulator sim;
  TempDir locks;
  Child watch({"watch", "--json", "--device", sim.GetDevicePath(), "--lock-dir", locks.Path});
  ASSERT_TRUE(WaitForIndicationSettings(sim));
  std::string text;
  for (int i = 0; text.size() < 400; ++i) text += "part of a long text " + std::to_string(i) + ". ";
  const std::vector<std::string> parts = DeliveredParts("+4917", text, 0x42);
  ASSERT_EQ(parts.size(), 3u);
  for (int i : {2, 0, 1}) sim.ReceiveMessage(parts[i]);  // out of order, as networks deliver them
  auto first = nlohmann::json::parse(watch.LineWith("\"part\""));
  EXPECT_EQ(first["message"]["received"], 1);
  EXPECT_EQ(first["message"]["parts"], 3);
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"part\""))["message"]["received"], 2);
  auto whole = nlohmann::json::parse(watch.LineWith("\"event\":\"message\""));
  EXPECT_EQ(whole["event"], "message");
  EXPECT_EQ(whole["message"]["from"], "+4917");
  EXPECT_EQ(whole["message"]["reference"], 0x42);
  EXPECT_EQ(whole["message"]["text"], text);
  EXPECT_EQ(watch.Stop(SIGINT), 0);
}

TEST(GSMToolProcess, WatchReadsAnnouncedMessages) {
  TModemSimulator sim;
  TempDir locks;
  Child watch({"watch", "--stored", "--device", sim.GetDevicePath(), "--lock-dir", locks.Path});
  ASSERT_TRUE(WaitForIndicationSettings(sim));
  sim.ReceiveText("+4917", "stored one");
  const std::string line = watch.LineWith("new message");
  EXPECT_EQ(line.rfind("new message SM 1: from +4917 at ", 0), 0u) << line;
  EXPECT_NE(line.find(": stored one"), std::string::npos) << line;
  EXPECT_EQ(watch.Stop(SIGTERM), 0);
}

TEST(GSMToolProcess, SendAndListThroughTheStandaloneSimulator) {
  TempDir locks;
  Child modem({"sim", "modem", "--number", "+15557777"});
  const std::string device = modem.LineWith("device: ");
  ASSERT_FALSE(device.empty()) << modem.All;
  const std::string path = device.substr(device.find(": ") + 2);

  auto [sent, sendOut] = RunProcess({"send", "--device", path, "--lock-dir", locks.Path, "--to", "+15557777", "--text", "hello"});
  EXPECT_EQ(sent, 0) << sendOut;
  auto [listed, listOut] = RunProcess({"list", "--device", path, "--lock-dir", locks.Path});
  EXPECT_EQ(listed, 0);
  EXPECT_NE(listOut.find("from +15557777"), std::string::npos) << listOut;
  EXPECT_NE(listOut.find(": hello"), std::string::npos) << listOut;
  EXPECT_EQ(modem.Stop(SIGINT), 0);
}

TEST(GSMToolProcess, WatchOnTheStandaloneSimulator) {
  TempDir locks;
  Child modem({"sim", "modem", "--number", "+15557777", "--commands"}, true);
  const std::string device = modem.LineWith("device: ");
  ASSERT_FALSE(device.empty()) << modem.All;
  const std::string path = device.substr(device.find(": ") + 2);

  // Announced: stored by the modem, read by watch.
  {
    Child watch({"watch", "--json", "--stored", "--device", path, "--lock-dir", locks.Path});
    ASSERT_FALSE(modem.LineWith("<- AT+CNMI=2").empty()) << modem.All;
    modem.Write("receive +4917 stored hello\n");
    auto stored = nlohmann::json::parse(watch.LineWith("\"stored\""));
    EXPECT_EQ(stored["index"], 1);
    EXPECT_EQ(stored["message"]["OA"], "+4917");
    EXPECT_EQ(stored["message"]["text"], "stored hello");
    EXPECT_EQ(watch.Stop(SIGINT), 0);
  }
  // Delivered directly, and the network's other news.
  Child watch({"watch", "--json", "--device", path, "--lock-dir", locks.Path});
  ASSERT_FALSE(modem.LineWith("<- AT+CNMI=2").empty()) << modem.All;
  modem.Write("receive +4917 direct hello\nregister 5\nbroadcast 50 Storm warning\n");
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"delivered\""))["message"]["text"], "direct hello");
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"registration\""))["status"], 5);
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"cell-broadcast\""))["message"]["text"], "Storm warning");
  EXPECT_EQ(watch.Stop(SIGINT), 0);
  EXPECT_EQ(modem.Stop(SIGINT), 0);
}

}  // namespace
}  // namespace smskit::tool
