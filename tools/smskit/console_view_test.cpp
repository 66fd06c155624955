#include "tools/smskit/console_view.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>

#include "testing/test_support.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ConsoleView, PlainLinesGoOutOnceEach) {
  std::ostringstream out;
  {
    TConsoleView view(out, false);
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 50; ++i) view.Log("line " + std::to_string(round * 50 + i));
      ASSERT_TRUE(smskit::test::PumpUntil([&] { return !view.HasPending(); }));
    }
    view.LogTerm("partial");
  }
  const std::string text = out.str();
  for (int i = 0; i < 150; ++i) EXPECT_EQ(Count(text, "line " + std::to_string(i) + "\n"), 1u) << i;
  EXPECT_NE(text.find("\npartial\n"), std::string::npos) << "the last line is written when the view goes";
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
}

TEST(ConsoleView, OnATerminalTheLastLinesStayBelowTheCommandsOutput) {
  std::ostringstream out;
  {
    TConsoleView view(out, true);
    for (int i = 0; i < 20; ++i) view.Log("traffic " + std::to_string(i));
    ASSERT_TRUE(smskit::test::PumpUntil([&] { return !view.HasPending(); }));
    out << "event one" << std::endl;
    out << "event ";
    view.Log("traffic 20");
    ASSERT_TRUE(smskit::test::PumpUntil([&] { return !view.HasPending(); }));
    out << "two\n";
  }
  const std::string text = out.str();
  // The view was drawn, stepped aside (up 12 rows, cleared) for the event, and drawn again below.
  const std::size_t event = text.find("event one\n");
  ASSERT_NE(event, std::string::npos);
  EXPECT_EQ(text.rfind("\x1b[12A\r\x1b[J", event), event - 9);
  EXPECT_NE(text.find("traffic 19\n", event), std::string::npos);
  EXPECT_EQ(text.find("traffic 7\n"), std::string::npos) << "only the last 12 lines are shown";
  // A half-written line of the command is never broken by a redraw.
  EXPECT_NE(text.find("event two\n"), std::string::npos);
  EXPECT_NE(text.find("traffic 20\n", text.find("event two\n")), std::string::npos);
}

// The tool's --terminal on `watch`: redrawn in place under a pseudo-terminal, plain lines into a
// pipe; the log file is written either way.
TEST(ConsoleView, WatchShowsTheTrafficLiveOnATerminal) {
  smskit::test::TScratchDir dir{"smskit-console"};
  const std::string log = (dir / "watch.log").string();
  // A modem whose line the test can make speak, so that watch has something new to show.
  test::TToolProcess modem({"sim", "modem", "--commands"}, true);
  const std::string device = modem.LineWith("device: ");
  ASSERT_FALSE(device.empty()) << modem.All;
  const std::string path = device.substr(device.find(": ") + 2);
  const std::string locks = dir.String();
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const std::string tool = test::ToolPath();
    ::execl(tool.c_str(), tool.c_str(), "watch", "--device", path.c_str(), "--lock-dir", locks.c_str(), "--terminal",
            "--log", log.c_str(), nullptr);
    ::_exit(127);
  }
  std::string screen;
  const auto readUntil = [&](const std::string& needle) {
    // Generous: the open sequence under the sanitizers on a loaded machine can take tens of seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline && screen.find(needle) == std::string::npos) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 1000) != 1) continue;
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      screen.append(buf, static_cast<std::size_t>(n));
    }
  };
  readUntil("GSM-01)41 54 2B 43 4E 4D 49");
  modem.Write("emit +CUSD: 0\n");  // a line of the device's own: printed above the view, which is redrawn
  readUntil("\x1b[J");
  ::kill(pid, SIGINT);
  // Keep reading: a child whose terminal is full waits in its writes and never gets to exit.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > end) ::kill(pid, SIGKILL);
    if (::poll(&p, 1, 1000) == 1) {
      char buf[4096];
      if (::read(master, buf, sizeof buf) <= 0) break;  // EIO once the child has gone
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  EXPECT_NE(screen.find("\x1b[J"), std::string::npos) << screen;
  EXPECT_NE(screen.find("GSM-01)41 54 2B 43 4E 4D 49"), std::string::npos) << "AT+CNMI as the log shows it";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(smskit::test::ReadFile(log).find("GSM-01)41 54 45 31 0D"), std::string::npos);
  EXPECT_EQ(modem.Stop(SIGINT), 0);
}

TEST(ConsoleView, WatchWritesPlainLinesIntoAPipe) {
  test::TToolProcess watch({"watch", "--sim", "--terminal"});
  EXPECT_NE(watch.LineWith("GSM-01)41 54 2B 43 4E 4D 49"), "");
  EXPECT_EQ(watch.Stop(SIGINT), 0);
  EXPECT_EQ(watch.All.find('\x1b'), std::string::npos);
  EXPECT_EQ(Count(watch.All, "GSM-01)41 54 45 31 0D \n"), 1u) << watch.All;
}

}  // namespace
}  // namespace smskit::tool
