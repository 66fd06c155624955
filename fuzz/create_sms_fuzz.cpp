// CreateSMS on arbitrary TPDU octets, in both directions, with and without a service centre
// address field. The first input byte chooses the setting, the rest is the TPDU:
//   bit 0   direction: 1 = service centre to device, 0 = device to service centre
//   bits 1-2  0 = no linked driver (field present), 1 = a driver whose PDUs carry no field,
//             2 = a driver whose PDUs carry the field and that lends its SCA to empty fields
// A message that decodes is encoded again; what the encoder writes must decode once more, to an
// object of the same class. Each of the six decoders also reads the octets straight from the
// fuzzer's buffer, whose end AddressSanitizer guards exactly (a decoded copy in a std::string
// would hide a read of one octet too many behind its terminator or its inline storage).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "fuzz/fuzz_check.h"
#include "smskit/connect/errors.h"
#include "smskit/connect/helpers.h"
#include "smskit/gsm/tpdu.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/exceptions.h"

namespace {

class TLink : public smskit::TGSMLink {
 public:
  TLink(bool scaInPdu, std::string sca) : scaInPdu_(scaInPdu), sca_(std::move(sca)) {}
  bool SCAinPDU() const override { return scaInPdu_; }
  std::string GetSCA() const override { return sca_; }

 private:
  bool scaInPdu_;
  std::string sca_;
};

const TLink kWithoutField(false, "+15550001234");
const TLink kWithField(true, "+15550001234");

template <typename T>
void DecodeDirectly(const smskit::TGSMLink* link, std::string_view tpdu) {
  T sms;
  sms.GSM = link;
  try {
    sms.DecodePDU(tpdu);
  } catch (const smskit::EGSMError&) {
  } catch (const smskit::EConvertError&) {
  } catch (const smskit::Exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const smskit::TSMSDirection direction = data[0] & 1 ? smskit::sdFromNetwork : smskit::sdToNetwork;
  const smskit::TGSMLink* link = nullptr;
  switch ((data[0] >> 1) & 3) {
    case 1: link = &kWithoutField; break;
    case 2: link = &kWithField; break;
    default: break;
  }
  const std::string_view tpdu(reinterpret_cast<const char*>(data) + 1, size - 1);
  DecodeDirectly<smskit::TSMSSubmit>(link, tpdu);
  DecodeDirectly<smskit::TSMSDeliver>(link, tpdu);
  DecodeDirectly<smskit::TSMSStatusReport>(link, tpdu);
  DecodeDirectly<smskit::TSMSCommand>(link, tpdu);
  DecodeDirectly<smskit::TSMSDeliverReport>(link, tpdu);
  DecodeDirectly<smskit::TSMSSubmitReport>(link, tpdu);

  const std::string hex = smskit::Bin2Hex(tpdu);

  std::unique_ptr<smskit::TSMS2> sms;
  try {
    sms = smskit::CreateSMS(link, hex, direction);
  } catch (const smskit::EGSMError&) {
    return 0;
  } catch (const smskit::EConvertError&) {
    return 0;
  } catch (const smskit::Exception&) {
    return 0;
  }
  if (!sms) return 0;

  std::string again;
  try {
    again = sms->GetPDU();
  } catch (const smskit::EGSMError&) {
    return 0;  // a decoded field the encoder refuses, e.g. an alphanumeric address
  } catch (const smskit::EConvertError&) {
    return 0;
  } catch (const smskit::Exception&) {
    return 0;
  }
  // Our own output must be readable by our own decoder, as the same type.
  std::unique_ptr<smskit::TSMS2> back = smskit::CreateSMS(link, again, direction);
  FUZZ_CHECK(back != nullptr);
  const smskit::TSMS2& first = *sms;
  const smskit::TSMS2& second = *back;
  FUZZ_CHECK(typeid(second) == typeid(first));
  return 0;
}
