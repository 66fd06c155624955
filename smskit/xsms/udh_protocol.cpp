/*
 * Cuts one payload into fragments that each begin with a user data header, and reads received
 * fragments back. A changed property or element leads to EncodeFragments, which has Layout choose
 * the cuts and then writes a header before each slice of the data. In the other direction
 * InsertFragment parses the header, has MatchFragment compare it with the message so far and
 * stores the fragment whole, with a tag that marks where the payload starts. Both directions share
 * ies_, so encodingLock_ must be held while received elements are added to it.
 */
#include "smskit/xsms/udh_protocol.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/septets.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {

namespace {

// GSM 03.40 §9.2.3.16/24: 140 octets or 160 septets of user data, the header length octet first.
constexpr int kOctetCapacity = 139;  // after the header length octet
// Counts the whole message, header included, whereas kOctetCapacity already leaves out the length
// octet. HeaderSeptets therefore adds that octet itself.
constexpr int kSeptetCapacity = 160;
constexpr int kPortsLength8 = 4;     // IEI, length, two 8-bit ports
constexpr int kPortsLength16 = 6;
constexpr int kConcatLength8 = 5;    // IEI, length, reference, count, number
constexpr int kConcatLength16 = 6;
// What 8-bit fragments set aside for a 16-bit reference: two octets more than the element takes.
constexpr int kConcatReserve16 = 8;
// The concatenation element gives the count and the number one octet each.
constexpr int kMaxFragments = 255;

// Septets taken by a header of `octets` octets with its length octet and the fill bits that bring
// the text to a septet boundary.
int HeaderSeptets(int octets) { return ((octets + 1) * 8 + 6) / 7; }

// `pos` must be the start of a character: UCS-2 is stored high octet first, and that octet alone
// (D8 to DB) tells the first half of a pair.
bool IsHighSurrogate(std::string_view ucs2, std::size_t pos) {
  const auto hi = static_cast<std::uint8_t>(ucs2[pos]);
  return hi >= 0xD8 && hi <= 0xDB;
}

}  // namespace

// One fragment to be: its elements already in wire form, and its payload as a range of
// CurrentData(), which must not change until the range has been copied.
struct TUDHProtocol::TPiece {
  std::string elements;
  std::size_t from = 0;
  std::size_t length = 0;
};

void TObjectList2::Notify(TIE* item, TListNotification action) {
  TObjectList<TIE>::Notify(item, action);
  // The owner is null while the protocol is being destroyed; during InsertFragment the call is
  // made but returns at once because of encodingLock_.
  if (owner_) owner_->EncodeFragments();
}

TUDHProtocol::TUDHProtocol() : ies_(this) {}

TUDHProtocol::~TUDHProtocol() {
  // Destroying the elements must not re-encode a half-destroyed protocol.
  ies_.SetOwner(nullptr);
}

void TUDHProtocol::Clear() {
  TSMSProtocol2::Clear();
  // The base class keeps the data, so removing an element here encodes it again: after data "abc"
  // and one element, Clear leaves one fragment instead of none.
  ies_.Clear();
}

std::string TUDHProtocol::EncodeIEs() const {
  std::string out;
  for (const TIE* ie : ies_) {
    if (!ie) continue;
    out += static_cast<char>(ie->IEI);
    out += static_cast<char>(ie->IED.size());
    out += ie->IED;
  }
  return out;
}

// Octets of the elements repeated in each fragment, without the length octet. The sum must agree
// with what EncodeFragments writes, or fragments outgrow the message: 8-bit ports and an 8-bit
// reference give 4 + 5 = 9.
int TUDHProtocol::FixedHeader(TSMSProtocolOptionsSet options) const {
  int h = 0;
  if (options.Contains(smspoAddressing)) h += LongPorts() ? kPortsLength16 : kPortsLength8;
  if (options.Contains(smspoReference)) h += GetReference() > 255 ? kConcatLength16 : kConcatLength8;
  if (GetCoding() == sdcSeptets) h += static_cast<int>(NationalShiftElements(nationalShift_).size());
  return h;
}

void TUDHProtocol::SetNationalShift(TNationalShift value) {
  if (value == nationalShift_) return;
  nationalShift_ = value;
  EncodeFragments();
}

std::u16string TUDHProtocol::GetText() const {
  if (GetCoding() != sdcSeptets) return TSMSProtocol2::GetText();
  GetData();  // raises as GetData does for a message not yet complete
  std::u16string text;
  // Each fragment is converted by itself because its header may name other tables than its
  // neighbour's; the joined payload no longer shows where one ends.
  for (int i = 1; i <= GetFragmentCount(); ++i) {
    const std::string& f = GetFragment(i);
    if (f.empty()) continue;
    const auto tag = static_cast<std::size_t>(GetFragmentTag(i));
    const std::string_view fragment(f);
    // The tag counts the length octet, so the elements are the tag - 1 octets after it. A tag
    // outside the fragment means no national tables.
    const TNationalShift shift = tag >= 1 && tag <= f.size() ? NationalShiftOfHeader(fragment.substr(1, tag - 1)) : TNationalShift{};
    text += GSMToWide(fragment.substr(std::min(tag, f.size())), shift);
  }
  return text;
}

