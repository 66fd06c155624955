/*
 * Runs the built tool against a simulated SMS centre and checks its output, its exit status and
 * what reached the other side. In the first three tests the centre lives in the test process and
 * the tool is a child, run to its end through a shell or read line by line while it listens. The
 * last test turns this round: the tool plays the centre and a client in the test process talks to
 * it. Tests with a long-running child wait for a certain line before the next step, which keeps
 * the two processes in order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

#include "sim/smsc/smsc_sim.h"
#include "smskit/connect/helpers.h"
#include "smskit/emi/emi_client.h"
#include "smskit/netconnect/tcp_client.h"
#include "testing/test_support.h"
#include "testing/test_tcp_peer.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kCentreUser = "0612345";
constexpr const char* kCentrePassword = "pa55-word";

TSMSCConfig UCPCentreConfig() {
  TSMSCConfig c;
  c.User = kCentreUser;
  c.Password = kCentrePassword;
  return c;
}

// The password for the tool's children, through the environment, for the life of the object.
struct TUCPPasswordVariable {
  // Children copy the environment when they start, so the object must exist before the tool is
  // launched.
  explicit TUCPPasswordVariable(const std::string& value) { ::setenv("SMSKIT_UCP_PASSWORD", value.c_str(), 1); }
  ~TUCPPasswordVariable() { ::unsetenv("SMSKIT_UCP_PASSWORD"); }
};

// Call it after ListenTCP, since it asks the simulator for the port in use.
std::string UCPWhere(const TSMSCSimulator& centre) { return "--port " + std::to_string(centre.GetPort()) + " --user " + kCentreUser; }

TEST(UCPCommand, SubmitWaitsForTheNotificationAndNoLogHoldsThePassword) {
  TSMSCSimulator centre(UCPCentreConfig());
  centre.ListenTCP();
  smskit::test::TScratchDir dir("smskit-ucp");
  {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the tool reads it.
    std::ofstream(dir.File("pw")) << kCentrePassword << "\n";
  }
  // Standard error is captured too, so the checks for the password below also cover error
  // messages.
  const test::TToolRun run =
      test::RunTool("ucp submit " + UCPWhere(centre) + " --password-file " + dir.File("pw") +
                        " --to +441234567890 --text 'Grüße' --wait-notification --log " + dir.File("log") + " --trace",
                    test::WithErrors);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_THAT(run.out, HasSubstr("accepted: "));
  EXPECT_THAT(run.out, HasSubstr("notification: delivered to +441234567890"));
  const std::string log = smskit::test::ReadFile(dir.File("log"));
  EXPECT_THAT(log, HasSubstr("2A 2A 2A 2A"));  // the password field, as asterisks
  for (const std::string& shown : {run.out, log}) {
    EXPECT_THAT(shown, Not(HasSubstr(kCentrePassword)));
    EXPECT_THAT(shown, Not(HasSubstr(Bin2Hex(kCentrePassword))));
  }
  // What the centre received: the text in the GSM alphabet as MT 3, with a notification asked for.
  const auto received = centre.Received();
  ASSERT_FALSE(received.empty());
  // Other operations, such as the log-in, may come before the submit, so it is searched for by
  // type, leaving out results.
  const auto submit = std::find_if(received.begin(), received.end(), [](const auto& r) { return !r.Result && r.OT == 51; });
  ASSERT_NE(submit, received.end());
  // The "+" went out as "00", the SMT_INT_PREFIX the session sets, while the tool's output above
  // shows the number with "+" again.
  EXPECT_EQ(submit->Fields[0], "00441234567890");
  EXPECT_EQ(submit->Fields[3], "1");
  EXPECT_EQ(submit->Fields[18], "3");
  // The literal is split because a hexadecimal escape takes every hex digit that follows: "\xDFe"
  // would be read as one escape.
  EXPECT_EQ(Hex2Bin(submit->Fields[20]), "Gr\xFC\xDF" "e");
  EXPECT_EQ(centre.Violations(), std::vector<std::string>());
}

TEST(UCPCommand, RefusalsCarryTheCentresErrorText) {
  smskit::test::TRefusingPort nobody;
  // The first word of args is the subcommand; message is the text expected after the "smskit: "
  // prefix.
  const struct {
    const char* name;
    std::string password;
    std::function<void(TSMSCSimulator&)> prepare;
    std::string args;
    std::string message;
  } cases[] = {
      {.name = "wrong password", .password = "guess", .prepare = {}, .args = "test", .message = "07-Authentication failure"},
      {.name = "submit refused", .password = kCentrePassword,
       .prepare = [](TSMSCSimulator& c) { c.InjectFault({.Kind = sfkNak, .Code = 24}); },
       .args = "submit --to 1234 --text x", .message = "24-Message too long"},
      {.name = "not delivered", .password = kCentrePassword, .prepare = [](TSMSCSimulator& c) { c.SetNotifyOutcome(2, 107); },
       .args = "submit --to 1234 --hex 00FF --wait-notification",
       .message = "the message was not delivered: 107-Absent subscriber"},
      {.name = "no centre", .password = kCentrePassword, .prepare = {}, .args = "test",
       .message = "Connection to 127.0.0.1 port " + std::to_string(nobody.Port) + " refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new centre for each case, so that an injected fault or a changed outcome does not reach
    // the next one.
    TSMSCSimulator centre(UCPCentreConfig());
    centre.ListenTCP();
    // Calling an empty std::function would throw, and two cases need no preparation.
    if (c.prepare) c.prepare(centre);
    TUCPPasswordVariable password(c.password);
    // The connection options go between the subcommand and its own options: "submit --to 1234
    // --text x" splits into "submit" and " --to 1234 --text x", and "test" leaves an empty rest.
    const std::string verb = c.args.substr(0, c.args.find(' '));
    const std::string rest = c.args.size() > verb.size() ? c.args.substr(verb.size()) : "";
    // The case without a centre is known by its message and is pointed at the refusing port.
    const std::string where = c.message.starts_with("Connection") ? "--port " + std::to_string(nobody.Port) : UCPWhere(centre);
    const test::TToolRun run = test::RunTool("ucp " + verb + " " + where + rest + " --timeout 2", test::WithErrors);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("smskit: " + c.message));
    EXPECT_THAT(run.out, Not(HasSubstr("guess")));
  }
  // The password is no option: on the command line every user of the machine would see it.
  EXPECT_EQ(test::RunTool("ucp test --port 1 --password secret").status, 2);
}

TEST(UCPCommand, ListenPrintsDeliveriesUntilStopped) {
  TSMSCSimulator centre(UCPCentreConfig());
  centre.ListenTCP();
  TUCPPasswordVariable password(kCentrePassword);
  test::TToolProcess listen({"ucp", "listen", "--port", std::to_string(centre.GetPort()), "--user", kCentreUser, "--json"});
  // The tool prints this line after logging in and setting its handlers, so a delivery sent from
  // here on is not missed.
  ASSERT_THAT(listen.LineWith("listening"), HasSubstr("Ctrl-C"));
  centre.Deliver("441234567890", kCentreUser, "Hi there");
  EXPECT_THAT(listen.LineWith("\"type\":\"message\""), HasSubstr("\"text\":\"Hi there\""));
  EXPECT_EQ(listen.Stop(SIGINT), 0);

  // A centre that goes away ends it with a failure.
  test::TToolProcess again({"ucp", "listen", "--port", std::to_string(centre.GetPort()), "--user", kCentreUser});
  ASSERT_THAT(again.LineWith("listening"), HasSubstr("Ctrl-C"));
  centre.DropAll();
  // No line matches, so this reads until the child's output ends or 20 s pass. Both give "", hence
  // the check of the exit status next.
  EXPECT_EQ(again.LineWith("never printed"), "");
  // Signal 0 delivers nothing: the call just collects the status with which the tool ended by
  // itself.
  EXPECT_EQ(again.Stop(0), 1);
}

TEST(SimSMSC, ServesAClientAndTakesNetworkSideCommands) {
  test::TToolProcess sim({"sim", "smsc", "--commands", "--notify-delay", "0"}, true);
  const std::string portLine = sim.LineWith("port: ");
  ASSERT_FALSE(portLine.empty());
  ASSERT_FALSE(sim.LineWith("Commands on standard input").empty());
  TTCPClient tcp;
  tcp.SetHost("127.0.0.1");
  // "port: " has six characters, so "port: 5000" leaves "5000".
  tcp.SetPort(std::stoi(portLine.substr(6)));
  TEMIClient client;
  client.SetComDevice(&tcp);
  std::vector<std::string> delivered;
  // Set before Open, so that no delivery can come in without a handler.
  client.OnRxCommand = [&](TObject*, std::uint8_t ot, std::uint8_t, bool result, const std::string& data) {
    if (!result && ot == kOTDeliver) delivered.push_back(DeliveredText(*GetDeliverySMItem(data)));
  };
  client.Open();
  sim.Write("deliver 4477 0612345 Hi from the network\n");
  EXPECT_TRUE(smskit::test::PumpUntil([&] { return !delivered.empty(); }));
  EXPECT_EQ(delivered, std::vector<std::string>{"Hi from the network"});
  sim.Write("nak 24\n");
  // Commands travel through a pipe and take effect some time later. Without waiting for this line,
  // the submit could reach the centre before the refusal is armed.
  ASSERT_FALSE(sim.LineWith("done: nak 24").empty());
  try {
    client.smSubmit("1234", "x", false, 255, 0, 0, 0, 0);
    ADD_FAILURE() << "accepted";
  } catch (const EEMIError& e) {
    EXPECT_EQ(e.ErrorCode, 24);
  }
  client.Close();
  client.SetComDevice(nullptr);
  // LineWith goes on after the last line it returned, so this finds output that came after "done:
  // nak 24", namely the refused submit.
  EXPECT_THAT(sim.LineWith("O/51/"), HasSubstr("session 1 <- "));
  EXPECT_EQ(sim.Stop(SIGINT), 0);
}

}  // namespace
}  // namespace smskit::tool
