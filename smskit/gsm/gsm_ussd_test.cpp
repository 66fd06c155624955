// TGSM's USSD against the simulated modem: the request strings of each coding, answers early, late
// and over several lines, menus, refusals, time-outs and network-initiated USSD.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/gsm/gsm.h"
#include "testing/test_gsm_session.h"

namespace smskit {
namespace {

using namespace std::chrono_literals;
using test::PumpUntil;

class GSMUSSD : public test::TGSMSessionTest {
 protected:
  void Start(TGSMEquipment eq, TModemConfig config = {}) {
    StartSimulator(eq, config);
    GSM.OnUSSD = [this](TObject*, const TUSSDAnswer& a) { Network.push_back(a); };
    GSM.Open();
    Drain();
    Sim->ClearLog();
    Unsolicited.clear();
  }
  std::vector<TUSSDAnswer> Network;
};

TEST_F(GSMUSSD, BalanceAndMenuInTheCodingOfEachModel) {
  struct Case {
    TGSMEquipment Equipment;
    const char* Balance;  // the request line of *100#
    const char* Reply;    // of the reply "2"
  };
  const Case cases[] = {
      {.Equipment = eqTC35, .Balance = "AT+CUSD=1,\"*100#\",15", .Reply = "AT+CUSD=1,\"2\",15"},
      {.Equipment = eqWaveCom, .Balance = "AT+CUSD=1,\"AA180C3602\",15", .Reply = "AT+CUSD=1,\"32\",15"},
      {.Equipment = eqT260, .Balance = "AT+CUSD=1,\"002A0031003000300023\",15", .Reply = "AT+CUSD=1,\"0032\",15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GSMEquipmentShortName[c.Equipment]);
    Start(c.Equipment);
    // The library's row and the simulator's dialect agree on the model's coding.
    EXPECT_EQ(static_cast<int>(GSMEquipmentInfo(c.Equipment).USSDCoding), static_cast<int>(Sim->GetDialect().UssdCoding));
    TUSSDAnswer a = GSM.SendUSSD("*100#");
    EXPECT_EQ(a.Status, usdDone);
    EXPECT_EQ(a.Text, "Your balance is 12.34 EUR, valid until 31.12.");
    EXPECT_EQ(Sim->GetLog(), (std::vector<std::string>{c.Balance}));

    a = GSM.SendUSSD("*101#");
    EXPECT_EQ(a.Status, usdFurtherAction);
    EXPECT_EQ(a.Text, "Services\n1 Balance\n2 Data left");  // several lines in the plain coding
    Sim->ClearLog();
    a = GSM.SendUSSD("2");
    EXPECT_EQ(a.Status, usdDone);
    EXPECT_EQ(a.Text, "Data left: 512 MB");
    EXPECT_EQ(Sim->GetLog(), (std::vector<std::string>{c.Reply}));
    EXPECT_TRUE(Network.empty());
    // The answers are taken, not passed on as lines.
    EXPECT_TRUE(std::none_of(Unsolicited.begin(), Unsolicited.end(),
                             [](const std::string& l) { return l.starts_with("+CUSD"); }));
  }
}

TEST_F(GSMUSSD, AnswersBeforeTheOKAndLate) {
  TModemConfig config;
  config.UssdDelay = 400ms;  // after the OK, later than a command's settling
  Start(eqTC35, config);
  EXPECT_EQ(GSM.SendUSSD("*100#").Text, "Your balance is 12.34 EUR, valid until 31.12.");
  // A device that gives the answer, over two lines, before its OK.
  TModemReply early;
  early.Match = "AT+CUSD=1*";
  early.Answer = "\r\n+CUSD: 0,\"Line one\r\nLine two\",15\r\n\r\nOK\r\n";
  Sim->AddReply(early);
  const TUSSDAnswer a = GSM.SendUSSD("*123#");
  EXPECT_EQ(a.Status, usdDone);
  EXPECT_EQ(a.Text, "Line one\nLine two");
}

TEST_F(GSMUSSD, RefusalsAndTimeOutsAreErrors) {
  Start(eqTC35);
  try {
    GSM.SendUSSD("*199#");
    FAIL() << "no error";
  } catch (const EGSMError& e) {
    EXPECT_STREQ(e.what(), "USSD request failed: operation not supported (+CUSD: 4)");
  }
  // The device takes the request and the network never answers: the session is cancelled.
  TModemReply silent;
  silent.Match = "AT+CUSD=1*";
  silent.Answer = "\r\nOK\r\n";
  Sim->AddReply(silent);
  Sim->ClearLog();
  try {
    GSM.SendUSSD("*100#", 300);
    FAIL() << "no error";
  } catch (const EGSMError& e) {
    EXPECT_STREQ(e.what(), "No USSD answer within 300 ms");
  }
  EXPECT_EQ(Sim->GetLog(), (std::vector<std::string>{"AT+CUSD=1,\"*100#\",15", "AT+CUSD=2"}));
  // A device error, and caller text that would change the command, which is never sent.
  Sim->AnswerWith("AT+CUSD=1*", "+CME ERROR: 30");
  EXPECT_THROW(GSM.SendUSSD("*100#"), EGSMError);
  Sim->ClearLog();
  EXPECT_THROW(GSM.SendUSSD("*100#\",15;+CMGD=1"), EGSMError);
  EXPECT_TRUE(Sim->GetLog().empty());
  // The session still works.
  EXPECT_EQ(GSM.SendUSSD("*100#").Status, usdDone);
}

TEST_F(GSMUSSD, NetworkInitiatedUSSD) {
  Start(eqT260);
  Sim->NetworkUssd(1, "Accept the offer? 1 yes");
  Sim->NetworkUssd(2, "");
  ASSERT_TRUE(PumpUntil([&] { return Network.size() >= 2; }));
  EXPECT_EQ(Network[0].Status, 1);
  EXPECT_EQ(Network[0].Text, "Accept the offer? 1 yes");
  EXPECT_EQ(Network[1].Status, 2);
  EXPECT_FALSE(Network[1].HasText);
  // Without a handler the lines reach OnUnsolicitedLine as they came.
  GSM.OnUSSD = nullptr;
  Sim->NetworkUssd(0, "Hi");
  ASSERT_TRUE(PumpUntil([&] { return !Unsolicited.empty(); }));
  EXPECT_EQ(Unsolicited, (std::vector<std::string>{"+CUSD: 0,\"00480069\",72"}));
}

}  // namespace
}  // namespace smskit
