// TGSM's message operations and unsolicited indications against the simulated modem on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/gsm.h"
#include "smskit/gsm/sms_commands.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/format.h"
#include "testing/test_gsm_link.h"
#include "testing/test_gsm_session.h"

namespace smskit {
namespace {

using Lines = std::vector<std::string>;

using test::PumpUntil;

// What OnUnsolicitedSMS reported; a copy, since a delivered object goes when the event returns.
struct Arrival {
  int Index = 0;
  std::string Class;
  std::string Address;  // OA of a message, RA of a report
  std::string UD;
  std::uint8_t DCS = 0;
  int MessageIdentifier = -1;
};

Arrival Copy(int index, const TSMS* sms) {
  Arrival a;
  a.Index = index;
  if (auto* d = dynamic_cast<const TSMSDeliver*>(sms)) {
    a.Class = "TSMSDeliver";
    a.Address = d->OA;
    a.UD = d->UD;
    a.DCS = d->DCS;
  } else if (auto* r = dynamic_cast<const TSMSStatusReport*>(sms)) {
    a.Class = "TSMSStatusReport";
    a.Address = r->RA;
  } else if (auto* p = dynamic_cast<const TCellBroadcast*>(sms)) {
    a.Class = "TCellBroadcast";
    a.UD = p->UD;
    a.MessageIdentifier = p->MessageIdentifier;
  }
  return a;
}

bool Contains(const Lines& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// The simulated modem's session, opened with the chosen format and indications, collecting
// what arrives.
class GSMMessages : public test::TGSMSessionTest {
 protected:
  void Start(TGSMEquipment eq, std::uint8_t format = kSMSFormatPDU, TGSMUnsolicitedIndications ind = {}) {
    StartSimulator(eq);
    GSM.SetSMSFormat(format);
    GSM.SetUnsolicitedIndication(ind);
    GSM.OnUnsolicitedSMS = [this](TObject*, int index, TSMS* sms) { Arrivals.push_back(Copy(index, sms)); };
    GSM.OnNetworkRegistration = [this](TObject*, int status) { Registrations.push_back(status); };
    GSM.Open();
  }
  TSMSSubmit Submit(const std::string& text, std::uint8_t dcs = 0) {
    TSMSSubmit sms;
    sms.DA = Sim->GetOwnNumber();
    sms.DCS = dcs;
    if (dcs == 0) sms.UD = ISOtoSMS(text);
    else sms.UD = text;
    return sms;
  }
  bool WaitArrivals(std::size_t n) {
    return PumpUntil([&] { return Arrivals.size() >= n; });
  }

  std::vector<Arrival> Arrivals;
  std::vector<int> Registrations;
};

// ---- a message to the device's own number, on every model, in each format it takes

struct RoundTripCase {
  TGSMEquipment Equipment;
  std::uint8_t Format;
};

std::vector<RoundTripCase> AllModelsAndFormats() {
  std::vector<RoundTripCase> cases;
  for (const auto& e : GSMEquipmentTable) {
    if (e.PDUMode) cases.push_back({e.Equipment, kSMSFormatPDU});
    if (e.TextMode) cases.push_back({e.Equipment, kSMSFormatText});
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<RoundTripCase>& info) {
  return std::string(GSMEquipmentShortName[info.param.Equipment]) +
         (info.param.Format == kSMSFormatText ? "_text" : "_pdu");
}

class GSMRoundTrip : public GSMMessages, public ::testing::WithParamInterface<RoundTripCase> {};

// Stored and announced by +CMTI: the handler reads it at once, the list shows it, delete removes it.
TEST_P(GSMRoundTrip, StoredAnnouncedReadListedDeleted) {
  const RoundTripCase& c = GetParam();
  Start(c.Equipment, c.Format, {uindSMSDeliver, uindOnlyIndication});
  std::unique_ptr<TSMS2> read;
  int readStatus = -1;
  GSM.OnUnsolicitedSMS = [&](TObject*, int index, TSMS* sms) {
    Arrivals.push_back(Copy(index, sms));
    if (index >= 0) read = GSM.ReadSMS(index, readStatus);  // a handler may talk to the device
  };
  TSMSSubmit sms = Submit("hello world");
  GSM.SendSMS(sms);
  ASSERT_TRUE(WaitArrivals(1));
  const int index = Arrivals[0].Index;
  ASSERT_GE(index, 1);
  ASSERT_TRUE(PumpUntil([&] { return read != nullptr; }));
  auto* d = dynamic_cast<TSMSDeliver*>(read.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(readStatus, 0);  // REC UNREAD when read
  EXPECT_EQ(d->OA, sms.DA);
  EXPECT_EQ(SMStoISO(d->UD), "hello world");
  EXPECT_EQ(d->DCS, 0);

  TSMSList list = GSM.GetSMSList(kStatAll);
  auto it = std::find_if(list.begin(), list.end(), [&](const TSMSListEntry& e) { return e.Index == index; });
  ASSERT_NE(it, list.end());
  EXPECT_EQ(it->Status, 1);  // REC READ now
  ASSERT_NE(dynamic_cast<TSMSDeliver*>(it->SMS.get()), nullptr);
  EXPECT_EQ(SMStoISO(it->SMS->UD), "hello world");
  if (c.Format == kSMSFormatText) {
    // The list names the messages; each is then read on its own.
    const Lines log = Sim->GetLog();
    auto at = std::find(log.begin(), log.end(), "AT+CMGL=\"ALL\"");
    ASSERT_NE(at, log.end());
    EXPECT_TRUE(std::find(at, log.end(), Format("AT+CMGR=%d", index)) != log.end());
  }

  GSM.DeleteSMS(index);
  list = GSM.GetSMSList(kStatAll);
  EXPECT_TRUE(std::none_of(list.begin(), list.end(), [&](const TSMSListEntry& e) { return e.Index == index; }));
}

// Delivered directly by +CMT, in UCS-2, and acknowledged when the service level asks for it.
TEST_P(GSMRoundTrip, DeliveredDirectly) {
  const RoundTripCase& c = GetParam();
  Start(c.Equipment, c.Format, {uindSMSDeliver});
  TSMSSubmit sms = Submit(TSMS::WideToUCS2(u"Gr\u00FC\u00DFe \u20AC5"), 0x08);
  GSM.SendSMS(sms);
  ASSERT_TRUE(WaitArrivals(1));
  EXPECT_EQ(Arrivals[0].Index, -1);
  EXPECT_EQ(Arrivals[0].Class, "TSMSDeliver");
  EXPECT_EQ(Arrivals[0].Address, sms.DA);
  EXPECT_EQ(TSMS::UCS2ToWide(Arrivals[0].UD), u"Gr\u00FC\u00DFe \u20AC5");
  EXPECT_EQ(Arrivals[0].DCS, 0x08);
}

INSTANTIATE_TEST_SUITE_P(Models, GSMRoundTrip, ::testing::ValuesIn(AllModelsAndFormats()), CaseName);

// ---- what goes to the device

std::string Body(const std::string& pdu) { return pdu + "\x1a"; }

TEST_F(GSMMessages, PDUSendLengthAndBodyPerModel) {
  const std::string tpdu = "01000B915155214365F700000AE8329BFD4697D9EC37";
  struct Case {
    TGSMEquipment eq;
    std::string head, body;
  } cases[] = {
      {eqTC35, "AT+CMGS=22", "00" + tpdu},
      {eqWaveCom, "AT+CMGS=22", tpdu},
      {eqA1, "AT+CMGS=165", "00" + tpdu},
  };
  for (const Case& c : cases) {
    Start(c.eq);
    Sim->ClearLog();
    TSMSSubmit sms;
    sms.DA = "+15551234567";
    sms.UD = ISOtoSMS("hellohello");
    GSM.SendSMS(sms);
    EXPECT_EQ(Sim->GetLog(), (Lines{c.head, Body(c.body)})) << GSMEquipmentShortName[c.eq];
    EXPECT_EQ(sms.GSM, nullptr);  // the caller's link is left as it was
  }
}

// Once the body is written the message may be on its way: a slow network is waited for (up to
// SendTimeout in all), never answered with a second copy.
TEST_F(GSMMessages, SlowSendIsSentOnce) {
  for (std::uint8_t format : {kSMSFormatPDU, kSMSFormatText}) {
    Start(eqTC35, format);
    GSM.SetRecTimeout(300);
    GSM.SetRepeatTimeout(50);
    GSM.SetSendTimeout(60000);
    const auto bodies = [&] {
      const Lines log = Sim->GetLog();
      return std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.ends_with("\x1a"); });
    };
    TModemReply slow;
    slow.Match = "AT+CMGS*";
    slow.Delay = std::chrono::milliseconds(1000);  // well past RecTimeout
    slow.Execute = true;
    Sim->AddReply(slow);
    Sim->ClearLog();
    TSMSSubmit sms = Submit("slow");
    EXPECT_NO_THROW(GSM.SendSMS(sms));
    EXPECT_EQ(bodies(), 1);

    // No final result at all: one failure after SendTimeout, still one copy.
    TModemReply never;
    never.Match = "AT+CMGS*";
    never.Answer = "";
    Sim->AddReply(never);
    GSM.SetSendTimeout(800);
    Sim->ClearLog();
    std::string error;
    try {
      GSM.SendSMS(sms);
    } catch (const EGSMError& e) {
      error = e.what();
    }
    EXPECT_TRUE(error.starts_with("No final result within 800 ms after the body of AT command: AT+CMGS=")) << error;
    EXPECT_EQ(bodies(), 1);
  }
}

// A final result in place of the prompt ends the attempt at once; a refusal is not repeated.
TEST_F(GSMMessages, RefusedSendFailsAtOnce) {
  struct Case {
    const char* Answer;
    std::size_t Attempts;
  } cases[] = {{"+CMS ERROR: 305", 1}, {"+CMS ERROR: 304", 1}, {"ERROR", 1}, {"+CMS ERROR: 500", 3}};
  Start(eqTC35);
  GSM.SetRecTimeout(20000);  // the test would take minutes if the time-out were waited out
  GSM.SetRepeatTimeout(50);
  GSM.SetRepeatCount(3);
  for (const Case& c : cases) {
    Sim->ClearReplies();
    TModemReply refuse;
    refuse.Match = "AT+CMGS*";
    refuse.AtPrompt = true;
    refuse.Answer = std::string("\r\n") + c.Answer + "\r\n";
    refuse.Times = 0;
    Sim->AddReply(refuse);
    Sim->ClearLog();
    TSMSSubmit sms = Submit("refused");
    std::string error;
    try {
      GSM.SendSMS(sms);
    } catch (const EGSMError& e) {
      error = e.what();
    }
    EXPECT_TRUE(error.starts_with(c.Answer)) << error;
    EXPECT_EQ(Sim->GetLog().size(), c.Attempts) << c.Answer;
  }
}

TEST_F(GSMMessages, TextSendParameters) {
  Start(eqM20, kSMSFormatText);
  Sim->ClearLog();
  TSMSSubmit sms;
  sms.DA = "+15551234567";
  sms.PDUType = 0x11;
  sms.VP = 1.0;
  sms.UD = "hello";
  GSM.SendSMS(sms);
  EXPECT_EQ(Sim->GetLog(), (Lines{"AT+CSMP=17,167,0,0", "AT+CMGS=\"+15551234567\"", Body("hello")}));
}

TEST_F(GSMMessages, TextSendRefusesCallerTextThatWouldChangeTheCommand) {
  Start(eqTC35, kSMSFormatText);
  Sim->ClearLog();
  const char* texts[] = {"cancelled\x1b", "sent\x1a early", "two\rlines"};
  for (const char* t : texts) {
    TSMSSubmit sms;
    sms.DA = "+15551234567";
    sms.UD = t;
    EXPECT_THROW(GSM.SendSMS(sms), EGSMError) << t;
  }
  TSMSSubmit quoted;
  quoted.DA = "+1555\";+CMGD=1";
  EXPECT_THROW(GSM.SendSMS(quoted), EGSMError);
  EXPECT_TRUE(Sim->GetLog().empty());

  TSMSDeliver deliver;  // not a type a device sends
  EXPECT_THROW(GSM.SendSMS(deliver), EGSMError);
}

TEST_F(GSMMessages, StorageSelectionAndIdentification) {
  Start(eqTC35);
  Sim->ClearLog();
  GSM.Setmem1("\"SM\"");  // the current one: nothing sent
  GSM.Setmem1("\"ME\"");
  EXPECT_EQ(Sim->GetLog(), (Lines{"AT+CPMS=\"ME\""}));
  EXPECT_THROW(GSM.Setmem1("\"SM\";+CFUN=0"), EGSMError);
  EXPECT_EQ(GSM.MEId(1), "SIEMENS");
  EXPECT_EQ(GSM.MEId(1), "SIEMENS");  // from the cache while open
  EXPECT_EQ(Sim->GetLog(), (Lines{"AT+CPMS=\"ME\"", "AT+CGMI"}));

  // Inactive: the port is taken for the question and given back, and the cache is not used.
  GSM.Close();
  Port.Close();
  Sim->ClearLog();
  EXPECT_EQ(GSM.MEId(2), "TC35");
  EXPECT_FALSE(Port.GetActive());
  EXPECT_EQ(GSM.MEId(2), "TC35");
  EXPECT_EQ(Sim->GetLog(), (Lines{"AT+CGMM", "AT+CGMM"}));
  EXPECT_THROW(GSM.ReadSMS(1), EConnectError);
}

TEST_F(GSMMessages, NokiaRevisionIsTheFourthLine) {
  Start(eqNokia6650);
  EXPECT_EQ(GSM.MEId(3), "V 5.22");
}

// ---- unsolicited indications

TEST_F(GSMMessages, StoredIndicationSelectsTheStorage) {
  Start(eqNokia6650);
  Drain();
  Sim->ClearLog();
  Sim->EmitLine("+CMTI: \"MT\",12");
  ASSERT_TRUE(WaitArrivals(1));
  EXPECT_EQ(Arrivals[0].Index, 2);
  EXPECT_EQ(Sim->GetLog(), (Lines{"AT+CPMS=\"ME\""}));
  Sim->EmitLine("+CMTI: \"MT\",3");
  ASSERT_TRUE(WaitArrivals(2));
  EXPECT_EQ(Arrivals[1].Index, 3);
  EXPECT_EQ(Sim->GetLog(), (Lines{"AT+CPMS=\"ME\"", "AT+CPMS=\"SM\""}));
  Sim->EmitLine("+CMTI: \"SM\",5");  // already selected
  ASSERT_TRUE(WaitArrivals(3));
  EXPECT_EQ(Arrivals[2].Index, 5);
  EXPECT_EQ(Arrivals[2].Class, "");
  EXPECT_EQ(Sim->GetLog().size(), 2u);
}

TEST_F(GSMMessages, DirectDeliveryIsAcknowledgedAtServiceLevel1) {
  // The level is read before the open sets it: the second session finds level 1.
  Start(eqM35, kSMSFormatPDU, {uindSMSDeliver});
  GSM.Close();
  GSM.Open();
  ASSERT_EQ(GSM.GetServiceLevel(), 1);
  Sim->ClearLog();
  Sim->ReceiveText("+4917", ISOtoSMS("ping"));
  ASSERT_TRUE(WaitArrivals(1));
  EXPECT_EQ(Arrivals[0].Address, "+4917");
  ASSERT_TRUE(Sim->WaitForEntry("AT+CNMA"));

  // At level 0 nothing is acknowledged.
  Start(eqTC35, kSMSFormatText, {uindSMSDeliver});
  ASSERT_EQ(GSM.GetServiceLevel(), 0);
  Sim->ClearLog();
  Sim->ReceiveText("+4917", ISOtoSMS("pong"));
  ASSERT_TRUE(WaitArrivals(2));
  EXPECT_EQ(Arrivals[1].UD, "pong");
  Drain();
  EXPECT_FALSE(Contains(Sim->GetLog(), "AT+CNMA"));
}

TEST_F(GSMMessages, StatusReportsAndCellBroadcasts) {
  for (std::uint8_t format : {kSMSFormatPDU, kSMSFormatText}) {
    Arrivals.clear();
    Start(eqTC35, format, {uindSMSStatusReport, uindCellBroadcast});
    TSMSSubmit sms;
    sms.DA = "+4917";
    sms.UD = "hi";
    sms.SetPDUTypeBit(kBitStatusReport, true);
    GSM.SendSMS(sms);
    ASSERT_TRUE(WaitArrivals(1)) << int(format);
    EXPECT_EQ(Arrivals[0].Index, -1);
    EXPECT_EQ(Arrivals[0].Class, "TSMSStatusReport");
    EXPECT_EQ(Arrivals[0].Address, "+4917");

    simtpdu::TBroadcastPage page;
    page.MessageId = 50;
    page.DCS = 0x01;  // English, default alphabet
    page.Text = "Storm warning";
    Sim->Broadcast(page);
    ASSERT_TRUE(WaitArrivals(2)) << int(format);
    EXPECT_EQ(Arrivals[1].Class, "TCellBroadcast");
    EXPECT_EQ(Arrivals[1].MessageIdentifier, 50);
    EXPECT_EQ(Arrivals[1].UD, "Storm warning");
  }
}

TEST_F(GSMMessages, RegistrationChanges) {
  Start(eqTC35);
  ASSERT_TRUE(PumpUntil([&] { return !Registrations.empty(); }));  // the answer to AT+CREG?
  Sim->SetRegistration(5);
  ASSERT_TRUE(PumpUntil([&] { return Registrations.size() >= 2; }));
  Sim->SetRegistration(5);
  Sim->EmitLine("+CREG: 5");  // no change: no event
  Sim->SetRegistration(0);
  ASSERT_TRUE(PumpUntil([&] { return Registrations.size() >= 3; }));
  EXPECT_EQ(Registrations, (std::vector<int>{1, 5, 0}));
  GSM.Close();
  EXPECT_EQ(Registrations.size(), 3u);  // already 0: nothing more on close
}

TEST_F(GSMMessages, SignalQualityStandsForRegistrationOnT260) {
  Start(eqT260);
  ASSERT_TRUE(PumpUntil([&] { return !Registrations.empty(); }));  // the answer to AT+CSQ
  Sim->SetRegistration(0);
  ASSERT_TRUE(PumpUntil([&] { return Registrations.size() >= 2; }));
  EXPECT_EQ(Registrations, (std::vector<int>{1, 0}));
}

TEST_F(GSMMessages, OtherLinesReachOnUnsolicitedLine) {
  Start(eqTC35);
  Drain();
  Unsolicited.clear();
  Sim->EmitLine("+CUSD: 0,\"Balance 5.00\",15");
  Sim->EmitLine("+WIND: 4");  // only the WaveCom models know it
  ASSERT_TRUE(PumpUntil([&] { return Unsolicited.size() >= 2; }));
  EXPECT_EQ(Unsolicited, (Lines{"+CUSD: 0,\"Balance 5.00\",15", "+WIND: 4"}));
}

// The device's answers to our own commands reach OnUnsolicitedLine only when asked; what it sends
// on its own always does, also in the middle of a command.
TEST_F(GSMMessages, AnswerLinesOnlyWhenAsked) {
  StartSimulator(eqTC35);
  GSM.SetReportAnswerLines(false);
  GSM.OnNetworkRegistration = [this](TObject*, int status) { Registrations.push_back(status); };
  GSM.Open();
  Drain();
  EXPECT_EQ(Unsolicited, Lines{});  // no echo, OK, +CPIN:, +CPMS: ... of the open
  EXPECT_TRUE(Registrations.empty());  // the open's AT+CREG? answer is no news
  EXPECT_EQ(GSM.GetNetworkStatus(), 1);

  TModemReply ring;
  ring.Match = "AT+CGMI";
  ring.Inject = "\r\nRING\r\n";
  ring.InjectAt = std::string::npos;
  Sim->AddReply(ring);
  GSM.SendATCommand("AT+CGMI", atfResultOK | atfAnswer);
  Sim->AnswerWith("AT+CMGD=1", "+CMS ERROR: 321");
  EXPECT_THROW(GSM.DeleteSMS(1), EGSMError);
  Sim->EmitLine("+CUSD: 0,\"Balance\",15");
  ASSERT_TRUE(PumpUntil([&] { return Unsolicited.size() >= 2; }));
  Drain();
  EXPECT_EQ(Unsolicited, (Lines{"RING", "+CUSD: 0,\"Balance\",15"}));

  // As the lines have always come: every one of them.
  GSM.SetReportAnswerLines(true);
  Unsolicited.clear();
  GSM.SendATCommand("AT+CGMI", atfResultOK | atfAnswer);
  ASSERT_TRUE(PumpUntil([&] { return Unsolicited.size() >= 2; }));
  Drain();
  EXPECT_TRUE(Contains(Unsolicited, "AT+CGMI")) << Unsolicited.size();
  EXPECT_TRUE(Contains(Unsolicited, "OK"));
}

TEST_F(GSMMessages, ListingWithABadEntryListsTheGoodOnes) {
  Start(eqTC35);
  test::TFakeGSMLink link(true);
  TSMSDeliver deliver;
  deliver.OA = "+15551234567";
  deliver.UD = "hello";
  deliver.GSM = &link;
  const std::string pdu = deliver.GetPDU();
  TModemReply listing;
  listing.Match = "AT+CMGL*";
  listing.Answer = "\r\n+CMGL: 1,1,,20\r\n" + pdu + "\r\n+CMGL: abc,1,,20\r\n" + pdu + "\r\n+CMGL: 3,1,,20\r\n" + pdu +
                   "\r\n\r\nOK\r\n";
  Sim->AddReply(listing);
  TSMSList list = GSM.GetSMSList(4);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Index, 1);
  EXPECT_NE(list[0].SMS, nullptr);
  EXPECT_EQ(list[1].Error, "bad index 'abc'");
  EXPECT_EQ(list[2].Index, 3);
  EXPECT_NE(list[2].SMS, nullptr);

  // A negative index is refused before anything is sent.
  Sim->ClearLog();
  EXPECT_THROW(GSM.ReadSMS(-1), EGSMError);
  EXPECT_THROW(GSM.DeleteSMS(-2), EGSMError);
  EXPECT_TRUE(Sim->GetLog().empty());
}

}  // namespace
}  // namespace smskit
