#include "smskit/util/aux_proj.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "smskit/util/cmd_line.h"
#include "testing/test_support.h"

namespace smskit::AuxProj {
namespace {

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

class AuxProjTest : public ::testing::Test {
 protected:
  // Tests that set their own parameters leave them in place; without this a later test would take
  // its settings file name from them.
  void TearDown() override { CmdLine::UseProcessCmdLine(); }
  // Quotes a path for a command line.
  static std::string Q(const fs::path& p) { return "\"" + p.string() + "\""; }

  test::TScratchDir dir{"smskit-proj"};
};

TEST_F(AuxProjTest, AdjustPath) {
  struct Case {
    std::string path;
    char separator;
    std::string want;
  } cases[] = {
      {"", '/', ""},         {"/usr/lib", '/', "/usr/lib/"}, {"/usr/lib/", '/', "/usr/lib/"},
      {"C:", '\\', "C:"},    {"dir\\", '/', "dir\\"},         {"dir", '\\', "dir\\"},
  };
  // Takes a copy of the row because AdjustPath changes the path in place.
  for (auto c : cases) {
    AdjustPath(c.path, c.separator);
    EXPECT_EQ(c.path, c.want);
  }
}

TEST_F(AuxProjTest, ProgramPathIsTheDirectoryOfTheRunningProgram) {
  std::string path = GetProgramPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_EQ(path.back(), '/');
  // Compares the files rather than the spelling of their paths: the directory plus the program's
  // own name must lead to the running program.
  EXPECT_TRUE(fs::equivalent(path + fs::read_symlink("/proc/self/exe").filename().string(), "/proc/self/exe"));
}

TEST_F(AuxProjTest, CheckShellExecute) {
  EXPECT_EQ(CheckShellExecute(33), 33);
  EXPECT_EQ(CheckShellExecute(1000), 1000);
  // 32 is the highest code that counts as an error, next to 33, the lowest accepted above.
  for (int code : {2, 32, 0, -1}) {
    try {
      CheckShellExecute(code);
      ADD_FAILURE() << "no error for " << code;
    } catch (const EProjError& e) {
      EXPECT_EQ(e.Message, "ShellExecute error: " + std::to_string(code));
    }
  }
}

TEST_F(AuxProjTest, SplitCommandLine) {
  // The rows are C++ literals, so two backslashes in the source are one in the command line. The
  // last row shows that a quote left open groups up to the end of the line.
  struct Case {
    std::string line;
    Words words;
  } cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"prog", {"prog"}},
      {"  prog  a   b ", {"prog", "a", "b"}},
      {"prog\ta\tb", {"prog", "a", "b"}},
      {"\"/opt/my app/run\" -x", {"/opt/my app/run", "-x"}},
      {"prog \"two words\" x\"y z\"w", {"prog", "two words", "xy zw"}},
      {"prog \"\" end", {"prog", "", "end"}},
      {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
      {"prog a\\\"b", {"prog", "a\"b"}},            // \"   -> "
      {"prog a\\\\\"b c\"", {"prog", "a\\b c"}},    // \\"  -> \ and a quote that groups
      {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},      // \\\" -> \"
      {"prog a\\b\\\\c", {"prog", "a\\b\\\\c"}},    // backslashes before no quote stay
      {"c:\\bin\\\"x y\"z", {"c:\\bin\\x yz"}},     // in the program name backslashes are plain
      {"prog \"open", {"prog", "open"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST_F(AuxProjTest, RunsTheProgramAndWaitsForIt) {
  // The blanks in the name check that a quoted path reaches the child as one argument.
  fs::path made = dir / "made by child";
  WinExecAndWait("touch " + Q(made), 1);
  EXPECT_TRUE(fs::exists(made));  // it has ended, not merely started

  EXPECT_EQ(ExecAndWait("/bin/sh -c \"exit 3\""), 3);
  // The shell sends the signal to itself, $$ being its own process id, so the child ends by a
  // signal and not by an exit code.
  EXPECT_EQ(ExecAndWait("sh -c \"kill -TERM $$\""), 128 + SIGTERM);
  EXPECT_NO_THROW(WinExecAndWait("false", 0));  // the exit code is not an error

  // No shell reads the text: its metacharacters reach the program as they stand.
  fs::path out = dir / "args";
  // Splitting gives sh, -c, the script, and then sh and five more words. The shell takes the first
  // word after the script as $0, so "$@" starts at "a b". printf repeats its format for each
  // argument, which puts a bar after each word and shows where the words were parted.
  ExecAndWait("sh -c \"printf '%s|' \\\"$@\\\" > " + out.string() + "\" sh \"a b\" ;x $HOME `id` *");
  EXPECT_EQ(test::ReadFile(out), "a b|;x|$HOME|`id`|*|");
}

TEST_F(AuxProjTest, TheChildHasTheCallersEnvironmentAndDirectory) {
  fs::path out = dir / "env";
  ::setenv("SMSKIT_AUX_PROJ_TEST", "seen", 1);
  // Saves the directory when it is constructed, so it must come before the change below. The
  // directory and the environment belong to the whole process and would otherwise carry over into
  // later tests.
  struct TRestore {
    fs::path cwd = fs::current_path();
    ~TRestore() {
      fs::current_path(cwd);
      ::unsetenv("SMSKIT_AUX_PROJ_TEST");
    }
  } restore;
  fs::current_path(dir.Path());
  // The child writes to a relative name, so the file appears in the scratch directory only if the
  // directory was inherited. As pwd -P resolves links, the expected path is made canonical too.
  ExecAndWait("sh -c \"(echo $SMSKIT_AUX_PROJ_TEST; pwd -P) > env\"");
  EXPECT_EQ(test::ReadFile(out), "seen\n" + fs::canonical(dir.Path()).string() + "\n");
}

TEST_F(AuxProjTest, AProgramThatCannotBeStartedRaises) {
  // The digits are the errno in hexadecimal: ENOENT is 2, and EACCES is 13, hence 000D. The first
  // row names a path, the second is searched for in PATH, and the two with an empty program name
  // fail before anything is started.
  struct Case {
    std::string line;
    std::string message;
  } cases[] = {
      {(dir / "no-such-program").string() + " arg", "Error \"CreateProcess\": 0002"},
      {"smskit-no-such-program-on-path", "Error \"CreateProcess\": 0002"},
      {"", "Error \"CreateProcess\": 0002"},
      {"\"\" x", "Error \"CreateProcess\": 0002"},
      {dir.String(), "Error \"CreateProcess\": 000D"},  // a directory: EACCES
  };
  for (const auto& c : cases) {
    try {
      WinExecAndWait(c.line, 1);
      ADD_FAILURE() << "no error for " << c.line;
    } catch (const EProjError& e) {
      EXPECT_EQ(e.Message, c.message) << c.line;
    }
  }
}

TEST_F(AuxProjTest, SettingsFileName) {
  // No "I:" switch here, so the name comes from the program's own path.
  CmdLine::SetCmdLineParams({"prog"});
  fs::path exe = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(DefaultIniFileName(), fs::path(exe).replace_extension(".INI").string());

  // The rows cover both switch characters, both cases of the letter, a path with ".." that must be
  // folded, and a relative name that must become absolute.
  struct Case {
    std::vector<std::string> params;
    std::string want;
  } cases[] = {
      {{"prog", "x", "-i:" + (dir / "Conf" / "App.ini").string()}, (dir / "Conf" / "App.ini").string()},
      {{"prog", "/I:" + (dir / "a" / ".." / "B.Ini").string()}, (dir / "B.Ini").string()},
      {{"prog", "-I:rel/Set.ini"}, (fs::current_path() / "rel" / "Set.ini").string()},
  };
  for (const auto& c : cases) {
    CmdLine::SetCmdLineParams(c.params);
    EXPECT_EQ(DefaultIniFileName(), c.want);
  }
}

// The settings file is set up on first use and written back when the process ends; each case runs
// in a child process so that the end of the process can be observed.
TEST_F(AuxProjTest, SettingsFileIsWrittenBackAtExit) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child shares this test's scratch directory
  const fs::path file = dir / "Settings.ini";
  {
    std::ofstream(file) << "[Old]\nkept=1\n";
  }
  auto child = [&](bool update) {
    // Must come before the first call of Ini, which fixes the file name. This runs in the child,
    // so the parent's parameters, UpdateIni and settings holder stay as they were.
    CmdLine::SetCmdLineParams({"prog", "-I:" + file.string()});
    UpdateIni = update;
    Ini().WriteString("Run", "done", "yes");
    // std::exit runs the destructors of static objects, and with them the write-back. Code 0 says
    // that the file name was taken from the switch and the old entry was read.
    std::exit(Ini().GetFileName() == file.string() && Ini().ReadString("Old", "kept", "") == "1" ? 0 : 1);
  };
  // Runs first because it must leave the file unchanged, so the writing case starts from the same
  // contents.
  EXPECT_EXIT(child(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::ReadFile(file), "[Old]\nkept=1\n");
  EXPECT_EXIT(child(true), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(test::ReadFile(file), "[Old]\nkept=1\n\n[Run]\ndone=yes\n");

  // A process that never uses it leaves no file, not even the default one.
  const fs::path unused = dir / "Unused.ini";
  EXPECT_EXIT(
      {
        CmdLine::SetCmdLineParams({"prog", "-I:" + unused.string()});
        std::exit(DefaultIniFileName() == unused.string() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(unused));
  // The one entry is Settings.ini, so the children left no other file here.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace smskit::AuxProj
