#include "smskit/gsm/gsm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/connect/logger.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/format.h"
#include "testing/test_clock.h"
#include "testing/test_gsm_link.h"
#include "testing/test_gsm_session.h"

namespace smskit {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

using test::PumpUntil;

std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EGSMError& e) {
    return e.what();
  }
  return "(no EGSMError)";
}

// The simulated modem's session, with a logger on the port that records the raw bytes.
class GSMSession : public test::TGSMSessionTest {
 protected:
  void SetUp() override {
    TGSMSessionTest::SetUp();
    Logger.SetLogFlags({lfInsertName, lfInsertChannel, lfDivideChannels});
    Logger.SetLogFile((TempDir / "port.log").string());
    Logger.Open();
    Port.SetLogger(&Logger);
  }
  void Start(TGSMEquipment eq, TModemConfig config = {}) { StartSimulator(eq, config); }
  void TearDown() override {
    TGSMSessionTest::TearDown();
    Port.SetLogger(nullptr);
    Logger.Close();
  }
  // Short waits, so that the paths without an answer end soon.
  void QuickTimeouts(int repeats = 2) {
    GSM.SetRecTimeout(300);
    GSM.SetRepeatTimeout(50);
    GSM.SetRepeatCount(repeats);
  }
  Lines Log() const { return Sim->GetLog(); }
  // Everything the port's log file holds.
  std::string PortLog() const { return test::ReadFile(TempDir / "port.log"); }

  TFileLogger Logger;
};

// ---- the open sequence of every model

struct OpenCase {
  TGSMEquipment Equipment;
  std::uint8_t Format;
  bool ExtendedErrors;
  TGSMUnsolicitedIndications Indications;
  Lines Commands;
  std::string Storage;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << GSMEquipmentShortName[c.Equipment]; }

const Lines kPIN = {"AT+CPIN?"};
const Lines kWind = {"AT+WIND=12", "AT+CPIN?"};
const Lines kCREG = {"AT+CREG?", "AT+CREG=1"};

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

Lines Tail(std::uint8_t format, Lines extra = {}, std::string cnmi = "2,0,0,0,1") {
  Lines t = {"AT+CPMS?", "AT+CSMS?", "AT+CSCA=\"\"", Format("AT+CMGF=%d", format)};
  t.insert(t.end(), extra.begin(), extra.end());
  t.push_back("AT+CNMI=?");
  t.push_back("AT+CNMI=" + cnmi);
  return t;
}

const OpenCase kOpenCases[] = {
    {eqA1, 0, false, {}, Join({{"ATE1"}, kPIN, kCREG, Tail(0)}), "\"SM\""},
    {eqM1, 0, false, {}, Join({{"ATE1"}, kPIN, kCREG, Tail(0)}), "\"SM\""},
    {eqM20, 0, false, {}, Join({{"ATE1"}, kPIN, kCREG, Tail(0, {"AT+CSMS=0"})}), "\"SM\""},
    {eqGM12, 0, false, {}, Join({{"ATE1"}, kPIN, kCREG, Tail(0)}), "\"ME\""},
    {eqNokia6210, 0, false, {}, Join({{"ATE1"}, kCREG, Tail(0)}), "\"SM\""},
    {eqNokia6650, 0, false, {}, Join({{"ATE1"}, kCREG, Tail(0)}), "\"MT\""},
    {eqNokia9110, 1, false, {}, Join({{"ATE1"}, Tail(1, {"AT+CSDH=1"})}), "\"SM\""},
    {eqM35, 0, false, {}, Join({{"ATE1"}, kPIN, kCREG, Tail(0, {"AT+CSMS=1"})}), "\"SM\""},
    {eqS25, 0, false, {}, Join({{"ATE1"}, kPIN, kCREG, Tail(0)}), "\"SM\""},
    {eqT260, 0, false, {}, Join({{"ATE1"}, {"AT+CSQ"}, Tail(0)}), "\"SM\""},
    {eqWaveCom, 0, false, {}, Join({{"ATE1"}, kWind, kCREG, Tail(0)}), "\"SM\""},
    {eqTC35, 0, false, {}, Join({{"ATE1"}, kPIN, kCREG, Tail(0)}), "\"SM\""},
    {eqFasttrack, 0, false, {}, Join({{"ATE1"}, kWind, kCREG, Tail(0)}), "\"SM\""},
    // Text mode, extended errors and indications where the models differ.
    {eqM35, 1, true, {uindSMSDeliver, uindSMSStatusReport},
     Join({{"ATE1"}, kPIN, kCREG, Tail(1, {"AT+CSMS=1", "AT+CSDH=1", "AT+CMEE=1"}, "2,2,0,1,1")}), "\"SM\""},
    {eqT260, 0, true, {uindSMSDeliver, uindSMSStatusReport, uindOnlyIndication},
     Join({{"ATE1"}, {"AT+CSQ"}, Tail(0, {"AT+CMEE=1"}, "2,1,0,2,1")}), "\"SM\""},
    {eqTC35, 1, true, {uindCellBroadcast}, Join({{"ATE1"}, kPIN, kCREG, Tail(1, {"AT+CSDH=1"}, "2,0,2,0,1")}),
     "\"SM\""},
};

