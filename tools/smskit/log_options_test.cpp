/*
 * Parses real command lines and checks what the logger they produce leaves on standard error and
 * on disk. Each test follows the same order: options added, arguments parsed, then the logger
 * asked for, because the switches have no values before the parse.
 */
#include "tools/smskit/log_options.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "testing/test_support.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

namespace fs = std::filesystem;

using smskit::test::ReadFile;

using test::ParseArgs;

// The hexadecimal form of the two chunks that LogTraffic sends. It ends without a line break,
// which is how the file ends too, while standard error gets one more line break at the end.
constexpr char kTraffic[] = "\r\nCOM-01)41 54 0D \r\nCOM-02)4F 4B ";

void LogTraffic(TLogger* logger) {
  logger->Log("COM", 1, "AT\r");
  logger->Log("COM", 2, "OK");
}

TEST(ToolLogTest, NoSwitchesNoLogger) {
  CLI::App app;
  TToolLog log;
  log.AddOptions(app);
  ParseArgs(app, {});
  EXPECT_EQ(log.Logger(), nullptr);
}

TEST(ToolLogTest, LogFileAndTraceCarryTheSameText) {
  struct Case {
    const char* name;
    bool file;
    bool trace;
  };
  for (const Case& tc : {Case{"file", true, false}, Case{"trace", false, true}, Case{"both", true, true}}) {
    SCOPED_TRACE(tc.name);
    smskit::test::TScratchDir dir;
    const std::string file = dir.File("session.log");
    std::vector<std::string> args;
    if (tc.file) args.insert(args.end(), {"--log", file});
    if (tc.trace) args.push_back("--trace");
    CLI::App app;
    testing::internal::CaptureStderr();
    {
      // This scope ends the log's life before anything is read back, so output written at its
      // destruction is included in both comparisons.
      TToolLog log;
      log.AddOptions(app);
      ParseArgs(app, args);
      ASSERT_NE(log.Logger(), nullptr);
      EXPECT_EQ(log.Logger(), log.Logger());
      LogTraffic(log.Logger());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, tc.trace ? std::string(kTraffic) + "\r\n" : "");
    EXPECT_EQ(fs::exists(file), tc.file);
    if (tc.file) {
      EXPECT_EQ(ReadFile(file), kTraffic);
    }
  }
}

TEST(ToolLogTest, TheLogFileIsHeldWhileTheCommandRuns) {
  smskit::test::TScratchDir dir;
  const std::string file = dir.File("held.log");
  CLI::App app;
  TToolLog log;
  log.AddOptions(app);
  ParseArgs(app, {"--log", file});
  ASSERT_NE(log.Logger(), nullptr);
  // The first logger still holds the file here, so a second one must fail to open it.
  TFileLogger other;
  other.SetLogFile(file);
  EXPECT_THROW(other.Open(), EStreamError);
}

}  // namespace
}  // namespace smskit::tool
