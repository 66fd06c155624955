#include "smskit/xsms/bit_stream.h"

#include <gtest/gtest.h>

#include "testing/error_text.h"
#include "testing/test_support.h"

namespace smskit {
namespace bit_stream_test {

using test::Bytes;
using test::GSMErrorOf;

constexpr const char* kEnd = "Read beyond end of bit stream";

TEST(BitStream, ReadsFieldsMostSignificantFirst) {
  TBitStream s;
  s.SetData(Bytes({0xB5, 0x01}));
  EXPECT_EQ(s.GetBits(3), 5u);
  EXPECT_EQ(s.GetBits(5), 21u);
  EXPECT_FALSE(s.GetBit());
  EXPECT_FALSE(s.GetEOF());
  EXPECT_EQ(s.GetBits(7), 1u);
  EXPECT_TRUE(s.GetEOF());
  EXPECT_EQ(GSMErrorOf([&] { s.GetBit(); }), kEnd);
  EXPECT_EQ(s.GetBits(0), 0u);
}

TEST(BitStream, WideFieldsAcrossOctetsAndTheirEnd) {
  TBitStream s;
  s.SetData(Bytes({0x12, 0x34, 0x56, 0x78, 0x9A}));
  EXPECT_EQ(s.GetBits(4), 0x1u);
  EXPECT_EQ(s.GetBits(32), 0x23456789u);
  EXPECT_EQ(s.GetBits(3), 5u);
  // A field longer than what is left raises and leaves the stream at the end.
  EXPECT_EQ(GSMErrorOf([&] { s.GetBits(2); }), kEnd);
  EXPECT_TRUE(s.GetEOF());
}

TEST(BitStream, WritesAppendZeroOctetsAndOverwriteBits) {
  TBitStream s;
  s.SetData("");
  s.PutBits(1, 2);
  s.PutFillers();
  EXPECT_EQ(s.GetData(), Bytes({0x40}));

  s.SetData("");
  s.PutBits(3, 2);
  s.PutBits(255, 8);
  EXPECT_EQ(s.GetData(), Bytes({0xFF, 0xC0}));
  s.PutFillers();
  s.PutFillers();  // nothing at a boundary
  EXPECT_EQ(s.GetData(), Bytes({0xFF, 0xC0}));

  // Existing octets are overwritten bit by bit; higher bits of a value are ignored.
  s.SetData(Bytes({0xFF, 0x00}));
  s.PutBits(0x1F0, 4);
  s.PutBit(true);
  EXPECT_EQ(s.GetData(), Bytes({0x0F, 0x00}));
  EXPECT_EQ(s.GetBitPosition(), 5);
}

TEST(BitStream, MovesBackAndForth) {
  TBitStream s;
  s.SetData(Bytes({0xA5, 0x0F}));
  s.GetBits(8);
  s.Move(-3);
  EXPECT_EQ(s.GetOctetPosition(), 1);
  EXPECT_EQ(s.GetBitPosition(), 5);
  EXPECT_EQ(s.GetBits(3), 5u);
  s.Move(-8);
  EXPECT_EQ(s.GetBits(8), 0xA5u);
  s.Move(4);
  EXPECT_EQ(s.GetBits(4), 0xFu);
  EXPECT_EQ(GSMErrorOf([&] { s.Move(1); }), kEnd);

  s.SetData(Bytes({0xA5}));
  EXPECT_EQ(GSMErrorOf([&] { s.Move(-1); }), kEnd);
  s.SetData(Bytes({0xA5, 0x00}));
  s.GetBits(9);
  EXPECT_EQ(GSMErrorOf([&] { s.Move(-10); }), kEnd);
}

TEST(BitStream, SkipsFillersToTheNextOctet) {
  TBitStream s;
  s.SetData(Bytes({0xE0, 0x80}));
  s.GetBits(3);
  s.SkipFillers();
  EXPECT_EQ(s.GetOctetPosition(), 2);
  EXPECT_EQ(s.GetBitPosition(), 0);
  s.SkipFillers();
  EXPECT_TRUE(s.GetBit());
}

}  // namespace bit_stream_test
}  // namespace smskit
