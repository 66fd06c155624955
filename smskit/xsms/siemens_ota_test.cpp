/*
 * Checks the "//SEO" format from both sides. Encoded fragments are compared octet by octet with
 * headers built here and then fed to a second object, which must return the same data, texts and
 * reference. Hand-made fragments cover the parser's refusals and the comparison with a message
 * under way. The type and name are mostly "T" and "N", which makes the header 24 octets long and
 * leaves 116 for data.
 */
#include "smskit/xsms/siemens_ota.h"

#include <gtest/gtest.h>

#include <string>

#include "smskit/connect/errors.h"

namespace smskit {
namespace {

// 11 is odd, so the values repeat only after 256 octets and a slice cut at a slightly wrong offset
// does not compare equal.
std::string Octets(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 11 + 3);
  return s;
}

// Writes the layout without the encoder's helpers. d, count and size are free arguments, so a test
// can announce values that disagree with the data it appends.
std::string Header(int d, std::uint32_t reference, int number, int count, std::uint32_t size, const std::string& type,
                   const std::string& name) {
  std::string h = "//SEO";
  h += '\x01';
  auto le = [&](std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  le(static_cast<std::uint32_t>(d), 2);
  le(reference, 4);
  le(static_cast<std::uint32_t>(number), 2);
  le(static_cast<std::uint32_t>(count), 2);
  le(size, 4);
  h += static_cast<char>(type.size());
  h += type;
  h += static_cast<char>(name.size());
  h += name;
  return h;
}

TEST(SiemensOTA, SpreadsTheDataEvenly) {
  // The count is the size over 116, rounded up, and d the size over the count, rounded up: 117
  // needs 2 fragments with d = 59, which leaves 58 for the last. 116 just fits one, and no data
  // still makes one.
  struct {
    std::size_t size;
    int count, d;
    std::size_t lastData;
  } cases[] = {
      {300, 3, 100, 100},
      {250, 3, 84, 82},
      {116, 1, 116, 116},
      {117, 2, 59, 58},
      {0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TSiemensOTA p;
    p.SetReference(0x01020304);
    p.SetObjectType("T");
    p.SetObjectName("N");
    // For size 0 this changes nothing, as the data is already empty; the fragment checked below
    // comes from the setters before it.
    p.SetData(Octets(c.size));
    EXPECT_EQ(p.GetObjectSize(), static_cast<int>(c.size));
    ASSERT_EQ(p.GetFragmentCount(), c.count);
    for (int i = 1; i <= c.count; ++i) {
      const std::string& f = p.GetFragment(i);
      const std::size_t data = i < c.count ? static_cast<std::size_t>(c.d) : c.lastData;
      EXPECT_EQ(f.size(), 24u + static_cast<std::size_t>(c.d));
      EXPECT_EQ(f.substr(0, 24), Header(c.d, 0x01020304, i, c.count, static_cast<std::uint32_t>(c.size), "T", "N"));
      EXPECT_EQ(p.GetFragmentTag(i), 24 + 256 * static_cast<int>(data));
      // The last fragment is filled up with zero octets.
      EXPECT_EQ(f.substr(24 + data), std::string(static_cast<std::size_t>(c.d) - data, '\0'));
    }
    // Received in reverse order, the padding is gone again.
    TSiemensOTA r;
    // The last fragment arrives first, so the receiver must take the identity and count from it
    // and sort the others in front.
    for (int i = c.count; i >= 1; --i) EXPECT_EQ(r.InsertFragment(p.GetFragment(i)), smsprOK);
    EXPECT_EQ(r.GetStatus(), smspsOK);
    EXPECT_EQ(r.GetData(), Octets(c.size));
    EXPECT_EQ(r.GetObjectType(), "T");
    EXPECT_EQ(r.GetObjectName(), "N");
    EXPECT_EQ(r.GetReference(), 0x01020304);
  }
}

TEST(SiemensOTA, ThreeHundredOctetsHaveTheSizeField) {
  TSiemensOTA p;
  p.SetObjectType("T");
  p.SetObjectName("N");
  p.SetData(Octets(300));
  ASSERT_EQ(p.GetFragmentCount(), 3);
  EXPECT_EQ(p.GetFragment(1).size(), 124u);
  // 300 is 0x12C, low octet first. The explicit length is needed because the literal contains zero
  // octets.
  EXPECT_EQ(p.GetFragment(1).substr(16, 4), std::string("\x2C\x01\x00\x00", 4));
  EXPECT_EQ(p.GetFragment(1).substr(6, 2), std::string("\x64\x00", 2));  // D = 100
}

TEST(SiemensOTA, NameTooLongForData) {
  TSiemensOTA p;
  p.SetObjectType(std::string(100, 't'));
  EXPECT_NO_THROW(p.SetObjectName(std::string(17, 'n')));  // 117: one octet a fragment
  try {
    // 22 + 100 + 18 = 140 fills the message, so this raises even though the object has no data.
    p.SetObjectName(std::string(18, 'n'));
    ADD_FAILURE() << "no error";
  } catch (const EGSMError& e) {
    EXPECT_STREQ(e.what(), "Object name too long");
  }
}

TEST(SiemensOTA, ParsesReceivedFragments) {
  const std::string good = Header(3, 9, 1, 1, 3, "T", "N") + "abc";
  // The bad cases each break one rule. Offset 5 is the version and offset 20 the type's length
  // octet, where 0x40 announces 64 octets with 6 left. The empty texts still give more than 22
  // octets, so they get past the length check and fail on the zero length.
  struct {
    const char* name;
    std::string fragment;
    TSMSProtocolInsertStatus status;
  } cases[] = {
      {"good", good, smsprOK},
      {"text before the marker", "xyz" + good, smsprOK},
      {"version 2", Header(3, 9, 1, 1, 3, "T", "N").replace(5, 1, "\x02") + "abc", smsprBadFragment},
      {"empty type", Header(3, 9, 1, 1, 3, "", "N") + "abc", smsprBadFragment},
      {"empty name", Header(3, 9, 1, 1, 3, "T", "") + "abc", smsprBadFragment},
      {"type longer than the rest", Header(3, 9, 1, 1, 3, "T", "N").replace(20, 1, "\x40") + "abc", smsprBadFragment},
      {"data shorter than D", Header(4, 9, 1, 1, 3, "T", "N") + "abc", smsprBadFragment},
      {"22 octets", good.substr(0, 22), smsprBadFragment},
      {"no marker", "//SEX" + good.substr(5), smsprBadFragment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSiemensOTA r;
    EXPECT_EQ(r.InsertFragment(c.fragment), c.status);
    if (c.status == smsprOK) {
      EXPECT_EQ(r.GetData(), "abc");
      // The tag counts the text before the marker into the header.
      EXPECT_EQ(r.GetFragmentTag(1) & 0xFF, static_cast<int>(c.fragment.size() - 3));
    } else {
      // A refused fragment must not start a message.
      EXPECT_EQ(r.GetStatus(), smspsEmpty);
    }
  }
}

TEST(SiemensOTA, RefusesFragmentsOfOtherObjects) {
  // Fragment 1 of 2 for a 4-octet object. The first four cases change one identity field of a
  // fitting fragment 2; the last two send number 1 again.
  const std::string first = Header(2, 9, 1, 2, 4, "T", "N") + "ab";
  struct {
    const char* name;
    std::string fragment;
    TSMSProtocolInsertStatus status;
  } cases[] = {
      {"other type", Header(2, 9, 2, 2, 4, "U", "N") + "cd", smsprFragmentDoesNotFit},
      {"other name", Header(2, 9, 2, 2, 4, "T", "M") + "cd", smsprFragmentDoesNotFit},
      {"other reference", Header(2, 8, 2, 2, 4, "T", "N") + "cd", smsprFragmentDoesNotFit},
      {"other size", Header(2, 9, 2, 2, 5, "T", "N") + "cd", smsprFragmentDoesNotFit},
      {"other data", Header(2, 9, 1, 2, 4, "T", "N") + "xx", smsprFragmentDifferentData},
      {"repeat", first, smsprOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSiemensOTA r;
    ASSERT_EQ(r.InsertFragment(first), smsprOK);
    EXPECT_EQ(r.InsertFragment(c.fragment), c.status);
    // The repeat returns smsprOK as well, but must not count as a second fragment.
    EXPECT_EQ(r.GetStatus(), smspsNotComplete);
  }
  TSiemensOTA r;
  ASSERT_EQ(r.InsertFragment(first), smsprOK);
  ASSERT_EQ(r.InsertFragment(Header(2, 9, 2, 2, 4, "T", "N") + "cd"), smsprOK);
  EXPECT_EQ(r.GetData(), "abcd");
}

}  // namespace
}  // namespace smskit
