#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/bmg/bmg_sim.h"
#include "testing/test_clock.h"
#include "testing/test_support.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/sim.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

using smskit::test::ReadFile;
using smskit::test::TScratchDir;

constexpr const char* kPassword = "Heslo-Brány-1";

// A gateway with the user demo and a file holding her password.
struct TGatewayFixture {
  TGatewayFixture() {
    Gateway.AddUser("demo", kPassword);
    Gateway.ListenTCP();
    std::ofstream(PasswordFile) << kPassword << "\n";
  }
  // The session options every command takes.
  std::vector<std::string> With(std::vector<std::string> args) const {
    for (const char* a : {"--port", "", "--user", "demo", "--password-file", ""}) args.push_back(a);
    args[args.size() - 5] = std::to_string(Gateway.GetPort());
    args.back() = PasswordFile;
    return args;
  }
  std::string Shell(const std::vector<std::string>& args) const {
    std::string line;
    for (const std::string& a : With(args)) line += test::ShellQuoted(a) + " ";
    return line;
  }

  TScratchDir Dir{"smskit-bmg-tool"};
  std::string PasswordFile = Dir.File("password");
  TBMGSim Gateway;
};

// Runs the tool's bmg commands in this process; what they print.
std::string RunBMG(const std::vector<std::string>& args) {
  CLI::App app;
  std::ostringstream out;
  AddBMGCommands(app, out);
  test::ParseArgs(app, args);
  return out.str();
}

TEST(BMGCommand, EveryCommandAgainstTheGateway) {
  smskit::test::TRecordingClock clock;  // the prescribed pauses are not waited out
  TGatewayFixture f;
  f.Gateway.Arrive("demo", TBMGSimMessage{.OA = "420111", .Text = "caf\xE9"});
  std::ofstream(f.Dir.File("new")) << "Nove-Heslo-2\n";
  struct Case {
    std::vector<std::string> Args;
    std::string Output;
  };
  const Case cases[] = {
      {{"bmg", "count"}, "1\n"},
      {{"bmg", "count", "--json"}, "{\"count\":1}\n"},
      {{"bmg", "retrieve"}, "from 420111 to demo at 2027-01-02T03:04:05: café\n"},
      {{"bmg", "retrieve", "--json"}, "null\n"},
      {{"bmg", "submit", "demo", "hello"}, "submitted to demo\n"},
      {{"bmg", "submit", "demo", "00FF", "--hex"}, "submitted to demo\n"},
      {{"bmg", "retrieve-all", "--json"},
       "[{\"from\":\"demo\",\"to\":\"demo\",\"time\":\"2027-01-02T03:04:05\",\"binary\":false,\"text\":\"hello\","
       "\"param5\":0,\"param6\":0},{\"from\":\"demo\",\"to\":\"demo\",\"time\":\"2027-01-02T03:04:05\",\"binary\":true,"
       "\"data\":\"00FF\",\"param5\":0,\"param6\":0}]\n"},
      {{"bmg", "submit", "demo", "again"}, "submitted to demo\n"},
      {{"bmg", "delete-all"}, "deleted 1\n"},
      {{"bmg", "profile", "new", "team", "420222"}, "profile made\n"},
      {{"bmg", "user", "add", "team", "demo"}, "number added\n"},
      {{"bmg", "profile", "copy", "team", "copy"}, "profile copied\n"},
      {{"bmg", "profile", "new", "more", "420333"}, "profile made\n"},
      {{"bmg", "profile", "append", "copy", "more"}, "profile appended\n"},
      {{"bmg", "profiles"}, "copy\nmore\nteam\n"},
      {{"bmg", "users", "copy", "--json"}, "[\"420222\",\"demo\",\"420333\"]\n"},
      {{"bmg", "user", "test", "copy", "420333"}, "420333 is in copy\n"},
      {{"bmg", "user", "delete", "copy", "420333"}, "number deleted\n"},
      {{"bmg", "user", "test", "copy", "420333", "--json"}, "{\"member\":false}\n"},
      {{"bmg", "submit-profile", "team", "to all"}, "submitted to profile team: 2\n"},
      {{"bmg", "submit-profile", "team", "7F", "--hex"}, "submitted to profile team: 2\n"},
      {{"bmg", "count"}, "2\n"},  // demo is in team
      {{"bmg", "profile", "delete", "more"}, "profile deleted\n"},
      {{"bmg", "dcs", "1"}, "DCS reporting set to 1\n"},
      {{"bmg", "password", "--new-password-file", f.Dir.File("new")}, "password changed\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RunBMG(f.With(c.Args)), c.Output) << c.Args[1];
  EXPECT_EQ(f.Gateway.GetPassword("demo"), "Nove-Heslo-2");
  EXPECT_EQ(f.Gateway.GetDCS("demo"), 3);  // every log-in enables DCS reporting with 3 again
  EXPECT_TRUE(f.Gateway.GetViolations().empty()) << f.Gateway.GetViolations().front();
}

TEST(BMGCommand, RefusalsExitWithTheGatewaysText) {
  TGatewayFixture f;
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Output;
  };
  const Case cases[] = {
      {{"bmg", "profile", "delete", "none"}, 1, "smskit: Profil nebyl nalezen (7021)\n"},
      {{"bmg", "submit", "12x", "hi"}, 1, "smskit: Cílové číslo namá odpovídající formát (3061)\n"},
      {{"bmg", "submit", "123", "00F", "--hex"}, 2, "smskit: --hex takes pairs of hexadecimal digits\n"},
  };
  for (const Case& c : cases) {
    const test::TToolRun r = test::RunTool(f.Shell(c.Args), test::WithErrors);
    EXPECT_EQ(r.status, c.Status) << c.Args[1];
    EXPECT_EQ(r.out, c.Output);
  }
  std::ofstream(f.PasswordFile) << "wrong\n";
  const test::TToolRun r = test::RunTool(f.Shell({"bmg", "count"}), test::WithErrors);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "smskit: Chybné heslo\r\n");
}

