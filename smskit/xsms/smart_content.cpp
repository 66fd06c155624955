/*
 * Turns a reassembled protocol object into a content object, and a content object into messages
 * ready to send. Receiving goes by the destination port: it selects the content class, then the
 * payload is decoded as octets or from text. Sending encodes the content, lets TUDHProtocol cut
 * it, and wraps each fragment in a TSMSSubmit.
 */
#include "smskit/xsms/smart_content.h"

#include <algorithm>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/util/unicode.h"
#include "smskit/xsms/smart_message_ports.h"
#include "smskit/xsms/udh_protocol.h"
#include "smskit/xsms/xsms_messages.h"

namespace smskit {
namespace {

constexpr std::uint8_t kDCS8Bit = 0x04;

// The cast keeps isxdigit defined for octets above 0x7F, and an empty text does not count as
// hexadecimal.
bool IsHexPairs(std::string_view s) {
  return !s.empty() && s.size() % 2 == 0 &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::unique_ptr<TSmartMessage> ContentOf(const TSMSProtocol& protocol) {
  const auto* ported = dynamic_cast<const TSMSProtocol2*>(&protocol);
  if (ported == nullptr) return nullptr;
  const std::uint16_t port = ported->GetDestinationAddress();
  // Tested before the payload is read, so an incomplete message to a port without content gives
  // nullptr instead of raising.
  if (SmartMessageClassOfPort(port) == nullptr) return nullptr;
  if (!protocol.IsText()) return TSmartMessage::CreateSM(protocol.GetData(), port);
  // Text: binary content written as hexadecimal digits, or a text record such as a vCard.
  const std::string text = WideToUTF8(protocol.GetText());
  return TSmartMessage::CreateSM(IsHexPairs(text) ? Hex2Bin(text) : text, port);
}

std::vector<std::unique_ptr<TSMSSubmit>> CreateContentSubmits(std::string_view destination, const TSmartMessage& content,
                                                             std::uint16_t port, int reference,
                                                             std::uint16_t sourcePort) {
  if (port == 0) port = SmartMessagePortOf(content);
  if (port == 0) GSMErrorFmt(sSmartNoPort, content.ClassName());
  TUDHProtocol udh;
  udh.SetOptions({smspoAddressing});
  udh.SetDestinationAddress(port);
  udh.SetSourceAddress(sourcePort);
  udh.SetReference(reference == kFreshReference ? NewConcatReference() : reference);
  udh.SetData(content.Encode());
  // A setter encodes only when its value changes, so empty content would not trigger it in
  // SetData; this call encodes regardless.
  udh.EncodeFragments();
  std::vector<std::unique_ptr<TSMSSubmit>> submits;
  for (int i = 1; i <= udh.GetFragmentCount(); ++i) {
    auto sms = std::make_unique<TSMSSubmit>();
    sms->DA = destination;
    sms->DCS = kDCS8Bit;
    sms->UD = udh.GetFragment(i);
    sms->SetPDUTypeBit(kBitUDHI, true);
    submits.push_back(std::move(sms));
  }
  return submits;
}

}  // namespace smskit
