#include "smskit/emi/emi_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/smsc/smsc_sim.h"
#include "smskit/commconnect/comm.h"
#include "smskit/connect/helpers.h"
#include "smskit/connect/logger.h"
#include "smskit/netconnect/tcp_client.h"
#include "testing/test_chunk_logger.h"
#include "testing/test_clock.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;

constexpr const char* kUser = "0612345";
constexpr const char* kPassword = "s3cret!";

// Keeps every chunk logged, by channel.
class TRecordingLogger : public test::TChunkLogger {
 public:
  TRecordingLogger() : TChunkLogger(true) { Open(); }
};

enum class TRoad { Tcp, Pty };

// A simulated centre, a transport to it and a client on the transport, with the prescribed
// pauses on a recording clock.
struct TCentreLink {
  explicit TCentreLink(TRoad road, TSMSCConfig config = Config()) : Centre(config) {
    if (road == TRoad::Tcp) {
      Centre.ListenTCP();
      auto tcp = std::make_unique<TTCPClient>();
      tcp->SetHost(Centre.GetHost());
      tcp->SetPort(Centre.GetPort());
      Transport = std::move(tcp);
    } else {
      Centre.ServePty();
      auto comm = std::make_unique<TComm>();
      comm->SetDeviceName(Centre.GetDevicePath());
      comm->SetLockDirectory(LockDir.String());
      Transport = std::move(comm);
    }
    Client.SetComDevice(Transport.get());
    Client.GetParams().SetValue("USER", kUser);
    Client.GetParams().SetValue("PASSWORD", kPassword);
    Client.GetParams().SetValue("SMT_INT_PREFIX", "00");
    Client.SetRecTimeout(2000);
    Client.OnRxCommand = [this](TObject*, std::uint8_t OT, std::uint8_t, bool result, const std::string& data) {
      Commands.push_back({OT, result, data});
    };
  }
  ~TCentreLink() {
    Client.Close();
    Client.SetComDevice(nullptr);
  }

  static TSMSCConfig Config() {
    TSMSCConfig c;
    c.User = kUser;
    c.Password = kPassword;
    return c;
  }

  struct TCommand {
    int OT;
    bool Result;
    std::string Data;
  };
  // The received operations of one type that reached OnRxCommand.
  std::vector<std::string> Operations(int ot) const {
    std::vector<std::string> out;
    for (const TCommand& c : Commands)
      if (c.OT == ot && !c.Result) out.push_back(c.Data);
    return out;
  }
  std::size_t ResultsAtCentre(int ot) const {
    std::size_t n = 0;
    for (const TSMSCReceived& r : Centre.Received()) n += r.Result && r.OT == ot;
    return n;
  }

  test::TRecordingClock Clock;
  test::TScratchDir LockDir{"smskit-emi"};
  TSMSCSimulator Centre;
  std::unique_ptr<TCommunicationConnection> Transport;
  TEMIClient Client;
  std::vector<TCommand> Commands;  // on the main thread only
};

class ClientAgainstCentre : public ::testing::TestWithParam<TRoad> {};

INSTANTIATE_TEST_SUITE_P(Roads, ClientAgainstCentre, ::testing::Values(TRoad::Tcp, TRoad::Pty),
                         [](const auto& info) { return info.param == TRoad::Tcp ? "Tcp" : "Pty"; });