class GSMOpen : public GSMSession, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(GSMOpen, SendsTheModelsSequence) {
  const OpenCase& c = GetParam();
  Start(c.Equipment);
  GSM.SetSMSFormat(c.Format);
  GSM.ExtendedErrorMsg = c.ExtendedErrors;
  GSM.SetUnsolicitedIndication(c.Indications);
  GSM.Open();
  EXPECT_TRUE(GSM.GetActive());
  EXPECT_EQ(Log(), c.Commands);
  EXPECT_EQ(GSM.GetStorageName(), c.Storage);
  EXPECT_EQ(GSM.GetUnsolicitedIndication(), c.Indications);
  EXPECT_FALSE(GSM.GetIsBusy());
}

INSTANTIATE_TEST_SUITE_P(Models, GSMOpen, ::testing::ValuesIn(kOpenCases),
                         [](const ::testing::TestParamInfo<OpenCase>& info) {
                           return std::string(GSMEquipmentShortName[info.param.Equipment]) + "_" +
                                  std::to_string(info.index);
                         });

// ---- the AT engine against the device

TEST_F(GSMSession, AnswerLinesEchoAndFinalResult) {
  Start(eqTC35);
  GSM.Open();
  Sim->SetChunking(3);  // every answer in pieces of three bytes
  TStringList answer;
  EXPECT_EQ(GSM.SendATCommand("AT+CPMS?", TATFlags::FromByte(0x13), &answer), 0);
  ASSERT_EQ(answer.GetCount(), 1);
  EXPECT_EQ(answer[0].substr(0, 5), "\"SM\",");

  answer.Clear();
  EXPECT_EQ(GSM.SendATCommand("AT+CGMI", TATFlags::FromByte(0x03), &answer), 0);
  EXPECT_EQ(answer.GetText(), "SIEMENS\n");

  // A failed attempt's answer lines do not stay in the list when the command is repeated.
  Sim->SetChunking(0);
  TModemReply failOnce;
  failOnce.Match = "AT+CPMS?";
  failOnce.Answer = "\r\n+CPMS: \"XX\",1,1\r\n\r\nERROR\r\n";
  Sim->AddReply(failOnce);
  GSM.SetRepeatTimeout(50);
  answer.Clear();
  answer.Add("mine");
  EXPECT_EQ(GSM.SendATCommand("AT+CPMS?", TATFlags::FromByte(0x13), &answer), 0);
  ASSERT_EQ(answer.GetCount(), 2);
  EXPECT_EQ(answer[0], "mine");
  EXPECT_EQ(answer[1].substr(0, 5), "\"SM\",");

  // A RING in the middle of the answer neither ends the command nor is an answer line; it and the
  // lines of the completed commands reach OnUnsolicitedLine once the main loop runs.
  Sim->SetChunking(0);
  TModemReply ring;
  ring.Match = "AT+CSQ";
  ring.Before = "\r\nRING\r\n";
  Sim->AddReply(ring);
  answer.Clear();
  Drain();
  Unsolicited.clear();
  EXPECT_EQ(GSM.SendATCommand("AT+CSQ", TATFlags::FromByte(0x13), &answer), 0);
  EXPECT_EQ(answer.GetText(), "20,99\n");
  EXPECT_TRUE(Unsolicited.empty());
  ASSERT_TRUE(PumpUntil([&] { return Unsolicited.size() >= 4; }));
  EXPECT_EQ(Unsolicited, (Lines{"AT+CSQ", "RING", "+CSQ: 20,99", "OK"}));
}

