#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/modem/modem_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/text_submits.h"
#include "testing/test_gsm_link.h"
#include "testing/test_support.h"
#include "tools/smskit/commands.h"
#include "tools/smskit/tool_test_support.h"

namespace smskit::tool {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;


// Runs one command of the tool in this process; what it printed.
std::string RunTool(std::vector<std::string> args) {
  // Output goes to the stream handed to AddGSMCommands, and exceptions of the command pass through
  // to the caller, which the EXPECT_THROW cases depend on. The new parser for each run keeps
  // options from carrying over to the next one.
  std::ostringstream out;
  CLI::App app;
  AddGSMCommands(app, out);
  test::ParseArgs(app, std::move(args));
  return out.str();
}

// GoogleTest builds a new fixture for each test, so stored messages start at index 1 again. Within
// one test the simulator outlives the separate RunTool calls and keeps its messages between them.
class GSMToolOnSimulator : public ::testing::Test {
 protected:
  std::vector<std::string> On(std::vector<std::string> args, bool textMode = false) {
    // Appended at the end, so the subcommand name stays the first argument.
    args.insert(args.end(), {"--device", Sim.GetDevicePath(), "--lock-dir", Locks.String()});
    if (textMode) args.push_back("--text-mode");
    return args;
  }
  TModemSimulator Sim;
  smskit::test::TScratchDir Locks;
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
  // Greek capitals are GSM characters without an ISO 8859-1 form: 7-bit, and read as themselves.
  RunTool(On({"send", "--to", own, "--text", "Δ Φ €"}));
  read = nlohmann::json::parse(RunTool(On({"read", "3", "--json"})));
  EXPECT_EQ(read["message"]["DCS"], 0);
  EXPECT_EQ(read["message"]["text"], "Δ Φ €");
  EXPECT_NE(RunTool(On({"list"})).find(": Δ Φ €\n"), std::string::npos);
  RunTool(On({"delete", "3"}));

  EXPECT_EQ(RunTool(On({"delete", "1"})), "deleted message 1\n");
  EXPECT_EQ(RunTool(On({"delete", "2"})), "deleted message 2\n");
  EXPECT_EQ(RunTool(On({"list"})), "no messages\n");
}

// A Turkish text goes as one 7-bit message with the Turkish table by default, as three UCS-2 parts
// without tables; either way it reads back as sent.
TEST_F(GSMToolOnSimulator, SendsTurkishTextWithTheNationalTables) {
  const std::string own = Sim.GetOwnNumber();
  std::string turkish;
  for (int i = 0; i < 15; ++i) turkish += "şeğer ısı ";  // 150 characters
  auto sent = nlohmann::json::parse(RunTool(On({"send", "--to", own, "--text", turkish, "--json"})));
  ASSERT_EQ(sent["sent"].size(), 1u);
  EXPECT_EQ(sent["sent"][0]["DCS"], 0);
  EXPECT_EQ(sent["sent"][0]["UDH"], "03250101");
  sent = nlohmann::json::parse(RunTool(On({"send", "--to", own, "--text", turkish, "--national", "none", "--json"})));
  EXPECT_EQ(sent["sent"].size(), 3u);
  const auto list = nlohmann::json::parse(RunTool(On({"list", "--json"})));
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["message"]["text"], turkish) << "read with the table its header names";
}

TEST_F(GSMToolOnSimulator, LongTextsReportsAndValidity) {
  const std::string own = Sim.GetOwnNumber();
  auto sent = nlohmann::json::parse(
      RunTool(On({"send", "--to", own, "--text", std::string(200, 'a'), "--report", "--validity", "12h", "--json"})));
  // 200 letters exceed the 160 septets of a single message. With a concatenation header each part
  // holds 153, so the split is 153 + 47.
  ASSERT_EQ(sent["sent"].size(), 2u);
  for (const auto& part : sent["sent"]) {
    // The mask keeps bits 3 to 6: 0x40 + 0x20 + 0x10 = 0x70. Bit 3 must be clear, since 0x18 would
    // mean an absolute validity period.
    EXPECT_EQ(part["PDUType"].get<int>() & 0x78, 0x70);  // UDHI, status report, relative validity
    EXPECT_EQ(part["VP"], 12 * 3600);
  }
  // The parts went to the modem's own number and come back as two stored messages; list does not
  // join them.
  EXPECT_EQ(nlohmann::json::parse(RunTool(On({"list", "--json"}))).size(), 2u);
}

