#include "smskit/xsms/multipart_message.h"

#include <gtest/gtest.h>

#include "smskit/xsms/mime_directory.h"
#include "smskit/xsms/ota_bitmap.h"
#include "smskit/xsms/ringing_tone.h"
#include "testing/error_text.h"
#include "testing/test_support.h"

namespace smskit {
namespace multipart_message_test {

using test::Bytes;
using test::GSMErrorOf;

const std::string kBitmap = Bytes({0x00, 0x08, 0x02, 0x01, 0x81, 0x7E});

TEST(MultipartMessage, ItemsOfEveryTypeRoundTrip) {
  const std::string payload = "0" + Bytes({0x00, 0x00, 0x02}) + "Hi" +             //
                              Bytes({0x01, 0x00, 0x02, 0x04, 0x1F}) +              // Unicode text
                              Bytes({0x02, 0x00, 0x06}) + kBitmap +                 //
                              Bytes({0x03, 0x00, 0x01, 0x00}) +                     // empty tone
                              Bytes({0x04, 0x00, 0x02, 0x00, 0x50}) +              // profile
                              Bytes({0x05, 0x00, 0x03, 0x01, 0x02, 0x03}) +        // unknown
                              Bytes({0x06, 0x00, 0x06}) + kBitmap +                 // screen saver
                              Bytes({0xFF, 0x00, 0x00});
  TSMMultipartMessage m;
  m.Decode(payload);
  const char* classes[] = {"TSMTextISO", "TSMTextUnicode", "TSMOTABitmap", "TSMRingingTone",
                           "TSMProfile", "TSMUnknown",     "TSMScreenSaver", "TSMUnknown"};
  ASSERT_EQ(m.Items.size(), std::size(classes));
  for (std::size_t i = 0; i < m.Items.size(); ++i) EXPECT_EQ(m.Items[i]->ClassName(), classes[i]) << i;
  EXPECT_EQ(dynamic_cast<TSMUnknown&>(*m.Items[5]).ItemType, 5);
  EXPECT_EQ(dynamic_cast<TSMUnknown&>(*m.Items[7]).ItemType, 0xFF);
  EXPECT_EQ(dynamic_cast<TSMProfile&>(*m.Items[4]).Text, u"P");
  EXPECT_EQ(m.Encode(), payload);

  TSMMultipartMessage empty;
  empty.Decode("0");
  EXPECT_TRUE(empty.Items.empty());
  EXPECT_EQ(empty.Encode(), "0");
}

TEST(MultipartMessage, PictureItemsAreWrittenAsTheirBitmap) {
  TSMMultipartMessage m;
  auto icon = std::make_unique<TSMCLIIcon>();
  icon->Decode("0" + kBitmap);
  auto logo = std::make_unique<TSMOperatorLogo>();
  logo->Decode(Bytes({0x30, 0x32, 0xF4, 0x51, 0x0A}) + kBitmap);
  m.Items.push_back(std::move(icon));
  m.Items.push_back(nullptr);  // an empty slot is skipped
  m.Items.push_back(std::move(logo));
  const std::string item = Bytes({0x02, 0x00, 0x06}) + kBitmap;
  EXPECT_EQ(m.Encode(), "0" + item + item);
  m.Items.push_back(std::make_unique<TSMvCard>());
  EXPECT_EQ(GSMErrorOf([&] { m.Encode(); }), "Unsupported multipart type");
  m.Items.back() = std::make_unique<TSMTextISO>();
  dynamic_cast<TSMTextISO&>(*m.Items.back()).Text.assign(70000, 'x');
  EXPECT_EQ(GSMErrorOf([&] { m.Encode(); }), "Multipart item too long (70000 octets)");
}

TEST(MultipartMessage, ShortAndBadPayloads) {
  struct TCase {
    const char* name;
    std::string payload;
    const char* error;
    std::size_t items;  // kept after the error
  };
  const TCase cases[] = {
      {"empty", "", "Unsupported or bad multipart format", 0},
      {"wrong version", "1", "Unsupported or bad multipart format", 0},
      {"item header cut short", "0" + Bytes({0x00, 0x00, 0x01}) + "A" + Bytes({0x00, 0x00}),
       "Unsupported or bad multipart format", 1},
      {"length past the end takes the rest", "0" + Bytes({0x00, 0x00, 0x09}) + "AB", "no error", 1},
      {"a bitmap cut short is its own error", "0" + Bytes({0x00, 0x00, 0x01}) + "A" + Bytes({0x02, 0x00, 0x06}) +
                                                  kBitmap.substr(0, 5),
       "OTA bitmap too short: 1 frames of 8x2 need 2 octets, 1 left", 1},
      {"a tone cut short", "0" + Bytes({0x03, 0x00, 0x02, 0x01, 0x4A}), "Read beyond end of bit stream", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSMMultipartMessage m;
    EXPECT_EQ(GSMErrorOf([&] { m.Decode(c.payload); }), c.error);
    EXPECT_EQ(m.Items.size(), c.items);
  }
  TSMMultipartMessage m;
  m.Decode("0" + Bytes({0x00, 0x00, 0x09}) + "AB");
  EXPECT_EQ(dynamic_cast<TSMTextISO&>(*m.Items[0]).Text, "AB");
}

}  // namespace multipart_message_test
}  // namespace smskit