void TUDHProtocol::Layout(TSMSProtocolOptionsSet options, std::vector<TPiece>& pieces) const {
  const std::string& data = CurrentData();
  const TSMSDataCoding coding = GetCoding();
  const int fixed = FixedHeader(options);
  // Octet capacity after the header length octet. 8-bit fragments keep the traditional reserve
  // for a 16-bit reference; the other codings count what the header really takes.
  int c = kOctetCapacity - fixed;
  if (coding == sdcOctets && options.Contains(smspoReference) && GetReference() > 255)
    c -= kConcatReserve16 - kConcatLength16;

  pieces.clear();
  TPiece piece;
  // Octets left in the current piece. Septet text is measured by `room` below instead, but its
  // elements still draw on this.
  int r = c;
  int septetsUsed = 0;
  bool closed = false;
  auto close = [&] {
    pieces.push_back(std::move(piece));
    piece = TPiece{};
    r = c;
    septetsUsed = 0;
    closed = true;
  };

  for (const TIE* ie : ies_) {
    if (!ie) continue;
    std::string_view s = ie->IED;
    for (;;) {
      // An identifier and its length need two octets; with less left the element starts in the
      // next piece.
      if (r < 2) {
        close();
        continue;
      }
      piece.elements += static_cast<char>(ie->IEI);
      r -= 1;
      if (static_cast<int>(s.size()) + 1 <= r) {
        piece.elements += static_cast<char>(s.size());
        piece.elements += s;
        r -= static_cast<int>(s.size()) + 1;
        break;
      }
      // The part that still fits goes out under its own identifier and length, and the loop
      // repeats the identifier for the rest. With 134 octets left, 200 octets of data become 132
      // and 68.
      const auto part = static_cast<std::size_t>(r - 1);
      piece.elements += static_cast<char>(part);
      piece.elements += s.substr(0, part);
      s.remove_prefix(part);
      close();
    }
  }

  std::size_t pos = 0;
  while (pos < data.size()) {
    const std::size_t remaining = data.size() - pos;
    std::size_t take = 0;
    switch (coding) {
      case sdcOctets:
        take = std::min<std::size_t>(remaining, static_cast<std::size_t>(std::max(r, 0)));
        break;
      case sdcUCS2:
        take = std::min<std::size_t>(remaining, static_cast<std::size_t>(std::max(r, 0)));
        // Only a cut needs care; the last piece takes what remains. From 129 free octets 128 are
        // used, and two fewer if those end in the first half of a surrogate pair.
        if (take < remaining) {
          take &= ~std::size_t{1};
          if (take >= 2 && IsHighSurrogate(data, pos + take - 2)) take -= 2;
        }
        break;
      case sdcSeptets: {
        const int header = fixed + static_cast<int>(piece.elements.size());
        // The elements share the septet budget: a five-octet header takes 7 septets with its
        // length octet, which leaves 153 for text.
        const int room = kSeptetCapacity - HeaderSeptets(header) - septetsUsed;
        while (take < remaining) {
          const std::size_t unit =
              data[pos + take] == static_cast<char>(kGsmEscape) && take + 1 < remaining ? 2 : 1;
          // An escape and its character count as one unit of two, so a pair that meets a single
          // free septet moves on whole. An escape at the very end of the data counts as one.
          if (static_cast<int>(take + unit) > room) break;
          take += unit;
        }
        septetsUsed += static_cast<int>(take);
        break;
      }
    }
    if (piece.length == 0) piece.from = pos;
    piece.length += take;
    pos += take;
    r -= static_cast<int>(take);
    if (pos < data.size()) close();
  }
  // Closes the last piece. With neither elements nor data this still gives one empty piece, so an
  // empty message has one fragment.
  if (!piece.elements.empty() || piece.length > 0 || !closed) close();
}

