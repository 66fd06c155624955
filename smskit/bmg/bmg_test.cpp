#include "smskit/bmg/bmg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "smskit/commconnect/comm.h"
#include "testing/test_bmg_session.h"

namespace smskit {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;
using test::Refusal;
using test::TBMGSession;

// Counts the bodies equal to `body`.
long Count(const std::vector<std::string>& bodies, const std::string& body) {
  return std::count(bodies.begin(), bodies.end(), body);
}

// Exposes what a client on the transport layer may use.
class TOpenBMG : public TBMGClient {
 public:
  using TBMGClient::ReceiveChunk;
};

TEST(BMGTransport, RepeatRequestsAndNoAnswer) {
  TBMGSession s;
  s.Client.Open();
  s.Client.SetRepeatCount(3);
  // NAK 0 9999 asks for a repeat: two of them, then the answer.
  s.Gateway.RepeatNext(2);
  const std::size_t paused = s.Clock.Pauses().size();
  EXPECT_EQ(s.Client.smCount(), 0);
  EXPECT_EQ(Count(s.Gateway.GetReceived(), "51\t"), 3);
  // Three attempts: each pauses 200 ms, the two failed ones RepeatTimeout (50 ms) more.
  const std::vector<unsigned> pauses = s.Clock.Pauses();
  EXPECT_EQ(std::vector<unsigned>(pauses.begin() + static_cast<std::ptrdiff_t>(paused), pauses.end()),
            (std::vector<unsigned>{200, 50, 200, 50, 200}));
  // The repeat requests were taken by the request, not handed to the application.
  std::vector<std::string> handed;
  s.Client.OnRxCommand = [&](TObject*, const std::string& cmd) { handed.push_back(cmd); };
  PumpUntil([] { return false; }, 100ms);
  EXPECT_TRUE(handed.empty());

  // Silence: every attempt waits RecTimeout, then the request fails.
  s.Client.SetRecTimeout(300);
  s.Gateway.SilenceNext(3);
  const std::size_t before = s.Gateway.GetReceived().size();
  EXPECT_EQ(Refusal([&] { s.Client.smCount(); }), "-1: Odpověď musí být \"ACK\" nebo NAK");
  EXPECT_EQ(s.ReceivedSince(before), (std::vector<std::string>{"51\t", "51\t", "51\t"}));
  // A slow answer within RecTimeout is still the answer; repeats beyond RepeatCount are refused.
  s.Gateway.SetAnswerDelay(150ms);
  EXPECT_EQ(s.Client.smCount(), 0);
  s.Gateway.SetAnswerDelay(0ms);
  s.Gateway.RepeatNext(3);
  EXPECT_EQ(Refusal([&] { s.Client.smCount(); }), "-1: Odpověď musí být \"ACK\" nebo NAK");
  // RepeatCount 0 still sends once.
  s.Client.SetRepeatCount(0);
  EXPECT_EQ(s.Client.smCount(), 0);
  EXPECT_TRUE(s.Gateway.GetViolations().empty()) << s.Gateway.GetViolations().front();
}

TEST(BMGTransport, NakErrorTexts) {
  TBMGSession s;
  s.Client.Open();
  struct Case {
    int Nak;
    std::string Expected;
  };
  const Case cases[] = {
      {.Nak = 7021, .Expected = "7021: Profil nebyl nalezen (7021)"},
      {.Nak = 7001, .Expected = "7001: Obecná chyba při práci s profilem (7001)"},
      {.Nak = 8888, .Expected = "8888: GATE není aktivní (8888)"},
      {.Nak = 4711, .Expected = "4711: Neznámá chyba: 4711"},
      {.Nak = 12, .Expected = "12: Neznámá chyba: 0012"},
  };
  for (const Case& c : cases) {
    s.Gateway.NakNext(72, c.Nak);
    EXPECT_EQ(Refusal([&] { s.Client.smDeleteProfile("p"); }), c.Expected);
    EXPECT_EQ(s.Client.GetLastNakCommand(), 72);
    EXPECT_EQ(s.Client.GetLastNakCode(), c.Nak);
  }
  // An inactive gateway refuses everything with 8888.
  s.Gateway.SetActive(false);
  EXPECT_EQ(Refusal([&] { s.Client.smCount(); }), "8888: GATE není aktivní (8888)");
  EXPECT_FALSE(s.Client.smTestConnection());
  s.Gateway.SetActive(true);
  EXPECT_TRUE(s.Client.smTestConnection());
}

TEST(BMGTransport, ReceivedDatagramsAreValidatedAndDeliveredOnesAcknowledged) {
  // Before the session: the event thread may still raise a handler while the session closes.
  std::vector<std::string> before, handed;
  std::mutex beforeLock;  // the event thread raises OnRxCommandBeforeAcknowledge
  std::string chars;
  TBMGSession s;
  s.Client.OnRxCommandBeforeAcknowledge = [&](TObject*, const std::string& cmd, bool&) {
    std::lock_guard<std::mutex> hold(beforeLock);
    before.push_back(cmd);
  };
  s.Client.OnRxCommand = [&](TObject*, const std::string& cmd) { handed.push_back(cmd); };
  s.Client.OnRxChar = [&](TObject*, char c) { chars += c; };
  s.Client.Open();
  s.Client.smRetrieveAut(true);

  // A DELIVERED datagram is acknowledged with 69 and 0000, then reaches OnRxCommand.
  s.Gateway.Arrive(test::kBMGUser, TBMGSimMessage{.OA = "777", .Text = "hi"});
  ASSERT_TRUE(PumpUntil([&] { return !handed.empty(); }));
  const std::string delivered = "69\t777\talice\thi\t2027-01-02 03:04:05\t0\t0000\t0000\t";
  EXPECT_EQ(handed, std::vector<std::string>{delivered});
  {
    std::lock_guard<std::mutex> hold(beforeLock);
    EXPECT_EQ(before.back(), delivered);  // every datagram, the answers too
  }
  ASSERT_TRUE(s.Gateway.WaitFor([](const auto& r) { return r.back() == "00\t69\t0000\t"; }));
  EXPECT_NE(chars.find("\x02" "69\t777\t"), std::string::npos);
}

// An answer with a wrong checksum is dropped ("Bad check sum" on channel 3, no ACK); the request
// repeats and takes the next one.
TEST(BMGTransport, BadChecksumsAreDroppedAndLogged) {
  TBMGSession s;
  s.Client.Open();
  s.Gateway.BadCheckSumNext(1);
  const std::size_t from = s.Gateway.GetReceived().size();
  EXPECT_EQ(s.Client.smCount(), 0);
  EXPECT_EQ(s.ReceivedSince(from), (std::vector<std::string>{"51\t", "51\t"}));
  EXPECT_NE(s.Log.All().find("3:Bad check sum"), std::string::npos);
  // Channels 1 and 2 show the control bytes by name.
  EXPECT_NE(s.Log.All().find("1:<STX>51<TAB>"), std::string::npos) << s.Log.All();
  EXPECT_NE(s.Log.All().find("2:<STX>61<TAB>0000<TAB>"), std::string::npos) << s.Log.All();
}

TEST(BMGTransport, DatagramsNoRequestTookGoToTheApplicationInOrder) {
  TBMGSession s;
  std::vector<std::string> handed;
  s.Client.OnRxCommand = [&](TObject*, const std::string& cmd) { handed.push_back(cmd); };
  s.Client.Open();
  // A NAK naming another command does not end the request; it reaches OnRxCommand afterwards.
  s.Gateway.PrefaceNext(99, {"72", "7021"});
  EXPECT_EQ(s.Client.smCount(), 0);
  ASSERT_TRUE(PumpUntil([&] { return handed.size() == 1; }));
  EXPECT_EQ(handed[0], "99\t72\t7021\t");
  // Two datagrams in one chunk while nothing is pending: both arrive, in order.
  s.Gateway.Inject({{61, {"0001"}}, {80, {"team"}}});
  ASSERT_TRUE(PumpUntil([&] { return handed.size() == 3; }));
  EXPECT_EQ(handed[1], "61\t0001\t");
  EXPECT_EQ(handed[2], "80\tteam\t");
  EXPECT_EQ(s.Client.CommandCount(), 0);
  // A handler that raises keeps its datagram for the next hand-over.
  int calls = 0;
  s.Client.OnRxCommand = [&](TObject*, const std::string& cmd) {
    if (++calls == 1) throw std::runtime_error("not now");
    handed.push_back(cmd);
  };
  s.Gateway.Inject({{61, {"0002"}}});
  ASSERT_TRUE(PumpUntil([&] { return calls == 1; }));
  s.Gateway.Inject({{61, {"0003"}}});
  ASSERT_TRUE(PumpUntil([&] { return handed.size() == 5; }));
  EXPECT_EQ(handed[3], "61\t0002\t");
  EXPECT_EQ(handed[4], "61\t0003\t");
  // A datagram marked processed before its acknowledgement is kept from the buffer.
  s.Client.OnRxCommandBeforeAcknowledge = [](TObject*, const std::string&, bool& processed) { processed = true; };
  s.Gateway.Inject({{61, {"0004"}}});
  s.Gateway.Inject({{61, {"0005"}}});
  PumpUntil([] { return false; }, 200ms);
  EXPECT_EQ(handed.size(), 5u);
  s.Client.OnRxCommandBeforeAcknowledge = nullptr;  // else the log-out's answer is kept away too
}

TEST(BMGTransport, ADroppedConnectionFailsTheRequestAndTheClose) {
  TBMGSession s;
  s.Client.Open();
  s.Gateway.DropConnections();
  ASSERT_TRUE(PumpUntil([&] { return s.Link.GetPeerGone(); }));
  EXPECT_THROW(s.Client.smCount(), EComError);
  EXPECT_FALSE(s.Client.GetIsBusy());
  s.Client.Close();  // the log-out fails quietly; the transport is given back
  EXPECT_FALSE(s.Client.GetActive());
  EXPECT_FALSE(s.Link.GetDontSynchronize());
}

TEST(BMGTransport, GarbageAndOverlongFramesCostNothing) {
  test::TChunkLogger log;
  log.Open();
  TOpenBMG client;
  client.SetLogger(&log);
  std::vector<std::string> handed;
  client.OnRxCommand = [&](TObject*, const std::string& cmd) { handed.push_back(cmd); };
  client.ReceiveChunk(std::string(200000, 'x'));  // no STX at all
  client.ReceiveChunk("\x02" + std::string(100000, 'y'));  // never ended
  client.ReceiveChunk(BMGFrame("61\t0007\t"));
  ASSERT_TRUE(PumpUntil([&] { return handed.size() == 1; }));
  EXPECT_EQ(handed[0], "61\t0007\t");
  const std::vector<std::string> chunks = log.Get();
  EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "3:Unterminated datagram over 65536 bytes dropped"), 1);
}