TEST(BMGCommand, PasswordsNeverShow) {
  TGatewayFixture f;
  std::ofstream(f.Dir.File("new")) << "Nove-Heslo-3\n";
  const std::string log = f.Dir.File("bmg.log");
  const test::TToolRun r = test::RunTool(
      f.Shell({"bmg", "password", "--new-password-file", f.Dir.File("new"), "--log", log, "--trace"}), test::WithErrors);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(f.Gateway.GetPassword("demo"), "Nove-Heslo-3");
  for (const std::string& text : {r.out, ReadFile(log)}) {
    EXPECT_EQ(text.find("Heslo-Br"), std::string::npos) << text;
    EXPECT_EQ(text.find("Nove-Heslo"), std::string::npos) << text;
    EXPECT_NE(text.find("bmg"), std::string::npos) << text;  // the log is there
  }
  // The password is never taken from the command line, and without a source the tool says where
  // to put it.
  EXPECT_EQ(test::RunTool("bmg count --port 1 --user demo --password secret").status, 2);
  const test::TToolRun none = test::RunTool("bmg count --port 1 --user demo", test::WithErrors);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "smskit: give the password with --password-file or SMSKIT_BMG_PASSWORD\n");
  // The environment is the other source.
  ::setenv("SMSKIT_BMG_PASSWORD", "Nove-Heslo-3", 1);
  const test::TToolRun env = test::RunTool("bmg count --user demo --port " + std::to_string(f.Gateway.GetPort()));
  ::unsetenv("SMSKIT_BMG_PASSWORD");
  EXPECT_EQ(env.out, "0\n");
}

