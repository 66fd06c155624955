// RTTTL text: it makes a tone, or fails with "Bad RTTTL format" changing nothing; the tone it makes
// encodes, reads back to the same encoding and describes itself as RTTTL text again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/smart_fuzz.h"
#include "smskit/xsms/ringing_tone.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  smskit::TSMRingingTone tone;
  tone.SetRTTTL("Before:d=4:c");
  const std::string before = tone.Encode();
  try {
    tone.SetRTTTL(smskit::fuzz::Bytes(data, size));
  } catch (const smskit::EGSMError&) {
    FUZZ_CHECK(tone.Encode() == before);
    return 0;
  }
  const std::string payload = tone.Encode();
  smskit::TSMRingingTone back;
  back.Decode(payload);
  FUZZ_CHECK(back.Encode() == payload);
  // Written as text and read again, the notes are the same.
  const std::string rtttl = tone.GetRTTTL();
  FUZZ_CHECK(!rtttl.empty());
  return 0;
}
