// Payloads in messages whose user data begins with a user data header (GSM 03.40 §9.2.3.24):
// concatenation with an 8- or 16-bit reference and application ports with 8- or 16-bit numbers
// are produced and read by the protocol itself; every other information element lives in `IEs`.
//
// Fragments are cut by the coding of the messages that will carry them (`SetCoding`): 8-bit data
// (the default) gives at most 140 octets a message, header included; 7-bit data (GSM codes one per
// byte) counts its capacity in septets, 160 a message less the header's septets with its fill bits,
// and never parts an extension character from its escape; UCS-2 data is never cut inside a
// character nor between the halves of a surrogate pair. Every message that carries a fragment needs
// the user-data-header indicator (TP-UDHI) set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "smskit/gsm/sms_text.h"
#include "smskit/platform/classes.h"
#include "smskit/platform/object_list.h"
#include "smskit/xsms/sms_protocol.h"

namespace smskit {

// GSM 03.40 §9.2.3.24 information element identifiers the protocol handles itself.
inline constexpr std::uint8_t kIEIConcat8 = 0x00;   // concatenation, 8-bit reference
inline constexpr std::uint8_t kIEIPorts8 = 0x04;    // application ports, 8-bit
inline constexpr std::uint8_t kIEIPorts16 = 0x05;   // application ports, 16-bit
inline constexpr std::uint8_t kIEIConcat16 = 0x08;  // concatenation, 16-bit reference
// At most 255 octets of element data.
inline constexpr std::size_t kMaxIED = 255;

// One information element: identifier and data.
class TIE : public TObject {
 public:
  TIE() = default;
  TIE(std::uint8_t iei, std::string_view ied) : IEI(iei), IED(ied.substr(0, kMaxIED)) {}

  void SetIEI(std::uint8_t value) { IEI = value; }
  // Keeps the first 255 octets.
  void SetIED(std::string_view value) { IED = value.substr(0, kMaxIED); }

  std::uint8_t IEI = 0;
  std::string IED;
};

class TUDHProtocol;

// The element list of a protocol: owns its elements and re-encodes the protocol on every change
// (one notification per element).
class TObjectList2 : public TObjectList<TIE> {
 public:
  explicit TObjectList2(TUDHProtocol* owner) : owner_(owner) {}
  TUDHProtocol* GetOwner() const { return owner_; }
  void SetOwner(TUDHProtocol* owner) { owner_ = owner; }

 protected:
  void Notify(TIE* item, TListNotification action) override;

 private:
  TUDHProtocol* owner_;
};

class TUDHProtocol : public TSMSProtocol2 {
 public:
  TUDHProtocol();
  ~TUDHProtocol() override;

  // The other elements, written into the headers when encoding (a long one is split over several
  // fragments) and collected from the headers when receiving, in arrival order.
  TObjectList2& GetIEs() { return ies_; }
  const TObjectList2& GetIEs() const { return ies_; }

  // Empties the fragments, then the elements (which re-encodes when there were any).
  void Clear() override;
  // The elements as IEI, length and data, concatenated.
  std::string EncodeIEs() const;

  // National language tables for 7-bit data: the elements that name them go into every fragment
  // (and count in its capacity). The setter re-encodes when the value changes.
  TNationalShift GetNationalShift() const { return nationalShift_; }
  void SetNationalShift(TNationalShift value);

  // The text of a received message: each fragment of 7-bit data read with the national tables its
  // own header names (their elements are not collected into IEs).
  std::u16string GetText() const override;

  // Raises EGSMError when the data would need more than 255 fragments.
  void EncodeFragments() override;
  TSMSProtocolInsertStatus InsertFragment(std::string_view fragment) override;

 protected:
  // Tag: the header's octets with its length octet; the payload follows.
  std::string PayloadOf(const TSMSFragment& slot) const override;

 private:
  struct TPiece;
  // The fragments' elements and payload slices for `options`.
  void Layout(TSMSProtocolOptionsSet options, std::vector<TPiece>& pieces) const;
  int FixedHeader(TSMSProtocolOptionsSet options) const;

  TObjectList2 ies_;
  TNationalShift nationalShift_;
  std::uint8_t encodingLock_ = 0;
};

}  // namespace smskit