void TUDHProtocol::EncodeFragments() {
  if (encodingLock_ > 0) return;
  TSMSProtocolOptionsSet opts = GetOptions();
  std::vector<TPiece> pieces;
  // Without the reference option, concatenation is added only when one message is too small: 139
  // octets of 8-bit data fit beside the length octet, 140 do not. The change stays in the local
  // copy of the options.
  if (!opts.Contains(smspoReference)) {
    bool fits;
    if (GetCoding() == sdcOctets) {
      int c = kOctetCapacity - FixedHeader(opts);
      fits = CurrentData().size() + EncodeIEs().size() <= static_cast<std::size_t>(c);
    } else {
      Layout(opts, pieces);
      fits = pieces.size() == 1;
    }
    if (!fits) opts.Include(smspoReference);
  }
  // Laid out again because the concatenation element lowers the capacity. All pieces must be known
  // before the first header is written, since each header states the total.
  Layout(opts, pieces);
  const auto total = static_cast<int>(pieces.size());
  if (total > kMaxFragments) GSMError(LoadMessage(sUDHTooManyFragments, total));

  const std::string& data = CurrentData();
  const bool longPorts = LongPorts();
  const bool longReference = GetReference() > 255;
  BeginFragments();
  int n = 1;
  for (const TPiece& p : pieces) {
    std::string h;
    if (opts.Contains(smspoAddressing)) {
      if (longPorts) {
        h += {static_cast<char>(kIEIPorts16), 4, static_cast<char>(GetDestinationAddress() >> 8),
              static_cast<char>(GetDestinationAddress()), static_cast<char>(GetSourceAddress() >> 8),
              static_cast<char>(GetSourceAddress())};
      } else {
        h += {static_cast<char>(kIEIPorts8), 2, static_cast<char>(GetDestinationAddress()),
              static_cast<char>(GetSourceAddress())};
      }
    }
    if (opts.Contains(smspoReference)) {
      if (longReference) {
        h += {static_cast<char>(kIEIConcat16), 4, static_cast<char>(GetReference() >> 8),
              static_cast<char>(GetReference()), static_cast<char>(total), static_cast<char>(n)};
      } else {
        h += {static_cast<char>(kIEIConcat8), 3, static_cast<char>(GetReference()), static_cast<char>(total),
              static_cast<char>(n)};
      }
    }
    if (GetCoding() == sdcSeptets) h += NationalShiftElements(nationalShift_);
    h += p.elements;
    std::string f;
    f.reserve(1 + h.size() + p.length);
    f += static_cast<char>(h.size());
    f += h;
    f.append(data, p.from, p.length);
    // The tag is the offset of the payload, one more than the header for its length octet.
    AppendFragment(std::move(f), static_cast<int>(h.size()) + 1);
    ++n;
  }
  EndFragments();
}

TSMSProtocolInsertStatus TUDHProtocol::InsertFragment(std::string_view fragment) {
  if (fragment.empty()) return smsprBadFragment;
  const std::size_t l = static_cast<std::uint8_t>(fragment[0]);
  if (fragment.size() - 1 < l) return smsprBadFragment;
  std::string_view header = fragment.substr(1, l);
  const std::string_view payload = fragment.substr(1 + l);

  int reference = 0;
  // A fragment without a usable concatenation element is number 1 of 1, and one without ports is
  // taken to have this protocol's own.
  int count = 1;
  int number = 1;
  int destination = GetDestinationAddress();
  int source = GetSourceAddress();
  auto octet = [](std::string_view s, std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(s[i])); };
  // Held back until the fragment is accepted, so a refused or malformed one leaves ies_ as it was.
  std::vector<std::unique_ptr<TIE>> collected;
  while (!header.empty()) {
    if (header.size() < 2) return smsprBadFragment;
    const auto iei = static_cast<std::uint8_t>(header[0]);
    const std::size_t length = static_cast<std::uint8_t>(header[1]);
    if (header.size() - 2 < length) return smsprBadFragment;
    const std::string_view ied = header.substr(2, length);
    header.remove_prefix(2 + length);
    switch (iei) {
      case kIEIConcat8:
        if (length >= 3) {
          reference = octet(ied, 0);
          count = octet(ied, 1);
          number = octet(ied, 2);
        }
        break;
      case kIEIConcat16:
        if (length >= 4) {
          reference = octet(ied, 0) << 8 | octet(ied, 1);
          count = octet(ied, 2);
          number = octet(ied, 3);
        }
        break;
      case kIEIPorts8:
        if (length >= 2) {
          destination = octet(ied, 0);
          source = octet(ied, 1);
        }
        break;
      case kIEIPorts16:
        if (length >= 4) {
          destination = octet(ied, 0) << 8 | octet(ied, 1);
          source = octet(ied, 2) << 8 | octet(ied, 3);
        }
        break;
      case kIEINationalSingleShift:
      case kIEINationalLockingShift:
        break;  // a fragment's own tables: read with its text (GetText)
      default:
        collected.push_back(std::make_unique<TIE>(iei, ied));
    }
  }

  if (const TSMSProtocolInsertStatus match = MatchFragment(destination, source, reference, number, count, payload);
      match != smsprOK)
    return match;
  // The message is already complete and this is a repeat, so its elements must not be collected
  // again.
  if (GetStatus() == smspsOK) return smsprOK;

  // Each Add notifies the list's owner; without the lock that would replace the received fragments
  // by newly encoded ones.
  ++encodingLock_;
  for (std::unique_ptr<TIE>& ie : collected) ies_.Add(std::move(ie));
  --encodingLock_;
  StoreFragment(number, fragment, static_cast<int>(l) + 1);
  return smsprOK;
}

std::string TUDHProtocol::PayloadOf(const TSMSFragment& slot) const {
  // InsertFragment has checked that the header lies within the fragment, so the tag is at most its
  // size and a fragment of header alone gives an empty payload.
  return slot.Text.substr(static_cast<std::size_t>(slot.Tag));
}

}  // namespace smskit
