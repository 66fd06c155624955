/*
 * Checks the switch search against parameter lists set by the tests, and at the end against the
 * real command line of the test program. The searches report through the global WhereCmd as well
 * as their result, so many checks look at both. The fixture gives each test the same starting list
 * and clears the position afterwards.
 */
#include "smskit/util/cmd_line.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace smskit::CmdLine {
namespace {

class CmdLineTest : public ::testing::Test {
 protected:
  // Index 1 and 3 are switches and 2 is a plain argument, so a failed search stops at 4.
  void SetUp() override { SetCmdLineParams({"prog", "-a", "file.txt", "/B=2"}); }
  void TearDown() override { WhereCmd = 0; }
};

TEST_F(CmdLineTest, IsThereCmdFindsSwitchesAndPlainArguments) {
  struct Case {
    std::string name;
    std::uint16_t flags;
    bool found;
    std::int32_t where;
  } cases[] = {
      {"A", 0, true, 1},
      {"b", 0, true, 3},
      {"", 0, true, 2},   // the first plain argument
      {"C", 0, false, 4},
      {"a", cmdCaseSensitive, true, 1},
      {"A", cmdCaseSensitive, false, 4},
      {"B=", 0, true, 3},  // the name is a prefix of the switch
      {"B=2X", 0, false, 4},
      {"prog", 0, false, 4},  // the program itself is never searched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\" flags " + std::to_string(c.flags));
    // Clears what the previous row left, so that the position checked below comes from this
    // search.
    WhereCmd = 0;
    EXPECT_EQ(IsThereCmd(c.name, c.flags), c.found);
    EXPECT_EQ(WhereCmd, c.where);
  }
}

TEST_F(CmdLineTest, CaseSensitiveNameDoesNotMatchOtherCase) {
  SetCmdLineParams({"prog", "-A"});
  EXPECT_FALSE(IsThereCmd("a", cmdCaseSensitive));
  EXPECT_TRUE(IsThereCmd("a", 0));
}

TEST_F(CmdLineTest, GetCmdStringValueAndCase) {
  struct Case {
    std::vector<std::string> params;
    std::string name;
    std::uint16_t flags;
    std::string value;
  } cases[] = {
      {{"prog", "-a", "file.txt", "/B=2"}, "B", cmdAsIs, "=2"},
      {{"prog", "/B=XY"}, "B", cmdLowerValue, "=xy"},
      {{"prog", "/B=xY"}, "B", cmdUpperValue, "=XY"},
      {{"prog", "/B=xY"}, "B", cmdUpperValue | cmdLowerValue, "=XY"},
      {{"prog", "/B=xY"}, "B", cmdAsIs | cmdUpperValue, "=xY"},
      {{"prog", "/B=xY"}, "B", 0, "=xY"},
      {{"prog", "-I:/Etc/App.ini"}, "i:", cmdAsIs, "/Etc/App.ini"},
      {{"prog", "-port"}, "PORT", 0, ""},
      {{"prog", "-x", "Some.TXT"}, "", cmdLowerValue, "some.txt"},  // empty name: the whole argument
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.back() + " name " + c.name);
    SetCmdLineParams(c.params);
    // The marker shows whether the value was written: "-port" is found with an empty value, which
    // must replace it.
    std::string value = "untouched";
    EXPECT_TRUE(GetCmdString(c.name, c.flags, value));
    EXPECT_EQ(value, c.value);
  }
  std::string value = "untouched";
  // A failed search must leave the marker in place.
  EXPECT_FALSE(GetCmdString("Z", 0, value));
  EXPECT_EQ(value, "untouched");
}

TEST_F(CmdLineTest, ContinueWalksThroughRepeatedSwitches) {
  SetCmdLineParams({"prog", "-f=1", "x", "-F=2", "-g", "-f=3"});
  std::vector<std::string> values;
  std::vector<std::int32_t> where;
  std::string v;
  WhereCmd = 0;  // continuing from 0 starts at parameter 1
  // Visits each match in turn: "x" and "-g" are passed over, so the positions are 1, 3 and 5.
  while (GetCmdString("f", cmdContinue, v)) {
    values.push_back(v);
    where.push_back(WhereCmd);
    // Without this step the next search would start at the match just found and return it forever.
    ++WhereCmd;
  }
  EXPECT_EQ(values, (std::vector<std::string>{"=1", "=2", "=3"}));
  EXPECT_EQ(where, (std::vector<std::int32_t>{1, 3, 5}));
  EXPECT_EQ(WhereCmd, 6);

  // Without the flag every search starts again at parameter 1.
  WhereCmd = 4;
  // The search goes back to "-f=1" at index 1 although WhereCmd stood at 4.
  EXPECT_TRUE(IsThereCmd("F", 0));
  EXPECT_EQ(WhereCmd, 1);
}

TEST_F(CmdLineTest, ParametersFromArgvAndFromTheProcess) {
  // The array has no null pointer at its end, so the count passed must be exact.
  const char* argv[] = {"tool", "-v", "in.pdu"};
  SetCmdLineParams(3, argv);
  EXPECT_EQ(ParamCount(), 2);
  EXPECT_EQ(ParamStr(0), "tool");
  EXPECT_EQ(ParamStr(2), "in.pdu");
  EXPECT_EQ(ParamStr(3), "");
  EXPECT_EQ(ParamStr(-1), "");
  SetCmdLineParams(std::vector<std::string>{});
  EXPECT_EQ(ParamCount(), 0);
  EXPECT_FALSE(IsThereCmd("", 0));
  // With no parameters the search starts at 1 and stops there at once.
  EXPECT_EQ(WhereCmd, 1);

  // By default the parameters are the process's own: this test program and the test runner's switches.
  UseProcessCmdLine();
  // Only the file names are compared, because the program may have been started by a relative path
  // while the link gives the full one.
  EXPECT_EQ(std::filesystem::path(ParamStr(0)).filename(), std::filesystem::read_symlink("/proc/self/exe").filename());
  // Falls back to "" because ParamStr gives that when the test program was started without
  // arguments.
  std::string argv1 = ::testing::internal::GetArgvs().size() > 1 ? ::testing::internal::GetArgvs()[1] : "";
  EXPECT_EQ(ParamStr(1), argv1);
}

}  // namespace
}  // namespace smskit::CmdLine
