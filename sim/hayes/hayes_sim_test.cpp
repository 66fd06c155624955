/*
 * Drives the simulated modem through its pseudo-terminal as a client would, and checks both the
 * bytes read back and the recorded commands. The first test walks one session from reset through
 * dialing to hang-up; the second covers silence and answers sent in pieces.
 */
#include "sim/hayes/hayes_sim.h"

#include <gtest/gtest.h>

#include "testing/test_line.h"

namespace smskit {
namespace {

TEST(HayesModemSim, AnswersCommandsAndDialsWithTheConfiguredAnswer) {
  THayesModemSim sim;
  test::TTestLine line(sim.GetDevicePath());

  line.Send("ATZ\r\n");
  EXPECT_EQ(line.ReadUntil("OK\r\n"), "ATZ\r\n\r\nOK\r\n");  // echo, then the answer

  const struct {
    const char* answer;
  } cases[] = {{"BUSY"}, {"NO CARRIER"}, {"NO DIALTONE"}, {"CONNECT 9600"}};
  // CONNECT comes last because it puts the modem online, where a further dial line would be echoed
  // as data.
  for (const auto& c : cases) {
    sim.SetDialAnswer(c.answer);
    line.Send("ATM1L1X3DT5551234\r\n");
    EXPECT_NE(line.ReadUntil(std::string(c.answer) + "\r\n").find(std::string("\r\n") + c.answer + "\r\n"),
              std::string::npos)
        << c.answer;
  }
  EXPECT_TRUE(sim.IsOnline());
  // Online: the far end echoes; the dialer's hang-up line escapes and hangs up.
  line.Send("hello");
  EXPECT_EQ(line.ReadUntil("hello"), "hello");
  line.Send("+++ATH\r\n");
  EXPECT_NE(line.ReadUntil("OK\r\n").find("OK\r\n"), std::string::npos);
  EXPECT_FALSE(sim.IsOnline());
  // Six lines: ATZ, four dials and the escape line.
  ASSERT_TRUE(sim.WaitForCommands(6, test::TTestLine::kDeadline));
  EXPECT_EQ(sim.GetCommands().front(), "ATZ");
  EXPECT_EQ(sim.GetCommands().back(), "+++ATH");
}

TEST(HayesModemSim, SilentAndSplitAnswers) {
  THayesModemSim sim;
  test::TTestLine line(sim.GetDevicePath());
  sim.SetSilent(true);
  line.Send("ATZ\r");
  // Once the line is recorded, the silence checked next is that of a command already received.
  ASSERT_TRUE(sim.WaitForCommands(1, test::TTestLine::kDeadline));
  EXPECT_EQ(line.ReadFor(std::chrono::milliseconds(50)), "");

  sim.SetSilent(false);
  sim.SetEcho(false);
  sim.SetChunkSize(2);
  sim.SetDialAnswer("BUSY");
  line.Send("ATDT1\r");
  EXPECT_EQ(line.ReadUntil("BUSY\r\n"), "\r\nBUSY\r\n");
}

}  // namespace
}  // namespace smskit