TEST_F(GSMToolOnSimulator, SendsEMSContentFromAFile) {
  const std::string own = Sim.GetOwnNumber();
  const std::string file = Locks.File("ems.json");
  std::ofstream(file) << R"({"text": ")" << std::string(200, 'a') << R"(", "sound": ["170:4"], "bold": ["0:3"]})";
  auto sent = nlohmann::json::parse(RunTool(On({"send", "--to", own, "--ems", file, "--json"})));
  ASSERT_EQ(sent["sent"].size(), 2u);
  auto list = nlohmann::json::parse(RunTool(On({"list", "--json"})));
  ASSERT_EQ(list.size(), 2u);
  // Bold on the first three characters; the first part holds 146 characters, so the sound at 170 is at 24 of the second's text.
  EXPECT_NE(list[0]["message"]["UDH"].get<std::string>().find("0A0400031000"), std::string::npos) << list.dump();
  EXPECT_NE(list[1]["message"]["UDH"].get<std::string>().find("0B021804"), std::string::npos) << list.dump();
  EXPECT_THROW(RunTool(On({"send", "--to", own, "--ems", file, "--text", "x"})), UsageError);
  EXPECT_THROW(RunTool(On({"send", "--to", own, "--ems", file}, true)), UsageError);
}

TEST_F(GSMToolOnSimulator, InfoAndUsage) {
  auto info = nlohmann::json::parse(RunTool(On({"info", "--json"})));
  EXPECT_EQ(info["manufacturer"], "SIEMENS");
  EXPECT_EQ(info["model"], "TC35");
  EXPECT_EQ(info["registration"], 1);
  EXPECT_EQ(info["storage"]["read"], nlohmann::json::parse(R"({"memory":"SM","used":0,"total":20})"));
  EXPECT_EQ(info["storage"]["receive"]["memory"], "SM");
  EXPECT_THROW(RunTool({"list"}), UsageError);  // neither --device nor --sim
  EXPECT_THROW(RunTool(On({"list", "--model", "WaveCom"}, true)), UsageError);
  EXPECT_THROW(RunTool(On({"send", "--to", "+1", "--text", "x", "--validity", "soon"})), UsageError);
  EXPECT_THROW(RunTool(On({"read", "9"})), EGSMError);
}

