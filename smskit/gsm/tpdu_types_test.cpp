#include "smskit/gsm/tpdu_types.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "smskit/connect/errors.h"
#include "smskit/connect/helpers.h"
#include "smskit/platform/exceptions.h"
#include "testing/test_gsm_link.h"

namespace smskit {
namespace {

using namespace std::string_literals;

using test::At;
using test::HelloSubmit;
using test::TFakeGSMLink;

TEST(Submit, Layouts) {
  TSMSSubmit sms = HelloSubmit();
  EXPECT_EQ(sms.GetPDU(), "0001000B915155214365F700000AE8329BFD4697D9EC37");
  // The extra 1 is the empty service centre field. The other 22 are first octet, MR, 8 of address,
  // PID, DCS, the length 0A and 9 of text, as 10 septets are 70 bits.
  EXPECT_EQ(sms.EncodePDU().size(), 1u + 22);

  sms.PDUType = 0x11;  // relative validity period
  // One day becomes the single octet A7, placed between DCS and the length 0A.
  sms.VP = 1.0;
  EXPECT_EQ(sms.GetPDU(), "0011000B915155214365F70000A70AE8329BFD4697D9EC37");

  sms.PDUType = 0x19;  // absolute
  sms.VP = At(2003, 3, 5, 14, 7, 9);
  // A negative zone sets bit 3 of the last stamp octet: 8 quarter hours are written with swapped
  // digits as 80, and the sign makes it 88.
  sms.VPTimeZone = -8;
  EXPECT_EQ(sms.GetPDU(), "0019000B915155214365F70000303050417090880AE8329BFD4697D9EC37");

  sms.PDUType = 0x09;  // reserved format: no validity octets
  EXPECT_EQ(sms.GetPDU(), "0009000B915155214365F700000AE8329BFD4697D9EC37");
}

TEST(Submit, LinkedDriverWithoutSCAField) {
  TFakeGSMLink wavecom(false, "+4917000");
  TSMSSubmit sms = HelloSubmit();
  sms.GSM = &wavecom;
  EXPECT_EQ(sms.GetPDU(), "01000B915155214365F700000AE8329BFD4697D9EC37");
  TSMSSubmit back;
  // The link has to be set before SetPDU, or the first octet 01 would be taken for the length of a
  // service centre field.
  back.GSM = &wavecom;
  back.SetPDU(sms.GetPDU());
  EXPECT_EQ(back.DA, "+15551234567");
  EXPECT_EQ(back.UD, "hellohello");
  EXPECT_EQ(back.SCA, "");  // decoding reads no SCA field
}

// A concatenated 7-bit part as phones send it: UDH 05 00 03 ref 02 01, one fill bit, 153 septets.
// The octets are laid out bit by bit here, independently of the codec's packer.
std::string HandPackedPart(const std::string& header, const std::string& text) {
  std::string out = header;
  // Rounds the header up to whole septets: 6 octets are 48 bits, (48 + 6) / 7 = 7 septets. With
  // 153 characters that makes 49 + 1071 = 1120 bits, exactly 140 octets.
  std::size_t headerSeptets = (header.size() * 8 + 6) / 7;
  std::size_t bits = headerSeptets * 7 + text.size() * 7;
  out.resize((bits + 7) / 8, '\0');
  // Text starts on a septet boundary, here bit 49, so bit 48 stays zero as the fill bit.
  std::size_t bit = headerSeptets * 7;
  for (unsigned char c : text) {
    for (int b = 0; b < 7; ++b, ++bit) {
      // Septets go in lowest bit first and run on across octet borders.
      if ((c >> b) & 1) out[bit / 8] = static_cast<char>(out[bit / 8] | (1 << (bit % 8)));
    }
  }
  // The length octet counts septets, header and fill included: 7 + 153 = 160, although only 140
  // octets follow.
  return static_cast<char>(headerSeptets + text.size()) + out;
}

TEST(Deliver, ConcatenatedSevenBitPart) {
  const std::string header = "\x05\x00\x03\xA7\x02\x01"s;
  std::string text;
  for (int i = 0; i < 153; ++i) text.push_back(static_cast<char>("The quick brown fox "[i % 20]));
  std::string ud = HandPackedPart(header, text);
  ASSERT_EQ(static_cast<std::uint8_t>(ud[0]), 160);
  ASSERT_EQ(ud.size(), 1u + 140);
  std::string pdu = Hex2Bin("07915155001032F4440B915155214365F70000303050417090400") ;
  pdu.pop_back();  // the odd digit above only completes the visual grouping
  pdu += ud;

  auto sms = CreateSMS(nullptr, Bin2Hex(pdu), sdFromNetwork);
  auto* d = dynamic_cast<TSMSDeliver*>(sms.get());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->HasUDH());
  EXPECT_EQ(d->UD.substr(0, 6), header);
  EXPECT_EQ(d->UD.substr(6), text);
  // And the codec writes exactly those octets back.
  // And the codec writes exactly those octets back (after the empty SCA field it always writes).
  EXPECT_EQ(Bin2Hex(d->EncodePDU()), "00" + Bin2Hex(pdu.substr(8)));
}

TEST(Deliver, LinkedDriverWithoutSCAField) {
  TFakeGSMLink noSCA(false, "+4917000");
  TSMSDeliver sms;
  sms.GSM = &noSCA;
  sms.SetPDU("040B915155214365F70000303050417090400AE8329BFD4697D9EC37");
  EXPECT_EQ(sms.OA, "+15551234567");
  EXPECT_EQ(sms.UD, "hellohello");
}

TEST(DeliverReport, PresenceBits) {
  TSMSDeliverReport sms;
  EXPECT_EQ(sms.GetPDU(), "000000");
  sms.PI = 0x07;
  sms.PID = 0x41;
  sms.DCS = 0x04;
  sms.UD = "AB";
  // After PI come PID 41, DCS 04 and user data of length 02. The erase only removes the space at
  // index 14, which is there for reading.
  EXPECT_EQ(sms.GetPDU(), "00000741040241 42"s.erase(14, 1));

  TSMSDeliverReport back;
  // Both fields start with values that differ from the input, so a kept field and an overwritten
  // one can be told apart.
  back.DCS = 0x99;
  back.PID = 0x55;
  back.SetPDU("000001 41"s.erase(6, 1));  // PID only
  EXPECT_EQ(back.PID, 0x41);
  EXPECT_EQ(back.DCS, 0x99);  // absent: kept
  EXPECT_EQ(back.UD, "");
  EXPECT_TRUE(back.GetPresentBit(kPIBitPID));
  EXPECT_FALSE(back.GetPresentBit(kPIBitDCS));
}

TEST(SubmitReport, Layout) {
  TSMSSubmitReport sms;
  sms.PI = 0x03;
  sms.SCTS = At(2003, 3, 5, 14, 7, 9);
  sms.SCTSTimeZone = 4;
  sms.PID = 0x7F;
  sms.DCS = 0xF6;
  // PI 0x03 leaves out user data altogether, so not even a zero length octet follows F6.
  EXPECT_EQ(sms.GetPDU(), "0001033030504170904 07FF6"s.erase(19, 1));
}

TEST(StatusReport, LayoutAndTrailingOctets) {
  TSMSStatusReport sms;
  sms.MR = 0x2A;
  sms.RA = "+15551234567";
  sms.SCTS = At(2003, 3, 5, 14, 7, 9);
  sms.SCTSTimeZone = 4;
  sms.DT = At(2003, 3, 5, 14, 7, 19);
  // Zone -4 ends the second stamp in 48: digits 04 swapped to 40, plus the sign bit 08.
  sms.DTTimeZone = -4;
  sms.ST = 0x00;
  const std::string pdu = "00022A0B915155214365F7303050417090403030504170914800";
  EXPECT_EQ(sms.GetPDU(), pdu);
  TSMSStatusReport back;
  back.SetPDU(pdu + "0300F1");  // parameter indicator and more: ignored
  EXPECT_EQ(back.GetPDU(), pdu);
  EXPECT_EQ(back.DTTimeZone, -4);
}

TEST(Command, DataFollowsDCS) {
  TSMSCommand sms;
  sms.MR = 1;
  sms.PID = 2;
  sms.CT = 3;
  sms.MN = 4;
  sms.DA = "12345";
  sms.UD = "AB";
  EXPECT_EQ(sms.GetPDU(), "000201020304058121 43F5024121"s.erase(18, 1));
  // Only the user data changes, since DCS has no octet of its own: "AB" is 41 21 as packed septets
  // and 41 42 as octets. The length is 2 both times.
  sms.DCS = 0x04;
  EXPECT_EQ(sms.GetPDU(), "000201020304058121 43F5024142"s.erase(18, 1));
}

// ---- generated round trips ---------------------------------------------------------------------

struct Gen {
  // The fixed seed makes a run repeatable with the same build. All draws share this one generator,
  // so an added or removed draw changes all the values after it.
  std::mt19937 rng{20030305};
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Int(0, 255)); }
  std::string Address() {
    static const char prefixes[][2] = {"", "+", "#"};
    // The number of characters after the prefix; odd counts matter too, as they need a filler
    // digit.
    int n = Int(0, 20);
    std::string a = n == 0 ? "" : prefixes[Int(0, 2)];  // an empty address has no type to keep
    for (int i = 0; i < n; ++i) {
      // A leading "#" without a prefix would read as the national prefix.
      a.push_back(a.empty() ? static_cast<char>('0' + Int(0, 9)) : "0123456789*#abc"[Int(0, 14)]);
    }
    return a;
  }
  // A stamp holds two year digits, so the range spans exactly 100 years and each pair stands for
  // one year. Days stop at 28 to be valid in every month.
  TDateTime Stamp() { return At(Int(1950, 2049), Int(1, 12), Int(1, 28), Int(0, 23), Int(0, 59), Int(0, 59)); }
  // The sign takes the top bit of the tens digit, which leaves 7 as its highest value and 79 as
  // the limit.
  std::int8_t Zone() { return static_cast<std::int8_t>(Int(-79, 79)); }
  // UD and the matching DCS/UDHI for a coding (0 = 7-bit, 1 = 8-bit, 2 = UCS-2) with or without header.
  void UserData(TSMS2& sms, int coding, bool header) {
    // The coding goes into bits 2 and 3 and bits 4 and 5 are random: coding 1 with 3 gives 0x34.
    sms.DCS = static_cast<std::uint8_t>((Int(0, 3) << 4) | (coding << 2));
    // Callers assign PDUType before UserData, because a later assignment would wipe this bit.
    sms.SetPDUTypeBit(kBitUDHI, header);
    std::string ud;
    std::size_t headerOctets = 0;
    if (header) {
      headerOctets = static_cast<std::size_t>(Int(1, 30));
      // The length octet does not count itself, so headerOctets 1 yields a header that is just a
      // zero.
      ud.push_back(static_cast<char>(headerOctets - 1));
      for (std::size_t i = 1; i < headerOctets; ++i) ud.push_back(static_cast<char>(Byte()));
    }
    // For 7-bit text the header costs whole septets: 6 octets take 7, leaving 153 of 160.
    // Otherwise they take 6 of 140, leaving 134.
    std::size_t room = coding == 0 ? kMaxUDSeptets - (headerOctets ? (headerOctets * 8 + 6) / 7 : 0)
                                   : kMaxUDOctets - headerOctets;
    std::size_t n = static_cast<std::size_t>(Int(0, static_cast<int>(room)));
    for (std::size_t i = 0; i < n; ++i) ud.push_back(static_cast<char>(coding == 0 ? Int(0, 127) : Byte()));
    sms.UD = ud;
  }
};

