// TGSM's part in tracking deliveries, against the simulated modem: the TP-MR of every message sent,
// and the status reports the simulated network gives as configured.
#include <gtest/gtest.h>

#include <vector>

#include "sim/modem/modem_sim.h"
#include "smskit/gsm/gsm.h"
#include "smskit/gsm/septets.h"
#include "smskit/gsm/tpdu_types.h"
#include "testing/test_gsm_session.h"

namespace smskit {
namespace {

using test::PumpUntil;

class GSMReports : public test::TGSMSessionTest {
 protected:
  void Start(TGSMEquipment eq, std::uint8_t format, TModemConfig config) {
    StartSimulator(eq, config);
    GSM.SetSMSFormat(format);
    GSM.SetUnsolicitedIndication({uindSMSStatusReport});
    // The delivered object lives only until the handler returns, so its two numbers are copied;
    // the cast skips anything that isn't a status report.
    GSM.OnUnsolicitedSMS = [this](TObject*, int, TSMS* sms) {
      if (auto* r = dynamic_cast<TSMSStatusReport*>(sms)) Reports.push_back({r->MR, r->ST});
    };
    GSM.Open();
  }
  TSMSSubmit Submit() {
    TSMSSubmit sms;
    sms.DA = "+15550199";
    sms.UD = ISOtoSMS("report me");
    // Without this bit the message asks for no report, and the wait for reports would time out.
    sms.SetPDUTypeBit(kBitStatusReport, true);
    return sms;
  }
  struct Report {
    int MR;
    int ST;
    bool operator==(const Report&) const = default;
  };
  std::vector<Report> Reports;
};

TEST_F(GSMReports, SendReturnsTheReferenceTheReportsName) {
  TModemConfig config;
  ASSERT_TRUE(ParseReportOutcomes("failed:0x46,retry", config.ReportOutcomes));
  for (std::uint8_t format : {kSMSFormatPDU, kSMSFormatText}) {
    SCOPED_TRACE(int(format));
    // The fixture outlives each format's pass; reports left from the PDU pass would satisfy the
    // wait for four at once.
    Reports.clear();
    Start(eqTC35, format, config);
    TSMSSubmit first = Submit(), second = Submit(), third = Submit();
    EXPECT_EQ(GSM.SendSMS(first), 0);
    EXPECT_EQ(GSM.SendSMS(second), 1);
    EXPECT_EQ(GSM.SendSMS(third), 2);
    // Three messages give four reports, because the retried one reports twice: 0x21 while the
    // network still tries, then 0.
    ASSERT_TRUE(PumpUntil([&] { return Reports.size() >= 4; }));
    // Failed for good; recipient busy, then delivered; delivered after the outcomes run out.
    EXPECT_EQ(Reports, (std::vector<Report>{{0, 0x46}, {1, 0x21}, {1, 0}, {2, 0}}));
  }
}

TEST(ReportOutcomes, ReadsTheListOrRefusesIt) {
  std::vector<TReportOutcome> o;
  ASSERT_TRUE(ParseReportOutcomes("delivered,retry,failed,failed:70,failed:0x62", o));
  ASSERT_EQ(o.size(), 5u);
  EXPECT_EQ(o[1].Kind, TReportOutcome::kRetry);
  EXPECT_EQ(o[2].Status, 0x41);
  // Read as decimal: 70 is 0x46, the value the first test writes in hex.
  EXPECT_EQ(o[3].Status, 70);
  EXPECT_EQ(o[4].Status, 0x62);
  // 0x20 and 0x4 lie below 0x40, where GSM 03.40 permanent failures begin, and 300 does not fit
  // the one-octet status.
  for (const char* bad : {"", "lost", "failed:0x20", "failed:300", "failed=0x46", "failed:0x4"})
    EXPECT_FALSE(ParseReportOutcomes(bad, o)) << bad;
}

}  // namespace
}  // namespace smskit
