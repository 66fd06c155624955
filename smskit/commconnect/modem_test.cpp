#include "smskit/commconnect/modem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "sim/hayes/hayes_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/platform/exceptions.h"
#include "testing/test_clock.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kDeadline = 10s;
constexpr int kGenerousMs = 10000;

using test::PumpUntil;

class ModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Modem.SetDeviceName(Sim.GetDevicePath());
    Modem.SetLockDirectory(LockDir.String());
    Modem.SetPhoneNumber("5551234");
    // The pauses are for real modems; answers end the waits, so the limits can be generous.
    Modem.SetDelayBeforeInit(0);
    Modem.SetDelayAfterInit(0);
    Modem.SetResponseTimeout(kGenerousMs);
    Modem.SetConnectTimeout(kGenerousMs);
  }
  void TearDown() override { Modem.Close(); }
  // Opens and returns the error text, or "" when connected.
  std::string OpenOutcome() {
    try {
      Modem.Open();
      return "";
    } catch (const EAbort&) {
      return "<abort>";
    } catch (const EComError& e) {
      return e.what();
    }
  }

  test::TScratchDir LockDir{"smskit-modem"};
  THayesModemSim Sim;
  TModem Modem;
};

TEST_F(ModemTest, CommandListDefaultsAndGrowth) {
  TModem m;
  const std::vector<std::string> defaults = {"ATZ", "OK", "ATM1L1X3DT", "CONNECT", "BUSY", "NO CARRIER",
                                             "NO DIALTONE", "+++ATH", "OK", ""};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m.GetCommand(i), defaults[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(m.GetCommand(10), "");
  m.SetCommand(12, "extra");
  EXPECT_EQ(m.GetCommand(11), "");
  EXPECT_EQ(m.GetCommand(12), "extra");
  EXPECT_EQ(m.GetDelayBeforeInit(), 500);
  EXPECT_EQ(m.GetDelayAfterInit(), 1000);
  EXPECT_EQ(m.GetResponseTimeout(), 500);
  EXPECT_EQ(m.GetConnectTimeout(), 30000);
}

TEST_F(ModemTest, ConnectsCarriesDataAndHangsUpOnClose) {
  std::string received;
  Modem.OnRxChar = [&](TObject*, int n) { received += Modem.Retrieve(n); };
  ASSERT_EQ(OpenOutcome(), "");
  EXPECT_TRUE(Modem.GetActive());
  EXPECT_EQ(Sim.GetCommands(), (std::vector<std::string>{"ATZ", "ATM1L1X3DT5551234"}));
  EXPECT_FALSE(Modem.GetDontSynchronize());  // restored after the exchanges

  // Online the transport is an ordinary one: the far end echoes what we send.
  Modem.Send("hello");
  EXPECT_TRUE(PumpUntil([&] { return received.find("hello") != std::string::npos; }));

  Modem.Close();
  EXPECT_EQ(Sim.GetCommands().back(), "+++ATH");
  EXPECT_FALSE(Sim.IsOnline());
  EXPECT_TRUE(fs::is_empty(LockDir.Path()));
}

TEST_F(ModemTest, PausesBeforeAndAfterTheInitialisation) {
  test::TRecordingClock clock;
  Modem.SetDelayBeforeInit(500);
  Modem.SetDelayAfterInit(1000);
  ASSERT_EQ(OpenOutcome(), "");
  EXPECT_EQ(clock.Waits(), (std::vector<unsigned>{500, 1000}));
  EXPECT_EQ(Sim.GetCommands(), (std::vector<std::string>{"ATZ", "ATM1L1X3DT5551234"}));
}

TEST_F(ModemTest, DialOutcomes) {
  const struct {
    const char* answer;
    bool silent;
    std::string error;
  } cases[] = {
      {"CONNECT 9600", false, ""},
      {"BUSY", false, "Line is busy"},
      {"NO CARRIER", false, "Cannot connect"},
      {"NO DIALTONE", false, "No dial tone"},
      {"", false, "No response on ATM1L1X3DT5551234"},
      {"", true, "No response on ATZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Sim.SetDialAnswer(c.answer);
    Sim.SetSilent(c.silent);
    if (c.error.rfind("No response", 0) == 0) {
      Modem.SetResponseTimeout(100);
      Modem.SetConnectTimeout(100);
    }
    const std::size_t before = Sim.GetCommands().size();
    EXPECT_EQ(OpenOutcome(), c.error);
    EXPECT_EQ(Modem.GetActive(), c.error.empty());
    Modem.Close();
    EXPECT_TRUE(fs::is_empty(LockDir.Path()));
    // Whatever the outcome, the line was hung up before the port closed.
    ASSERT_TRUE(Sim.WaitForCommands(before + 1, kDeadline));
    EXPECT_EQ(Sim.GetCommands().back(), "+++ATH");
    Modem.SetResponseTimeout(kGenerousMs);
    Modem.SetConnectTimeout(kGenerousMs);
  }
}

TEST_F(ModemTest, AnswerSplitOverManyChunksIsFound) {
  Sim.SetChunkSize(1);
  Sim.SetDialAnswer("BUSY");
  std::vector<std::string> chunks;
  Modem.OnRxCommand = [&](TObject* sender, const std::string& rx) {
    EXPECT_EQ(sender, &Modem);
    chunks.push_back(rx);
  };
  EXPECT_EQ(OpenOutcome(), "Line is busy");
  // OnRxCommand saw every piece; how many there were depends on how the line delivered them.
  std::string seen;
  for (const std::string& c : chunks) seen += c;
  EXPECT_NE(seen.find("BUSY"), std::string::npos) << seen;
}

TEST_F(ModemTest, DropCancelsDialling) {
  // From another thread, while the modem takes its time to answer the dial command.
  Sim.SetDialDelay(std::chrono::milliseconds(kGenerousMs * 5));
  Modem.SetConnectTimeout(kGenerousMs * 5);
  std::thread dropper([&] {
    if (Sim.WaitForCommands(2, kDeadline)) Modem.Drop();
  });
  EXPECT_EQ(OpenOutcome(), "<abort>");
  dropper.join();
  EXPECT_FALSE(Modem.GetActive());
  EXPECT_TRUE(fs::is_empty(LockDir.Path()));

  // From OnRxCommand, on seeing the echo of the dial command.
  Modem.OnRxCommand = [&](TObject*, const std::string& rx) {
    if (rx.find("DT") != std::string::npos) Modem.Drop();
  };
  EXPECT_EQ(OpenOutcome(), "<abort>");
  EXPECT_FALSE(Modem.GetActive());

  // Without dialling in progress, Drop does nothing.
  Modem.OnRxCommand = nullptr;
  Sim.SetDialDelay(std::chrono::milliseconds(0));
  Modem.Drop();
  EXPECT_EQ(OpenOutcome(), "");
  Modem.Drop();
  EXPECT_TRUE(Modem.GetActive());
}

TEST_F(ModemTest, SendAndReceiveMatchesAtTheStartOfAnyLine) {
  ASSERT_EQ(OpenOutcome(), "");
  int index = -1;
  ASSERT_TRUE(Modem.SendAndReceive("+++ATH", {"OK"}, kGenerousMs, index));  // back to command mode
  // An empty response matches at once, before any answer.
  EXPECT_TRUE(Modem.SendAndReceive("AT", {""}, 0, index));
  EXPECT_EQ(index, 0);
  Sim.SetDialAnswer("CONNECT 57600");
  EXPECT_TRUE(Modem.SendAndReceive("ATDT1", {"BUSY", "NO CARRIER", "CONNECT"}, kGenerousMs, index));
  EXPECT_EQ(index, 2);
  // "OK" inside a line is no answer: the echo "ATHOK" does not match, the final OK does.
  EXPECT_TRUE(Modem.SendAndReceive("+++ATHOK", {"OK"}, kGenerousMs, index));
  EXPECT_EQ(index, 0);
}

TEST_F(ModemTest, PhoneNumberCannotAddACommand) {
  Modem.SetPhoneNumber("123\rATH");
  EXPECT_EQ(OpenOutcome(), "The phone number contains a control character, which would end the dial command");
  for (const std::string& command : Sim.GetCommands()) EXPECT_EQ(command.find("123"), std::string::npos) << command;
}

}  // namespace
}  // namespace smskit