void ExpectCommon(const TSMS2& a, const TSMS2& b) {
  EXPECT_EQ(a.SCA, b.SCA);
  EXPECT_EQ(a.PDUType, b.PDUType);
  EXPECT_EQ(a.DCS, b.DCS);
  EXPECT_EQ(Bin2Hex(a.UD), Bin2Hex(b.UD));
}
// Compares whole milliseconds, so tiny rounding differences in the day values do not count.
void ExpectTime(TDateTime a, TDateTime b) { EXPECT_EQ(DateTimeToMSecs(a), DateTimeToMSecs(b)); }

template <class T>
T RoundTrip(const T& sms) {
  // Decoding starts from a fresh object, so a field that was lost on the way shows up as its
  // default.
  T back;
  back.DecodePDU(sms.EncodePDU());
  return back;
}

TEST(RoundTrip, EveryTypeCodingAndHeader) {
  Gen g;
  for (int coding = 0; coding < 3; ++coding) {
    for (bool header : {false, true}) {
      for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(testing::Message() << "coding " << coding << " header " << header << " round " << round);
        {
          TSMSSubmit s;
          // 0xBC clears the two message type bits and the header bit 0x40, which UserData sets to
          // match the data. The validity bits stay random, so different formats get drawn.
          s.PDUType = static_cast<std::uint8_t>((g.Byte() & 0xBC) | kMtiSubmit);
          g.UserData(s, coding, header);
          s.MR = g.Byte();
          s.PID = g.Byte();
          s.DA = g.Address();
          switch (s.GetPDUType2Bits(kBitsValidityFormat)) {
            // Drawing the octet and converting it gives a period that one octet can express; an
            // arbitrary number of days might come back rounded.
            case kVpfRelative: s.VP = ValPerToDT(g.Byte()); break;
            case kVpfAbsolute: s.VP = g.Stamp(); s.VPTimeZone = g.Zone(); break;
            default: break;
          }
          TSMSSubmit b = RoundTrip(s);
          ExpectCommon(s, b);
          EXPECT_EQ(s.MR, b.MR);
          EXPECT_EQ(s.PID, b.PID);
          EXPECT_EQ(s.DA, b.DA);
          ExpectTime(s.VP, b.VP);
          EXPECT_EQ(s.VPTimeZone, b.VPTimeZone);
        }
        {
          TSMSDeliver s;
          s.PDUType = static_cast<std::uint8_t>((g.Byte() & 0xBC) | kMtiDeliver);
          g.UserData(s, coding, header);
          s.PID = g.Byte();
          s.OA = g.Address();
          s.SCTS = g.Stamp();
          s.SCTSTimeZone = g.Zone();
          TSMSDeliver b = RoundTrip(s);
          ExpectCommon(s, b);
          EXPECT_EQ(s.PID, b.PID);
          EXPECT_EQ(s.OA, b.OA);
          ExpectTime(s.SCTS, b.SCTS);
          EXPECT_EQ(s.SCTSTimeZone, b.SCTSTimeZone);
        }
        {
          TSMSCommand s;
          s.PDUType = static_cast<std::uint8_t>((g.Byte() & 0xBC) | kMtiStatusReport);
          g.UserData(s, coding, header);
          s.MR = g.Byte();
          s.PID = g.Byte();
          s.CT = g.Byte();
          s.MN = g.Byte();
          s.DA = g.Address();
          TSMSCommand b;
          b.DCS = s.DCS;  // the TPDU carries no DCS: the receiver knows the coding
          b.DecodePDU(s.EncodePDU());
          ExpectCommon(s, b);
          EXPECT_EQ(std::tie(s.MR, s.PID, s.CT, s.MN, s.DA), std::tie(b.MR, b.PID, b.CT, b.MN, b.DA));
        }
        for (bool submitReport : {false, true}) {
          std::unique_ptr<TSMSDeliverReport> s(submitReport ? new TSMSSubmitReport : new TSMSDeliverReport);
          // The constructor has already stored the right message type, which differs between the
          // two classes, so it is kept by the OR.
          s->PDUType = static_cast<std::uint8_t>((g.Byte() & 0xBC) | s->PDUType);
          s->PI = static_cast<std::uint8_t>(g.Int(0, 7));
          // Without a DCS octet the receiver reads the user data as 7-bit.
          g.UserData(*s, s->GetPresentBit(kPIBitDCS) ? coding : 0, header);
          if (s->GetPresentBit(kPIBitPID)) s->PID = g.Byte();
          // Absent fields must equal the defaults of the fresh receiver. UserData has drawn random
          // DCS bits, so they are reset here.
          if (!s->GetPresentBit(kPIBitDCS)) s->DCS = 0;
          if (!s->GetPresentBit(kPIBitUD)) s->UD.clear();
          std::unique_ptr<TSMSDeliverReport> b(submitReport ? new TSMSSubmitReport : new TSMSDeliverReport);
          if (submitReport) {
            auto& sr = static_cast<TSMSSubmitReport&>(*s);
            sr.SCTS = g.Stamp();
            sr.SCTSTimeZone = g.Zone();
          }
          // UserData may have set the header bit for data that was cleared since.
          if (!s->GetPresentBit(kPIBitUD) || s->UD.empty()) s->SetPDUTypeBit(kBitUDHI, false);
          b->DecodePDU(s->EncodePDU());
          ExpectCommon(*s, *b);
          EXPECT_EQ(s->PI, b->PI);
          EXPECT_EQ(s->PID, b->PID);
          if (submitReport) {
            ExpectTime(static_cast<TSMSSubmitReport&>(*s).SCTS, static_cast<TSMSSubmitReport&>(*b).SCTS);
            EXPECT_EQ(static_cast<TSMSSubmitReport&>(*s).SCTSTimeZone, static_cast<TSMSSubmitReport&>(*b).SCTSTimeZone);
          }
        }
      }
    }
  }
  // Status reports carry no user data, so they stay outside the coding and header loops. The mask
  // 0xFC lets the header bit vary too.
  for (int round = 0; round < 40; ++round) {
    TSMSStatusReport s;
    s.PDUType = static_cast<std::uint8_t>((g.Byte() & 0xFC) | kMtiStatusReport);
    s.MR = g.Byte();
    s.RA = g.Address();
    s.SCTS = g.Stamp();
    s.SCTSTimeZone = g.Zone();
    s.DT = g.Stamp();
    s.DTTimeZone = g.Zone();
    s.ST = g.Byte();
    TSMSStatusReport b = RoundTrip(s);
    EXPECT_EQ(s.PDUType, b.PDUType);
    EXPECT_EQ(std::tie(s.MR, s.RA, s.SCTSTimeZone, s.DTTimeZone, s.ST),
              std::tie(b.MR, b.RA, b.SCTSTimeZone, b.DTTimeZone, b.ST));
    ExpectTime(s.SCTS, b.SCTS);
    ExpectTime(s.DT, b.DT);
  }
}

