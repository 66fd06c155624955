#include "smskit/xsms/ems_extended.h"

#include <gtest/gtest.h>

#include "testing/test_support.h"

namespace smskit {
namespace {

using test::Bytes;

TEST(EMSExtended, ExtendedObjectHeaderNumbersAreMostSignificantOctetFirst) {
  TEMSXObject x;
  x.Reference = 1;
  x.DataLength = 300;
  x.Kind = 9;
  x.Pos = 5;
  x.Data = Bytes({0xA, 0xB, 0xC});
  EXPECT_EQ(x.Encode(), Bytes({1, 0x01, 0x2C, 0, 9, 0x00, 0x05, 0xA, 0xB, 0xC}));
  x.HeaderFlag = false;
  EXPECT_EQ(x.Encode(), Bytes({0xA, 0xB, 0xC}));

  TEMSXObject back;
  back.Decode(Bytes({1, 0x01, 0x2C, 0, 9, 0x00, 0x05, 0xA, 0xB, 0xC}));
  EXPECT_EQ(back.DataLength, 300);
  EXPECT_EQ(back.Pos, 5);
  EXPECT_EQ(back.Data, Bytes({0xA, 0xB, 0xC}));

  // Five octets: no position, no data. A lone first octet of a number keeps the number.
  TEMSXObject shortOne;
  shortOne.Pos = 77;
  shortOne.Data = "x";
  shortOne.Decode(Bytes({2, 0x00, 0x10, 3, 4}));
  EXPECT_EQ(shortOne.Reference, 2);
  EXPECT_EQ(shortOne.DataLength, 16);
  EXPECT_EQ(shortOne.Attrib, 3);
  EXPECT_EQ(shortOne.Kind, 4);
  EXPECT_EQ(shortOne.Pos, 77);
  EXPECT_EQ(shortOne.Data, "");
  shortOne.Decode(Bytes({2, 0x05}));
  EXPECT_EQ(shortOne.DataLength, 16);
}

TEST(EMSExtended, SmallElementsEncodeAndDecode) {
  TEMSXObjectReused r;
  r.Reference = 4;
  r.Pos = 0x0102;
  EXPECT_EQ(r.Encode(), Bytes({4, 0x01, 0x02}));
  TEMSXObjectReused rb;
  rb.Decode(Bytes({4, 0x01, 0x02}));
  EXPECT_EQ(rb.Pos, 0x0102);

  TEMSXObjectDataRequest q;
  q.Decode("ignored");
  EXPECT_EQ(q.Encode(), "");

  TEMSObjectDistributionIndicator d;
  d.Decode(Bytes({2}));
  EXPECT_EQ(d.Encode(), Bytes({2, 0}));

  TEMSCompressionControl c;
  c.Decode(Bytes({0, 1, 2}));
  EXPECT_EQ(c.Encode(), Bytes({0, 1, 2}));

  TEMSWVGObjectCharSize w;
  w.Decode(Bytes({3, 0x10, 0x20}));
  EXPECT_EQ(w.Pos, 3);
  EXPECT_EQ(w.Data, Bytes({0x10, 0x20}));
  EXPECT_EQ(w.Encode(), Bytes({3, 0x10, 0x20}));
}

}  // namespace
}  // namespace smskit