TEST_F(GSMSession, DeviceErrorsAfterTheRepeats) {
  Start(eqTC35);
  GSM.Open();
  QuickTimeouts(3);
  Sim->ClearLog();
  Sim->AnswerWith("AT+CMGD=1", "+CMS ERROR: 500", 0);
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT+CMGD=1", TATFlags::FromByte(0x01)); }),
            "+CMS ERROR: 500 \"Unknown error\" was returned on AT command: AT+CMGD=1");
  EXPECT_EQ(Log(), (Lines{"AT+CMGD=1", "AT+CMGD=1", "AT+CMGD=1"}));

  // Without flag 0x01 the error is the caller's: the code comes back after one attempt.
  Sim->ClearLog();
  EXPECT_EQ(GSM.SendATCommand("AT+CMGD=1", TATFlags::FromByte(0x04)), 4);
  EXPECT_EQ(ErrorOf([&] { GSM.CheckAT(4); }), "Error was returned: +CMS ERROR: 500");
  // Flag 0x40: an ERROR ends the command at once, without an exception.
  EXPECT_EQ(GSM.SendATCommand("AT+CMGD=1", TATFlags::FromByte(0x41)), 4);
  EXPECT_EQ(Log().size(), 2u);

  // A refusal that repeating cannot change is not repeated; the rest are.
  struct RefusalCase {
    const char* Result;
    std::size_t Attempts;
  } refusals[] = {
      {"+CMS ERROR: 304", 1}, {"+CMS ERROR: 321", 1}, {"+CME ERROR: 10", 1}, {"+CME ERROR: 21", 1},
      {"+CMS ERROR: 331", 3}, {"+CME ERROR: 100", 3}, {"ERROR", 3},
  };
  for (const RefusalCase& c : refusals) {
    Sim->ClearReplies();
    Sim->AnswerWith("AT+CMGD=1", c.Result, 0);
    Sim->ClearLog();
    EXPECT_THROW(GSM.SendATCommand("AT+CMGD=1", TATFlags::FromByte(0x01)), EGSMError) << c.Result;
    EXPECT_EQ(Log().size(), c.Attempts) << c.Result;
  }
  Sim->ClearReplies();

  Sim->AnswerWith("AT+CPMS?", "+CME ERROR: abc", 0);
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT+CPMS?", TATFlags::FromByte(0x13)); }),
            "+CME ERROR: abc was returned on AT command: AT+CPMS?");
  Sim->ClearReplies();

  Sim->ClearLog();
  Sim->Silence("AT+CSQ", 0);
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT+CSQ", TATFlags::FromByte(0x01)); }), "No reply on AT command: AT+CSQ");
  EXPECT_EQ(Log(), (Lines{"AT+CSQ", "AT+CSQ", "AT+CSQ"}));
  EXPECT_FALSE(GSM.GetIsBusy());

  // Flags 0 ask for nothing: no wait, result 0 even when the device keeps quiet.
  EXPECT_EQ(GSM.SendATCommand("AT+CSQ", TATFlags::FromByte(0)), 0);

  for (const char* bad : {"+CSQ", "", "  T+CSQ"})
    EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand(bad, TATFlags::FromByte(0x01)); }), "Bad AT command") << bad;
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT+CMGS=3", TATFlags::FromByte(0x1F)); }), "Bad PDU format");
}