TEST_F(GSMToolOnSimulator, ListShowsEveryReadableEntry) {
  smskit::test::TFakeGSMLink link(true);
  TSMSDeliver deliver;
  deliver.OA = "+4917";
  deliver.UD = "good";
  deliver.GSM = &link;
  const std::string pdu = deliver.GetPDU();
  TModemReply listing;
  listing.Match = "AT+CMGL*";
  listing.Answer = "\r\n+CMGL: 1,1,,20\r\n" + pdu + "\r\n+CMGL: abc,1,,20\r\n" + pdu + "\r\n+CMGL: 3,7,,20\r\n" + pdu +
                   "\r\n+CMGL: 4,1,,20\r\n" + pdu + "\r\n\r\nOK\r\n";
  listing.Times = 0;
  Sim.AddReply(listing);
  const std::string listed = RunTool(On({"list"}));
  EXPECT_NE(listed.find("1 [read] from +4917 at "), std::string::npos) << listed;
  EXPECT_NE(listed.find("? [unread] cannot read: bad index 'abc'\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("3 [unknown (7)] (no message)\n"), std::string::npos) << listed;
  EXPECT_NE(listed.find("4 [read] from +4917 at "), std::string::npos) << listed;
  auto json = nlohmann::json::parse(RunTool(On({"list", "--json"})));
  ASSERT_EQ(json.size(), 4u);
  EXPECT_TRUE(json[1]["index"].is_null());
  EXPECT_EQ(json[1]["error"], "bad index 'abc'");
  EXPECT_EQ(json[2]["status"], "unknown (7)");
}

TEST_F(GSMToolOnSimulator, SendTimeout) {
  const std::string own = Sim.GetOwnNumber();
  TModemReply slow;
  slow.Match = "AT+CMGS*";
  slow.Delay = 1500ms;
  slow.Execute = true;
  slow.Times = 0;
  Sim.AddReply(slow);
  try {
    RunTool(On({"send", "--to", own, "--text", "slow", "--timeout", "300ms"}));
    ADD_FAILURE() << "sent";
  } catch (const EGSMError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("No final result within 300 ms after the body of AT command", 0), 0u) << e.what();
  }
  EXPECT_EQ(RunTool(On({"send", "--to", own, "--text", "slow", "--timeout", "5"})), "sent 1 message to " + own + "\n");
  for (const char* bad : {"0", "soon", "5h", "2000000s", "-1"})
    EXPECT_THROW(RunTool(On({"send", "--to", own, "--text", "x", "--timeout", bad})), UsageError) << bad;
}

// ---- the tool as a process

bool WaitForIndicationSettings(TModemSimulator& sim) {
  // Walks the simulator's log entry by entry. `seen` counts the entries already examined, so
  // waiting for seen + 1 entries makes log[seen] available and no command is skipped. Returns
  // false when no new command arrives for 20 seconds or the deadline has passed.
  const auto end = std::chrono::steady_clock::now() + 20s;
  for (std::size_t seen = 0;; ++seen) {
    if (!sim.WaitForLog(seen + 1, 20s)) return false;
    const auto log = sim.GetLog();
    // The form with =? only asks which values are supported and changes no setting, so it must not
    // end the wait.
    if (log[seen].starts_with("AT+CNMI=") && log[seen] != "AT+CNMI=?") return true;
    if (std::chrono::steady_clock::now() > end) return false;
  }
}

TEST(GSMToolProcess, WatchPrintsEveryEventUntilInterrupted) {
  TModemSimulator sim;
  smskit::test::TScratchDir locks;
  test::TToolProcess watch({"watch", "--json", "--device", sim.GetDevicePath(), "--lock-dir", locks.String()});
  ASSERT_TRUE(WaitForIndicationSettings(sim));

  sim.ReceiveText("+4917", "hi");
  auto delivered = nlohmann::json::parse(watch.LineWith("\"delivered\""));
  EXPECT_EQ(delivered["message"]["OA"], "+4917");
  EXPECT_EQ(delivered["message"]["text"], "hi");
  sim.SetRegistration(5);
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"registration\""))["status"], 5);
  sim.EmitLine("^RSSI: 17");
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("^RSSI"))["line"], "^RSSI: 17");
  sim.NetworkUssd(1, "Reply 1 to accept");
  auto ussd = nlohmann::json::parse(watch.LineWith("\"ussd\""));
  EXPECT_EQ(ussd["status"], 1);
  EXPECT_EQ(ussd["text"], "Reply 1 to accept");
  simtpdu::TBroadcastPage page;
  page.MessageId = 50;
  page.Text = "Storm warning";
  sim.Broadcast(page);
  auto cb = nlohmann::json::parse(watch.LineWith("\"cell-broadcast\""));
  EXPECT_EQ(cb["message"]["MessageIdentifier"], 50);
  EXPECT_EQ(watch.Stop(SIGINT), 0);
}

// The parts of a long message, as the network delivers them to the modem (no service centre field).
std::vector<std::string> DeliveredPartsWithoutSCA(const std::string& from, const std::string& utf8, int reference) {
  static const smskit::test::TFakeGSMLink noSCA(false);
  return test::DeliveredParts(from, utf8, reference, &noSCA);
}

TEST(GSMToolProcess, WatchJoinsThePartsOfALongMessage) {
  TModemSimulator sim;
  smskit::test::TScratchDir locks;
  test::TToolProcess watch({"watch", "--json", "--device", sim.GetDevicePath(), "--lock-dir", locks.String()});
  ASSERT_TRUE(WaitForIndicationSettings(sim));
  std::string text;
  for (int i = 0; text.size() < 400; ++i) text += "part of a long text " + std::to_string(i) + ". ";
  const std::vector<std::string> parts = DeliveredPartsWithoutSCA("+4917", text, 0x42);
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
  smskit::test::TScratchDir locks;
  test::TToolProcess watch({"watch", "--stored", "--device", sim.GetDevicePath(), "--lock-dir", locks.String()});
  ASSERT_TRUE(WaitForIndicationSettings(sim));
  sim.ReceiveText("+4917", "stored one");
  const std::string line = watch.LineWith("new message");
  // The announcement names only a storage and an index, here SM 1. Sender and text can be printed
  // because watch then reads that message.
  EXPECT_EQ(line.rfind("new message SM 1: from +4917 at ", 0), 0u) << line;
  EXPECT_NE(line.find(": stored one"), std::string::npos) << line;
  // SIGTERM ends watch as cleanly as SIGINT does in the other tests.
  EXPECT_EQ(watch.Stop(SIGTERM), 0);
}

