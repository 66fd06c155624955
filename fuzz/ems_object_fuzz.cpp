// Each EMS object's Decode on arbitrary element data: the first octet picks the class (and, for
// the extended object, whether the element carries its header), the rest is the data. What the
// object encodes decodes to the same encoding; the user-defined sound is only read and written:
// its directory records keep what they parse, and a property name holding "=" is read back as a
// shorter name.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"
#include "smskit/xsms/ems.h"
#include "smskit/xsms/ems_extended.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t iei = smskit::kEMSFirstIEI + data[0] % (smskit::kEMSLastIEI - smskit::kEMSFirstIEI + 1);
  const std::string_view ied(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto object = smskit::TEMSObject::CreateFromIEI(iei);
  FUZZ_CHECK(object != nullptr);
  auto* x = dynamic_cast<smskit::TEMSXObject*>(object.get());
  if (x) x->HeaderFlag = (data[0] & 0x80) == 0;
  try {
    object->Decode(ied);
    const std::string encoded = object->Encode();
    auto back = object->Create();
    if (auto* bx = dynamic_cast<smskit::TEMSXObject*>(back.get())) bx->HeaderFlag = x->HeaderFlag;
    back->Decode(encoded);
    if (iei != 0x0C) FUZZ_CHECK(back->Encode() == encoded);
  } catch (const smskit::EGSMError&) {
    // An iMelody text the directory records refuse, or cannot write back.
  }
  return 0;
}
