/*
 * Drives the gateway simulator over loopback TCP with a bare client, so the tests choose the exact
 * bytes sent. Frames come from the simulator's own builder, or are spelled out by hand where they
 * must be malformed. Results are read from two sides: the gateway's records of bytes, violations
 * and stored messages, and the text the client gathers in a string. Network traffic is
 * asynchronous, so the checks that depend on it wait through PumpUntil.
 */
#include "sim/bmg/bmg_sim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"
#include "smskit/netconnect/tcp_client.h"

namespace smskit {
namespace {

using test::PumpUntil;

TEST(BMGSimFrame, BuildsAndReadsDatagrams) {
  const std::string frame = BMGSimBuildFrame(3, {"A", ""});
  // The checksum adds every byte from STX through the last TAB, modulo 256: 02+30+33+09+41+09+09 =
  // C1 in hexadecimal. The literal is split after \x02 because the escape would otherwise swallow
  // the digits 03.
  EXPECT_EQ(frame, "\x02" "03\tA\t\tC1\x03");
  int code = -1;
  std::vector<std::string> params;
  EXPECT_EQ(BMGSimParseFrame(frame, code, params), "");
  EXPECT_EQ(code, 3);
  EXPECT_EQ(params, (std::vector<std::string>{"A", ""}));
}

// A raw client: what it sends reaches the gateway byte for byte, so each violation can be shown.
TEST(BMGSim, ReportsEveryBreachOfTheProtocol) {
  TBMGSim gateway;
  gateway.SetVersion("1.10");
  gateway.AddUser("bob", "pw");
  gateway.ListenTCP();
  TTCPClient link;
  link.SetHost("127.0.0.1");
  link.SetPort(gateway.GetPort());
  std::string answers;
  link.OnRxChar = [&](TObject*, int count) { answers += link.Retrieve(count); };
  link.Open();

  struct Case {
    std::string Bytes;
    std::string Violation;  // "" for none
  };
  // Order matters, since all cases share one connection: COUNT has to precede the log-in in the
  // second entry, and the later ones rely on that log-in. Hand-written frames carry a single fault
  // each; 3c, for instance, is the right sum in the wrong case.
  const Case cases[] = {
      {.Bytes = BMGSimBuildFrame(51, {}), .Violation = "COUNT before the log-in"},
      {.Bytes = BMGSimBuildFrame(1, {"bob", "pw"}), .Violation = ""},
      {.Bytes = "\x02" "51\tx3\x03", .Violation = "bad checksum x3, expected 71"},
      {.Bytes = "\x02" "70\t0001\t" "3c\x03", .Violation = "checksum digits in lower case"},
      {.Bytes = "\x02" "51\t1" "A2\x03", .Violation = "last parameter without its TAB"},
      {.Bytes = "junk", .Violation = "bytes outside a datagram"},
      {.Bytes = "\x02" "51\t" + BMGSimBuildFrame(51, {}), .Violation = "datagram without ETX"},
      {.Bytes = BMGSimBuildFrame(3, {"123"}), .Violation = "SUBMIT with 1 parameters"},
      {.Bytes = BMGSimBuildFrame(61, {"0001"}), .Violation = "the client sent 61, a command of the gateway"},
      {.Bytes = BMGSimBuildFrame(10, {"pw", "new"}), .Violation = "CHANGE PAS is newer than version 1.10"},
      {.Bytes = BMGSimBuildFrame(0, {"69", "0000"}), .Violation = "ACK of a DELIVERED that was not sent"},
      {.Bytes = BMGSimBuildFrame(0, {"60", "0000"}), .Violation = "ACK of ALL RETRIEVED outside RETRIEVE ALL"},
  };
  std::size_t seen = 0;
  for (const Case& c : cases) {
    // Progress is measured in raw bytes because the valid log-in adds no violation to wait for.
    const std::size_t received = gateway.GetRawReceived().size();
    link.Send(c.Bytes);
    ASSERT_TRUE(PumpUntil([&] { return gateway.GetRawReceived().size() >= received + c.Bytes.size(); }));
    const std::vector<std::string> violations = gateway.GetViolations();
    if (c.Violation.empty()) {
      EXPECT_EQ(violations.size(), seen) << "unexpected: " << violations.back();
    } else {
      // Stops the test before back() could read an empty list or an earlier case's entry.
      ASSERT_GT(violations.size(), seen) << c.Violation;
      EXPECT_EQ(violations.back(), c.Violation);
    }
    seen = violations.size();
  }
  // Breaches are refused with NAK 9997; the sound datagrams were answered.
  for (const std::string& answer : {BMGSimBuildFrame(99, {"51", "9997"}), BMGSimBuildFrame(0, {"01", "1.10"})})
    EXPECT_TRUE(PumpUntil([&] { return answers.find(answer) != std::string::npos; })) << answer;
  link.Close();
}

TEST(BMGSim, UnacknowledgedDeliveriesAreRepeatedAndKeptWhenTheClientGoes) {
  TBMGSim gateway({.Version = "1.14", .DeliveryRepeat = std::chrono::milliseconds(100)});
  gateway.AddUser("bob", "pw");
  gateway.ListenTCP();
  auto link = std::make_unique<TTCPClient>();
  link->SetHost("127.0.0.1");
  link->SetPort(gateway.GetPort());
  std::string answers;
  link->OnRxChar = [&](TObject*, int count) { answers += link->Retrieve(count); };
  link->Open();
  link->Send(BMGSimBuildFrame(1, {"bob", "pw"}) + BMGSimBuildFrame(59, {"0001"}));
  gateway.Arrive("bob", TBMGSimMessage{.OA = "1", .Text = "hello"});
  // The arriving message sets no DA, yet the user's name is expected there; the time is the
  // struct's default.
  const std::string delivered = BMGSimBuildFrame(69, {"1", "bob", "hello", "2027-01-02 03:04:05", "0", "0000", "0000"});
  const auto times = [&] {
    std::size_t n = 0;
    for (std::size_t at = answers.find(delivered); at != std::string::npos; at = answers.find(delivered, at + 1)) ++n;
    return n;
  };
  // Two copies mean the first sending plus at least one repeat, as the client never acknowledges.
  ASSERT_TRUE(PumpUntil([&] { return times() >= 2; }));
  link->Close();
  ASSERT_TRUE(PumpUntil([&] { return gateway.GetConnectionCount() == 0; }));
  // However often it was sent, the message must return to the store once.
  ASSERT_EQ(gateway.GetStore("bob").size(), 1u);
  EXPECT_EQ(gateway.GetStore("bob")[0].Text, "hello");
}

}  // namespace
}  // namespace smskit
