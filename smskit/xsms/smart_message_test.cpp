/*
 * Checks the simple content classes and the port lookup without any message transport. Payloads go
 * in through SetData or CreateSM, and the tests compare the resulting fields, the payload written
 * back and the port reported for the object. Failures come in two kinds: nullptr for a port
 * without a class, EGSMError for a payload its class rejects.
 */
#include "smskit/xsms/smart_message.h"

#include <gtest/gtest.h>

#include "smskit/connect/errors.h"
#include "smskit/xsms/mime_directory.h"
#include "smskit/xsms/multipart_message.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/ringing_tone.h"
#include "smskit/xsms/smart_message_ports.h"
#include "testing/test_support.h"

namespace smskit {
namespace smart_message_test {

using test::Bytes;

TEST(SmartMessage, UnicodeTextIsHighOctetFirst) {
  struct TCase {
    std::string payload;
    std::u16string text;
  };
  // In the second row the lone 42 becomes 0x4200, with the low octet read as 0. The third shows
  // U+1F600 kept as the surrogate pair D83D DE00.
  const TCase cases[] = {
      {Bytes({0x00, 0x41, 0x00}), {u'A', u'\0'}},
      {Bytes({0x00, 0x41, 0x42}), {u'A', u'\x4200'}},
      {Bytes({0x04, 0x1F, 0xD8, 0x3D, 0xDE, 0x00}), u"\u041F\U0001F600"},
      {"", u""},
  };
  for (const TCase& c : cases) {
    TSMTextUnicode t;
    t.SetData(c.payload);
    EXPECT_EQ(t.Text, c.text);
  }
  TSMProfile p;
  p.Text = u"\u041F\U0001F600";
  EXPECT_EQ(p.GetData(), Bytes({0x04, 0x1F, 0xD8, 0x3D, 0xDE, 0x00}));
}

TEST(SmartMessage, TextAndUnknownKeepTheirOctets) {
  // The zero octet would cut the data short if any step treated it as a C string.
  const std::string octets = Bytes({0x00, 0xFF, 0x30, 0x0A});
  TSMTextISO t;
  t.SetData(octets);
  EXPECT_EQ(t.GetData(), octets);
  TSMUnknown u;
  u.SetData(octets);
  EXPECT_EQ(u.RawData, octets);
  EXPECT_EQ(u.GetData(), octets);
}

TEST(SmartMessage, CreateSMPicksTheClassByPort) {
  const std::string card = "BEGIN:VCARD\r\nN:Doe\r\nEND:VCARD\r\n";
  const std::string cal = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  for (std::uint16_t port : {226, 9204, 9206}) {
    auto m = TSmartMessage::CreateSM(card, port);
    ASSERT_NE(dynamic_cast<TSMvCard*>(m.get()), nullptr) << port;
    EXPECT_EQ(m->GetData(), card);
    // The port of arrival is not remembered: a card from 226 or 9206 also reports 9204.
    EXPECT_EQ(SmartMessagePortOf(*m), kPortVCard);
  }
  for (std::uint16_t port : {228, 9205, 9207})
    EXPECT_NE(dynamic_cast<TSMvCalendar*>(TSmartMessage::CreateSM(cal, port).get()), nullptr) << port;
  auto icon = TSmartMessage::CreateSM(Bytes({0x30, 0x00, 0x08, 0x01, 0x01, 0xFF}), kPortCLIIcon);
  ASSERT_NE(dynamic_cast<TSMCLIIcon*>(icon.get()), nullptr);
  EXPECT_EQ(SmartMessagePortOf(*icon), kPortCLIIcon);
  auto tone = TSmartMessage::CreateSM(Bytes({0x00}), kPortRingingTone);
  ASSERT_NE(dynamic_cast<TSMRingingTone*>(tone.get()), nullptr);
  EXPECT_EQ(SmartMessagePortOf(*tone), kPortRingingTone);
  auto picture = TSmartMessage::CreateSM("0", kPortMultipart);
  ASSERT_NE(dynamic_cast<TSMMultipartMessage*>(picture.get()), nullptr);
  EXPECT_EQ(SmartMessagePortOf(*picture), kPortMultipart);
  EXPECT_EQ(SmartMessagePortOf(TSMTextISO()), 0);
  EXPECT_EQ(TSmartMessage::CreateSM(card, 1234), nullptr);
  // A bad payload raises the content's own error; the object goes with it.
  EXPECT_THROW(TSmartMessage::CreateSM(Bytes({0x31, 0x00}), kPortOperatorLogo), EGSMError);
  // The same calendar text decodes at port 9205, but here the card class refuses it; the port
  // alone decides which decoder runs.
  EXPECT_THROW(TSmartMessage::CreateSM(cal, kPortVCard), EGSMError);
}

}  // namespace smart_message_test
}  // namespace smskit