TEST_F(GSMSession, TwoStageCommand) {
  Start(eqTC35);
  GSM.Open();
  QuickTimeouts(2);
  const std::string pdu = "0001000B915155214365F700000AE8329BFD4697D9EC37";
  Sim->ClearLog();
  TStringList answer;
  EXPECT_EQ(GSM.SendATCommand("AT+CMGS=22>" + pdu, TATFlags::FromByte(0x1F), &answer), 0);
  EXPECT_EQ(Log(), (Lines{"AT+CMGS=22", pdu + "\x1A"}));
  ASSERT_EQ(answer.GetCount(), 1);  // the echoed PDU is not an answer line
  EXPECT_EQ(answer[0].find_first_not_of("0123456789"), std::string::npos) << answer[0];

  // No prompt: the attempt fails and the whole command is tried again from its first stage.
  TModemReply noPrompt;
  noPrompt.Match = "AT+CMGS*";
  noPrompt.AtPrompt = true;
  noPrompt.Answer = "";
  noPrompt.Times = 0;
  Sim->AddReply(noPrompt);
  Sim->ClearLog();
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT+CMGS=22>" + pdu, TATFlags::FromByte(0x1F)); }),
            "No reply on AT command: AT+CMGS=22>" + pdu);
  EXPECT_EQ(Log(), (Lines{"AT+CMGS=22", "AT+CMGS=22"}));
}

// The device goes away while a command waits for it: the command fails at once, every later
// one too, and OnDeviceLost comes once on the main thread.
TEST_F(GSMSession, DeviceGoingAwayFailsTheCommandAtOnce) {
  Start(eqTC35);
  GSM.Open();
  GSM.SetRecTimeout(30000);  // the test would take minutes if the wait went on
  Drain();
  int lost = 0;
  bool onMain = false;
  GSM.OnDeviceLost = [&](TObject*) {
    ++lost;
    onMain = IsMainThread();
  };
  std::thread closer;
  Sim->Silence("AT+CSQ");
  Sim->SetLogHandler([&](const std::string& entry) {
    if (entry == "AT+CSQ") closer = std::thread([this] { Sim.reset(); });
  });
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT+CSQ", atfResultOK); }), "The device has gone away");
  closer.join();
  ASSERT_TRUE(PumpUntil([&] { return lost > 0; }));
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(GSM.GetDeviceLost());
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT", atfResultOK); }), "The device has gone away");
  EXPECT_EQ(lost, 1);
}

// Interrupt() from another thread ends the waiting command and fails the later ones until close.
TEST_F(GSMSession, InterruptEndsTheWaitingCommand) {
  Start(eqTC35);
  GSM.Open();
  GSM.SetRecTimeout(30000);
  Sim->Silence("AT+CSQ");
  Sim->SetLogHandler([&](const std::string& entry) {
    if (entry == "AT+CSQ") GSM.Interrupt();  // on the simulator's thread
  });
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT+CSQ", atfResultOK); }), "Interrupted");
  EXPECT_EQ(ErrorOf([&] { GSM.SendATCommand("AT", atfResultOK); }), "Interrupted");
  Sim->SetLogHandler(nullptr);
  GSM.Close();
  GSM.Open();
  EXPECT_EQ(GSM.SendATCommand("AT", atfResultOK), 0);
}

