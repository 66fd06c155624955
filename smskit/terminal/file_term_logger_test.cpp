/*
 * Checks that linking a terminal does not change what the file logger writes, and that the
 * terminal shows the same chunks either as lines or as raw characters. The table test logs fixed
 * traffic through a plain file logger for reference, then through the terminal logger under
 * several settings, running each screen update by hand. The last test uses the real path instead:
 * a pseudo-terminal feeds a serial port, the port logs, and the terminal's display thread queues
 * updates that the main thread must service.
 */
#include "smskit/terminal/file_term_logger.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <vector>

#include "sim/pty.h"
#include "testing/test_support.h"
#include "smskit/commconnect/comm.h"
#include "smskit/platform/threads.h"

namespace smskit {
namespace {

using test::ReadFile;

// Makes the protected update callable, so the table test need not service the main-thread queue to
// see the screen.
class TTestTerminal : public TTerminal {
 public:
  using TTerminal::UpdateScreen;
};

std::vector<std::string> LinesOf(const TCustomMemo& memo) {
  std::vector<std::string> lines;
  for (int i = 0; i < memo.GetLines().GetCount(); ++i) lines.push_back(memo.GetLines().Get(i));
  return lines;
}

void LogTraffic(TLogger& logger) {
  logger.Log("COM", 1, "AT\r");
  logger.Log("COM", 2, "OK\r\n");
  logger.Log("GSM", 3, "No reply");
}

TEST(FileTermLogger, WritesTheFileAsAFileLoggerDoes) {
  test::TScratchDir dir{"smskit-termlog"};
  TFileLogger plain;
  plain.SetLogFile((dir / "plain.log").string());
  plain.SetActive(true);
  LogTraffic(plain);
  plain.SetActive(false);
  const std::string expected = ReadFile(dir / "plain.log");
  ASSERT_FALSE(expected.empty());

  struct TCase {
    const char* Name;
    bool WithTerminal;
    bool TermChar;
    bool AutoCR;
    std::vector<std::string> Shown;
  };
  // "AT\r" is logged as the hex bytes 41 54 0D, after a leading CR LF. As a line, that CR LF stays
  // inside the text. As characters, it moves the cursor: the line feed opens a second line, which
  // leaves an empty first one.
  const TCase cases[] = {
      {"without a terminal", false, false, false, {}},
      {"each chunk a line", true, false, false,
       {"\r\nCOM-01)41 54 0D ", "\r\nCOM-02)4F 4B 0D 0A ", "\r\nGSM-03)4E 6F 20 72 65 70 6C 79 "}},
      {"chunks as characters", true, true, false,
       {"", "COM-01)41 54 0D ", "COM-02)4F 4B 0D 0A ", "GSM-03)4E 6F 20 72 65 70 6C 79 "}},
      // lfAutoCR ends every line the logger writes with CR LF as well.
      {"lfAutoCR shows characters too", true, false, true,
       {"", "COM-01)41 54 0D ", "", "COM-02)4F 4B 0D 0A ", "", "GSM-03)4E 6F 20 72 65 70 6C 79 ", ""}},
  };
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Declared before the logger and so destroyed after it: the logger does not own the widget and
    // must not be left with a dangling pointer.
    TTestTerminal term;
    TFileTermLogger logger;
    const auto file = dir / ("term" + std::to_string(n++) + ".log");
    logger.SetLogFile(file.string());
    if (c.WithTerminal) logger.SetTerminal(&term);
    logger.SetTermChar(c.TermChar);
    // TermChar stays false in this case, so the flag alone must select the character path.
    if (c.AutoCR) logger.SetLogFlags(logger.GetLogFlags() + TLogFormatFlags{lfAutoCR});
    logger.SetActive(true);
    LogTraffic(logger);
    logger.SetActive(false);
    // With lfAutoCR the file gets extra line ends that the plain reference lacks, so only the
    // screen is compared.
    if (!c.AutoCR) {
      EXPECT_EQ(ReadFile(file), expected);
    }
    term.UpdateScreen();
    EXPECT_EQ(LinesOf(term), c.Shown);
  }
}

TEST(FileTermLogger, IsOnTheCommunicationPage) {
  int found = 0;
  for (const TRegisteredComponent& r : RegisteredComponents())
    if (r.Page == "Communication" && (r.Class.Name == "TFileTermLogger" || r.Class.Name == "TTerminal")) ++found;
  // One registration from each of the two components; a missing one gives 1, an extra one 3.
  EXPECT_EQ(found, 2);
}

// A serial port logs what it reads on its event thread; the main thread does nothing but wait on
// the main-thread descriptor and service the queue when it says so.
TEST(FileTermLogger, ShowsASerialPortsTrafficFromItsEventThread) {
  test::TScratchDir dir{"smskit-termport"};
  TPseudoTerminal far;
  far.Start([](std::string_view) {});
  TTerminal term;
  // More than the lines expected, so nothing is trimmed from the top and the indexes below stay
  // fixed.
  term.SetMaxLines(1000);
  TFileTermLogger logger;
  logger.SetLogFile((dir / "port.log").string());
  logger.SetLogFlags({lfInsertName, lfInsertChannel, lfDivideNames, lfDivideChannels});
  logger.SetMaxLineLength(1 << 30);
  logger.SetTermChar(true);
  logger.SetTerminal(&term);
  logger.SetActive(true);

  TComm port;
  port.SetDeviceName(far.GetDevicePath());
  port.SetLockDirectory(dir.String());
  port.SetLogger(&logger);
  port.SetLogName("COM");
  port.SetDontSynchronize(true);
  port.OnRxChar = [&port](TObject*, int count) { port.Retrieve(count); };
  port.Open();
  std::string traffic;
  for (int i = 0; i < 300; ++i) traffic += "line " + std::to_string(i) + "\r\n";
  far.Write(traffic);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  auto complete = [&] {
    const TStrings& lines = term.GetLines();
    return lines.GetCount() >= 301 && lines.Get(300) == "line 299";
  };
  while (!complete() && std::chrono::steady_clock::now() < deadline) {
    // The one-second limit lets the loop look at the deadline even when no update is queued.
    pollfd wake{MainThreadWakeFd(), POLLIN, 0};
    if (::poll(&wake, 1, 1000) == 1) CheckSynchronize(0);
  }
  port.Close();
  logger.SetTerminal(nullptr);
  ASSERT_TRUE(complete());
  const std::vector<std::string> lines = LinesOf(term);
  EXPECT_EQ(lines[1], "COM-02) line 0");
  for (int i = 1; i < 300; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i) + 1], "line " + std::to_string(i));
}

}  // namespace
}  // namespace smskit
