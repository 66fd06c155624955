#include "smskit/gsm/tpdu.h"

#include <gtest/gtest.h>

#include "smskit/connect/errors.h"
#include "smskit/connect/helpers.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/exceptions.h"
#include "testing/test_gsm_link.h"

namespace smskit {
namespace {

using namespace std::string_literals;

using test::At;
using test::TFakeGSMLink;

TEST(Address, EncodeODA) {
  // The rows cover the type for each prefix, the F nibble that closes an odd count, an address
  // with a prefix and no digits, the extra digits *, #, a, b, c and the full length of 20 digits.
  struct Case {
    std::string text, hex;
  } cases[] = {
      {"+15551234567", "0B915155214365F7"},
      {"12345", "058121 43F5"},
      {"", "0081"},
      {"#12345", "05A12143F5"},
      {"+", "0091"},
      {"*21#", "04812AB1"},
      {"1abc", "0481C1ED"},
      {"+12345678901234567890", "1491214365870921436587 09"},
  };
  for (const auto& c : cases) {
    std::string hex = c.hex;
    std::erase(hex, ' ');
    EXPECT_EQ(Bin2Hex(TSMS2::EncodeODA(c.text)), hex) << c.text;
  }
}

TEST(Address, EncodeODARejectsWhatItCannotEncode) {
  // A prefix is valid only in front, the letters stop at a lower-case c, and 21 digits are one too
  // many.
  for (const char* bad : {"+1555-1234", "12 34", "1+2", "d", "A", "123456789012345678901"}) {
    EXPECT_THROW(TSMS2::EncodeODA(bad), EGSMError) << bad;
  }
}

TEST(Address, DecodeODA) {
  struct Case {
    std::string hex, text;
    std::size_t advance;
  } cases[] = {
      {"0B915155214365F7", "+15551234567", 8},
      {"05A12143F5", "#12345", 5},
      {"058121 43F5", "12345", 5},
      {"0081", "", 2},
      {"07D0D4F29C0E", "Test", 6},   // alphanumeric: seven semi-octets, four septets
      {"04812AB1", "*21#", 4},
      {"04C92143", "1234", 4},       // other types carry no prefix
  };
  for (const auto& c : cases) {
    std::string hex = c.hex;
    std::erase(hex, ' ');
    std::string pdu = "\x55"s + Hex2Bin(hex) + "\x66"s;  // the field sits inside a PDU
    // Positions count from 1, so 2 skips the 0x55 in front; the 0x66 behind must stay unread,
    // which the advance confirms.
    std::size_t pos = 2;
    EXPECT_EQ(TSMS2::DecodeODA(pdu, pos), c.text) << c.hex;
    EXPECT_EQ(pos, 2 + c.advance) << c.hex;
  }
}

TEST(Address, DecodeODAOfAFieldPastTheEndIsAnError) {
  // Each field stops too soon: no length, no type, 5 of 6 digit octets, 3 of 4 packed octets, and
  // a count of 255 that needs 128.
  for (const char* hex : {"", "0B", "0B915155214365", "07D0D4F29C", "FF91"}) {
    std::string pdu = Hex2Bin(hex);
    std::size_t pos = 1;
    EXPECT_THROW(TSMS2::DecodeODA(pdu, pos), EGSMError) << hex;
  }
}

TEST(Address, DecodeSCA) {
  TFakeGSMLink gsm(true, "+4912345");
  TSMSDeliver sms;
  // The length 7 covers the type and six digit octets; the F in the last one is dropped, leaving
  // 11 digits. The whole field is 8 octets, so the position ends at 9.
  std::string pdu = Hex2Bin("07915155001032F4");
  std::size_t pos = 1;
  EXPECT_EQ(sms.DecodeSCA(pdu, pos), "+15550001234");
  EXPECT_EQ(pos, 9u);

  pos = 1;
  EXPECT_EQ(sms.DecodeSCA("\0"s, pos), "");
  EXPECT_EQ(pos, 2u);
  sms.GSM = &gsm;
  pos = 1;
  EXPECT_EQ(sms.DecodeSCA("\0"s, pos), "+4912345");
  EXPECT_EQ(pos, 2u);

  pos = 1;
  EXPECT_EQ(sms.DecodeSCA(Hex2Bin("04A1214365"), pos), "#123456");
  for (const char* hex : {"", "07915155001032", "01"}) {
    pos = 1;
    EXPECT_THROW(sms.DecodeSCA(Hex2Bin(hex), pos), EGSMError) << hex;
  }
}

TEST(UserData, EncodeUDCapsAndCoding) {
  // The length octet counts septets for 0x00 and 0xF0 and octets for the others: 10 septets are 70
  // bits and fill 9 octets, while 200 codes are cut to 160 septets in 140 octets.
  struct Case {
    std::uint8_t dcs;
    std::size_t length;
    std::uint8_t udl;
    std::size_t octets;
  } cases[] = {
      {0x00, 200, 0xA0, 140}, {0x04, 200, 0x8C, 140}, {0xF0, 10, 10, 9},
      {0xF4, 10, 10, 10},     {0x08, 141, 0x8C, 140}, {0x00, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TSMSSubmit sms;
    sms.DCS = c.dcs;
    sms.UD = std::string(c.length, 'a');
    std::string ud = sms.EncodeUD();
    ASSERT_FALSE(ud.empty());
    EXPECT_EQ(static_cast<std::uint8_t>(ud[0]), c.udl) << int(c.dcs);
    EXPECT_EQ(ud.size() - 1, c.octets) << int(c.dcs);
  }
}

TEST(UserData, HeaderWithSevenBitTextFollowsTheSeptetBoundary) {
  // A 6-octet concatenation header (48 bits) takes seven septets: one fill bit, then "hi".
  TSMSSubmit sms;
  sms.SetPDUTypeBit(kBitUDHI, true);
  sms.UD = "\x05\x00\x03\x2A\x02\x01hi"s;
  // The count is 7 header septets plus 2. The fill bit moves 'h' (0x68) up by one to 0xD0, and 'i'
  // (0x69) then starts exactly on the next octet.
  EXPECT_EQ(Bin2Hex(sms.EncodeUD()), "090500032A0201D069");
  TSMSSubmit back;
  back.SetPDUTypeBit(kBitUDHI, true);
  back.DecodeUD(sms.EncodeUD());
  EXPECT_EQ(back.UD, sms.UD);

  // The cap: header octets plus as many septets as fit in 140 octets.
  sms.UD = "\x05\x00\x03\x2A\x02\x01"s + std::string(200, 'x');
  std::string ud = sms.EncodeUD();
  EXPECT_EQ(static_cast<std::uint8_t>(ud[0]), 160);
  EXPECT_EQ(ud.size(), 1u + 140);
  back.DecodeUD(ud);
  EXPECT_EQ(back.UD, sms.UD.substr(0, 6 + 153));
}

TEST(UserData, HeaderAlignmentForEveryHeaderLength) {
  // Header of h octets: TP-UDL = ceil(8h / 7) + text septets; the text starts on a septet boundary.
  for (std::size_t h = 1; h <= 20; ++h) {
    TSMSSubmit sms;
    sms.SetPDUTypeBit(kBitUDHI, true);
    // The first octet announces the h - 1 octets that follow it. Lengths 1 to 20 run through all
    // seven possible fill sizes, 0 to 6 bits.
    sms.UD = std::string(1, static_cast<char>(h - 1)) + std::string(h - 1, '\x7F') + "ABC";
    std::string ud = sms.EncodeUD();
    EXPECT_EQ(static_cast<std::uint8_t>(ud[0]), (8 * h + 6) / 7 + 3) << h;
    TSMSSubmit back;
    back.SetPDUTypeBit(kBitUDHI, true);
    back.DecodeUD(ud);
    EXPECT_EQ(back.UD, sms.UD) << h;
  }
}

TEST(UserData, BadHeadersAndLengthsAreErrors) {
  TSMSSubmit sms;
  sms.SetPDUTypeBit(kBitUDHI, true);
  sms.UD = "\x0A\x00\x03"s;  // announces ten header octets
  EXPECT_THROW(sms.EncodeUD(), EGSMError);

  // The second row needs 9 octets for 10 septets and has 8, the third has 3 of 5 octets, and the
  // last two lack even the length octet.
  struct Case {
    bool udhi;
    std::uint8_t dcs;
    std::string hex;
  } cases[] = {
      {true, 0x00, "030A000300"},  // header of 11 octets in 3 septets
      {false, 0x00, "0AE8329BFD4697D9EC"},
      {false, 0x04, "05414243"},
      {false, 0x00, ""},
      {true, 0x04, ""},
  };
  for (const auto& c : cases) {
    TSMSSubmit d;
    d.DCS = c.dcs;
    d.SetPDUTypeBit(kBitUDHI, c.udhi);
    EXPECT_THROW(d.DecodeUD(Hex2Bin(c.hex)), EGSMError) << c.hex;
  }
}

TEST(UserData, EightBitHeaderIsPlainOctets) {
  TSMSSubmit sms;
  sms.DCS = 0x04;
  sms.SetPDUTypeBit(kBitUDHI, true);
  sms.UD = "\x06\x05\x04\x15\x81\x00\x00payload"s;
  // Octet coding needs no fill bits: 7 header octets and 7 text octets make a length of 14.
  EXPECT_EQ(sms.EncodeUD(), "\x0E"s + sms.UD);
}

TEST(WideUD, UCS2View) {
  TSMSSubmit sms;
  sms.SetWideUD(u"A\u20AC");
  EXPECT_EQ(sms.UD, "\x00\x41\x20\xAC"s);
  EXPECT_EQ(sms.GetWideUD(), u"A\u20AC");
  sms.UD = "\x00\x41\x20\xAC\x99"s;
  EXPECT_EQ(sms.GetWideUD(), u"A\u20AC");
  EXPECT_EQ(sms.DCS, 0);  // the view leaves the coding to the application
}

TEST(Stamp, EncodeAndDecode) {
  EXPECT_EQ(Bin2Hex(TSMS2::EncodeStamp(At(2049, 12, 31, 23, 59, 59))), "942113329595");
  EXPECT_EQ(TSMS2::DecodeStamp(Hex2Bin("942113329595")), At(2049, 12, 31, 23, 59, 59));
  // Year 50 is the first to fall in the 1900s; 49, checked just above, is the last in the 2000s.
  EXPECT_EQ(TSMS2::DecodeStamp(Hex2Bin("051010000000")), At(1950, 1, 1, 0, 0, 0));
  EXPECT_EQ(TSMS2::DecodeStamp(Hex2Bin("303050417090")), At(2003, 3, 5, 14, 7, 9));
  // Fractions of a second are dropped.
  EXPECT_EQ(Bin2Hex(TSMS2::EncodeStamp(At(2003, 3, 5, 14, 7, 9) + 0.7 / SecsPerDay)), "303050417090");
}

TEST(Stamp, OutOfRangeFieldsAreConversionErrors) {
  // In order: month 0, month 13, hour 24, minute 60, second 60. The octets hold swapped digits, so
  // 31 reads as 13.
  for (const char* hex : {"300050417090", "303150417090", "303050426090", "303050410690", "303050417006"}) {
    EXPECT_THROW(TSMS2::DecodeStamp(Hex2Bin(hex)), EConvertError) << hex;
  }
  EXPECT_THROW(TSMS2::DecodeStamp(Hex2Bin("3030504170")), EGSMError);
}

TEST(Stamp, TimeZoneOctet) {
  // In 0x29 the low nibble 9 is the sign bit plus a tens digit of 1, and the high nibble is the
  // units digit 2, hence -12.
  struct Case {
    std::uint8_t octet;
    int zone;
  } cases[] = {{0x80, 8}, {0x88, -8}, {0x43, 34}, {0x18, -1}, {0x40, 4}, {0x00, 0}, {0x29, -12}};
  for (const auto& c : cases) {
    EXPECT_EQ(TSMS2::DecodeTimeZone(c.octet), c.zone) << int(c.octet);
    EXPECT_EQ(TSMS2::EncodeTimeZone(static_cast<std::int8_t>(c.zone)), c.octet) << c.zone;
  }
}

TEST(TextStamp, EncodeAndDecode) {
  struct Case {
    std::string text;
    TDateTime t;
    int zone;
  } cases[] = {
      {"03/03/05,14:07:09+04", At(2003, 3, 5, 14, 7, 9), 4},
      {"99/12/31,23:59:59-08", At(1999, 12, 31, 23, 59, 59), -8},
      {"49/01/01,00:00:00+00", At(2049, 1, 1, 0, 0, 0), 0},
      {"50/06/15,12:30:45+56", At(1950, 6, 15, 12, 30, 45), 56},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TSMS2::EncodeTextStamp(c.t, static_cast<std::int8_t>(c.zone)), c.text);
    std::int8_t zone = 99;
    EXPECT_EQ(TSMS2::DecodeTextStamp(c.text, zone), c.t) << c.text;
    EXPECT_EQ(zone, c.zone) << c.text;
  }
}

TEST(TextStamp, DecodeErrors) {
  std::int8_t zone = 0;
  // Here the zone is at fault: missing, without a sign, not a number, or lost with the whole text.
  for (const char* text : {"03/03/05,14:07:09", "03/03/05,14:07:09xx", "03/03/05,14:07:09+x4", ""}) {
    EXPECT_THROW(TSMS2::DecodeTextStamp(text, zone), EConvertError) << text;
  }
  for (const char* text : {"03/13/05,14:07:09+04", "03/03/05,24:07:09+04", "03/03/05,14:60:09+04"}) {
    EXPECT_THROW(TSMS2::DecodeTextStamp(text, zone), EConvertError) << text;
  }
}

TEST(ValidityPeriod, Codes) {
  constexpr double kHour = 1.0 / 24;
  constexpr double kMinute = kHour / 60;
  struct Case {
    std::uint8_t code;
    double days;
  } cases[] = {{0, 5 * kMinute}, {11, kHour}, {143, 0.5}, {144, 0.5 + 30 * kMinute}, {167, 1.0},
               {168, 2.0},       {196, 30.0}, {197, 35.0}, {255, 441.0}};
  for (const auto& c : cases) {
    EXPECT_NEAR(ValPerToDT(c.code), c.days, 1e-12) << int(c.code);
    EXPECT_EQ(DTToValPer(c.days), c.code) << int(c.code);
  }
  // Every code must survive the round trip, although the durations are binary fractions that may
  // fall slightly short of whole minutes.
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(DTToValPer(ValPerToDT(static_cast<std::uint8_t>(v))), v);
  }
  // Positive durations between two codes go down to the lower one: 40 days become 35 days, code
  // 197. The last row is 0.2 seconds short of an hour and counts as the full hour, because the
  // duration is first rounded to whole seconds.
  struct Rounding {
    double days;
    std::uint8_t code;
  } rounding[] = {{3 * kMinute, 0},  {0, 0},           {-1, 0},          {1000, 255},
                  {9.9 * kMinute, 0}, {13 * kHour, 145}, {1.5, 167},       {30.5, 196},
                  {34.9, 196},        {40, 197},         {441.9, 255},     {kHour - 0.2 / SecsPerDay, 11}};
  for (const auto& r : rounding) EXPECT_EQ(DTToValPer(r.days), r.code) << r.days;
}

TEST(CreateSMS, PicksTheClassByTypeAndDirection) {
  TSMSDeliver deliver;
  TSMSSubmitReport submitReport;
  TSMSStatusReport statusReport;
  deliver.SCTS = submitReport.SCTS = statusReport.SCTS = statusReport.DT = At(2020, 2, 29, 1, 2, 3);
  TSMSDeliverReport deliverReport;
  TSMSSubmit submit;
  TSMSCommand command;
  struct Case {
    const TSMS2& sms;
    TSMSDirection direction;
  } cases[] = {{deliver, sdFromNetwork},      {submitReport, sdFromNetwork}, {statusReport, sdFromNetwork},
               {deliverReport, sdToNetwork}, {submit, sdToNetwork},         {command, sdToNetwork}};
  for (const auto& c : cases) {
    auto sms = CreateSMS(nullptr, c.sms.GetPDU(), c.direction);
    ASSERT_NE(sms, nullptr) << typeid(c.sms).name();
    const TSMS2& made = *sms;
    EXPECT_EQ(typeid(made), typeid(c.sms));
    EXPECT_EQ(sms->GetPDU(), c.sms.GetPDU());
    EXPECT_NE(TSMS2::CreateSMS(nullptr, c.sms.GetPDU(), c.direction), nullptr);
  }
  // An SMS-DELIVER read in the other direction is a DELIVER-REPORT.
  auto sms = CreateSMS(nullptr, deliver.GetPDU(), sdToNetwork);
  EXPECT_NE(dynamic_cast<TSMSDeliverReport*>(sms.get()), nullptr);
}

TEST(CreateSMS, NoObject) {
  EXPECT_EQ(CreateSMS(nullptr, "", sdFromNetwork), nullptr);
  EXPECT_EQ(CreateSMS(nullptr, "07915155", sdFromNetwork), nullptr);  // SCA length past the end
  EXPECT_EQ(CreateSMS(nullptr, "0791515500103204", sdFromNetwork), nullptr);
  EXPECT_THROW(CreateSMS(nullptr, "079151550010320404", sdFromNetwork), EGSMError);  // fields missing
  EXPECT_EQ(CreateSMS(nullptr, "0003000000", sdFromNetwork), nullptr);  // message type 3
  EXPECT_EQ(CreateSMS(nullptr, "0003000000", sdToNetwork), nullptr);
  EXPECT_THROW(CreateSMS(nullptr, "00XY", sdFromNetwork), EConvertError);
}

// Eight octets of service centre field, then first octet 04, the sender, two zero octets for PID
// and DCS, seven octets of stamp and ten septets of text.
constexpr const char* kDeliverHello =
    "07915155001032F4040B915155214365F70000303050417090400AE8329BFD4697D9EC37";

TEST(CreateSMS, DecodesTheReferenceDeliver) {
  auto sms = CreateSMS(nullptr, kDeliverHello, sdFromNetwork);
  auto* d = dynamic_cast<TSMSDeliver*>(sms.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->SCA, "+15550001234");
  EXPECT_EQ(d->PDUType, 0x04);
  EXPECT_EQ(d->OA, "+15551234567");
  EXPECT_EQ(d->PID, 0);
  EXPECT_EQ(d->DCS, 0);
  EXPECT_EQ(DateTimeToISO(d->SCTS), "2003-03-05T14:07:09");
  EXPECT_EQ(d->SCTSTimeZone, 4);
  EXPECT_EQ(d->UD, "hellohello");
  EXPECT_EQ(d->GSM, nullptr);
}

TEST(CreateSMS, LinkedDriverDecidesTheSCAField) {
  TFakeGSMLink noSCA(false, "+4917000");
  // Without the SCA field the PDU begins with the first octet; SCA comes from the driver.
  std::string tpdu = std::string(kDeliverHello).substr(16);
  auto sms = CreateSMS(&noSCA, tpdu, sdFromNetwork);
  auto* d = dynamic_cast<TSMSDeliver*>(sms.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GSM, &noSCA);
  EXPECT_EQ(d->SCA, "+4917000");
  EXPECT_EQ(d->OA, "+15551234567");
  EXPECT_EQ(d->UD, "hellohello");

  // With the field, the PDU's own SCA wins; an empty one gives the driver's.
  TFakeGSMLink withSCA(true, "+4917000");
  sms = CreateSMS(&withSCA, kDeliverHello, sdFromNetwork);
  EXPECT_EQ(sms->SCA, "+15550001234");
  sms = CreateSMS(&withSCA, "00" + tpdu, sdFromNetwork);
  EXPECT_EQ(sms->SCA, "+4917000");
}

}  // namespace
}  // namespace smskit