TEST_F(GSMSession, BusyChangesOncePerOuterOperation) {
  Start(eqTC35);
  std::vector<bool> changes;
  GSM.OnBusyChanged = [&](TObject*, bool busy) { changes.push_back(busy); };
  GSM.Open();
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  GSM.SendATCommand("AT", TATFlags::FromByte(0x01));
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

TEST_F(GSMSession, OnRxCharSeesEveryByteOnTheMainThread) {
  Start(eqTC35);
  GSM.Open();
  Drain();
  std::string seen;
  bool offMain = false;
  GSM.OnRxChar = [&](TObject*, char c) {
    seen += c;
    offMain |= !IsMainThread();
  };
  GSM.SendATCommand("AT+CGMM", TATFlags::FromByte(0x03));
  ASSERT_TRUE(PumpUntil([&] { return seen.find("OK\r\n") != std::string::npos; }));
  EXPECT_EQ(seen, "AT+CGMM\r\r\nTC35\r\n\r\nOK\r\n");
  EXPECT_FALSE(offMain);
}

TEST_F(GSMSession, EndlessGarbageIsDroppedAndNoted) {
  Start(eqTC35);
  GSM.Open();
  Drain();
  Unsolicited.clear();
  const std::string junk(8 * 1024, 'x');
  for (int i = 0; i < 5; ++i) Sim->Emit(junk);  // 40 KB without a line end
  Sim->EmitLine("RING");
  // The line after the garbage still arrives, and memory stayed bounded all along.
  ASSERT_TRUE(PumpUntil([&] { return !Unsolicited.empty(); }));
  EXPECT_EQ(Unsolicited, Lines{"RING"});
  EXPECT_LT(GSM.RxBufferLength(), static_cast<int>(kMaxATLine));
  EXPECT_NE(PortLog().find("dropped"), std::string::npos);
  EXPECT_EQ(GSM.SendATCommand("AT", TATFlags::FromByte(0x01)), 0);
}

// The receive path without a port: what a device could send while nobody reads.
class TProbeGSM : public TGSM {
 public:
  using TGSM::cmRxChar;
  using TGSM::ReceiveChunk;
};

TEST(GSMReceiveBuffer, StaysBoundedWhileNobodyReads) {
  TProbeGSM gsm;
  Lines lines;
  gsm.OnUnsolicitedLine = [&](TObject*, const std::string& line) { lines.push_back(line); };
  const std::string junk(4096, 'x');
  for (int i = 0; i < 768; ++i) gsm.ReceiveChunk(junk);  // 3 MB, no line end, nobody pumping
  EXPECT_LE(gsm.RxBufferLength(), 1 << 20);
  gsm.ReceiveChunk("\r\n+CUSD: 1\r\nRING\r\n");
  gsm.cmRxChar();
  EXPECT_EQ(lines, (Lines{"+CUSD: 1", "RING"}));  // the overlong run is dropped, not a line
  EXPECT_EQ(gsm.RxBufferLength(), 0);
}

// A message delivered directly, cut into two chunks at every position, each chunk parsed as it
// arrives: the header's CR and LF may come apart, the body may start a chunk.
TEST(GSMReceiveBuffer, DeliveredMessageCutAnywhere) {
  TSMSDeliver deliver;
  deliver.OA = "+15551234567";
  deliver.UD = "hello";
  test::TFakeGSMLink link(false);
  deliver.GSM = &link;
  const std::string pdu = deliver.GetPDU();
  const std::string stream =
      "\r\n+CMT: ," + std::to_string(pdu.size() / 2) + "\r\n" + pdu + "\r\nRING\r\n";
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    TProbeGSM gsm;
    std::vector<std::string> texts;
    Lines lines;
    gsm.OnUnsolicitedSMS = [&](TObject*, int, TSMS* sms) {
      if (auto* d = dynamic_cast<TSMSDeliver*>(sms)) texts.push_back(d->OA + " " + d->UD);
    };
    gsm.OnUnsolicitedLine = [&](TObject*, const std::string& line) { lines.push_back(line); };
    gsm.ReceiveChunk(stream.substr(0, cut));
    gsm.cmRxChar();
    gsm.ReceiveChunk(stream.substr(cut));
    gsm.cmRxChar();
    EXPECT_EQ(texts, std::vector<std::string>{"+15551234567 hello"}) << "cut at " << cut;
    EXPECT_EQ(lines, Lines{"RING"}) << "cut at " << cut;
  }
}

// ---- the PIN

struct PINCase {
  const char* Title;
  TGSMEquipment Equipment;
  std::string SimPIN;  // empty: READY
  TSimState State;
  std::string PIN;
  std::string Error;    // empty: the open succeeds
  int PINCommands;      // AT+CPIN= lines the device received
};

void PrintTo(const PINCase& c, std::ostream* os) { *os << c.Title; }

class GSMPIN : public GSMSession, public ::testing::WithParamInterface<PINCase> {};

