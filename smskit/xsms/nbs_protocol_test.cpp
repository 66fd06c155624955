/*
 * Tests the text header protocol in both directions. Encoding is compared with literal headers and
 * payload sizes, reception with literal fragments, and one test feeds a sender's fragments to a
 * receiver out of order. The remaining tests cover refusals: a fragment that contradicts the
 * message so far gives a status and leaves the object as it was, while values that cannot be
 * written in the header raise an error from the setter.
 */
#include "smskit/xsms/nbs_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smskit/connect/errors.h"
#include "smskit/platform/exceptions.h"

namespace smskit {
namespace {

// Cycles through the 26 letters, so that a slice taken from the wrong offset normally shows: the
// slice at 144 starts with O, because 144 % 26 is 14.
std::string Text(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('A' + i % 26);
  return s;
}

TEST(NBS, EncodesHeaders) {
  struct {
    const char* name;
    std::uint16_t destination, source;
    int reference;
    std::string data;
    std::string otherHeader;
    bool binary;
    std::vector<std::string> headers;  // with the separating space
    // Payload sizes follow from the header. With two 8-bit ports and a reference it takes 16
    // characters, leaving 160 - 16 = 144 for text (144 + 144 + 12 = 300) and 140 - 16 = 124 for
    // binary (124 + 76 = 200).
    std::vector<std::size_t> payloads;
  } cases[] = {
      {"same ports", 0x15, 0x15, 0, "ABC", "", false, {"//SCK15 "}, {3}},
      {"different ports", 0x15, 0x16, 0, "ABC", "", false, {"//SCK1516 "}, {3}},
      {"16-bit ports", 5505, 0, 0, "ABC", "", false, {"//SCKL15810000 "}, {3}},
      {"empty data has no space", 0x15, 0x15, 0, "", "", false, {"//SCK15"}, {0}},
      {"other header", 0x15, 0x16, 0, "ABC", "XY", false, {"//SCK1516//XY "}, {3}},
      {"300 characters", 0x15, 0x16, 7, Text(300), "", false,
       {"//SCK1516070301 ", "//SCK1516070302 ", "//SCK1516070303 "}, {144, 144, 12}},
      {"binary, 140 octets a fragment", 0x15, 0x16, 7, Text(200), "", true,
       {"//SCK1516070201 ", "//SCK1516070202 "}, {124, 76}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNBS p;
    p.SetBinary(c.binary);
    p.SetDestinationAddress(c.destination);
    p.SetSourceAddress(c.source);
    p.SetReference(c.reference);
    p.SetOtherHeader(c.otherHeader);
    p.SetData(c.data);
    // The setters have encoded already, as the next test relies on; encoding once more must
    // replace the fragments and not add to them.
    p.EncodeFragments();
    ASSERT_EQ(p.GetFragmentCount(), static_cast<int>(c.headers.size()));
    std::string joined;
    for (int i = 1; i <= p.GetFragmentCount(); ++i) {
      const std::string& header = c.headers[static_cast<std::size_t>(i - 1)];
      const std::string& f = p.GetFragment(i);
      EXPECT_EQ(f.substr(0, header.size()), header);
      // The tag includes the separating space, so the payload starts right at it.
      EXPECT_EQ(p.GetFragmentTag(i), static_cast<int>(header.size()));
      EXPECT_EQ(f.size() - header.size(), c.payloads[static_cast<std::size_t>(i - 1)]);
      joined += f.substr(header.size());
    }
    EXPECT_EQ(joined, c.data);
  }
}

TEST(NBS, ReassemblesWhatItEncodes) {
  TNBS sender;
  sender.SetDestinationAddress(0x1581);
  sender.SetSourceAddress(0x0100);
  sender.SetReference(0x2A);
  sender.SetData(Text(400));
  // The header with 16-bit ports and a reference takes 21 characters, so 400 characters split into
  // 139 + 139 + 122.
  ASSERT_EQ(sender.GetFragmentCount(), 3);

  TNBS r;
  // The last fragment comes first: any fragment can start a message, as each carries the ports,
  // reference and count.
  EXPECT_EQ(r.InsertFragment(sender.GetFragment(3)), smsprOK);
  EXPECT_EQ(r.InsertFragment(sender.GetFragment(1)), smsprOK);
  EXPECT_EQ(r.GetStatus(), smspsNotComplete);
  // Reading the data of an incomplete message is an error and does not return the parts received
  // so far.
  EXPECT_THROW((void)r.GetData(), EGSMError);
  EXPECT_EQ(r.InsertFragment(sender.GetFragment(1)), smsprOK);  // a repeat
  EXPECT_EQ(r.InsertFragment(sender.GetFragment(2)), smsprOK);
  EXPECT_EQ(r.GetStatus(), smspsOK);
  EXPECT_EQ(r.GetData(), Text(400));
  EXPECT_EQ(r.GetDestinationAddress(), 0x1581);
  EXPECT_EQ(r.GetSourceAddress(), 0x0100);
  EXPECT_EQ(r.GetReference(), 0x2A);
}

TEST(NBS, ParsesReceivedHeaders) {
  struct {
    const char* fragment;
    TSMSProtocolInsertStatus status;
    int destination, source;
    const char* otherHeader;
    const char* payload;
  } cases[] = {
      {"//SCK15 ABC", smsprOK, 0x15, 0x15, "", "ABC"},
      {"//SCK1516//AB DATA", smsprOK, 0x15, 0x16, "AB", "DATA"},
      {"//SCKL15810000 x y", smsprOK, 0x1581, 0x0000, "", "x y"},
      {"//SCK15//AB", smsprOK, 0x15, 0x15, "AB", ""},
      {"//SCK1516", smsprOK, 0x15, 0x16, "", ""},
      {"//SCK1516010101 one", smsprOK, 0x15, 0x16, "", "one"},  // one of one: complete at once
      {"//SCK1f ABC", smsprBadFragment, 0, 0, "", ""},           // lower-case digit
      {"//SCK15160103 x", smsprBadFragment, 0, 0, "", ""},       // reference block cut short
      {"//SCK1516070204 x", smsprBadFragment, 0, 0, "", ""},     // number above count
      {"//SCK", smsprBadFragment, 0, 0, "", ""},
      {"//SCK15X ABC", smsprBadFragment, 0, 0, "", ""},
      {"no header", smsprBadFragment, 0, 0, "", ""},
      {"//SCKL15 x", smsprBadFragment, 0, 0, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    TNBS r;
    ASSERT_EQ(r.InsertFragment(c.fragment), c.status);
    if (c.status != smsprOK) {
      // A refused first fragment must leave the object as if nothing had arrived.
      EXPECT_EQ(r.GetStatus(), smspsEmpty);
      continue;
    }
    EXPECT_EQ(r.GetStatus(), smspsOK);
    EXPECT_EQ(r.GetDestinationAddress(), c.destination);
    EXPECT_EQ(r.GetSourceAddress(), c.source);
    EXPECT_EQ(r.GetOtherHeader(), c.otherHeader);
    EXPECT_EQ(r.GetData(), c.payload);
    // What is not payload is header: "//SCK1516//AB DATA" has 18 characters, 4 of them payload, so
    // the tag is 14. Without payload the tag is the full length.
    EXPECT_EQ(r.GetFragmentTag(1), static_cast<int>(std::string(c.fragment).size() - std::string(c.payload).size()));
  }
}

TEST(NBS, RefusesFragmentsOfOtherMessages) {
  struct {
    const char* fragment;
    TSMSProtocolInsertStatus status;
  } cases[] = {
      {"//SCK1516080302 two", smsprFragmentDoesNotFit},   // reference
      {"//SCK1516070402 two", smsprFragmentDoesNotFit},   // count
      {"//SCK1517070302 two", smsprFragmentDoesNotFit},   // source port
      {"//SCK1516070301 uno", smsprFragmentDifferentData},
      {"//SCK1516070301 one", smsprOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    TNBS r;
    // The first fragment fixes the ports, reference and count that later ones must repeat, and the
    // content of number 1.
    ASSERT_EQ(r.InsertFragment("//SCK1516070301 one"), smsprOK);
    EXPECT_EQ(r.InsertFragment(c.fragment), c.status);
    // Stays at 1 even for the accepted case, which repeats a fragment already held.
    EXPECT_EQ(r.GetInsertedCount(), 1);
    EXPECT_EQ(r.GetStatus(), smspsNotComplete);
  }
  TNBS r;
  // Number 0 is reported by an exception and not by a status, so a caller of InsertFragment has to
  // expect both.
  EXPECT_THROW(r.InsertFragment("//SCK1516070300 zero"), EListError);
  EXPECT_EQ(r.GetStatus(), smspsEmpty);
}

TEST(NBS, FieldsThatDoNotFitTheHeaderAreErrors) {
  TNBS p;
  p.SetData(Text(300));
  // The 300 characters matter: the encoder checks the reference only when it writes one, which a
  // payload of one fragment does not need.
  EXPECT_THROW(p.SetReference(256), EGSMError);  // two digits only
  TNBS q;
  // At 144 characters a fragment this needs 256 fragments, one more than two digits can hold.
  EXPECT_THROW(q.SetData(Text(256 * 144)), EGSMError);  // more than 255 fragments
  TNBS h;
  // The marker and this text alone exceed the 160 characters of a message, so the error comes even
  // without data.
  EXPECT_THROW(h.SetOtherHeader(std::string(160, 'H')), EGSMError);  // no room for payload
}

}  // namespace
}  // namespace smskit
