#include "smskit/xsms/nbs_protocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "smskit/gsm/gsm_error.h"
#include "smskit/platform/sysutils.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {

namespace {

constexpr std::string_view kMarker = "//SCK";
constexpr std::string_view kOtherMarker = "//";
constexpr char kLongPorts = 'L';
constexpr int kTextCapacity = 160;    // characters of a 7-bit message
constexpr int kBinaryCapacity = 140;  // octets of an 8-bit message
constexpr int kMaxField = 255;        // two hexadecimal digits

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lower-case digits are not part of the header syntax
}

// Reads `width` upper-case hexadecimal digits from the front of `s`.
bool TakeHex(std::string_view& s, std::size_t width, int& value) {
  if (s.size() < width) return false;
  value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    const int d = HexDigit(s[i]);
    if (d < 0) return false;
    value = value * 16 + d;
  }
  s.remove_prefix(width);
  return true;
}

bool MoreHeader(std::string_view s) { return !s.empty() && s.front() != ' '; }

}  // namespace

void TNBS::SetBinary(bool value) { ChangeAndEncode(binary_, value); }

void TNBS::SetOtherHeader(std::string_view value) { ChangeAndEncode(otherHeader_, value); }

// Must count exactly what EncodeFragments writes, or fragments miss their capacity. With 16-bit
// ports and a reference: 2 + 2 digits become 4 * 2 + 1 = 9 with the L, then 6 for the reference
// block, 1 for the space and 5 for the marker, 21 in all.
int TNBS::HeaderLength(TSMSProtocolOptionsSet options) const {
  const bool reference = options.Contains(smspoReference);
  int h = 2;
  // The reference block forces the source port out even when both ports are equal, since the
  // parser takes the digits after the destination as the source.
  if (reference || GetSourceAddress() != GetDestinationAddress()) h += 2;
  if (LongPorts()) h = h * 2 + 1;
  if (reference) h += 6;
  if (!otherHeader_.empty()) h += static_cast<int>(kOtherMarker.size() + otherHeader_.size());
  if (!CurrentData().empty()) h += 1;
  return h + static_cast<int>(kMarker.size());
}

void TNBS::EncodeFragments() {
  TSMSProtocolOptionsSet o = GetOptions() + TSMSProtocolOptionsSet{smspoAddressing};
  const int m = binary_ ? kBinaryCapacity : kTextCapacity;
  const std::string& data = CurrentData();
  const auto length = static_cast<int>(data.size());
  int h = HeaderLength(o);
  // The short header is tried first; the longer one with the reference block is used when the data
  // does not fit in one fragment.
  if (length > m - h) {
    o.Include(smspoReference);
    h = HeaderLength(o);
  }
  const int p = m - h;
  // Has to come before the division by p.
  if (p <= 0) GSMError(LoadMessage(sNBSHeaderTooLong));
  // Rounds up, and gives empty data one fragment of its own: 300 characters at 144 each make 2 + 1
  // = 3, 288 make exactly 2.
  const int n = length / p + (length == 0 || length % p != 0 ? 1 : 0);
  const bool reference = o.Contains(smspoReference);
  if (reference) {
    if (GetReference() < 0 || GetReference() > kMaxField) GSMError(LoadMessage(sNBSFieldTooLarge, GetReference()));
    if (n > kMaxField) GSMError(LoadMessage(sNBSFieldTooLarge, n));
  }
  const int width = LongPorts() ? 4 : 2;

  BeginFragments();
  for (int i = 1; i <= n; ++i) {
    std::string f(kMarker);
    if (LongPorts()) f += kLongPorts;
    f += IntToHex(GetDestinationAddress(), width);
    if (reference || GetSourceAddress() != GetDestinationAddress()) f += IntToHex(GetSourceAddress(), width);
    if (reference) f += IntToHex(GetReference(), 2) + IntToHex(n, 2) + IntToHex(i, 2);
    if (!otherHeader_.empty()) {
      f += kOtherMarker;
      f += otherHeader_;
    }
    const std::string_view slice = std::string_view(data).substr(
        std::min(data.size(), static_cast<std::size_t>((i - 1) * p)), static_cast<std::size_t>(p));
    // The space is left out with an empty slice, as HeaderLength assumes.
    if (!slice.empty()) f += ' ';
    const auto tag = static_cast<int>(f.size());
    f += slice;
    AppendFragment(std::move(f), tag);
  }
  EndFragments();
}

TSMSProtocolInsertStatus TNBS::InsertFragment(std::string_view fragment) {
  const std::size_t marker = fragment.find(kMarker);
  if (marker == std::string_view::npos) return smsprBadFragment;
  // Text before the marker stays in front of the header and is parsed with it.
  std::string header(fragment.substr(0, marker));
  header += fragment.substr(marker + kMarker.size());
  std::string_view s = header;
  if (s.empty()) return smsprBadFragment;

  std::size_t width = 2;
  if (s.front() == kLongPorts) {
    s.remove_prefix(1);
    width = 4;
  }
  int destination = 0;
  if (!TakeHex(s, width, destination)) return smsprBadFragment;
  int source = destination;
  int reference = 0;
  int count = 1;
  int number = 1;
  std::string_view other;
  if (MoreHeader(s) && !s.starts_with(kOtherMarker) && !TakeHex(s, width, source)) return smsprBadFragment;
  if (MoreHeader(s) && !s.starts_with(kOtherMarker)) {
    if (!TakeHex(s, 2, reference) || !TakeHex(s, 2, count) || !TakeHex(s, 2, number)) return smsprBadFragment;
    // A number of 0 passes this test.
    if (number > count) return smsprBadFragment;
  }
  if (s.starts_with(kOtherMarker)) {
    s.remove_prefix(kOtherMarker.size());
    other = s.substr(0, s.find(' '));
    s.remove_prefix(other.size());
  }
  if (MoreHeader(s)) return smsprBadFragment;
  if (!s.empty()) s.remove_prefix(1);
  const std::string_view payload = s;

  if (const TSMSProtocolInsertStatus match = MatchFragment(destination, source, reference, number, count, payload);
      match != smsprOK)
    return match;
  // Set only after the match, so a refused fragment leaves the earlier value in place.
  otherHeader_ = other;
  // A matching fragment for a complete message is accepted without being stored again.
  if (GetStatus() == smspsOK) return smsprOK;
  // The payload is the tail of the fragment, so its offset is the difference in length:
  // "//SCK1516070301 one" gives 19 - 3 = 16.
  StoreFragment(number, fragment, static_cast<int>(fragment.size() - payload.size()));
  return smsprOK;
}

std::string TNBS::PayloadOf(const TSMSFragment& slot) const {
  return slot.Text.substr(static_cast<std::size_t>(slot.Tag));
}

}  // namespace smskit
