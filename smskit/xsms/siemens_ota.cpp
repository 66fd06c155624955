/*
 * Splits a named object into messages that each repeat the whole header, and joins received ones
 * again. EncodeFragments picks the number of messages, then one data size for them all, and pads
 * the last with zeros. InsertFragment checks a message in full before it changes anything: the
 * first one sets reference, size and names, and later ones must agree with them. Both paths store
 * a tag with each fragment, from which PayloadOf finds the data, and JoinPayloads cuts the padding
 * off.
 */
#include "smskit/xsms/siemens_ota.h"

#include <algorithm>
#include <cstddef>

#include "smskit/gsm/gsm_error.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {

namespace {

// Header offsets from the marker: version 5, data size 6, reference 8, number 12, count 14, object
// size 16, then from 20 the two texts, each behind its length octet.
constexpr std::string_view kMarker = "//SEO";
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kFixedHeader = 22;  // marker, version, sizes, numbers, the two length octets
constexpr int kCapacity = 140;            // octets of an 8-bit message
constexpr std::size_t kMaxText = 255;
// Fragment number and count have two octets each in the header.
constexpr int kMaxCount = 0xFFFF;
constexpr int kTagShift = 8;
constexpr int kTagHeaderMask = 0xFF;

void PutLE(std::string& out, std::uint32_t value, int octets) {
  for (int i = 0; i < octets; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The caller makes sure that pos + octets lies within s. The cast to an unsigned octet keeps
// values from 0x80 up from being sign-extended.
std::uint32_t GetLE(std::string_view s, std::size_t pos, int octets) {
  std::uint32_t v = 0;
  for (int i = octets - 1; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(s[pos + static_cast<std::size_t>(i)]);
  return v;
}

}  // namespace

void TSiemensOTA::SetObjectType(std::string_view value) { ChangeAndEncode(objectType_, value); }

void TSiemensOTA::SetObjectName(std::string_view value) { ChangeAndEncode(objectName_, value); }

void TSiemensOTA::EncodeFragments() {
  const std::string& data = CurrentData();
  const std::string_view type = std::string_view(objectType_).substr(0, kMaxText);
  const std::string_view name = std::string_view(objectName_).substr(0, kMaxText);
  const auto h = static_cast<int>(kFixedHeader + type.size() + name.size());
  const int c = kCapacity - h;
  if (c <= 0) GSMError(LoadMessage(sObjectNameTooLong));
  const auto size = static_cast<std::int64_t>(data.size());
  // Rounds up, and gives empty data one message. With a 3-octet type and a 4-octet name h is 29
  // and c is 111, so 250 octets need 3 messages.
  const std::int64_t n = size / c + (size == 0 || size % c != 0 ? 1 : 0);
  if (n > kMaxCount) GSMError(LoadMessage(sSEOObjectTooLarge, kMaxCount));
  // Spreads the data evenly instead of filling the first messages: 250 octets in 3 messages give
  // 84 each, the last with 82 and two of padding.
  const std::int64_t d = size / n + (size % n != 0 ? 1 : 0);
  objectSize_ = static_cast<std::int32_t>(size);

  BeginFragments();
  for (std::int64_t i = 1; i <= n; ++i) {
    std::string f(kMarker);
    f += static_cast<char>(kVersion);
    PutLE(f, static_cast<std::uint32_t>(d), 2);
    PutLE(f, static_cast<std::uint32_t>(GetReference()), 4);
    PutLE(f, static_cast<std::uint32_t>(i), 2);
    PutLE(f, static_cast<std::uint32_t>(n), 2);
    PutLE(f, static_cast<std::uint32_t>(objectSize_), 4);
    f += static_cast<char>(type.size());
    f += type;
    f += static_cast<char>(name.size());
    f += name;
    const auto from = static_cast<std::size_t>(std::min<std::int64_t>((i - 1) * d, size));
    const std::string_view slice = std::string_view(data).substr(from, static_cast<std::size_t>(d));
    // The tag counts the data without padding: for those 82 octets it is 29 + (82 << 8) = 21021.
    const int tag = h + (static_cast<int>(slice.size()) << kTagShift);
    f += slice;
    f.append(static_cast<std::size_t>(d) - slice.size(), '\0');
    AppendFragment(std::move(f), tag);
  }
  EndFragments();
}

TSMSProtocolInsertStatus TSiemensOTA::InsertFragment(std::string_view fragment) {
  // Octets ahead of the marker are accepted; start is added back later, because the whole fragment
  // is stored.
  const std::size_t start = fragment.find(kMarker);
  if (start == std::string_view::npos) return smsprBadFragment;
  const std::string_view s = fragment.substr(start);
  // Covers the fixed offsets read below, which end before octet 20.
  if (s.size() <= kFixedHeader) return smsprBadFragment;
  std::size_t pos = kMarker.size();
  if (static_cast<std::uint8_t>(s[pos]) != kVersion) return smsprBadFragment;
  const auto d = static_cast<int>(GetLE(s, 6, 2));
  const auto reference = static_cast<std::int32_t>(GetLE(s, 8, 4));
  const auto number = static_cast<int>(GetLE(s, 12, 2));
  const auto count = static_cast<int>(GetLE(s, 14, 2));
  const auto size = static_cast<std::int32_t>(GetLE(s, 16, 4));
  pos = 20;
  // Each text: a length octet, not 0, and that many octets.
  std::string_view texts[2];
  for (std::string_view& text : texts) {
    if (pos >= s.size()) return smsprBadFragment;
    const std::size_t length = static_cast<std::uint8_t>(s[pos++]);
    if (length == 0 || length > s.size() - pos) return smsprBadFragment;
    text = s.substr(pos, length);
    pos += length;
  }
  // Octets behind the announced data are tolerated and left out of the payload.
  if (s.size() - pos < static_cast<std::size_t>(d)) return smsprBadFragment;
  const std::size_t before = start + pos;
  // The tag keeps the octets before the data in one octet; one message never has more.
  if (before > static_cast<std::size_t>(kTagHeaderMask)) return smsprBadFragment;
  const std::string_view payload = fragment.substr(before, static_cast<std::size_t>(d));

  if (GetStatus() != smspsEmpty) {
    if (texts[0] != objectType_ || texts[1] != objectName_ || reference != GetReference() ||
        count != GetFragmentCount() || size != objectSize_)
      return smsprFragmentDoesNotFit;
    CheckFragmentNumber(number, count);
    // The whole data size of the held fragment, padding included, as it travelled.
    const TSMSFragment& slot = Slot(number);
    // Tag 0 marks an empty slot; a stored tag is not 0, since the header length is part of it.
    if (slot.Tag != 0 &&
        std::string_view(slot.Text).substr(static_cast<std::size_t>(slot.Tag & kTagHeaderMask),
                                           static_cast<std::size_t>(d)) != payload)
      return smsprFragmentDifferentData;
  } else {
    // Comes before the header values are taken over, so a number that is refused here does not
    // leave them half set.
    CheckFragmentNumber(number, count);
    AssignReference(reference);
    objectSize_ = size;
    objectType_ = texts[0];
    objectName_ = texts[1];
    StartMessage(count);
  }
  // A matching repeat of a complete message is accepted without being stored again.
  if (GetStatus() == smspsOK) return smsprOK;
  // Unlike in EncodeFragments, the tag counts the padding too, as a single message does not tell
  // how much of it is padding.
  StoreFragment(number, fragment, static_cast<int>(before) + (d << kTagShift));
  return smsprOK;
}

std::string TSiemensOTA::PayloadOf(const TSMSFragment& slot) const {
  return slot.Text.substr(static_cast<std::size_t>(slot.Tag & kTagHeaderMask),
                          static_cast<std::size_t>(slot.Tag >> kTagShift));
}

std::string TSiemensOTA::JoinPayloads() const {
  std::string data = TSMSProtocol::JoinPayloads();
  // Three received messages of 84 octets give 252, cut to an object size of 250. A size that reads
  // as negative counts as 0, and min keeps resize from adding octets.
  data.resize(std::min(data.size(), static_cast<std::size_t>(std::max(objectSize_, 0))));
  return data;
}

}  // namespace smskit
