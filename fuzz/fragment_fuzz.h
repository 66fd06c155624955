// Shared by the InsertFragment targets: the input is a run of fragments, each a length octet and
// that many octets (a last fragment cut short takes what is left). Every fragment goes to one
// protocol object; a refused fragment must leave it unchanged, a fragment number outside the count
// is the only error, and a completed message must come back whole when its data is encoded again
// and the new fragments are received by a fresh object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"
#include "smskit/platform/exceptions.h"
#include "smskit/xsms/sms_protocol.h"

namespace fragment_fuzz {

inline std::vector<std::string_view> Fragments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t n = std::min<std::size_t>(data[pos], size - pos - 1);
    out.emplace_back(reinterpret_cast<const char*>(data) + pos + 1, n);
    pos += 1 + n;
  }
  return out;
}

struct TSnapshot {
  smskit::TSMSProtocolStatus status;
  int count, inserted;
  std::vector<std::string> fragments;

  explicit TSnapshot(const smskit::TSMSProtocol& p)
      : status(p.GetStatus()), count(p.GetFragmentCount()), inserted(p.GetInsertedCount()) {
    // A header may announce 65535 fragments: compare the slots of small messages only.
    if (count <= 300)
      for (int i = 1; i <= count; ++i) fragments.push_back(p.GetFragment(i));
  }
  bool operator==(const TSnapshot&) const = default;
};

// `copy` makes a sender of the same class with the identity of a received message; it may raise
// EGSMError when that identity cannot be encoded (a header too long for data).
template <class T, class Copy>
void Run(const std::uint8_t* data, std::size_t size, Copy copy) {
  T p;
  for (std::string_view f : Fragments(data, size)) {
    const TSnapshot before(p);
    smskit::TSMSProtocolInsertStatus r;
    try {
      r = p.InsertFragment(f);
    } catch (const smskit::EListError&) {
      FUZZ_CHECK(TSnapshot(p) == before);
      continue;
    }
    if (r != smskit::smsprOK) {
      FUZZ_CHECK(TSnapshot(p) == before);
      continue;
    }
    FUZZ_CHECK(p.GetStatus() != smskit::smspsEmpty);
    FUZZ_CHECK(p.GetInsertedCount() <= p.GetFragmentCount());
    FUZZ_CHECK((p.GetStatus() == smskit::smspsOK) == (p.GetInsertedCount() == p.GetFragmentCount()));
  }
  if (p.GetStatus() != smskit::smspsOK) return;

  const std::string whole = p.GetData();
  (void)p.GetText();
  T sender;
  try {
    copy(p, sender);
    sender.SetData(whole);
    sender.EncodeFragments();
  } catch (const smskit::EGSMError&) {
    return;
  }
  T receiver;
  for (int i = sender.GetFragmentCount(); i >= 1; --i) FUZZ_CHECK(receiver.InsertFragment(sender.GetFragment(i)) == smskit::smsprOK);
  FUZZ_CHECK(receiver.GetStatus() == smskit::smspsOK);
  FUZZ_CHECK(receiver.GetData() == whole);
}

}  // namespace fragment_fuzz