// ---- truncated and garbage input ---------------------------------------------------------------

std::vector<std::pair<std::function<std::unique_ptr<TSMS2>()>, std::string>> SamplePDUs() {
  TSMSSubmit submit = HelloSubmit();
  // Absolute validity and a header together make 0x59, which takes the decoder through the stamp
  // and the header.
  submit.PDUType = 0x19 | 0x40;
  submit.VP = At(2010, 1, 2, 3, 4, 5);
  submit.UD = "\x05\x00\x03\x01\x02\x01"s + submit.UD;
  TSMSDeliver deliver;
  deliver.OA = "+15551234567";
  deliver.DCS = 0x08;
  deliver.SetWideUD(u"Grüße");
  TSMSStatusReport status;
  status.RA = "12345";
  TSMSCommand command;
  command.DA = "+4912";
  command.UD = "cmd";
  TSMSDeliverReport deliverReport;
  deliverReport.PI = 7;
  deliverReport.UD = "xyz";
  TSMSSubmitReport submitReport;
  submitReport.PI = 7;
  submitReport.DCS = 4;
  submitReport.UD = "xyz";
  // Each entry pairs a factory for an empty object with a PDU valid for that type. The literal one
  // adds a filled service centre field, which the encoded samples lack.
  return {
      {[] { return std::make_unique<TSMSSubmit>(); }, submit.EncodePDU()},
      {[] { return std::make_unique<TSMSDeliver>(); }, deliver.EncodePDU()},
      {[] { return std::make_unique<TSMSDeliver>(); }, Hex2Bin("07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37")},
      {[] { return std::make_unique<TSMSStatusReport>(); }, status.EncodePDU()},
      {[] { return std::make_unique<TSMSCommand>(); }, command.EncodePDU()},
      {[] { return std::make_unique<TSMSDeliverReport>(); }, deliverReport.EncodePDU()},
      {[] { return std::make_unique<TSMSSubmitReport>(); }, submitReport.EncodePDU()},
  };
}