TEST_P(ClientAgainstCentre, LogInSubmitNotificationDeliveryAndKeepAlive) {
  TCentreLink link(GetParam());
  TEMIClient& client = link.Client;
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"SMSC_KEEPALIVE_CMD", "52"}, {"SMSC_KEEPALIVE_OA", "#5555"}, {"SMSC_KEEPALIVE_DA", "#5555"},
           {"SMSC_KEEPALIVE_TEXT", "KEEPALIVE"}})
    client.GetParams().SetValue(name, value);
  client.Open();
  ASSERT_TRUE(client.GetActive());
  EXPECT_TRUE(client.smTestConnection());

  const TDateTime scts = client.smSubmit("+441234567890", "Hello", false, 255, 0, 1, 0, 0);
  EXPECT_GT(scts, 40000.0);
  ASSERT_TRUE(PumpUntil([&] { return !link.Operations(53).empty(); }));
  const auto note = GetDeliveryNotificationItem(link.Operations(53)[0]);
  EXPECT_EQ(note->AdC, "+441234567890");
  EXPECT_EQ(note->Dst, 0);
  EXPECT_DOUBLE_EQ(note->SCTS, scts);

  link.Centre.Deliver("441234567890", kUser, "Hi there");
  ASSERT_TRUE(PumpUntil([&] { return !link.Operations(52).empty(); }));
  const auto sm = GetDeliverySMItem(link.Operations(52)[0]);
  EXPECT_EQ(sm->OAdC, "+441234567890");
  EXPECT_EQ(DeliveredText(*sm), "Hi there");

  // The centre's keep-alive is acknowledged but reaches no handler.
  link.Centre.SendKeepAlive();
  ASSERT_TRUE(PumpUntil([&] { return link.ResultsAtCentre(52) == 2 && link.Centre.Unacknowledged() == 0; }));
  ASSERT_TRUE(PumpUntil([&] { return client.GetCommandBufferCount() == 0; }));
  EXPECT_EQ(link.Operations(52).size(), 1u) << link.Operations(52).back();
  EXPECT_EQ(link.ResultsAtCentre(53), 1u);
  EXPECT_EQ(link.Centre.Violations(), std::vector<std::string>());
}

TEST_P(ClientAgainstCentre, RefusedLogInCarriesTheCentresErrorText) {
  TCentreLink link(GetParam());
  bool ownHandlerCalled = false;
  link.Transport->OnRxChar = [&](TObject*, int) { ownHandlerCalled = true; };
  link.Client.GetParams().SetValue("PASSWORD", "wrong");
  try {
    link.Client.Open();
    ADD_FAILURE() << "logged in";
  } catch (const EEMIError& e) {
    EXPECT_EQ(e.ErrorCode, 7);
    EXPECT_STREQ(e.what(), "07-Authentication failure");
  }
  EXPECT_FALSE(link.Client.GetActive());
  EXPECT_FALSE(link.Transport->GetActive());  // back as it was
  link.Transport->OnRxChar.Call(link.Transport.get(), 0);
  EXPECT_TRUE(ownHandlerCalled);
  EXPECT_EQ(link.Centre.Violations(), std::vector<std::string>());
}

