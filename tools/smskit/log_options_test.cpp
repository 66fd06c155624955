#include "tools/smskit/log_options.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace smskit::tool {
namespace {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (fs::temp_directory_path() / "smskit-tool-log-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void Parse(CLI::App& app, std::vector<std::string> args) {
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  app.parse(args);
}

constexpr char kTraffic[] = "\r\nCOM-01)41 54 0D \r\nCOM-02)4F 4B ";

void LogTraffic(TLogger* logger) {
  logger->Log("COM", 1, "AT\r");
  logger->Log("COM", 2, "OK");
}

TEST(ToolLogTest, NoSwitchesNoLogger) {
  CLI::App app;
  TToolLog log;
  log.AddOptions(app);
  Parse(app, {});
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
    ScratchDir dir;
    const std::string file = dir.File("session.log");
    std::vector<std::string> args;
    if (tc.file) args.insert(args.end(), {"--log", file});
    if (tc.trace) args.push_back("--trace");
    CLI::App app;
    testing::internal::CaptureStderr();
    {
      TToolLog log;
      log.AddOptions(app);
      Parse(app, args);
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
  ScratchDir dir;
  const std::string file = dir.File("held.log");
  CLI::App app;
  TToolLog log;
  log.AddOptions(app);
  Parse(app, {"--log", file});
  ASSERT_NE(log.Logger(), nullptr);
  TFileLogger other;
  other.SetLogFile(file);
  EXPECT_THROW(other.Open(), EStreamError);
}

}  // namespace
}  // namespace smskit::tool
