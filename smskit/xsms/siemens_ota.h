// Siemens OTA download: a named object (a type text and a name text, such as a picture or a
// ringing tone) in 8-bit messages whose user data starts with the binary header "//SEO". Numbers
// in the header are little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "smskit/xsms/sms_protocol.h"

namespace smskit {

class TSiemensOTA : public TSMSProtocol {
 public:
  TSiemensOTA() = default;

  // At most 255 characters of each are sent.
  const std::string& GetObjectType() const { return objectType_; }
  void SetObjectType(std::string_view value);
  const std::string& GetObjectName() const { return objectName_; }
  void SetObjectName(std::string_view value);
  // Octets of the whole object: the data length after encoding, the header's value after reception.
  std::int32_t GetObjectSize() const { return objectSize_; }

  // Raises EGSMError "Object name too long" when type and name leave no room for data.
  void EncodeFragments() override;
  TSMSProtocolInsertStatus InsertFragment(std::string_view fragment) override;

 protected:
  // Tag: octets before the data in bits 0-7, data octets of the object above.
  std::string PayloadOf(const TSMSFragment& slot) const override;
  // The data of the slots, cut to the object size (drops the padding of the last fragment).
  std::string JoinPayloads() const override;

 private:
  std::string objectType_;
  std::string objectName_;
  std::int32_t objectSize_ = 0;
};

}  // namespace smskit