TEST_P(ClientAgainstCentre, EveryFaultEndsInAnErrorOrARepeat) {
  const struct {
    const char* name;
    TSMSCFault fault;
    int attempts;       // submits the centre saw
    int errorCode;      // 0: accepted; -2: some transport error
  } cases[] = {
      {.name = "negative", .fault = {.Kind = sfkNak, .Code = 24}, .attempts = 1, .errorCode = 24},
      {.name = "silence", .fault = {.Kind = sfkSilence}, .attempts = 2, .errorCode = 0},
      {.name = "slow", .fault = {.Kind = sfkSlow, .Delay = 500ms}, .attempts = 2, .errorCode = 0},
      {.name = "bad checksum", .fault = {.Kind = sfkBadChecksum}, .attempts = 2, .errorCode = 0},
      {.name = "wrong TRN", .fault = {.Kind = sfkWrongTRN}, .attempts = 2, .errorCode = 0},
      // A connection is closed; a pseudo-terminal cannot be hung up, so the centre forgets the
      // session instead and refuses the repeat (04, not logged in).
      {.name = "dropped inside the answer", .fault = {.Kind = sfkDropMidDatagram}, .attempts = 1,
       .errorCode = GetParam() == TRoad::Tcp ? -2 : 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCentreLink link(GetParam());
    TRecordingLogger logger;
    link.Client.SetLogger(&logger);
    link.Client.SetRecTimeout(300);
    link.Client.Open();
    link.Centre.InjectFault(c.fault);
    try {
      link.Client.smSubmit("0698765", "x", false, 255, 0, 0, 0, 0);
      EXPECT_EQ(c.errorCode, 0);
    } catch (const EEMIError& e) {
      EXPECT_EQ(e.ErrorCode, c.errorCode) << e.what();
      if (c.errorCode == 24) {
        EXPECT_STREQ(e.what(), "24-Message too long");
      }
    } catch (const EComError& e) {
      EXPECT_EQ(c.errorCode, -2) << e.what();
      EXPECT_NE(std::string(e.what()).find("closed by the peer"), std::string::npos) << e.what();
    }
    if (c.errorCode == 4) {
      EXPECT_EQ(link.Centre.CountReceived(51), 2u);
    } else {
      EXPECT_EQ(link.Centre.CountReceived(51), static_cast<std::size_t>(c.attempts));
    }
    if (c.fault.Kind == sfkBadChecksum) {
      EXPECT_NE(logger.All().find("/3: Bad check sum"), std::string::npos);
    }
    EXPECT_EQ(link.Centre.Violations(), std::vector<std::string>());
    link.Client.Close();
    link.Client.SetLogger(nullptr);
  }
}

TEST_P(ClientAgainstCentre, UCS2TextComesBackWhole) {
  TCentreLink link(GetParam());
  link.Client.Open();
  TEMISubmitMessage m;
  m.Destination = kUser;  // to itself: the centre delivers it back
  TextSubmit("Привет, мир ✓", m);
  link.Client.smSubmitMessage(m);
  ASSERT_TRUE(PumpUntil([&] { return !link.Operations(52).empty(); }));
  EXPECT_EQ(DeliveredText(*GetDeliverySMItem(link.Operations(52)[0])), "Привет, мир ✓");
  EXPECT_EQ(link.Centre.Violations(), std::vector<std::string>());
}

TEST(ClientAgainstCentreFaults, FloodOfDeliveriesArrivesWhole) {
  TSMSCConfig config = TCentreLink::Config();
  config.RepeatInterval = 300ms;
  TCentreLink link(TRoad::Tcp, config);
  link.Client.Open();
  constexpr int kFlood = 150;
  link.Centre.Flood(kFlood, "4477", kUser);
  std::set<std::string> texts;
  ASSERT_TRUE(PumpUntil([&] {
    for (const std::string& d : link.Operations(52)) texts.insert(GetDeliverySMItem(d)->Msg);
    link.Commands.clear();
    return texts.size() == kFlood && link.Centre.Unacknowledged() == 0;
  })) << texts.size();
  EXPECT_EQ(*texts.begin(), "flood 1");
  EXPECT_EQ(link.Centre.Violations(), std::vector<std::string>());
}

TEST(EMIClientTest, NoAnswerGivesFiveAttemptsThenTheError) {
  TCentreLink link(TRoad::Tcp);
  link.Client.SetRecTimeout(100);
  link.Client.Open();
  link.Clock.Clear();
  link.Centre.InjectFault({.Kind = sfkSilence}, 5);
  try {
    link.Client.SendKeepAlive();
    ADD_FAILURE() << "answered";
  } catch (const EEMIError& e) {
    EXPECT_EQ(e.ErrorCode, -1);
    EXPECT_STREQ(e.what(), "Expected server answer is \"ACK\" or \"NAK\"");
  }
  EXPECT_EQ(link.Centre.CountReceived(31), 5u);
  // 200 ms after every attempt, the repeat pause between them.
  EXPECT_EQ(link.Clock.Pauses(), (std::vector<unsigned>{200, 500, 200, 500, 200, 500, 200, 500, 200}));
  EXPECT_FALSE(link.Client.GetIsBusy());
  EXPECT_TRUE(link.Client.SendKeepAlive());  // the centre answers again
}

TEST(EMIClientTest, FlowControlDropsOperationsFromFiftyWaitingButStoresResults) {
  TSMSCConfig config = TCentreLink::Config();
  config.RepeatInterval = 60s;  // the dropped one is not sent again during the test
  TCentreLink link(TRoad::Tcp, config);
  link.Client.Open();
  link.Clock.Clear();
  link.Centre.Flood(51, "4477", kUser);
  // Nothing is pumped here: the main thread takes nothing out of the buffer.
  ASSERT_TRUE(link.Centre.WaitFor([&] { return link.ResultsAtCentre(52) == 50; }, test::kPumpDeadline));
  // A request from another thread is answered after the 51st delivery on the same stream: its
  // result is still stored.
  bool answered = false;
  std::thread request([&] { answered = link.Client.SendKeepAlive(); });
  request.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(link.Client.GetCommandBufferCount(), 50);
  EXPECT_EQ(link.Centre.Unacknowledged(), 1u);
  const auto pauses = link.Clock.Pauses();
  EXPECT_NE(std::find(pauses.begin(), pauses.end(), 1000u), pauses.end());
  ASSERT_TRUE(PumpUntil([&] { return link.Operations(52).size() == 50; }));
}

TEST(EMIClientTest, LogsInWithoutShowingThePasswordAnywhere) {
  TRecordingLogger logger;
  {
    TCentreLink link(TRoad::Tcp);
    link.Client.SetLogger(&logger);
    link.Client.SetLogName("emi");
    link.Transport->SetLogger(&logger);
    link.Transport->SetLogName("tcp");
    link.Client.Open();
    link.Client.Close();
    link.Client.GetParams().SetValue("PASSWORD", std::string(kPassword) + "x");
    try {
      link.Client.Open();
    } catch (const EEMIError& e) {
      EXPECT_EQ(std::string(e.what()).find(kPassword), std::string::npos);
    }
    link.Client.SetLogger(nullptr);
    link.Transport->SetLogger(nullptr);
  }
  const std::string all = logger.All();
  EXPECT_EQ(all.find(kPassword), std::string::npos);
  EXPECT_EQ(all.find(Bin2Hex(kPassword)), std::string::npos);
  EXPECT_NE(all.find("emi/1: <STX>00/00056/O/60/0612345/6/5/1/**************//0100//////9D<ETX>"), std::string::npos) << all;
  EXPECT_NE(all.find("tcp/1: \x02" "00/00056/O/60/0612345/6/5/1/**************//0100//////9D\x03"), std::string::npos);
}

TEST(EMIClientTest, OpensWithoutLogInOrKeepAliveWhenBothAreOff) {
  TSMSCConfig config;
  TCentreLink link(TRoad::Tcp, config);
  link.Client.GetParams().SetValue("USER", "");
  link.Client.GetParams().SetValue("SMT_KEEPALIVE_CMD", "99");
  link.Client.Open();
  EXPECT_TRUE(link.Client.GetActive());
  EXPECT_TRUE(link.Centre.Received().empty());
}

TEST(EMIClientTest, WindowedSubmitsReportEachOutcomeOnTheMainThread) {
  TCentreLink link(TRoad::Tcp);
  link.Client.SetRecTimeout(300);
  link.Client.SetSubmitWindow(10);
  link.Client.Open();
  std::vector<TEMISubmitResult> results;
  bool offMain = false;
  link.Client.OnSubmitResult = [&](TObject*, const TEMISubmitResult& r) {
    offMain |= !IsMainThread();
    results.push_back(r);
  };
  std::vector<bool> busy;
  link.Client.OnBusyChanged = [&](TObject*, bool b) { busy.push_back(b); };
  link.Centre.InjectFault({.Kind = sfkNak, .Code = 24});
  link.Centre.InjectFault({.Kind = sfkSilence});
  constexpr int kCount = 30;
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < kCount; ++i) {
    TEMISubmitMessage m;
    m.Destination = "0698765";
    m.Msg = "message " + std::to_string(i);
    ids.push_back(link.Client.SubmitAsync(m));
  }
  ASSERT_TRUE(PumpUntil([&] { return results.size() == kCount; }));
  EXPECT_FALSE(offMain);
  EXPECT_EQ(link.Client.GetPendingSubmits(), 0);
  int accepted = 0;
  std::set<std::uint64_t> seen;
  for (const TEMISubmitResult& r : results) {
    seen.insert(r.Id);
    if (r.Accepted) {
      ++accepted;
      EXPECT_GT(r.SCTS, 40000.0);
    } else {
      EXPECT_EQ(r.ErrorCode, 24);
      EXPECT_EQ(r.ErrorText, "24-Message too long");
    }
  }
  EXPECT_EQ(accepted, kCount - 1);
  EXPECT_EQ(seen, std::set<std::uint64_t>(ids.begin(), ids.end()));
  EXPECT_EQ(link.Centre.CountReceived(51), kCount + 1u);  // the silent one was sent again
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  // Several were in flight at once: TRNs beyond 01 were used.
  std::set<int> trns;
  for (const TSMSCReceived& r : link.Centre.Received())
    if (!r.Result && r.OT == 51) trns.insert(r.TRN);
  EXPECT_GT(trns.size(), 1u);
  EXPECT_EQ(trns.count(0), 0u);
  EXPECT_EQ(link.Centre.Violations(), std::vector<std::string>());
}

}  // namespace
}  // namespace smskit
