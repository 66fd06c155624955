/*
 * Checks how a cell broadcast page is packed into a fixed block of 88 octets and read back. A
 * shared helper builds a known page, and the tests change its coding, text or identifier before
 * encoding. The results are compared with literal octets or decoded into a second object, so an
 * error made alike in both directions still shows where literals are used. Setters and short input
 * are tested separately.
 */
#include "smskit/gsm/cell_broadcast.h"

#include <gtest/gtest.h>

#include "smskit/connect/errors.h"
#include "smskit/connect/helpers.h"

namespace smskit {
namespace {

using namespace std::string_literals;

TCellBroadcast HelloPage() {
  TCellBroadcast cb;
  cb.SetGeographicalScope(1);
  cb.SetMessageCode(0x012);
  cb.SetUpdateNumber(3);
  cb.MessageIdentifier = 50;
  cb.DCS = 0;
  cb.SetPageNumber(1);
  cb.SetPageCount(1);
  cb.UD = ISOtoSMS("Hello");
  return cb;
}

TEST(CellBroadcast, SevenBitPage) {
  TCellBroadcast cb = HelloPage();
  std::string pdu = cb.EncodePDU();
  ASSERT_EQ(pdu.size(), kCBPageOctets);
  std::string hex = Bin2Hex(pdu);
  // Scope 1, code 0x012 and update 3 pack as 01 0000010010 0011, which is 4123; then come
  // identifier 0032, DCS 00 and page 1 of 1 as 11.
  EXPECT_EQ(hex.substr(0, 12), "412300320011");
  EXPECT_EQ(hex.substr(12, 16), "C8329BFD6E341A8D");
  // 93 septets take 651 of the 656 bits, so the last octet holds the three high bits of a CR, all
  // zero, and five unused bits.
  EXPECT_EQ(hex.substr(hex.size() - 2), "00");
  // The CR fill packs to a repeating pattern after the text.
  EXPECT_EQ(SMStoISO(DecodeString("\x5D"s + pdu.substr(6), true)), "Hello" + std::string(88, '\r'));

  TCellBroadcast back;
  back.SetPDU(hex);
  EXPECT_EQ(back.GetGeographicalScope(), 1);
  EXPECT_EQ(back.GetMessageCode(), 0x012);
  EXPECT_EQ(back.GetUpdateNumber(), 3);
  EXPECT_EQ(back.MessageIdentifier, 50);
  EXPECT_EQ(back.DCS, 0);
  EXPECT_EQ(back.GetPageNumber(), 1);
  EXPECT_EQ(back.GetPageCount(), 1);
  EXPECT_EQ(back.UD, "Hello");
}

TEST(CellBroadcast, OctetPage) {
  TCellBroadcast cb = HelloPage();
  cb.DCS = 0x04;
  cb.UD = std::string(100, 'x');
  cb.MessageIdentifier = 0x1234;
  std::string pdu = cb.EncodePDU();
  ASSERT_EQ(pdu.size(), kCBPageOctets);
  EXPECT_EQ(Bin2Hex(pdu.substr(2, 4)), "12340411");
  // Text beyond the 82 content octets is cut without an error.
  EXPECT_EQ(pdu.substr(6), std::string(82, 'x'));

  // Only CRs at the end count as fill, so the one inside the text must survive.
  cb.UD = "\x01\x02\r\x03"s;
  pdu = cb.EncodePDU();
  EXPECT_EQ(pdu.substr(6), cb.UD + std::string(78, '\r'));
  TCellBroadcast back;
  back.DecodePDU(pdu);
  EXPECT_EQ(back.UD, cb.UD);
}

TEST(CellBroadcast, TrailingCRsOfTheContentAreLost) {
  TCellBroadcast cb = HelloPage();
  cb.UD = "Hi\r\r";
  TCellBroadcast back;
  back.DecodePDU(cb.EncodePDU());
  EXPECT_EQ(back.UD, "Hi");
  cb.UD = std::string(93, 'z');  // exactly full: nothing to strip
  back.DecodePDU(cb.EncodePDU());
  EXPECT_EQ(back.UD, cb.UD);
}

TEST(CellBroadcast, SerialNumberFields) {
  TCellBroadcast cb;
  cb.SetGeographicalScope(3);
  cb.SetUpdateNumber(0x5);
  cb.SetMessageCode(0x3FF);
  EXPECT_EQ(cb.SerialNumber[0], 0xFF);
  EXPECT_EQ(cb.SerialNumber[1], 0xF5);
  cb.SetMessageCode(0);
  EXPECT_EQ(cb.SerialNumber[0], 0xC0);
  EXPECT_EQ(cb.SerialNumber[1], 0x05);
  cb.SetGeographicalScope(6);  // cut to two bits
  EXPECT_EQ(cb.GetGeographicalScope(), 2);
  cb.SetMessageCode(0x7FF);  // cut to ten bits
  EXPECT_EQ(cb.GetMessageCode(), 0x3FF);
  EXPECT_EQ(cb.GetUpdateNumber(), 5);
  // The first argument is a bit shift: 0x1F is cut to F for the high nibble, and 0x12 to 2 for the
  // low one.
  cb.SetPageNumber(4, 0x1F);
  cb.SetPageNumber(0, 0x12);
  EXPECT_EQ(cb.PageParameter, 0xF2);
}

TEST(CellBroadcast, ShortPages) {
  std::string page = HelloPage().EncodePDU();
  for (std::size_t n = 0; n < kCBHeaderOctets; ++n) {
    TCellBroadcast cb;
    EXPECT_THROW(cb.DecodePDU(page.substr(0, n)), EGSMError) << n;
  }
  for (std::size_t n = kCBHeaderOctets; n < page.size(); ++n) {
    // The copy holds exactly n bytes, so a memory checker can catch a read past the end.
    std::unique_ptr<char[]> copy(new char[n]);
    std::copy(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(n), copy.get());
    TCellBroadcast cb;
    cb.DecodePDU(std::string_view(copy.get(), n));
    // With n = 10, four octets hold 32 / 7 = 4 whole septets, giving "Hell"; a bare header gives
    // empty text.
    EXPECT_EQ(cb.UD, std::string("Hello").substr(0, (n - kCBHeaderOctets) * 8 / 7)) << n;
  }
}

TEST(CellBroadcast, WideUD) {
  TCellBroadcast cb;
  cb.DCS = 0x48;
  cb.SetWideUD(u"\u0416ok");
  EXPECT_EQ(cb.UD, "\x04\x16\x00o\x00k"s);
  TCellBroadcast back;
  back.DecodePDU(cb.EncodePDU());
  // The CR fill is a single byte per character; it is stripped as for any octet coding.
  EXPECT_EQ(back.GetWideUD(), u"\u0416ok");
}

}  // namespace
}  // namespace smskit
