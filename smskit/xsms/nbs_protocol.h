// Narrow-band sockets in a readable text header: every fragment starts with "//SCK", the ports in
// hexadecimal and, for a payload of several fragments, reference, fragment count and number, then
// a space and its slice of the payload. Used for port-addressed messages without a user data header.
#pragma once

#include <string>
#include <string_view>

#include "smskit/xsms/sms_protocol.h"

namespace smskit {

class TNBS : public TSMSProtocol2 {
 public:
  TNBS() = default;

  // 8-bit fragments of at most 140 octets when true, text of at most 160 characters when false.
  bool GetBinary() const { return binary_; }
  void SetBinary(bool value);
  // Written after "//" at the end of the port header; reception sets it from the fragment.
  const std::string& GetOtherHeader() const { return otherHeader_; }
  void SetOtherHeader(std::string_view value);

  // Raises EGSMError when the header leaves no room for payload, or when a reference or fragment
  // count above 255 would not fit its two digits.
  void EncodeFragments() override;
  TSMSProtocolInsertStatus InsertFragment(std::string_view fragment) override;

 protected:
  std::string PayloadOf(const TSMSFragment& slot) const override;

 private:
  int HeaderLength(TSMSProtocolOptionsSet options) const;

  bool binary_ = false;
  std::string otherHeader_;
};

}  // namespace smskit
