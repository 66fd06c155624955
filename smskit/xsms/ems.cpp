#include "smskit/xsms/ems.h"

#include "smskit/xsms/udh_protocol.h"

namespace smskit {

std::string TEMSPosObject::Encode() const { return std::string(1, static_cast<char>(Pos)); }

void TEMSPosObject::Decode(std::string_view ied) {
  if (!ied.empty()) Pos = static_cast<std::uint8_t>(ied[0]);
}

void TEMS::ReadFrom(const TUDHProtocol* protocol) {
  Objects.Clear();
  TEMSElementReader reader;
  for (const TIE* ie : protocol->GetIEs()) {
    if (!ie) continue;
    if (std::unique_ptr<TEMSObject> object = reader.Read(ie->IEI, ie->IED)) Objects.Add(std::move(object));
  }
}

void TEMS::WriteTo(TUDHProtocol* protocol) const {
  protocol->Clear();
  for (const TEMSObject* object : Objects) {
    if (!object) continue;
    const std::uint8_t iei = object->GetIEI();
    if (iei == 0) continue;
    protocol->GetIEs().Add(std::make_unique<TIE>(iei, object->Encode()));
  }
  protocol->SetData(Text);
  // Setting data equal to what the protocol held encodes nothing, and Clear left no fragments.
  if (protocol->GetStatus() != smspsOK) protocol->EncodeFragments();
}

}  // namespace smskit