TEST_P(GSMPIN, Paths) {
  const PINCase& c = GetParam();
  test::TRecordingClock clock;  // the PIN pause is seen, not waited out
  TModemConfig config;
  config.Pin = c.SimPIN;
  config.WindDelay = 300ms;
  Start(c.Equipment, config);
  if (c.State == simPuk) Sim->SetSimState(simPuk);
  GSM.SetPIN(c.PIN);
  GSM.SetRepeatTimeout(50);
  if (c.Error.empty()) {
    GSM.Open();
    EXPECT_TRUE(GSM.GetActive());
  } else {
    EXPECT_EQ(ErrorOf([&] { GSM.Open(); }), c.Error);
    EXPECT_FALSE(GSM.GetActive());
  }
  int pins = 0;
  for (const std::string& line : Log()) pins += line.rfind("AT+CPIN=", 0) == 0;
  EXPECT_EQ(pins, c.PINCommands);
  const std::vector<unsigned> pauses = clock.Pauses();
  const bool pinPause = std::find(pauses.begin(), pauses.end(), kPINPause) != pauses.end();
  EXPECT_EQ(pinPause, GSMEquipmentInfo(c.Equipment).PausePIN && c.PINCommands > 0 && c.Error.empty());
  if (!c.PIN.empty()) {
    EXPECT_EQ(PortLog().find(c.PIN), std::string::npos) << PortLog();
  }
  EXPECT_EQ(GSM.GetRecTimeout(), 6000);
}

const PINCase kPINCases[] = {
    {"ready", eqTC35, "", simReady, "97531", "", 0},
    {"pin", eqTC35, "97531", simPin, "97531", "", 1},
    {"pin_m1_pause", eqM1, "97531", simPin, "97531", "", 1},
    {"no_pin", eqTC35, "97531", simPin, "", "PIN required", 0},
    {"puk", eqTC35, "97531", simPuk, "97531", "PIN is not expected (SIM PUK)", 0},
    {"wrong_pin", eqA1, "97531", simPin, "24680",
     "+CME ERROR: 16 \"Incorrect password\" was returned on AT command: AT+CPIN=****", 1},
    {"wavecom", eqWaveCom, "97531", simPin, "97531", "", 1},
    {"fasttrack", eqFasttrack, "97531", simPin, "97531", "", 1},
};

INSTANTIATE_TEST_SUITE_P(Sim, GSMPIN, ::testing::ValuesIn(kPINCases),
                         [](const ::testing::TestParamInfo<PINCase>& info) { return std::string(info.param.Title); });

TEST_F(GSMSession, WaveComWaitsForWind4BeforeGoingOn) {
  TModemConfig config;
  config.Pin = "97531";
  config.WindDelay = 400ms;
  Start(eqWaveCom, config);
  GSM.SetPIN("97531");
  GSM.Open();
  // In the port's log the +WIND: 4 line arrives before AT+CREG? is sent.
  const std::string log = PortLog();
  const std::size_t wind = log.find("+WIND: 4");
  ASSERT_NE(wind, std::string::npos) << log;
  EXPECT_LT(wind, log.find("AT+CREG?"));
  // The indication itself is the open's, not the application's.
  Drain();
  for (const std::string& line : Unsolicited) EXPECT_NE(line, "+WIND: 4");
}

// A TGSM that notes the time-out of every wait for an answer.
class TWaitProbeGSM : public TGSM {
 public:
  std::vector<unsigned> Waits;

 protected:
  bool WaitAnswerEvent(unsigned timeoutMs) override {
    Waits.push_back(timeoutMs);
    return TGSM::WaitAnswerEvent(timeoutMs);
  }
};