TEST(Truncation, EveryPrefixOfAValidPDUIsAClearError) {
  for (const auto& [make, pdu] : SamplePDUs()) {
    // The whole PDU has to decode first, otherwise errors on its prefixes would prove nothing.
    ASSERT_NO_THROW(make()->DecodePDU(pdu)) << Bin2Hex(pdu);
    for (std::size_t n = 0; n < pdu.size(); ++n) {
      // A copy of exactly n bytes, so that the sanitizer sees any read past it.
      std::unique_ptr<char[]> copy(new char[n + 1]);
      std::copy(pdu.begin(), pdu.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
      EXPECT_THROW(make()->DecodePDU(std::string_view(copy.get(), n)), EGSMError) << Bin2Hex(pdu.substr(0, n));
    }
  }
}

TEST(Truncation, CreateSMSOnEveryPrefixOfThePDUText) {
  for (const auto& [make, pdu] : SamplePDUs()) {
    std::string hex = Bin2Hex(pdu);
    for (std::size_t n = 0; n <= hex.size(); ++n) {
      for (TSMSDirection direction : {sdToNetwork, sdFromNetwork}) {
        try {
          CreateSMS(nullptr, hex.substr(0, n), direction);
        } catch (const EGSMError&) {
        } catch (const EConvertError&) {  // a time stamp whose fields are out of range
        }
      }
    }
  }
}

TEST(Garbage, RandomPDUsNeverCrash) {
  std::mt19937 rng(1);
  TFakeGSMLink noSCA(false, "+4917000");
  for (int i = 0; i < 20000; ++i) {
    std::string pdu(static_cast<std::size_t>(rng() % 60), '\0');
    for (char& c : pdu) c = static_cast<char>(rng() % 4 == 0 ? rng() % 8 : rng());
    for (TSMSDirection direction : {sdToNetwork, sdFromNetwork}) {
      try {
        auto sms = CreateSMS(i % 2 ? &noSCA : nullptr, Bin2Hex(pdu), direction);
        if (sms) sms->GetPDU();
      } catch (const EGSMError&) {
      } catch (const EConvertError&) {
      }
    }
  }
}

}  // namespace
}  // namespace smskit
