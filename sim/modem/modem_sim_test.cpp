/*
 * Runs a simulated GSM modem and a client on its device path, and compares what the client reads
 * with exact answers, CR LF framing included. Tests usually build a TModem, send commands through
 * Line, and steer or inspect the device through Sim. Line.Command returns a command's answer,
 * while Send with ReadFinal or ReadUntil serves message bodies and unsolicited lines. No modem is
 * shared between tests, but steps within a test build on each other: message references, storage
 * indexes and the log carry on from earlier steps. Several PDUs derive from two constants by
 * cutting or replacing hex digits at fixed offsets.
 */
#include "sim/modem/modem_sim.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/datetime.h"
#include "testing/test_line.h"

namespace smskit {
namespace {

using test::TTestLine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// 5 March 2003 14:07:09, one hour east of GMT.
const simtpdu::TStamp kStamp{2003, 3, 5, 14, 7, 9, 4};

// "hellohello" (ten GSM codes) to the simulator's own number +15550100, no service centre given.
const std::string kSubmitToSelf = "00010008915155100000000AE8329BFD4697D9EC37";
// What comes back: the service centre +15550001234, TP-MMS set, the own number as sender, the stamp.
const std::string kDeliverFromSelf = "07915155001032F404089151551000000030305041709040" "0AE8329BFD4697D9EC37";

// A simulator and a client on its line, with echo off so answers read plainly.
struct TModem {
  // Sim has to be declared before Line: members are constructed in declaration order, and Line
  // opens the path that Sim provides. The constructor's ATE0 is a logged command too, so GetLog
  // starts with it and counts given to WaitForLog include it.
  explicit TModem(TModemConfig config = {}) : Sim(std::move(config)), Line(Sim.GetDevicePath()) {
    // The fixed stamp makes the times in delivered messages and status reports predictable;
    // without it the simulator takes the current UTC time.
    Sim.SetTimeStamp(kStamp);
    Line.Command("ATE0");
  }
  TModemSimulator Sim;
  TTestLine Line;
};

TEST(ModemSimulator, EchoesAsTheDeviceDoesUntilSwitchedOff) {
  TModemSimulator sim;
  TTestLine line(sim.GetDevicePath());
  // The echo is the command with its own CR, and the answer then opens with CR LF, hence two CRs
  // in a row.
  EXPECT_EQ(line.Command("AT"), "AT\r\r\nOK\r\n");
  // The command that switches echo off is still echoed: it arrived while echo was on.
  EXPECT_EQ(line.Command("ATE0"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT"), "\r\nOK\r\n");
  EXPECT_EQ(line.Command("at+cgmi"), "\r\nSIEMENS\r\n\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT+NOSUCH"), "\r\nERROR\r\n");
  EXPECT_EQ(line.Command("ATE1"), "\r\nOK\r\n");
  EXPECT_EQ(line.Command("AT"), "AT\r\r\nOK\r\n");
  // The log keeps commands as typed, lower case and unknown ones included, without the closing CR.
  EXPECT_THAT(sim.GetLog(), ElementsAre("AT", "ATE0", "AT", "at+cgmi", "AT+NOSUCH", "ATE1", "AT"));
}

TEST(ModemSimulator, SimAsksForItsPinAndAfterThreeWrongOnesForThePuk) {
  TModemConfig config;
  config.Pin = "1234";
  TModem m(config);
  struct {
    const char* Command;
    const char* Answer;
  } steps[] = {
      {"AT+CPIN?", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n"},
      {"AT+CPMS?", "\r\n+CMS ERROR: 311\r\n"},  // message service waits for the SIM
      {"AT+CREG?", "\r\n+CREG: 0,0\r\n\r\nOK\r\n"},
      {"AT+CPIN=\"1111\"", "\r\n+CME ERROR: 16\r\n"},
      {"AT+CPIN=\"1234\"", "\r\nOK\r\n"},
      {"AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
      {"AT+CREG?", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
      {"AT+CPMS?", "\r\n+CPMS: \"SM\",0,20,\"SM\",0,20,\"SM\",0,20\r\n\r\nOK\r\n"},
  };
  for (const auto& step : steps) EXPECT_EQ(m.Line.Command(step.Command), step.Answer) << step.Command;

  // Puts the ready SIM back to waiting for its PIN. The three wrong entries each get 16, so the
  // earlier 1111 no longer counts; if it did, the SIM would lock after two and the third would get
  // 12.
  m.Sim.SetSimState(simPin);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m.Line.Command("AT+CPIN=0000"), "\r\n+CME ERROR: 16\r\n");
  EXPECT_EQ(m.Line.Command("AT+CPIN?"), "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CPIN=\"1234\""), "\r\n+CME ERROR: 12\r\n");
  // In the PUK state a lone parameter is refused, as the step before shows. The PUK has to come
  // with a new PIN, and the pair brings the SIM straight to ready.
  EXPECT_EQ(m.Line.Command("AT+CPIN=\"12345678\",\"4321\""), "\r\nOK\r\n");
  EXPECT_EQ(m.Sim.GetSimState(), simReady);
}

TEST(ModemSimulator, MessageToItsOwnNumberIsStoredAnnouncedReadAndDeleted) {
  TModem m;
  EXPECT_EQ(m.Line.Command("AT+CNMI=2,1,0,0,0"), "\r\nOK\r\n");
  // The length counts the TPDU alone: the PDU has 42 hex digits, or 21 octets, and the leading 00
  // for an absent service centre is left out, which gives 20.
  EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
  m.Line.Send(kSubmitToSelf + "\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  // The indication follows the final result because Submit queues the arrival in response.After
  // instead of delivering it while the command is still being answered.
  EXPECT_EQ(m.Line.ReadUntil("+CMTI: \"SM\",1\r\n"), "\r\n+CMTI: \"SM\",1\r\n");

  // The 26 leaves out the service-centre field, here 8 of the 34 octets. Reading turns the status
  // from 0 (unread) to 1 (read), which is why the listing that follows shows 1.
  EXPECT_EQ(m.Line.Command("AT+CMGR=1"), "\r\n+CMGR: 0,,26\r\n" + kDeliverFromSelf + "\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGL=4"), "\r\n+CMGL: 1,1,,26\r\n" + kDeliverFromSelf + "\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGD=1"), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGR=1"), "\r\n+CMS ERROR: 321\r\n");
  EXPECT_TRUE(m.Sim.GetMessages("SM").empty());
  // A message body is a log entry of its own, together with the Ctrl-Z that ended it.
  EXPECT_THAT(m.Sim.GetLog(), ElementsAre("ATE0", "AT+CNMI=2,1,0,0,0", "AT+CMGS=20", kSubmitToSelf + "\x1a",
                                          "AT+CMGR=1", "AT+CMGL=4", "AT+CMGD=1", "AT+CMGR=1"));
}

TEST(ModemSimulator, DirectDeliveryAndStatusReportWantAnAcknowledgementAtServiceLevelOne) {
  TModem m;
  EXPECT_EQ(m.Line.Command("AT+CSMS=1"), "\r\n+CSMS: 1,1,1\r\n\r\nOK\r\n");
  // mt = 2 passes messages straight to the client and ds = 1 does the same for status reports, so
  // SM is still empty at the end.
  EXPECT_EQ(m.Line.Command("AT+CNMI=2,2,0,1,0"), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CNMA"), "\r\n+CMS ERROR: 340\r\n");  // nothing to acknowledge yet

  // The same message with TP-SRR set asks for a status report.
  std::string submit = kSubmitToSelf;
  // Offset 2 skips the 00 service-centre octet and lands on the first TPDU octet; 01 becomes 21 by
  // adding the report bit 0x20.
  submit.replace(2, 2, "21");
  EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
  m.Line.Send(submit + "\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  // In the delivered form the first TPDU octet sits at offset 16, behind the 8-octet
  // service-centre field.
  std::string deliver = kDeliverFromSelf;
  deliver.replace(16, 2, "24");  // TP-SRI tells the receiver a report was asked for
  EXPECT_EQ(m.Line.ReadUntil(deliver + "\r\n"), "\r\n+CMT: ,26\r\n" + deliver + "\r\n");
  // Reference 0, recipient +15550100, both stamps, status 0 (received by the SME).
  const std::string report = "07915155001032F4" "06" "00" "089151551000" "30305041709040" "30305041709040" "00";
  // The length is 2 (type and reference) + 6 (address) + 14 (two stamps) + 1 (status) = 23. The
  // report comes after the message because Submit queues them in that order.
  EXPECT_EQ(m.Line.ReadUntil(report + "\r\n"), "\r\n+CDS: 23\r\n" + report + "\r\n");
  // The message and the report set the same AckPending flag, so one acknowledgement is sent for
  // both.
  EXPECT_EQ(m.Line.Command("AT+CNMA"), "\r\nOK\r\n");
  EXPECT_TRUE(m.Sim.GetMessages("SM").empty());
}

TEST(ModemSimulator, TextModeSendsAndDeliversWithFullHeaders) {
  TModem m;
  for (const char* c : {"AT+CMGF=1", "AT+CSDH=1", "AT+CNMI=2,2,0,0,0"}) EXPECT_EQ(m.Line.Command(c), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGS=\"+15550100\""), "\r\n> ");
  m.Line.Send("Hello\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  // With AT+CSDH=1 the stamp is followed by the sender's address type, first octet, protocol
  // identifier, coding scheme, service centre, its address type and the length, 5 for "Hello".
  EXPECT_EQ(m.Line.ReadUntil("Hello\r\n"),
            "\r\n+CMT: \"+15550100\",,\"03/03/05,14:07:09+04\",145,4,0,0,\"+15550001234\",145,5\r\nHello\r\n");

  // Stored and read back in text mode, without and with the extra header fields.
  m.Sim.StoreText("SM", 1, "+15551234567", "Hi");
  // Status 1 given to StoreText reads as "REC READ" in text mode. The last field is again the
  // length, 2 for "Hi".
  EXPECT_EQ(m.Line.Command("AT+CMGR=1"),
            "\r\n+CMGR: \"REC READ\",\"+15551234567\",,\"03/03/05,14:07:09+04\",145,4,0,0,\"+15550001234\",145,2\r\n"
            "Hi\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CSDH=0"), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGL=\"ALL\""),
            "\r\n+CMGL: 1,\"REC READ\",\"+15551234567\",,\"03/03/05,14:07:09+04\"\r\nHi\r\n\r\nOK\r\n");
}

TEST(ModemSimulator, IndicationsWaitWhileACommandHoldsTheLine) {
  TModem m;
  // Mode 2 makes Indicate hold what arrives during a message body. Mode 1 would discard it, and
  // the read for +CMTI would find nothing.
  EXPECT_EQ(m.Line.Command("AT+CNMI=2,1,0,0,0"), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGS=\"+15551234567\""), "\r\n+CMS ERROR: 304\r\n");  // PDU mode wants a length
  EXPECT_EQ(m.Line.Command("AT+CMGS=22"), "\r\n> ");
  m.Sim.ReceiveText("+15551234567", "hi");  // arrives while the device waits for the PDU
  // The recipient is not the simulator's own number, so this message does not come back and the
  // one +CMTI belongs to "hi". Its 23 octets less the leading 00 give the announced 22.
  m.Line.Send("0001000B915155214365F700000AE8329BFD4697D9EC37\x1a");
  // Reading through to the indication checks the order too: the command's result first, then the
  // held line.
  EXPECT_EQ(m.Line.ReadUntil("+CMTI: \"SM\",1\r\n"), "\r\n+CMGS: 0\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",1\r\n");
  // ESC abandons a message.
  EXPECT_EQ(m.Line.Command("AT+CMGS=22"), "\r\n> ");
  m.Line.Send("0001\x1b");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\nOK\r\n");
  EXPECT_EQ(m.Sim.GetLog().back(), "0001\x1b");
}

TEST(ModemSimulator, ScriptedAnswersReplaceDelayAndCutTheDevicesOwn) {
  TModem m;
  // An error after the PDU: the prompt comes, the message is not sent.
  m.Sim.AnswerWith("AT+CMGS*", "+CMS ERROR: 500");
  EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
  m.Line.Send(kSubmitToSelf + "\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMS ERROR: 500\r\n");
  EXPECT_TRUE(m.Sim.GetMessages("SM").empty());
  EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");  // used up: the device is itself again
  m.Line.Send("\x1b");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\nOK\r\n");

  // No prompt at all.
  TModemReply noPrompt;
  noPrompt.Match = "AT+CMGS=20";
  noPrompt.Answer = "";
  // AtPrompt applies the reply to the prompt instead of the final result, so the empty answer
  // takes the place of "> " and no body is awaited.
  noPrompt.AtPrompt = true;
  m.Sim.AddReply(noPrompt);
  m.Line.Send("AT+CMGS=20\r");
  // With no answer to read, the log tells when the command has been taken. It is the sixth entry,
  // after ATE0, AT+CMGS=20, the PDU, AT+CMGS=20 and ESC.
  EXPECT_TRUE(m.Sim.WaitForLog(6));
  EXPECT_EQ(m.Line.Command("AT"), "\r\nOK\r\n");  // still in command mode

  // Cut into pieces, with a RING before the final result and garbage ahead.
  TModemReply cut;
  cut.Match = "AT+CSQ";
  // The length is given because the second byte is NUL, which would end a plain C string after one
  // byte.
  cut.Before = std::string("\xff\x00", 2);
  cut.Inject = "\r\nRING\r\n";
  // With npos the RING goes just ahead of the final result, behind the +CSQ line.
  cut.InjectAt = std::string::npos;
  // These offsets change how the answer is cut up, not its bytes, so the expected string is the
  // same as for an answer in one piece.
  cut.SplitAt = {1, 3, 4, 9};
  m.Sim.AddReply(cut);
  EXPECT_EQ(m.Line.Command("AT+CSQ"), std::string("\xff\x00", 2) + "\r\n+CSQ: 20,99\r\n\r\nRING\r\n\r\nOK\r\n");

  // A delayed answer keeps its place ahead of the next command's.
  TModemReply slow;
  slow.Match = "AT+CGMI";
  slow.Delay = std::chrono::milliseconds(50);
  m.Sim.AddReply(slow);
  m.Sim.SetChunking(3);
  // Both commands go out in one write, so the second does not wait for the first one's delayed
  // answer. The answers must still come in command order.
  m.Line.Send("AT+CGMI\rAT+CGMM\r");
  EXPECT_EQ(m.Line.ReadUntil("TC35\r\n\r\nOK\r\n"), "\r\nSIEMENS\r\n\r\nOK\r\n\r\nTC35\r\n\r\nOK\r\n");

  m.Sim.Silence("*", 0);
  // A silenced command is still logged, and that is the sign that it was taken. The size read
  // beforehand gives the count to wait for, so ClearReplies cannot run before the command has met
  // the silence.
  std::size_t logged = m.Sim.GetLog().size();
  m.Line.Send("AT\r");
  EXPECT_TRUE(m.Sim.WaitForLog(logged + 1));
  m.Sim.ClearReplies();
  EXPECT_EQ(m.Line.Command("AT"), "\r\nOK\r\n");
}

TEST(ModemSimulator, ModelDialectsDiffer) {
  {  // WaveCom: no service-centre field in PDUs, +WIND: 4 once the PIN is in, errors for empty lists.
    TModemConfig config;
    config.Model = "WaveCom";
    config.Pin = "1234";
    TModem m(config);
    EXPECT_EQ(m.Line.Command("AT+WIND=12"), "\r\nOK\r\n");
    EXPECT_EQ(m.Line.Command("AT+CPIN=1234"), "\r\nOK\r\n");
    EXPECT_EQ(m.Line.ReadUntil("+WIND: 4\r\n"), "\r\n+WIND: 3\r\n\r\n+WIND: 4\r\n");
    EXPECT_EQ(m.Line.Command("AT+CMGL=4"), "\r\n+CMS ERROR: 321\r\n");
    EXPECT_EQ(m.Line.Command("AT+CMGF=1"), "\r\n+CMS ERROR: 303\r\n");
    EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
    // Dropping two digits removes the 00 service-centre octet. The length stays 20, since it did
    // not count that octet in the first place.
    m.Line.Send(kSubmitToSelf.substr(2) + "\x1a");
    EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
    EXPECT_EQ(m.Line.Command("AT+CMGR=1"), "\r\n+CMGR: 0,,26\r\n" + kDeliverFromSelf.substr(16) + "\r\n\r\nOK\r\n");
    // A PDU with the service-centre field that standard clients send is taken too: the length
    // counts the TPDU alone.
    EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
    m.Line.Send("07915155001032F4" + kSubmitToSelf.substr(2) + "\x1a");
    EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
    m.Line.Send(kSubmitToSelf + "\x1a");
    EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 2\r\n\r\nOK\r\n");
    // The three PDUs had no service-centre field, a full one and an empty one. Each went to the
    // simulator's own number and was stored.
    EXPECT_EQ(m.Sim.GetMessages("SM").size(), 3u);
  }
  {  // T260: no +CREG; registration shows in +CSQ, also unsolicited.
    TModemConfig config;
    config.Model = "T260";
    TModem m(config);
    EXPECT_EQ(m.Line.Command("AT+CREG?"), "\r\nERROR\r\n");
    EXPECT_EQ(m.Line.Command("AT+CSQ"), "\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
    // Losing the registration changes the reported signal to 99; registering again brings back the
    // 20.
    m.Sim.SetRegistration(0);
    EXPECT_EQ(m.Line.ReadUntil("+CSQ: 99,99\r\n"), "\r\n+CSQ: 99,99\r\n");
    EXPECT_EQ(m.Line.Command("AT+CGMI"), "\r\n+CGMI: \"Motorola\"\r\n\r\nOK\r\n");
    // Stored status reports are announced by +CDS with their storage and index.
    m.Sim.SetRegistration(1);
    EXPECT_EQ(m.Line.ReadUntil("+CSQ: 20,99\r\n"), "\r\n+CSQ: 20,99\r\n");
    // This model refuses ds = 1, direct status reports, so the report has to go through storage
    // with ds = 2.
    EXPECT_EQ(m.Line.Command("AT+CNMI=2,1,0,1,0"), "\r\n+CMS ERROR: 303\r\n");
    EXPECT_EQ(m.Line.Command("AT+CNMI=2,1,0,2,0"), "\r\nOK\r\n");
    std::string submit = kSubmitToSelf;
    submit.replace(2, 2, "21");
    EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
    m.Line.Send(submit + "\x1a");
    EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
    // The message takes index 1 and its report index 2, because Submit queues the message's
    // arrival ahead of the report.
    EXPECT_EQ(m.Line.ReadUntil("+CDS: \"SM\",2\r\n"), "\r\n+CMTI: \"SM\",1\r\n\r\n+CDS: \"SM\",2\r\n");
  }
  {  // Nokia 6650: the combined MT storage numbers the phone memory after the SIM's ten slots.
    TModemConfig config;
    config.Model = "nokia6650";
    TModem m(config);
    // Ten messages fill the SIM, so the next one goes to the phone memory. It is the first there
    // and is announced in MT as 10 + 1 = 11.
    for (int i = 0; i < 10; ++i) m.Sim.StoreText("SM", 1, "+15551234567", "x");
    EXPECT_EQ(m.Line.Command("AT+CNMI=2,1,0,0,0"), "\r\nOK\r\n");
    m.Sim.ReceiveText("+15551234567", "y");
    EXPECT_EQ(m.Line.ReadUntil("+CMTI: \"MT\",11\r\n"), "\r\n+CMTI: \"MT\",11\r\n");
    EXPECT_EQ(m.Sim.GetMessages("ME").size(), 1u);
    EXPECT_THAT(m.Line.Command("AT+CGMR"), HasSubstr("\r\nNHM-1\r\n03-09-22\r\nV 5.22\r\n"));
  }
  {  // Lengths: the Siemens M1 takes any AT+CMGS length, the TC35 only the right one.
    TModemConfig m1;
    m1.Model = "M1";
    TModem a(m1);
    // The PDU that follows has 20 octets, not 164, and no service-centre octet; this model accepts
    // both deviations.
    EXPECT_EQ(a.Line.Command("AT+CMGS=164"), "\r\n> ");
    a.Line.Send(kSubmitToSelf.substr(2) + "\x1a");
    EXPECT_EQ(a.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
    TModem b;
    // One octet too many, 21 for a TPDU of 20, is enough for a refusal. The prompt still comes, as
    // the length can be compared only once the body is in.
    EXPECT_EQ(b.Line.Command("AT+CMGS=21"), "\r\n> ");
    b.Line.Send(kSubmitToSelf + "\x1a");
    EXPECT_EQ(b.Line.ReadFinal(), "\r\n+CMS ERROR: 304\r\n");
  }
}

TEST(ModemSimulator, AnswersTheCommandsGeneralClientsSend) {
  struct {
    const char* Model;
    const char* Command;
    // Null stands for an answer without information lines, so that the final result is expected
    // alone.
    const char* Answer;  // between the leading CR LF and the final result
    // A row names this when its command ends in something other than OK.
    const char* Final = "OK";
  } cases[] = {
      {"TC35", "AT+CIMI", "001010123456789"},
      {"TC35", "AT+CCID", "+CCID: 89001010123456789012"},
      {"TC35", "AT+CNUM", "+CNUM: \"\",\"+15550100\",145"},
      {"TC35", "AT+CPAS", "+CPAS: 0"},
      {"TC35", "AT+CIND?", "+CIND: 5,4,1,0,0,0,0"},
      {"TC35", "AT+CBC", "+CBC: 0,80"},
      {"TC35", "AT+CLIP=1;+CLIP?", "+CLIP: 1,1"},
      {"TC35", "AT+CPBS=\"SM\";+CPBS?", "+CPBS: \"SM\",0,250"},
      {"TC35", "AT+CPBS=\"ME\"", nullptr, "+CME ERROR: 4"},
      {"TC35", "AT+GCAP", "+GCAP: +CGSM"},
      {"TC35", "AT+GMI;+GMM", "SIEMENS\r\nTC35"},
      {"T260", "AT+GMI", "Motorola"},  // plain, unlike its +CGMI
      {"TC35", "AT+CMMS=2;+CMMS?", "+CMMS: 2"},
      {"TC35", "AT+COPS?", "+COPS: 0,0,\"Simulated Network\""},
      {"TC35", "AT+COPS=3,2;+COPS?", "+COPS: 0,2,\"00101\""},
      {"TC35", "AT+COPS=?", "+COPS: (2,\"Simulated Network\",\"SIMNET\",\"00101\"),,(0-4),(0-2)"},
      {"TC35", "AT+COPS=1,2,\"00101\"", nullptr},
      {"TC35", "AT+COPS=1,2,\"00102\"", nullptr, "+CME ERROR: 30"},
      {"TC35", "AT+CSCS=?", "+CSCS: (\"GSM\",\"IRA\",\"UCS2\",\"8859-1\")"},
      {"TC35", "AT^SMSO=?", nullptr},
      {"Nokia6210", "AT^SMSO=?", nullptr, "ERROR"},
      // GPRS: the TC35 knows the commands but never attaches; the Nokia 6650 is attached.
      {"TC35", "AT+CGREG=2;+CGREG?", "+CGREG: 2,0"},
      {"TC35", "AT+CGATT=1", nullptr, "+CME ERROR: 107"},
      {"Nokia6650", "AT+CGREG?;+CGATT?", "+CGREG: 0,1\r\n+CGATT: 1"},
      {"Nokia6650", "AT+CGATT=0;+CGREG?", "+CGREG: 0,0"},
      {"M20", "AT+CGREG?", nullptr, "ERROR"},
      // Settings saved and restored: the service centre comes back.
      {"TC35", "AT+CSCA=\"+4917\";+CSAS;+CSCA=\"+999\";+CRES;+CSCA?", "+CSCA: \"+4917\",145"},
      {"TC35", "AT+CSCA=\"+999\";+CRES;+CSCA?", "+CSCA: \"+15550001234\",145"},
      {"TC35", "AT+CSAS=1", nullptr, "+CMS ERROR: 303"},
  };
  for (const auto& c : cases) {
    // A new modem for each row keeps settings apart. The row that restores without saving first
    // gets the original service centre back, not the +4917 saved in the row before it.
    TModemConfig config;
    config.Model = c.Model;
    TModem m(config);
    // A row with the answer "+CPAS: 0" becomes CR LF, that text, CR LF, then CR LF, OK, CR LF.
    // Answers of several lines carry their inner line breaks in the table.
    std::string expected = (c.Answer ? "\r\n" + std::string(c.Answer) + "\r\n" : std::string()) + "\r\n" + c.Final + "\r\n";
    EXPECT_EQ(m.Line.Command(c.Command), expected) << c.Model << " " << c.Command;
  }
}

TEST(ModemSimulator, SimCommandsWaitForThePin) {
  TModemConfig config;
  config.Pin = "1234";
  TModem m(config);
  // Commands that read the SIM answer 11 until the PIN is in, while the test form =? needs nothing
  // from the SIM and works at once.
  EXPECT_EQ(m.Line.Command("AT+CIMI"), "\r\n+CME ERROR: 11\r\n");
  EXPECT_EQ(m.Line.Command("AT+CNUM"), "\r\n+CME ERROR: 11\r\n");
  EXPECT_EQ(m.Line.Command("AT+CIMI=?"), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+COPS?"), "\r\n+COPS: 0\r\n\r\nOK\r\n");  // not registered yet
  EXPECT_EQ(m.Line.Command("AT+CPIN=\"1234\""), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CIMI"), "\r\n001010123456789\r\n\r\nOK\r\n");
}

TEST(ModemSimulator, GprsRegistrationIsAnnouncedAsItChanges) {
  TModemConfig config;
  config.Model = "Nokia6650";
  TModem m(config);
  EXPECT_EQ(m.Line.Command("AT+CGREG=1"), "\r\nOK\r\n");
  m.Sim.SetRegistration(0);
  EXPECT_EQ(m.Line.ReadUntil("+CGREG: 0\r\n"), "\r\n+CGREG: 0\r\n");
  m.Sim.SetRegistration(5);
  EXPECT_EQ(m.Line.ReadUntil("+CGREG: 5\r\n"), "\r\n+CGREG: 5\r\n");
  // Detaching changes the GPRS state alone: the network registration is still 5, yet +CGREG drops
  // to 0.
  EXPECT_EQ(m.Line.Command("AT+CGATT=0"), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.ReadUntil("+CGREG: 0\r\n"), "\r\n+CGREG: 0\r\n");
}

TEST(ModemSimulator, FasttrackEndsItsPinAnswerWithoutOk) {
  TModemConfig config;
  config.Model = "Fasttrack";
  TModem m(config);
  // Send is used because Command waits for a final result, and this model gives none after its PIN
  // state.
  m.Line.Send("AT+CPIN?\r");
  EXPECT_EQ(m.Line.ReadUntil("READY\r\n"), "\r\n+CPIN: READY\r\n");
  EXPECT_EQ(m.Line.Command("AT"), "\r\nOK\r\n");  // nothing was left over
  TModem tc35;
  EXPECT_EQ(tc35.Line.Command("AT+CPIN?"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
}

TEST(ModemSimulator, TextModeSpeaksTheCharacterSetOfCscs) {
  TModem m;
  EXPECT_EQ(m.Line.Command("AT+CMGF=1;+CSDH=0"), "\r\nOK\r\n");
  // UCS2: the number and the text in hexadecimal UTF-16; "Δ€ ok" has an extension character.
  EXPECT_EQ(m.Line.Command("AT+CSCS=\"UCS2\""), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CSCS?"), "\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n");
  // Four hex digits stand for each character: 002B is +, 0031 is 1, 0035 is 5.
  const std::string number = "002B00310035003500350030003100300030";  // +15550100
  EXPECT_EQ(m.Line.Command("AT+CMGS=\"" + number + "\""), "\r\n> ");
  // The five characters Δ, €, space, o and k are given as 0394, 20AC, 0020, 006F and 006B. In GSM
  // codes they take six, as € needs an escape before its code 65.
  m.Line.Send("039420AC0020006F006B\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGR=1"),
            "\r\n+CMGR: \"REC UNREAD\",\"" + number + "\",,\"03/03/05,14:07:09+04\"\r\n039420AC0020006F006B\r\n\r\nOK\r\n");
  // The same message in GSM codes, and in ISO 8859-1 (which has no Δ or €).
  EXPECT_EQ(m.Line.Command("AT+CSCS=\"GSM\";+CMGR=1"),
            "\r\n+CMGR: \"REC READ\",\"+15550100\",,\"03/03/05,14:07:09+04\"\r\n\x10\x1b\x65 ok\r\n\r\nOK\r\n");
  // Characters that the chosen set lacks are shown as question marks; the stored message is not
  // changed by the way it is read.
  EXPECT_EQ(m.Line.Command("AT+CSCS=\"8859-1\";+CMGR=1"),
            "\r\n+CMGR: \"REC READ\",\"+15550100\",,\"03/03/05,14:07:09+04\"\r\n?? ok\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGS=\"+15550100\""), "\r\n> ");
  // E9 is é in ISO 8859-1 and is stored as GSM code 05, which the read in the GSM set returns.
  m.Line.Send("caf\xe9\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CSCS=\"GSM\";+CMGR=2"),
            "\r\n+CMGR: \"REC UNREAD\",\"+15550100\",,\"03/03/05,14:07:09+04\"\r\ncaf\x05\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CSCS=\"UTF-8\""), "\r\n+CME ERROR: 3\r\n");
}

TEST(ModemSimulator, TextModeBodiesWithAHeaderOrOctetDataAreHexadecimal) {
  TModemConfig config;
  config.Model = "Nokia9110";
  TModem m(config);
  // The second part of a concatenated text as gammu sends it: 54 septets (a 6-octet header and 47
  // characters) packed into 48 octets, then zeros up to one octet a septet.
  const std::string packed =
      "050003840202B0596D503824168D476452B964369D4F68543AA556AD576C561B140E8945E31199542E994DE7131A9502";
  // The length field counts septets, not octets: the 6-octet header fills 7 septets with one spare
  // bit, and 7 + 47 characters make 54.
  const std::string read = "\r\n+CMGR: \"REC UNREAD\",\"+15550100\",,\"03/03/05,14:07:09+04\",145,68,0,0,"
                           "\"+15550001234\",145,54\r\n" + packed + "\r\n\r\nOK\r\n";
  // 81 is 17 with the header bit 64 added. That bit passes to the delivered message, where it
  // joins the 4 seen elsewhere to give the 68 in the expected header.
  EXPECT_EQ(m.Line.Command("AT+CSDH=1;+CSMP=81,167,0,0"), "\r\nOK\r\n");
  // The padded body has 54 octets, one a septet, and the bare one 48. Both forms must be read back
  // as the same 48 octets.
  for (const std::string& body : {packed + "000000000000", packed}) {
    EXPECT_EQ(m.Line.Command("AT+CMGS=\"+15550100\""), "\r\n> ");
    m.Line.Send(body + "\x1a");
    // The message reference counts up from round to round, so just the OK is compared.
    EXPECT_THAT(m.Line.ReadFinal(), HasSubstr("OK\r\n"));
    EXPECT_EQ(m.Line.Command("AT+CMGR=1"), read) << body;
    // Frees index 1, so that the next round's message is found there again.
    EXPECT_EQ(m.Line.Command("AT+CMGD=1"), "\r\nOK\r\n");
  }
  // 8-bit data: the octets themselves.
  EXPECT_EQ(m.Line.Command("AT+CSMP=17,167,0,4;+CMGW=\"+15550100\""), "\r\n> ");
  // Ten hex digits are five octets, hence the 5 that ends the header on reading. The 00 in the
  // middle must survive as data.
  m.Line.Send("48690A00FF\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGW: 1\r\n\r\nOK\r\n");
  EXPECT_THAT(m.Line.Command("AT+CMGR=1"), HasSubstr(",5\r\n48690A00FF\r\n"));
  EXPECT_EQ(m.Line.Command("AT+CMGW=\"+15550100\""), "\r\n> ");
  // An odd number of digits and a letter outside hexadecimal: the text is refused with 305 and not
  // stored.
  m.Line.Send("4869Z\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMS ERROR: 305\r\n");
}

TEST(ModemSimulator, RegistrationChangesAndPowerOff) {
  TModem m;
  EXPECT_EQ(m.Line.Command("AT+CREG=1"), "\r\nOK\r\n");
  m.Sim.SetRegistration(5);
  EXPECT_EQ(m.Line.ReadUntil("+CREG: 5\r\n"), "\r\n+CREG: 5\r\n");
  // Switching the radio off makes the effective registration 0 although the network state set
  // before is still 5.
  EXPECT_EQ(m.Line.Command("AT+CFUN=0"), "\r\nOK\r\n");
  EXPECT_EQ(m.Line.ReadUntil("+CREG: 0\r\n"), "\r\n+CREG: 0\r\n");
  // The prompt comes even without a network, since Submit looks at the registration after the body
  // has arrived.
  EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
  m.Line.Send(kSubmitToSelf + "\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMS ERROR: 331\r\n");
  EXPECT_EQ(m.Line.Command("AT^SMSO"), "\r\n^SMSO: MS OFF\r\n\r\nOK\r\n");
  m.Line.Send("AT\r");
  // Silence cannot be awaited, so the test reads for a fixed 100 ms and expects nothing.
  EXPECT_EQ(m.Line.ReadFor(std::chrono::milliseconds(100)), "");
  EXPECT_TRUE(m.Sim.IsPoweredOff());
}

// The octets the simulator builds are its own; the library's codec must read them as meant.
TEST(ModemSimulator, WhatItBuildsReadsBackWithTheLibraryCodec) {
  TModem m;
  for (const char* c : {"AT+CMGF=1", "AT+CNMI=2,1,0,0,0", "AT+CSCS=\"IRA\""})
    EXPECT_EQ(m.Line.Command(c), "\r\nOK\r\n");
  // AT+CMGW stores without sending, which leaves a SUBMIT in index 1. The message sent to the own
  // number then lands in index 2 as a DELIVER, so both directions are covered.
  EXPECT_EQ(m.Line.Command("AT+CMGW=\"+15551234567\""), "\r\n> ");
  m.Line.Send("Stored@{\x1a");  // IRA text: @ is GSM code 0, { an extension-table character
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGW: 1\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGS=\"+15550100\""), "\r\n> ");
  m.Line.Send("Back to me\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMGS: 0\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.ReadUntil("+CMTI: \"SM\",2\r\n"), "\r\n+CMTI: \"SM\",2\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGR=1"), "\r\n+CMGR: \"STO UNSENT\",\"+15551234567\",\r\nStored@{\r\n\r\nOK\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGF=0"), "\r\nOK\r\n");

  std::vector<std::string> lines;
  for (int index : {1, 2}) {
    std::string answer = m.Line.Command("AT+CMGR=" + std::to_string(index));
    // The search starts at 2 to pass the leading CR LF and finds the end of the +CMGR header; the
    // PDU runs from there to the next CR LF.
    std::size_t begin = answer.find("\r\n", 2) + 2;
    lines.push_back(answer.substr(begin, answer.find("\r\n", begin) - begin));
  }
  // The direction has to be given because the same type bits in the first octet mean different
  // messages towards the network and from it.
  auto stored = CreateSMS(nullptr, lines[0], sdToNetwork);
  auto* submit = dynamic_cast<TSMSSubmit*>(stored.get());
  ASSERT_NE(submit, nullptr) << lines[0];
  EXPECT_EQ(submit->DA, "+15551234567");
  // The length 9 keeps the embedded NUL: six letters, code 0 for @, then ESC and ( for the brace.
  EXPECT_EQ(submit->UD, std::string("Stored\0\x1b(", 9));
  EXPECT_EQ(submit->GetPDUType2Bits(3), 2);  // relative validity from AT+CSMP's 17,167
  // Relative validity 167 means 12 hours plus (167 - 143) half hours, 24 hours in all, which is
  // 1.0 as a count of days.
  EXPECT_DOUBLE_EQ(submit->VP, 1.0);

  auto received = CreateSMS(nullptr, lines[1], sdFromNetwork);
  auto* deliver = dynamic_cast<TSMSDeliver*>(received.get());
  ASSERT_NE(deliver, nullptr) << lines[1];
  EXPECT_EQ(deliver->SCA, "+15550001234");
  EXPECT_EQ(deliver->OA, "+15550100");
  EXPECT_EQ(SMStoISO(deliver->UD), "Back to me");
  // The time is compared as the sender's local time; the zone stays apart, in quarters of an hour,
  // so 4 is one hour.
  EXPECT_DOUBLE_EQ(deliver->SCTS, EncodeDate(2003, 3, 5) + EncodeTime(14, 7, 9, 0));
  EXPECT_EQ(deliver->SCTSTimeZone, 4);
}

TEST(ModemSimulator, ListsAndDeletesByStatus) {
  const std::string deliver = "040B915155214365F700003030504170904002E834";    // "hi" from +15551234567
  const std::string submit = "01000B915155214365F7000002E834";                 // "hi" to it
  struct {
    const char* Command;
    std::vector<int> Left;  // indexes in SM afterwards
    std::vector<int> Listed;
  } cases[] = {
      {"AT+CMGL=4", {1, 2, 3, 4}, {1, 2, 3, 4}},
      {"AT+CMGL=2", {1, 2, 3, 4}, {3}},
      {"AT+CMGL", {1, 2, 3, 4}, {1}},  // the default list is the unread messages
      {"AT+CMGD=1,1", {1, 3, 4}, {}},  // the read ones
      {"AT+CMGD=1,2", {1, 3}, {}},     // read and sent
      {"AT+CMGD=1,3", {1}, {}},        // read, sent and unsent
      {"AT+CMGD=1,4", {}, {}},
      {"AT+CMGD=3", {1, 2, 4}, {}},
  };
  // A fresh modem for each case, because the deletions, and reading unread messages, would change
  // what the next case finds.
  for (const auto& c : cases) {
    TModem m;
    int statuses[] = {0, 1, 2, 3};
    // Statuses 0 to 3 (unread, read, unsent, sent) land in indexes 1 to 4. The first two are
    // received messages and need a DELIVER, the others a SUBMIT. So AT+CMGD=1,2, which removes
    // read and sent, leaves 1 and 3.
    for (int s : statuses) m.Sim.StoreMessage("SM", s, s < 2 ? deliver : submit);
    std::string answer = m.Line.Command(c.Command);
    std::vector<int> listed, left;
    // Each entry starts with a 7-character prefix, and std::stoi stops at the comma behind the
    // index.
    for (std::size_t at = answer.find("+CMGL: "); at != std::string::npos; at = answer.find("+CMGL: ", at + 1))
      listed.push_back(std::stoi(answer.substr(at + 7)));
    for (const TStoredMessage& stored : m.Sim.GetMessages("SM")) left.push_back(stored.Index);
    EXPECT_THAT(answer, ::testing::EndsWith("\r\nOK\r\n")) << c.Command;
    EXPECT_EQ(listed, c.Listed) << c.Command;
    EXPECT_EQ(left, c.Left) << c.Command;
  }
}

TEST(ModemSimulator, KeepsOnlyABoundedLineAndRecoversFromGarbage) {
  TModem m;
  // The overlong line must end in one plain ERROR, with nothing left over to spoil the next
  // command.
  EXPECT_EQ(m.Line.Command("AT+CMGL=" + std::string(100000, '9')), "\r\nERROR\r\n");
  EXPECT_EQ(m.Line.Command(std::string("\x01\x7f junk") + "AT"), "\r\nOK\r\n");  // noise before AT is skipped
  EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
  // The oversized body is refused when Ctrl-Z ends it, and the device is back in command mode for
  // the next AT+CMGS.
  m.Line.Send(std::string(100000, 'F') + "\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMS ERROR: 304\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGS=20"), "\r\n> ");
  m.Line.Send("00zz\x1a");
  EXPECT_EQ(m.Line.ReadFinal(), "\r\n+CMS ERROR: 304\r\n");
  EXPECT_EQ(m.Line.Command("AT+CMGF?;+CSQ"), "\r\n+CMGF: 0\r\n+CSQ: 20,99\r\n\r\nOK\r\n");
}

TEST(ModemSimulator, CellBroadcastPagesAsTheIndicationSettingsSay) {
  TModem m;
  simtpdu::TBroadcastPage page;
  // 0x4321 splits into scope 1 (top two bits), message code 0x032 (the next ten) and update number
  // 1 (the last four).
  page.SerialNumber = 0x4321;
  page.MessageId = 50;
  page.Page = 1;
  page.Pages = 2;
  page.Text = "Area 51";
  m.Sim.Broadcast(page);  // bm = 0: not shown
  EXPECT_EQ(m.Line.Command("AT+CNMI=2,0,2,0,0"), "\r\nOK\r\n");
  m.Sim.Broadcast(page);
  // The page sent under bm = 0 was dropped, not held; otherwise it would turn up in this read as
  // well.
  EXPECT_EQ(m.Line.ReadUntil("+CBM: 88\r\n"), "\r\n+CBM: 88\r\n");
  std::string pdu = m.Line.ReadUntil("\r\n");
  // 88 octets are 176 hex digits, and the CR LF makes 178.
  ASSERT_EQ(pdu.size(), 178u) << pdu;
  TCellBroadcast cb;
  cb.SetPDU(pdu.substr(0, 176));
  EXPECT_EQ(cb.MessageIdentifier, 50);
  EXPECT_EQ(cb.GetGeographicalScope(), 1);
  EXPECT_EQ(cb.GetMessageCode(), 0x032);
  EXPECT_EQ(cb.GetUpdateNumber(), 1);
  EXPECT_EQ(cb.GetPageNumber(), 1);
  EXPECT_EQ(cb.GetPageCount(), 2);
  EXPECT_EQ(SMStoISO(cb.UD), "Area 51");

  EXPECT_EQ(m.Line.Command("AT+CMGF=1"), "\r\nOK\r\n");
  m.Sim.Broadcast(page);
  // In text mode the serial number is decimal, 0x4321 = 17185, followed by message identifier,
  // coding scheme, page and page count.
  EXPECT_EQ(m.Line.ReadUntil("Area 51\r\n"), "\r\n+CBM: 17185,50,1,1,2\r\nArea 51\r\n");
}

}  // namespace
}  // namespace smskit