TEST_F(GSMSession, LongPINTimeoutOnTheSlowSIMModels) {
  // The listed models wait kPINRecTimeout for the PIN, the others RecTimeout; the device answers
  // at once, the time-out the driver waits with is what is checked.
  for (TGSMEquipment eq : {eqM35, eqA1}) {
    TModemConfig config;
    config.Pin = "97531";
    Start(eq, config);
    TWaitProbeGSM gsm;
    gsm.SetCOMDevice(&Port);
    gsm.SetEquipment(eq);
    gsm.SetPIN("97531");
    gsm.SetRecTimeout(700);
    gsm.Open();
    EXPECT_TRUE(gsm.GetActive());
    const bool waitedLong = std::find(gsm.Waits.begin(), gsm.Waits.end(), kPINRecTimeout) != gsm.Waits.end();
    EXPECT_EQ(waitedLong, eq == eqM35) << GSMEquipmentShortName[eq];
    EXPECT_EQ(gsm.GetRecTimeout(), 700);
    gsm.Close();
    Port.Close();
  }
}

// The pauses of the engine and of the models, taken on the platform clock.
TEST_F(GSMSession, PausesAfterEveryAttemptAndBetweenRepeats) {
  Start(eqTC35);
  GSM.Open();
  QuickTimeouts(3);
  test::TRecordingClock clock;
  GSM.SendATCommand("AT", atfResultOK);
  EXPECT_EQ(clock.Pauses(), (std::vector<unsigned>{150}));
  clock.Clear();
  Sim->Silence("AT+CSQ", 0);
  EXPECT_THROW(GSM.SendATCommand("AT+CSQ", atfResultOK), EGSMError);
  EXPECT_EQ(clock.Pauses(), (std::vector<unsigned>{150, 50, 150, 50, 150}));
}

TEST_F(GSMSession, ModelsPauseAfterASendAndAfterARead) {
  struct Case {
    TGSMEquipment Equipment;
    std::vector<unsigned> Send, Read;
  } cases[] = {
      {eqTC35, {150, kSendPause}, {150, kReadPause}},
      {eqWaveCom, {150, kSendPause}, {150}},
      {eqA1, {150}, {150}},
  };
  for (const Case& c : cases) {
    Start(c.Equipment);
    GSM.Open();
    test::TRecordingClock clock;
    TSMSSubmit sms = test::HelloSubmit();
    GSM.SendSMS(sms);
    EXPECT_EQ(clock.Pauses(), c.Send) << GSMEquipmentShortName[c.Equipment];
    clock.Clear();
    // An empty slot: the read fails, and the pause after it is taken all the same.
    EXPECT_THROW(GSM.ReadSMS(1), EGSMError);
    EXPECT_EQ(clock.Pauses(), c.Read) << GSMEquipmentShortName[c.Equipment];
  }
}

TEST_F(GSMSession, ClosingGivesThePortBackAsItWas) {
  Start(eqTC35);
  int theirs = 0;
  Port.OnRxChar = [&](TObject*, int) { ++theirs; };
  Port.Open();
  EXPECT_FALSE(Port.GetDontSynchronize());
  GSM.Open();
  EXPECT_TRUE(Port.GetDontSynchronize());
  GSM.Close();
  EXPECT_TRUE(Port.GetActive());
  EXPECT_FALSE(Port.GetDontSynchronize());
  Sim->EmitLine("RING");
  EXPECT_TRUE(PumpUntil([&] { return theirs > 0; }));

  // A port that was closed is closed again.
  Port.Close();
  GSM.Open();
  GSM.Close();
  EXPECT_FALSE(Port.GetActive());
}

TEST_F(GSMSession, FailedOpenGivesThePortBack) {
  TModemConfig config;
  config.Pin = "97531";
  Start(eqTC35, config);
  EXPECT_EQ(ErrorOf([&] { GSM.Open(); }), "PIN required");
  EXPECT_FALSE(GSM.GetActive());
  EXPECT_FALSE(Port.GetActive());
  EXPECT_FALSE(GSM.GetIsBusy());
  TGSM unlinked;
  EXPECT_EQ(ErrorOf([&] { unlinked.Open(); }), "No assigned COM device");
}

// ---- properties

