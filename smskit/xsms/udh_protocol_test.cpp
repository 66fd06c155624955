/*
 * Checks the protocol against headers written out octet by octet, first as sender, then as
 * receiver, then for septet and UCS-2 data. Sender tests set properties or add elements, which
 * re-encodes at once, and read the fragments from number 1 up. Receiver tests pass fragments to
 * InsertFragment, either taken from a sending protocol or built by hand, and look at status, data
 * and elements. The expected sizes follow from 140 octets or 160 septets a message less the
 * header.
 */
#include "smskit/xsms/udh_protocol.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "smskit/connect/errors.h"
#include "smskit/platform/exceptions.h"
#include "testing/test_support.h"

namespace smskit {
namespace {

using test::Bytes;

// The values run 1, 8, 15, ... and repeat only after 256 octets, so a cut at the wrong offset or
// swapped fragments change the joined data.
std::string Octets(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 1);
  return s;
}

// Counts the encodings, so tests can tell whether a setter re-encoded.
class TCountingUDH : public TUDHProtocol {
 public:
  // Counts calls, including one that returns early or raises. The setters reach it because the
  // method is virtual.
  void EncodeFragments() override {
    ++encodes;
    TUDHProtocol::EncodeFragments();
  }
  int encodes = 0;
};

TEST(UDHProtocol, NewObjectIsEmpty) {
  TUDHProtocol p;
  EXPECT_EQ(p.GetStatus(), smspsEmpty);
  EXPECT_EQ(p.GetFragmentCount(), 0);
  EXPECT_EQ(p.GetData(), "");
  // Fragment numbers start at 1, so in an empty protocol even the first is out of range.
  EXPECT_THROW(p.GetFragment(1), EListError);
}

// The size of `payloads` is also the expected number of fragments. With more than one, `header1`
// must end in the fragment number, because the test overwrites its last octet for each fragment.
struct TEncodeCase {
  const char* name;
  std::size_t dataLength;
  TSMSProtocolOptionsSet options;
  std::uint16_t destination, source;
  int reference;
  std::string header1;  // header of the first fragment, length octet included
  std::vector<std::size_t> payloads;
};

TEST(UDHProtocol, EncodesHeadersAndCutsPayload) {
  // Payload room is 139 octets less the elements: 134 with an 8-bit reference, 130 with 8-bit
  // ports as well. A 16-bit reference gives 131 and not 133, as 8-bit data keeps two more octets
  // in reserve. Port 5505 is 0x1581, too large for the 8-bit element, so both ports take the
  // 16-bit form.
  const TEncodeCase cases[] = {
      {"100 octets fit", 100, {}, 0, 0, 0x42, Bytes({0x00}), {100}},
      {"139 octets fit", 139, {}, 0, 0, 0x42, Bytes({0x00}), {139}},
      {"140 octets switch concatenation on", 140, {}, 0, 0, 0x42, Bytes({0x05, 0x00, 0x03, 0x42, 0x02, 0x01}),
       {134, 6}},
      {"16-bit ports", 10, {smspoAddressing}, 5505, 0, 0, Bytes({0x06, 0x05, 0x04, 0x15, 0x81, 0x00, 0x00}), {10}},
      {"8-bit ports", 10, {smspoAddressing}, 0x15, 0x16, 0, Bytes({0x04, 0x04, 0x02, 0x15, 0x16}), {10}},
      {"16-bit reference", 200, {smspoReference}, 0, 0, 300, Bytes({0x06, 0x08, 0x04, 0x01, 0x2C, 0x02, 0x01}),
       {131, 69}},
      {"ports and reference", 300, {smspoAddressing}, 0x15, 0x16, 7,
       Bytes({0x09, 0x04, 0x02, 0x15, 0x16, 0x00, 0x03, 0x07, 0x03, 0x01}), {130, 130, 40}},
      {"empty data", 0, {}, 0, 0, 0, Bytes({0x00}), {0}},
  };
  for (const TEncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    TUDHProtocol p;
    p.SetDestinationAddress(c.destination);
    p.SetSourceAddress(c.source);
    p.SetReference(c.reference);
    p.SetOptions(c.options);
    const std::string data = Octets(c.dataLength);
    p.SetData(data);
    if (data.empty()) p.EncodeFragments();  // nothing changed, so nothing was encoded yet
    EXPECT_EQ(p.GetStatus(), smspsOK);
    ASSERT_EQ(p.GetFragmentCount(), static_cast<int>(c.payloads.size()));
    std::string joined;
    for (int i = 1; i <= p.GetFragmentCount(); ++i) {
      const std::string& f = p.GetFragment(i);
      std::string header = c.header1;
      if (c.payloads.size() > 1) header.back() = static_cast<char>(i);  // the fragment number
      EXPECT_EQ(f.substr(0, header.size()), header) << "fragment " << i;
      EXPECT_EQ(p.GetFragmentTag(i), static_cast<int>(header.size()));
      EXPECT_EQ(f.size() - header.size(), c.payloads[static_cast<std::size_t>(i - 1)]);
      // The length octet, the elements and the payload together must fit one message. The 16-bit
      // reference case reaches 7 + 131 = 138.
      EXPECT_LE(f.size(), 140u);
      joined += f.substr(header.size());
    }
    EXPECT_EQ(joined, data);
  }
}

TEST(UDHProtocol, LongElementIsSplitOverFragments) {
  TUDHProtocol p;
  p.SetReference(9);
  p.GetIEs().Add(new TIE(0x84, Octets(200)));
  // The element needs 202 octets with its identifier and length, more than the 139 available, so
  // concatenation comes on although neither the option nor any data was set.
  ASSERT_EQ(p.GetFragmentCount(), 2);
  const std::string& f1 = p.GetFragment(1);
  const std::string& f2 = p.GetFragment(2);
  // 134 octets left after the concatenation element: the element's IEI, a length of 132, 132 octets.
  EXPECT_EQ(f1.substr(0, 8), Bytes({139, 0x00, 0x03, 0x09, 0x02, 0x01, 0x84, 132}));
  EXPECT_EQ(f1.size(), 140u);
  // The header length is 5 for concatenation, 2 for the element's identifier and length, and the
  // 68 octets left of 200.
  EXPECT_EQ(f2.substr(0, 8), Bytes({75, 0x00, 0x03, 0x09, 0x02, 0x02, 0x84, 68}));
  EXPECT_EQ(f1.substr(8) + f2.substr(8), Octets(200));

  // Received back, the pieces come as two elements with the same identifier.
  TUDHProtocol r;
  EXPECT_EQ(r.InsertFragment(f2), smsprOK);
  EXPECT_EQ(r.InsertFragment(f1), smsprOK);
  EXPECT_EQ(r.GetStatus(), smspsOK);
  ASSERT_EQ(r.GetIEs().GetCount(), 2);
  EXPECT_EQ(r.GetIEs()[0]->IED, Octets(200).substr(132));  // arrival order
  EXPECT_EQ(r.GetIEs()[1]->IED, Octets(200).substr(0, 132));
}

TEST(UDHProtocol, ElementsAreWrittenBeforePayload) {
  TUDHProtocol p;
  p.SetData("ABC");
  p.GetIEs().Add(new TIE(0x0A, Bytes({0x00, 0x03, 0x01, 0x00})));
  p.GetIEs().Add(new TIE(0x0B, ""));  // an empty element still takes its two octets
  // EncodeIEs gives the elements alone; the header length octet, 6 + 2 = 8, appears only in the
  // fragment.
  EXPECT_EQ(p.EncodeIEs(), Bytes({0x0A, 0x04, 0x00, 0x03, 0x01, 0x00, 0x0B, 0x00}));
  ASSERT_EQ(p.GetFragmentCount(), 1);
  EXPECT_EQ(p.GetFragment(1), Bytes({0x08, 0x0A, 0x04, 0x00, 0x03, 0x01, 0x00, 0x0B, 0x00}) + "ABC");
  // Removing an element re-encodes.
  p.GetIEs().Delete(0);
  EXPECT_EQ(p.GetFragment(1), Bytes({0x02, 0x0B, 0x00}) + "ABC");
}

TEST(UDHProtocol, SettersReencodeOnlyOnChange) {
  TCountingUDH p;
  const auto setAll = [&p] {
    p.SetData("x");
    p.SetReference(1);
    p.SetDestinationAddress(2);
    p.SetSourceAddress(3);
    p.SetOptions({smspoAddressing});
    p.SetCoding(sdcSeptets);
  };
  setAll();
  // Each of the six calls changes a default and encodes once. In the second round the values are
  // equal, so the count must stay.
  EXPECT_EQ(p.encodes, 6);
  setAll();  // the same values again
  EXPECT_EQ(p.encodes, 6);
  EXPECT_EQ(p.GetStatus(), smspsOK);
}

TEST(UDHProtocol, ReassemblesInAnyOrder) {
  TUDHProtocol sender;
  sender.SetReference(0x42);
  sender.SetData(Octets(140));
  // 140 octets are one too many for a single message, which gives payloads of 134 and 6.
  const std::string f1 = sender.GetFragment(1), f2 = sender.GetFragment(2);

  TUDHProtocol r;
  EXPECT_EQ(r.InsertFragment(f2), smsprOK);
  EXPECT_EQ(r.GetStatus(), smspsNotComplete);
  EXPECT_EQ(r.GetInsertedCount(), 1);
  // The second fragment already told the count of two, so number 1 is a valid slot that is still
  // empty, not a list error.
  EXPECT_EQ(r.GetFragment(1), "");
  EXPECT_EQ(r.GetReference(), 0x42);
  try {
    (void)r.GetData();
    ADD_FAILURE() << "incomplete data was readable";
  } catch (const EGSMError& e) {
    EXPECT_STREQ(e.what(), "NBS not complete");
  }
  // A repeat of the same fragment passes and changes nothing.
  EXPECT_EQ(r.InsertFragment(f2), smsprOK);
  EXPECT_EQ(r.GetInsertedCount(), 1);
  EXPECT_EQ(r.InsertFragment(f1), smsprOK);
  EXPECT_EQ(r.GetStatus(), smspsOK);
  EXPECT_EQ(r.GetData(), Octets(140));
  EXPECT_GT(r.GetStamp(), 0.0);
  // Complete: a repeat is accepted and changes nothing.
  EXPECT_EQ(r.InsertFragment(f1), smsprOK);
  EXPECT_EQ(r.GetData(), Octets(140));
}

TEST(UDHProtocol, ReceivedMessageIsSentOnBySettingAProperty) {
  TUDHProtocol r;
  // The second part arrives first; the data must still join by fragment number.
  ASSERT_EQ(r.InsertFragment(Bytes({0x05, 0x00, 0x03, 0x07, 0x02, 0x02}) + "tail"), smsprOK);
  ASSERT_EQ(r.InsertFragment(Bytes({0x05, 0x00, 0x03, 0x07, 0x02, 0x01}) + "head"), smsprOK);
  r.SetReference(8);  // re-encoded from the data: short enough for one fragment now
  EXPECT_EQ(r.GetStatus(), smspsOK);
  ASSERT_EQ(r.GetFragmentCount(), 1);
  // The new reference is nowhere in the result: a single fragment without the reference option has
  // no concatenation element.
  EXPECT_EQ(r.GetFragment(1), Bytes({0x00}) + "headtail");
}

TEST(UDHProtocol, RefusesFragmentsOfOtherMessages) {
  // The first of two parts with reference 7 and no port element, so the receiver's ports stay 0.
  // Each case below goes to a new protocol that holds just this part.
  const std::string part1of2 = Bytes({0x05, 0x00, 0x03, 0x07, 0x02, 0x01}) + "one";
  // The malformed cases each break one length: a header of 6 with five octets behind it, an
  // element that claims 3 octets where one is left, and an identifier without its length.
  struct {
    const char* name;
    std::string fragment;
    TSMSProtocolInsertStatus expected;
  } cases[] = {
      {"other reference", Bytes({0x05, 0x00, 0x03, 0x08, 0x02, 0x02}) + "two", smsprFragmentDoesNotFit},
      {"other count", Bytes({0x05, 0x00, 0x03, 0x07, 0x03, 0x02}) + "two", smsprFragmentDoesNotFit},
      {"other ports", Bytes({0x09, 0x00, 0x03, 0x07, 0x02, 0x02, 0x04, 0x02, 0x10, 0x10}) + "two",
       smsprFragmentDoesNotFit},
      {"same number, other data", Bytes({0x05, 0x00, 0x03, 0x07, 0x02, 0x01}) + "uno", smsprFragmentDifferentData},
      {"empty", "", smsprBadFragment},
      {"header longer than the fragment", Bytes({0x06, 0x00, 0x03, 0x07, 0x02, 0x01}), smsprBadFragment},
      {"element longer than the header", Bytes({0x03, 0x00, 0x03, 0x07}), smsprBadFragment},
      {"lone identifier", Bytes({0x01, 0x00}), smsprBadFragment},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TUDHProtocol r;
    ASSERT_EQ(r.InsertFragment(part1of2), smsprOK);
    EXPECT_EQ(r.InsertFragment(c.fragment), c.expected);
    // A refusal must leave the receiver as it was, still waiting for the second part.
    EXPECT_EQ(r.GetStatus(), smspsNotComplete);
    EXPECT_EQ(r.GetInsertedCount(), 1);
    EXPECT_EQ(r.GetFragment(1), part1of2);
  }
}

TEST(UDHProtocol, FragmentNumberOutsideCountIsListErrorWithoutChange) {
  // With a count of 2, numbers 0 and 3 lie just outside the range on either side. This is an
  // exception and not an insert status, and it must come before the reference 7 is taken over.
  for (int number : {0, 3}) {
    SCOPED_TRACE(number);
    TUDHProtocol fresh;
    EXPECT_THROW(fresh.InsertFragment(Bytes({0x05, 0x00, 0x03, 0x07, 0x02, number}) + "x"), EListError);
    EXPECT_EQ(fresh.GetStatus(), smspsEmpty);
    EXPECT_EQ(fresh.GetFragmentCount(), 0);
    EXPECT_EQ(fresh.GetReference(), 0);
  }
}

TEST(UDHProtocol, ShortPortElementKeepsDefaultsAndOtherElementsAreCollected) {
  TUDHProtocol r;
  r.SetDestinationAddress(0x1581);
  r.SetSourceAddress(0x10);
  // The setters have encoded a fragment for the empty data. Clear removes it so that the protocol
  // can receive, and keeps the two addresses.
  r.Clear();
  // A port element of length 1 is skipped; an unknown element is kept.
  EXPECT_EQ(r.InsertFragment(Bytes({0x06, 0x04, 0x01, 0x99, 0x70, 0x01, 0x55}) + "data"), smsprOK);
  EXPECT_EQ(r.GetDestinationAddress(), 0x1581);
  EXPECT_EQ(r.GetSourceAddress(), 0x10);
  // Without a concatenation element the fragment is number 1 of 1, so the message is complete at
  // once.
  EXPECT_EQ(r.GetData(), "data");
  ASSERT_EQ(r.GetIEs().GetCount(), 1);
  EXPECT_EQ(r.GetIEs()[0]->IEI, 0x70);
  EXPECT_EQ(r.GetIEs()[0]->IED, "\x55");
}

TEST(UDHProtocol, ElementsOfAllFragmentsAreAppendedInArrivalOrder) {
  // The header length 0x0B is 5 octets of concatenation, 4 for the element with two octets of data
  // and 2 for the empty one.
  const std::string f1 = Bytes({0x0B, 0x00, 0x03, 0x01, 0x02, 0x01, 0x0A, 0x02, 0xA1, 0xA2, 0x0C, 0x00}) + "first";
  const std::string f2 = Bytes({0x09, 0x00, 0x03, 0x01, 0x02, 0x02, 0x0B, 0x02, 0xB1, 0xB2}) + "second";
  TUDHProtocol r;
  EXPECT_EQ(r.InsertFragment(f2), smsprOK);
  EXPECT_EQ(r.InsertFragment(f1), smsprOK);
  // Elements follow arrival, so the one from `f2` comes first, while the data further down follows
  // the fragment numbers.
  ASSERT_EQ(r.GetIEs().GetCount(), 3);
  EXPECT_EQ(r.GetIEs()[0]->IEI, 0x0B);
  EXPECT_EQ(r.GetIEs()[1]->IEI, 0x0A);
  EXPECT_EQ(r.GetIEs()[2]->IEI, 0x0C);
  EXPECT_EQ(r.GetData(), "firstsecond");
  // Receiving did not re-encode: the fragments are the ones that arrived.
  EXPECT_EQ(r.GetFragment(1), f1);
  EXPECT_EQ(r.GetFragment(2), f2);
}

TEST(UDHProtocol, ClearReencodesDataAloneWhenThereWereElements) {
  TUDHProtocol p;
  p.SetData("abc");
  p.Clear();
  // There was no element to remove, so nothing encodes after the fragments are dropped.
  EXPECT_EQ(p.GetStatus(), smspsEmpty);
  EXPECT_EQ(p.GetFragmentCount(), 0);

  p.GetIEs().Add(new TIE(0x0A, "zz"));
  // Removing the element encodes once more. The data "abc" has outlived both calls to Clear, so
  // the protocol ends with a fragment and not empty.
  p.Clear();
  EXPECT_EQ(p.GetIEs().GetCount(), 0);
  EXPECT_EQ(p.GetStatus(), smspsOK);
  ASSERT_EQ(p.GetFragmentCount(), 1);
  EXPECT_EQ(p.GetFragment(1), Bytes({0x00}) + "abc");
}

TEST(UDHProtocol, IEDataIsCutTo255Octets) {
  TIE ie;
  ie.SetIED(std::string(300, 'x'));
  ie.SetIEI(0x20);
  // An element states its length in one octet, so 255 is the most it can announce.
  EXPECT_EQ(ie.IED.size(), 255u);
  EXPECT_EQ(ie.IEI, 0x20);
}

TEST(UDHProtocol, MoreThan255FragmentsIsAnError) {
  TUDHProtocol p;
  // 255 fragments of 134 octets are 34170 octets, the most that an 8-bit reference without ports
  // can carry; one octet more needs a 256th fragment.
  EXPECT_NO_THROW(p.SetData(Octets(255 * 134)));
  EXPECT_EQ(p.GetFragmentCount(), 255);
  EXPECT_THROW(p.SetData(Octets(255 * 134 + 1)), EGSMError);
}

// ---- septet and UCS-2 fragments ----

TEST(UDHProtocol, SeptetFragmentsCountTheHeaderInSeptets) {
  // `length` and `parts` are in septets, one per byte of text. The capacity is 160 less the
  // header's septets: 160 - 7 = 153, 160 - 8 = 152, 160 - 12 = 148 and 160 - 2 = 158.
  struct {
    const char* name;
    int reference;
    TSMSProtocolOptionsSet options;
    std::size_t length;
    std::vector<std::size_t> parts;
  } cases[] = {
      // A six-octet header takes 48 bits: seven septets with one fill bit.
      {"8-bit reference", 0x10, {}, 400, {153, 153, 94}},
      // Seven octets are exactly eight septets.
      {"16-bit reference", 0x1234, {}, 400, {152, 152, 96}},
      // Ten octets (ports and reference) take 80 bits: twelve septets.
      {"ports and reference", 0x10, {smspoAddressing}, 300, {148, 148, 4}},
      // Without concatenation the header is its length octet alone: two septets.
      {"fits one", 0, {}, 158, {158}},
      {"just too long", 0, {}, 159, {153, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TUDHProtocol p;
    p.SetCoding(sdcSeptets);
    p.SetReference(c.reference);
    p.SetOptions(c.options);
    // Matters only in the case that switches ports on; the others write no port element.
    p.SetDestinationAddress(0x15);
    const std::string text(c.length, 'a');
    p.SetData(text);
    ASSERT_EQ(p.GetFragmentCount(), static_cast<int>(c.parts.size()));
    for (int i = 1; i <= p.GetFragmentCount(); ++i)
      EXPECT_EQ(p.GetFragment(i).size() - static_cast<std::size_t>(p.GetFragmentTag(i)),
                c.parts[static_cast<std::size_t>(i - 1)])
          << "part " << i;
  }
}

TEST(UDHProtocol, SeptetFragmentsKeepExtensionCharactersWhole) {
  // 152 letters, then the euro sign (escape + 0x65): the pair does not fit the 153rd septet.
  const std::string text = std::string(152, 'a') + "\x1B\x65" + std::string(10, 'b');
  TUDHProtocol p;
  p.SetCoding(sdcSeptets);
  p.SetData(text);
  ASSERT_EQ(p.GetFragmentCount(), 2);
  // Six octets of header come before the text: the length octet and the five of the concatenation
  // element. One septet of the first part stays unused.
  EXPECT_EQ(p.GetFragment(1).substr(6), std::string(152, 'a'));
  EXPECT_EQ(p.GetFragment(2).substr(6), "\x1B\x65" + std::string(10, 'b'));
}

TEST(UDHProtocol, UCS2FragmentsKeepCharactersAndSurrogatePairsWhole) {
  // 134 octets a part: 66 characters, then a surrogate pair that would straddle the cut.
  std::string text;
  for (int i = 0; i < 66; ++i) text += Bytes({0x00, 'a'});
  text += Bytes({0xD8, 0x3D, 0xDE, 0x00});  // U+1F600
  for (int i = 0; i < 10; ++i) text += Bytes({0x00, 'z'});
  TUDHProtocol p;
  p.SetCoding(sdcUCS2);
  p.SetData(text);
  ASSERT_EQ(p.GetFragmentCount(), 2);
  // 132 octets are the 66 letters. The two octets still free could hold only the first half of the
  // pair, so they stay empty.
  EXPECT_EQ(p.GetFragment(1).size() - 6, 132u);
  EXPECT_EQ(p.GetFragment(2).substr(6, 4), Bytes({0xD8, 0x3D, 0xDE, 0x00}));

  // Odd capacity (8-bit ports and a 16-bit reference leave 129 octets): cut between characters.
  TUDHProtocol q;
  q.SetCoding(sdcUCS2);
  q.SetDestinationAddress(0x15);
  q.SetReference(300);
  q.SetOptions({smspoAddressing});
  // 300 octets are cut into 128, 128 and 44; an uncorrected cut at 129 would split a character.
  q.SetData(std::string(300, 'x'));
  // The last fragment is left out because it takes whatever remains and is not rounded.
  for (int i = 1; i < q.GetFragmentCount(); ++i)
    EXPECT_EQ((q.GetFragment(i).size() - static_cast<std::size_t>(q.GetFragmentTag(i))) % 2, 0u);
}

}  // namespace
}  // namespace smskit
