// TEMS::ReadFrom on arbitrary element lists (identifier, length, data; the length is cut to what
// is left). Writing the objects back and reading them again gives the same objects.
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"
#include "smskit/xsms/ems.h"
#include "smskit/xsms/udh_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  smskit::TUDHProtocol protocol;
  while (in.size() >= 2) {
    const auto iei = static_cast<std::uint8_t>(in[0]);
    const std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(in[1]), in.size() - 2);
    protocol.GetIEs().Add(std::make_unique<smskit::TIE>(iei, in.substr(2, n)));
    in.remove_prefix(2 + n);
  }
  smskit::TEMS ems;
  try {
    ems.ReadFrom(&protocol);
  } catch (const smskit::EGSMError&) {
    return 0;  // a user-defined sound whose iMelody text the records refuse
  }
  smskit::TUDHProtocol written;
  smskit::TEMS again;
  try {
    ems.WriteTo(&written);
    again.ReadFrom(&written);
  } catch (const smskit::EGSMError&) {
    return 0;  // more than 255 fragments, or records that cannot be written back
  }
  FUZZ_CHECK(again.Objects.GetCount() == ems.Objects.GetCount());
  for (int i = 0; i < ems.Objects.GetCount(); ++i) {
    FUZZ_CHECK(again.Objects[i]->GetIEI() == ems.Objects[i]->GetIEI());
    // Directory records keep what they parse, not how it was written: compare the rest.
    if (ems.Objects[i]->GetIEI() != 0x0C) FUZZ_CHECK(again.Objects[i]->Encode() == ems.Objects[i]->Encode());
  }
  return 0;
}
