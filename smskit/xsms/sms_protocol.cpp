/*
 * Keeps the payload and its fragments in step for both directions. When sending, a changed
 * property or payload makes the derived class encode again through BeginFragments, AppendFragment
 * and EndFragments. When receiving, the derived class parses a header, checks it (MatchFragment
 * for port protocols) and calls StoreFragment, which marks the joined data stale. CurrentData
 * joins the slots again on the next read. The slot list stays sorted by number, and both lookup
 * and joining depend on that.
 */
#include "smskit/xsms/sms_protocol.h"

#include <algorithm>
#include <utility>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/platform/exceptions.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {

std::string TSMSProtocol::GetData() const {
  CheckCompleted();
  return CurrentData();
}

const std::string& TSMSProtocol::CurrentData() const {
  if (dataStale_) {
    data_ = JoinPayloads();
    dataStale_ = false;
  }
  return data_;
}

void TSMSProtocol::AssignData(std::string value) {
  data_ = std::move(value);
  dataStale_ = false;
}

void TSMSProtocol::SetData(std::string_view value) {
  if (CurrentData() == value) return;
  data_ = value;
  EncodeFragments();
}

void TSMSProtocol::SetReference(std::int32_t value) { ChangeAndEncode(reference_, value); }

void TSMSProtocol::SetCoding(TSMSDataCoding value) { ChangeAndEncode(coding_, value); }

void TSMSProtocol::SetStamp() { stamp_ = NowUTC(); }

void TSMSProtocol::CheckCompleted() const {
  if (status_ == smspsNotComplete) GSMError(LoadMessage(sNBSNotComplete));
}

const std::string& TSMSProtocol::GetFragment(int index) const { return Slot(index).Text; }

int TSMSProtocol::GetFragmentTag(int index) const { return Slot(index).Tag; }

void TSMSProtocol::Clear() {
  slots_.clear();
  slotCount_ = 0;
  inserted_ = 0;
  status_ = smspsEmpty;
}

std::u16string TSMSProtocol::GetText() const { return UserDataToWide(GetData(), DCSOf(coding_)); }

void TSMSProtocol::BeginFragments() {
  // Fragments built from the data replace whatever was received.
  CurrentData();
  // Data had to be brought up to date first: JoinPayloads reads slots_, so clearing earlier would
  // lose a payload not yet joined.
  slots_.clear();
  slotCount_ = 0;
  inserted_ = 0;
}

void TSMSProtocol::AppendFragment(std::string text, int tag) {
  ++slotCount_;
  // An empty fragment still takes its number but no slot entry, so GetFragment returns an empty
  // string for it.
  if (text.empty()) return;
  ++inserted_;
  slots_.push_back({slotCount_, {std::move(text), tag}});
}

void TSMSProtocol::CheckFragmentNumber(int number, int count) {
  if (number < 1 || number > count) throw EListError(LoadMessage(sFragmentIndexError, number));
}

const TSMSFragment* TSMSProtocol::Find(int number) const {
  // Encoded and completed messages hold every slot: look there first.
  if (number <= static_cast<int>(slots_.size()) && slots_[static_cast<std::size_t>(number - 1)].Number == number)
    return &slots_[static_cast<std::size_t>(number - 1)].Fragment;
  // Reached when earlier slots are missing: with slots 1 and 3 held, number 2 finds 3 at index 1,
  // and the search also stops at 3, giving nullptr.
  const auto it = std::lower_bound(slots_.begin(), slots_.end(), number,
                                   [](const TSlot& s, int n) { return s.Number < n; });
  return it != slots_.end() && it->Number == number ? &it->Fragment : nullptr;
}

const TSMSFragment& TSMSProtocol::Slot(int number) const {
  static const TSMSFragment kEmpty;
  CheckFragmentNumber(number, slotCount_);
  const TSMSFragment* f = Find(number);
  return f ? *f : kEmpty;
}

// The status stays smspsEmpty here, which is how StoreFragment recognises the first fragment and
// sets the stamp.
void TSMSProtocol::StartMessage(int count) {
  slots_.clear();
  slotCount_ = count;
  inserted_ = 0;
}

void TSMSProtocol::StoreFragment(int number, std::string_view fragment, int tag) {
  const bool wasEmpty = status_ == smspsEmpty;
  const auto it = std::lower_bound(slots_.begin(), slots_.end(), number,
                                   [](const TSlot& s, int n) { return s.Number < n; });
  // A repeated number overwrites its slot without being counted: arrivals 2, 1, 2, 3 of three give
  // inserted_ 1, 2, 2, 3, and only the last makes the status smspsOK.
  if (it != slots_.end() && it->Number == number) {
    it->Fragment = {std::string(fragment), tag};
  } else {
    slots_.insert(it, {number, {std::string(fragment), tag}});
    ++inserted_;
  }
  dataStale_ = true;
  if (wasEmpty) SetStamp();
  status_ = inserted_ == slotCount_ ? smspsOK : smspsNotComplete;
}

std::string TSMSProtocol::JoinPayloads() const {
  std::string data;
  for (const TSlot& s : slots_)
    if (s.Fragment.Tag != 0) data += PayloadOf(s.Fragment);
  return data;
}

void TSMSProtocol2::SetSourceAddress(std::uint16_t value) { ChangeAndEncode(sourceAddress_, value); }

void TSMSProtocol2::SetDestinationAddress(std::uint16_t value) { ChangeAndEncode(destinationAddress_, value); }

TSMSProtocolInsertStatus TSMSProtocol2::MatchFragment(int destination, int source, int reference, int number,
                                                       int count, std::string_view payload) {
  if (GetStatus() != smspsEmpty) {
    if (destination != GetDestinationAddress() || source != GetSourceAddress() || reference != GetReference() ||
        count != GetFragmentCount())
      return smsprFragmentDoesNotFit;
    CheckFragmentNumber(number, count);
    const TSMSFragment& slot = Slot(number);
    if (slot.Tag != 0 && PayloadOf(slot) != payload) return smsprFragmentDifferentData;
  } else {
    CheckFragmentNumber(number, count);
    // The public setters would encode the fragments again, so the received values are assigned
    // directly. The number was checked first, which leaves the object unchanged when it raises.
    AssignPorts(static_cast<std::uint16_t>(destination), static_cast<std::uint16_t>(source));
    AssignReference(reference);
    StartMessage(count);
  }
  return smsprOK;
}

void TSMSProtocol2::SetOptions(TSMSProtocolOptionsSet value) { ChangeAndEncode(options_, value); }

}  // namespace smskit