TEST_F(GSMSession, PropertySetters) {
  Start(eqTC35);
  // The format follows the model; a format the model cannot take is refused.
  GSM.SetEquipment(eqNokia9110);
  EXPECT_EQ(GSM.GetSMSFormat(), 1);
  GSM.SetEquipment(eqA1);
  EXPECT_EQ(GSM.GetSMSFormat(), 0);
  GSM.SetEquipment(eqWaveCom);
  EXPECT_EQ(ErrorOf([&] { GSM.SetSMSFormat(1); }), "SMS format (1) is not supported");
  GSM.SetEquipment(eqTC35);

  // Values that would change the command are refused before anything is sent.
  for (const char* bad : {"12\"34", "1234\r", "1234\x1A;+CFUN=0", "\x1B"}) {
    EXPECT_THROW(GSM.SetPIN(bad), EGSMError);
    EXPECT_THROW(GSM.SetSCA(bad), EGSMError);
  }
  EXPECT_EQ(GSM.GetPIN(), "");
  EXPECT_EQ(GSM.GetSCA(), "");

  // An SCA set while inactive is sent at the next open.
  GSM.SetSCA("+15550001111");
  GSM.Open();
  Lines log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "AT+CSCA=\"+15550001111\""), log.end());

  // While active: refused, sent at once, or negotiated.
  EXPECT_THROW(GSM.SetPIN("1"), EConnectError);
  EXPECT_THROW(GSM.SetSMSFormat(1), EConnectError);
  EXPECT_THROW(GSM.SetDefaults(), EConnectError);
  Sim->ClearLog();
  GSM.SetSCA("+15550002222");
  GSM.SetSCA("+15550002222");  // unchanged: nothing sent
  GSM.SetCommandEcho(false);
  GSM.SetUnsolicitedIndication({uindSMSDeliver});
  GSM.SwitchOff();
  Sim->PowerOn();
  EXPECT_EQ(Log(), (Lines{"AT+CSCA=\"+15550002222\"", "ATE0", "AT+CNMI=?", "AT+CNMI=2,2,0,0,1", "AT^SMSO"}));
  EXPECT_TRUE(GSM.GetActive());
  GSM.Close();

  // Models without a power-off command send nothing.
  GSM.SetEquipment(eqNokia6650);
  GSM.Open();
  Sim->ClearLog();
  GSM.SwitchOff();
  EXPECT_TRUE(Log().empty());
  GSM.Close();

  struct Rate {
    TGSMEquipment eq;
    TBaudrate baud;
  } rates[] = {{eqTC35, br19200}, {eqGM12, br9600}, {eqNokia6210, br115200}, {eqT260, br57600}};
  for (const Rate& r : rates) {
    GSM.SetEquipment(r.eq);
    GSM.SetDefaults();
    EXPECT_EQ(Port.GetBaudrate(), r.baud);
  }
}

TEST(GSMLength, CMGSLengthByModel) {
  class TProbe : public TGSM {
   public:
    using TGSM::GetCMGLength;
  } gsm;
  TSMSSubmit sms;
  sms.GSM = &gsm;
  sms.DA = "+15551234567";
  sms.UD = "hellohello";
  struct Case {
    TGSMEquipment eq;
    std::string pdu;
    int length;
  } cases[] = {
      {eqTC35, "0001000B915155214365F700000AE8329BFD4697D9EC37", 22},
      {eqWaveCom, "01000B915155214365F700000AE8329BFD4697D9EC37", 22},
      {eqA1, "0001000B915155214365F700000AE8329BFD4697D9EC37", 165},
      {eqM1, "01000B915155214365F700000AE8329BFD4697D9EC37", 164},
  };
  for (const Case& c : cases) {
    gsm.SetEquipment(c.eq);
    EXPECT_EQ(sms.GetPDU(), c.pdu) << GSMEquipmentShortName[c.eq];
    EXPECT_EQ(gsm.GetCMGLength(sms), c.length) << GSMEquipmentShortName[c.eq];
  }
}

TEST_F(GSMSession, SCAinPDUFollowsTheModel) {
  Start(eqWaveCom);
  GSM.SetSCA("+15550001234");
  const TGSMLink* link = &GSM;
  EXPECT_FALSE(link->SCAinPDU());
  EXPECT_EQ(link->GetSCA(), "+15550001234");
  GSM.SetEquipment(eqTC35);
  EXPECT_TRUE(link->SCAinPDU());
}

}  // namespace
}  // namespace smskit