TEST(BMGCommand, WatchPrintsDeliveredMessages) {
  TGatewayFixture f;
  std::vector<std::string> args = f.With({"bmg", "watch"});
  test::TToolProcess watch(args);
  ASSERT_NE(watch.LineWith("watching"), "");
  f.Gateway.ArriveMany("demo", {{.OA = "111", .Text = "first"}, {.OA = "222", .Text = "second"}});
  EXPECT_EQ(watch.LineWith("first"), "from 111 to demo at 2027-01-02T03:04:05: first");
  EXPECT_EQ(watch.LineWith("second"), "from 222 to demo at 2027-01-02T03:04:05: second");
  EXPECT_EQ(watch.Stop(SIGINT), 0);
  EXPECT_EQ(f.Gateway.GetDeliveredAcks(), 2);
}

TEST(BMGCommand, WatchEndsWithAnErrorWhenTheGatewayGoesAway) {
  TGatewayFixture f;
  test::TToolProcess watch(f.With({"bmg", "watch"}));
  ASSERT_NE(watch.LineWith("watching"), "");
  f.Gateway.DropConnections();
  EXPECT_EQ(watch.WaitExit(), 1);
}

TEST(SimBMGTool, ServesTheToolAndTakesNetworkCommands) {
  TScratchDir dir{"smskit-sim-bmg"};
  std::ofstream(dir.File("password")) << kPassword << "\n";
  test::TToolProcess sim({"sim", "bmg", "--user", "demo", "--password-file", dir.File("password"), "--commands",
                          "--version", "1.12"},
                         true);
  const std::string portLine = sim.LineWith("port: ");
  ASSERT_NE(portLine, "");
  ASSERT_NE(sim.LineWith("Commands on standard input"), "");
  const std::string session = "--port " + portLine.substr(6) + " --user demo --password-file " + dir.File("password");
  sim.Write("arrive demo 555 hello from the network\n");
  ASSERT_NE(sim.LineWith("= arrive"), "");
  EXPECT_EQ(test::RunTool("bmg count " + session).out, "1\n");
  sim.Write("nak 51 5011\n");
  ASSERT_NE(sim.LineWith("= nak"), "");
  EXPECT_EQ(test::RunTool("bmg count " + session, test::WithErrors).out, "smskit: Funkce není povolena (5011)\n");
  sim.Write("inactive\n");
  ASSERT_NE(sim.LineWith("= inactive"), "");
  EXPECT_EQ(test::RunTool("bmg count " + session, test::WithErrors).out, "smskit: GATE není aktivní (8888)\n");
  sim.Write("active\n");
  ASSERT_NE(sim.LineWith("= active"), "");
  // A 1.12 gateway knows no DCS ENABLE; the tool works with it all the same.
  EXPECT_EQ(test::RunTool("bmg retrieve " + session).out, "from 555 to demo at 2027-01-02T03:04:05: hello from the network\n");
  // The log shows the traffic with the password masked.
  ASSERT_NE(sim.LineWith("< 01<TAB>demo<TAB>"), "");
  EXPECT_EQ(sim.All.find(kPassword), std::string::npos) << sim.All;
  EXPECT_EQ(sim.Stop(SIGINT), 0);
}

TEST(SimBMGTool, CommandLines) {
  TBMGSim gateway;
  struct Case {
    const char* Line;
    bool Ok;
    const char* Error;
  };
  const Case cases[] = {
      {"arrive demo 555 text with blanks", true, ""},
      {"arrive demo", false, "arrive USER FROM TEXT"},
      {"nak any 3001", true, ""},
      {"nak 51 x", false, "nak COMMAND CODE (COMMAND a code or any, CODE 0-9999)"},
      {"repeat 2", true, ""},
      {"silence -1", false, "silence N"},
      {"hello", false, "unknown command 'hello' (arrive, inactive, active, drop, nak, repeat, silence, badsum)"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ApplyBMGSimCommand(gateway, c.Line, error), c.Ok) << c.Line;
    EXPECT_EQ(error, c.Error) << c.Line;
  }
  ASSERT_EQ(gateway.GetStore("demo").size(), 1u);
  EXPECT_EQ(gateway.GetStore("demo")[0].Text, "text with blanks");
}

}  // namespace
}  // namespace smskit::tool