TEST(BMGTransport, OverASerialLine) {
  test::TScratchDir dir{"smskit-bmg"};
  test::TChunkLogger log;
  log.Open();
  TBMGSim gateway;
  gateway.AddUser(test::kBMGUser, test::kBMGPassword);
  gateway.ServePty();
  TComm port;
  port.SetLockDirectory(dir.String());
  port.SetDeviceName(gateway.GetDevicePath());
  TBMGClient client;
  client.SetComDevice(&port);
  client.SetLogger(&log);
  client.GetParams().SetValue("USER", test::kBMGUser);
  client.GetParams().SetValue("PASSWORD", test::kBMGPassword);
  client.Open();
  EXPECT_EQ(client.GetServerVersion(), 0x0114);
  client.smSubmit("123", "over the line");
  gateway.Arrive(test::kBMGUser, TBMGSimMessage{.OA = "999", .Text = "back"});
  EXPECT_EQ(client.smCount(), 1);
  EXPECT_EQ(client.smRetrieve()->Text, "back");
  client.Close();
  EXPECT_TRUE(port.GetActive());  // closing leaves the transport open
  EXPECT_FALSE(port.GetDontSynchronize());
  port.Close();
  EXPECT_EQ(gateway.GetReceived().back(), "02\t");
  EXPECT_TRUE(gateway.GetViolations().empty()) << gateway.GetViolations().front();
}

}  // namespace
}  // namespace smskit
