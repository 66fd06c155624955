// ReadEMSContent on arbitrary parts (one to four SMS-DELIVERs with a user data header: the first
// octet of each chunk is its data coding scheme, the next its length, the rest its user data).
// Content that reads is built into submits again, which read back to the same text.
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/xsms/ems_submits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::unique_ptr<smskit::TSMSDeliver>> owned;
  std::vector<const smskit::TSMS2*> parts;
  while (in.size() >= 2 && owned.size() < 4) {
    auto d = std::make_unique<smskit::TSMSDeliver>();
    d->DCS = static_cast<std::uint8_t>(in[0]) & 0x0C;
    const std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(in[1]), in.size() - 2);
    d->UD = in.substr(2, n);
    d->SetPDUTypeBit(smskit::kBitUDHI, true);
    in.remove_prefix(2 + n);
    parts.push_back(d.get());
    owned.push_back(std::move(d));
  }
  if (parts.empty()) return 0;
  smskit::TEMSContent content;
  try {
    content = smskit::ReadEMSContent(parts);
  } catch (const smskit::EGSMError&) {
    return 0;
  }
  std::vector<std::unique_ptr<smskit::TSMSSubmit>> submits;
  try {
    submits = smskit::CreateEMSSubmits("1", content, 1);
  } catch (const smskit::EGSMError&) {
    return 0;  // an object that fits no message, or records that cannot be written back
  }
  std::vector<const smskit::TSMS2*> again;
  for (const auto& s : submits) again.push_back(s.get());
  FUZZ_CHECK(smskit::ReadEMSContent(again).Text == content.Text);
  return 0;
}