TEST(GSMToolProcess, SendAndListThroughTheStandaloneSimulator) {
  smskit::test::TScratchDir locks;
  test::TToolProcess modem({"sim", "modem", "--number", "+15557777"});
  const std::string device = modem.LineWith("device: ");
  // Checked before the path is cut out: in an empty line find gives npos, npos + 2 wraps to 1, and
  // substr(1) would throw.
  ASSERT_FALSE(device.empty()) << modem.All;
  // For "device: /dev/pts/5" the separator is at 6, so the path starts at 8.
  const std::string path = device.substr(device.find(": ") + 2);

  // The message goes to the simulator's own number. The simulator process keeps running between
  // the two commands, so list finds what send left there.
  auto [sent, sendOut] = test::RunToolProcess({"send", "--device", path, "--lock-dir", locks.String(), "--to", "+15557777", "--text", "hello"});
  EXPECT_EQ(sent, 0) << sendOut;
  auto [listed, listOut] = test::RunToolProcess({"list", "--device", path, "--lock-dir", locks.String()});
  EXPECT_EQ(listed, 0);
  EXPECT_NE(listOut.find("from +15557777"), std::string::npos) << listOut;
  EXPECT_NE(listOut.find(": hello"), std::string::npos) << listOut;
  EXPECT_EQ(modem.Stop(SIGINT), 0);
}

TEST(GSMToolProcess, WatchOnTheStandaloneSimulator) {
  smskit::test::TScratchDir locks;
  // This simulator is steered by lines written to it below, hence --commands and the extra
  // argument, which the tests that write nothing leave out.
  test::TToolProcess modem({"sim", "modem", "--number", "+15557777", "--commands"}, true);
  const std::string device = modem.LineWith("device: ");
  ASSERT_FALSE(device.empty()) << modem.All;
  const std::string path = device.substr(device.find(": ") + 2);

  // Announced: stored by the modem, read by watch.
  {
    // The inner scope ends this watch before the second one opens the same device with the same
    // lock directory.
    test::TToolProcess watch({"watch", "--json", "--stored", "--device", path, "--lock-dir", locks.String()});
    // The simulator is another process, so its printed commands take the place of the log. The 2
    // after the equals sign keeps the =? query from matching.
    ASSERT_FALSE(modem.LineWith("<- AT+CNMI=2").empty()) << modem.All;
    modem.Write("receive +4917 stored hello\n");
    auto stored = nlohmann::json::parse(watch.LineWith("\"stored\""));
    EXPECT_EQ(stored["index"], 1);
    EXPECT_EQ(stored["message"]["OA"], "+4917");
    EXPECT_EQ(stored["message"]["text"], "stored hello");
    EXPECT_EQ(watch.Stop(SIGINT), 0);
  }
  // Delivered directly, and the network's other news.
  test::TToolProcess watch({"watch", "--json", "--device", path, "--lock-dir", locks.String()});
  ASSERT_FALSE(modem.LineWith("<- AT+CNMI=2").empty()) << modem.All;
  // Three commands in one write; the events are then awaited in the same order.
  modem.Write("receive +4917 direct hello\nregister 5\nbroadcast 50 Storm warning\n");
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"delivered\""))["message"]["text"], "direct hello");
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"registration\""))["status"], 5);
  EXPECT_EQ(nlohmann::json::parse(watch.LineWith("\"cell-broadcast\""))["message"]["text"], "Storm warning");
  EXPECT_EQ(watch.Stop(SIGINT), 0);
  EXPECT_EQ(modem.Stop(SIGINT), 0);
}

// ---- watch: stopping, the device going away, its own traffic

std::vector<std::string> WatchOn(TModemSimulator& sim, const smskit::test::TScratchDir& locks, bool stored) {
  std::vector<std::string> args{"watch", "--device", sim.GetDevicePath(), "--lock-dir", locks.String()};
  if (stored) args.push_back("--stored");
  return args;
}

