// Any payload at any content port: the first octet picks the port, the rest is the payload that
// CreateSM decodes; it gives the port's content object or EGSMError, and the object's encoding
// goes through the same port again unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/smart_fuzz.h"
#include "smskit/xsms/smart_message.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static constexpr std::uint16_t kPorts[] = {226, 228, 5505, 5506, 5507, 5514, 9204, 9205, 9206, 9207, 1234};
  if (size == 0) return 0;
  const std::uint16_t port = kPorts[data[0] % std::size(kPorts)];
  std::unique_ptr<smskit::TSmartMessage> message;
  try {
    message = smskit::TSmartMessage::CreateSM(smskit::fuzz::Bytes(data + 1, size - 1), port);
  } catch (const smskit::EGSMError&) {
    return 0;
  }
  if (!message) {
    FUZZ_CHECK(port == 1234);
    return 0;
  }
  std::string once;
  try {
    once = message->Encode();
  } catch (const smskit::EGSMError&) {  // a directory entry that would end its record
    return 0;
  }
  std::unique_ptr<smskit::TSmartMessage> again = smskit::TSmartMessage::CreateSM(once, port);
  FUZZ_CHECK(again);
  std::string twice;
  try {
    twice = again->Encode();
  } catch (const smskit::EGSMError&) {
    FUZZ_CHECK(false);
  }
  // A directory record whose property name holds "=" reads back split at it (name=value entries
  // cannot tell), so its text settles on the second trip; every other content on the first.
  const bool record = port == 226 || port == 228 || port >= 9204;
  if (!record) {
    FUZZ_CHECK(twice == once);
    return 0;
  }
  FUZZ_CHECK(smskit::TSmartMessage::CreateSM(twice, port)->Encode() == twice);
  return 0;
}
