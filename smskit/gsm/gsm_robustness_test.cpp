// TGSM on devices that are busy or chatty: busy results are retried after a pause, and floods of
// vendor lines never stall a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/connect/errors.h"
#include "smskit/gsm/gsm.h"
#include "smskit/gsm/tpdu_types.h"
#include "testing/test_gsm_session.h"

namespace smskit {
namespace {

using test::PumpUntil;

class GSMRobustness : public test::TGSMSessionTest {
 protected:
  void Start(TGSMEquipment eq, std::uint8_t format = kSMSFormatPDU) {
    StartSimulator(eq);
    GSM.SetSMSFormat(format);
    GSM.SetBusyRetryPause(20);
    GSM.Open();
    Drain();
    Sim->ClearLog();
  }
  std::size_t Sent(const std::string& command) {
    const auto log = Sim->GetLog();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), command));
  }
};

TEST_F(GSMRobustness, BusyResultsAreRetriedAfterAPause) {
  Start(eqTC35);
  ASSERT_GE(Sim->StoreText("SM", 0, "+4917", "hello"), 1);
  // A command tried once (a read) and the repeated kind (a list), with each busy result.
  Sim->AnswerWith("AT+CMGR=1", "+CMS ERROR: 314", 2);
  EXPECT_NE(GSM.ReadSMS(1), nullptr);
  EXPECT_EQ(Sent("AT+CMGR=1"), 3u);
  Sim->AnswerWith("AT+CMGL*", "+CME ERROR: 515", 3);
  Sim->AnswerWith("AT+CMGL*", "+CME ERROR: 14", 1);
  EXPECT_EQ(GSM.GetSMSList(4).size(), 1u);
  // Beyond BusyRetryCount the busy result is the error.
  GSM.SetBusyRetryCount(2);
  Sim->ClearLog();
  Sim->AnswerWith("AT+CMGR=1", "+CME ERROR: 515", 5);
  EXPECT_THROW(GSM.ReadSMS(1), EGSMError);
  EXPECT_EQ(Sent("AT+CMGR=1"), 3u);
  // Other errors are not retried as busy ones.
  Sim->ClearReplies();
  Sim->ClearLog();
  Sim->AnswerWith("AT+CMGR=1", "+CMS ERROR: 500", 5);
  EXPECT_THROW(GSM.ReadSMS(1), EGSMError);
  EXPECT_EQ(Sent("AT+CMGR=1"), 1u);
}

TEST_F(GSMRobustness, AMessageWhoseBodyWentOutIsNeverSentAgain) {
  Start(eqTC35);
  TModemReply busy;
  busy.Match = "AT+CMGS*";
  busy.Answer = "\r\n+CMS ERROR: 314\r\n";  // after the body
  Sim->AddReply(busy);
  TSMSSubmit sms;
  sms.DA = "+15550199";
  sms.UD = "hi";
  EXPECT_THROW(GSM.SendSMS(sms), EGSMError);
  const auto log = Sim->GetLog();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.starts_with("AT+CMGS="); }), 1);
}

TEST_F(GSMRobustness, VendorNoiseFloodsNeverStallACommand) {
  for (std::uint8_t format : {kSMSFormatPDU, kSMSFormatText}) {
    SCOPED_TRACE(int(format));
    Start(eqTC35, format);
    for (int i = 0; i < 3; ++i) ASSERT_GE(Sim->StoreText("SM", 0, "+4917", "message " + std::to_string(i)), 1);
    Unsolicited.clear();
    Sim->NoiseDuring("AT+CMGL*", 1000);
    const TSMSList list = GSM.GetSMSList(4);
    ASSERT_EQ(list.size(), 3u);
    for (const TSMSListEntry& e : list) EXPECT_NE(e.SMS, nullptr);
    ASSERT_TRUE(PumpUntil([&] {
      return std::count_if(Unsolicited.begin(), Unsolicited.end(), [](const std::string& l) {
               return l.starts_with("^") || l.starts_with("+CIEV");
             }) >= 1000;
    }));
    EXPECT_EQ(std::count(Unsolicited.begin(), Unsolicited.end(), "^BOOT: 20613412,0,0,0,72"), 250);
    Drain();
    EXPECT_EQ(GSM.RxBufferLength(), 0);
  }
}

}  // namespace
}  // namespace smskit