// SIGINT and SIGTERM end watch promptly (exit 0) when idle, under a flood of announcements and
// in a read the device never answers.
TEST(WatchCommand, EndsOnASignalInEveryState) {
  {
    TModemSimulator sim;
    smskit::test::TScratchDir locks;
    test::TToolProcess watch(WatchOn(sim, locks, false));
    ASSERT_TRUE(WaitForIndicationSettings(sim));
    EXPECT_EQ(watch.StopAndWait(SIGINT), 0) << watch.All;
  }
  {
    TModemSimulator sim;
    smskit::test::TScratchDir locks;
    test::TToolProcess watch(WatchOn(sim, locks, true));
    ASSERT_TRUE(WaitForIndicationSettings(sim));
    std::string flood;
    for (int i = 1; i <= 3000; ++i) flood += "\r\n+CMTI: \"SM\"," + std::to_string(i) + "\r\n";
    sim.Emit(flood);
    // At most 1000 wait; how many more were taken before the surplus came depends on the chunks.
    const std::string dropped = watch.LineWith("dropped ");
    ASSERT_FALSE(dropped.empty()) << watch.All;
    EXPECT_NE(dropped.find(" announced messages: more than 1000 were waiting to be read"), std::string::npos)
        << dropped;
    EXPECT_GE(std::stoi(dropped.substr(std::string("dropped ").size())), 1900) << dropped;
    EXPECT_EQ(watch.StopAndWait(SIGTERM), 0);
  }
  {
    TModemSimulator sim;
    smskit::test::TScratchDir locks;
    sim.Silence("AT+CMGR=1", 0);
    test::TToolProcess watch(WatchOn(sim, locks, true));
    ASSERT_TRUE(WaitForIndicationSettings(sim));
    sim.EmitLine("+CMTI: \"SM\",1");
    ASSERT_TRUE(sim.WaitForEntry("AT+CMGR=1"));
    EXPECT_EQ(watch.StopAndWait(SIGINT), 0);
    EXPECT_EQ(watch.All.find("registration"), std::string::npos) << watch.All;  // nothing more on the way out
  }
}

// The device goes away: watch says so, naming the device, and exits 1; idle and during a read.
TEST(WatchCommand, EndsWhenTheDeviceGoesAway) {
  for (bool reading : {false, true}) {
    auto sim = std::make_unique<TModemSimulator>();
    smskit::test::TScratchDir locks;
    const std::string path = sim->GetDevicePath();
    if (reading) sim->Silence("AT+CMGR=1", 0);
    std::thread unplug([&] {
      if (!WaitForIndicationSettings(*sim)) return;
      if (reading) {
        sim->EmitLine("+CMTI: \"SM\",1");
        sim->WaitForEntry("AT+CMGR=1");
      }
      sim.reset();
    });
    const test::TToolRun run = test::RunTool("watch --stored --device " + test::ShellQuoted(path) + " --lock-dir " +
                                                 test::ShellQuoted(locks.String()),
                                             test::WithErrors);
    unplug.join();
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("smskit: " + path + ": The device has gone away"), std::string::npos) << run.out;
  }
}

// watch shows what the device sends on its own, never the echo or answers of its own commands,
// not even of a read that fails.
TEST(WatchCommand, ShowsNoneOfItsOwnTraffic) {
  {
    test::TToolProcess watch({"watch", "--sim"});
    ASSERT_FALSE(watch.LineWith("watching").empty()) << watch.All;
    EXPECT_EQ(watch.StopAndWait(SIGINT), 0);
    EXPECT_EQ(watch.All.find("line:"), std::string::npos) << watch.All;
  }
  TModemSimulator sim;
  smskit::test::TScratchDir locks;
  sim.AnswerWith("AT+CMGR=1", "+CMS ERROR: 321");
  test::TToolProcess watch(WatchOn(sim, locks, true));
  ASSERT_TRUE(WaitForIndicationSettings(sim));
  sim.EmitLine("+CMTI: \"SM\",1");
  EXPECT_NE(watch.LineWith("new message SM 1: cannot read").find("+CMS ERROR: 321"), std::string::npos);
  sim.EmitLine("^MODE: 5,4");  // +CUSD would show as USSD
  EXPECT_FALSE(watch.LineWith("line: ^MODE").empty()) << watch.All;
  EXPECT_EQ(watch.StopAndWait(SIGINT), 0);
  EXPECT_EQ(watch.All.find("line: +CMS"), std::string::npos) << watch.All;
  EXPECT_EQ(watch.All.find("line: AT"), std::string::npos) << watch.All;
  EXPECT_EQ(watch.All.find("line: OK"), std::string::npos) << watch.All;
}

}  // namespace
}  // namespace smskit::tool
