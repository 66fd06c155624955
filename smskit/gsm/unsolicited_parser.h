// What the lines a GSM device sends on its own mean (GSM 07.05 §3.4.1 indications, GSM 07.07
// §7.2 +CREG, the signal-quality and start-up indications of some models): fed one line at a
// time, the parser turns each into at most one event. A message delivered directly arrives as a
// header line followed by a body line; between the two the parser holds the half-read message and
// tells how long the body is, so that the line cutter can take a body that is not one line.
//
// Nothing here talks to the device: TGSM carries the events out (selects the storage, raises
// OnUnsolicitedSMS, acknowledges with AT+CNMA, raises OnNetworkRegistration).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "smskit/gsm/gsm_equipment.h"
#include "smskit/gsm/tpdu.h"

namespace smskit {

enum TUnsolicitedKind {
  ukNone,          // nothing to do (a header waiting for its body, an ignored line)
  ukLine,          // a line of no known meaning: OnUnsolicitedLine
  ukStored,        // a message stored at Storage/Index: select the storage, OnUnsolicitedSMS(Index)
  ukDelivered,     // a message or page delivered directly: OnUnsolicitedSMS(-1, Message)
  ukRegistration,  // the network registration changed to Status
  ukStartUp        // the device finished its start-up (+WIND: 4)
};

struct TUnsolicitedEvent {
  TUnsolicitedKind Kind = ukNone;
  std::string Line;                // ukLine
  std::string Storage;             // ukStored: the storage name with its quotes
  int Index = -1;                  // ukStored
  std::unique_ptr<TSMS> Message;   // ukDelivered: TSMSDeliver, TSMSStatusReport or TCellBroadcast
  bool Acknowledge = false;        // ukDelivered: the network expects AT+CNMA (service level 1)
  int Status = 0;                  // ukRegistration
};

// Body length the line cutter waits for after a PDU-mode header: the body ends at its CR.
inline constexpr int kPDUBodyLength = 512;

class TUnsolicitedParser {
 public:
  // `gsm` is linked to the messages it decodes (not owned, may be null).
  explicit TUnsolicitedParser(const TGSMLink* gsm = nullptr) : gsm_(gsm) {}

  void SetEquipment(TGSMEquipment eq) { equipment_ = eq; }
  TGSMEquipment GetEquipment() const { return equipment_; }
  void SetFormat(std::uint8_t format) { format_ = format; }
  std::uint8_t GetFormat() const { return format_; }

  // The event of one line. A header of a directly delivered message (+CMT, +CDS, +CBM) gives no
  // event: the next line is its body (see GetExpectedBodyLength). Malformed numbers raise
  // EConvertError and undecodable bodies EGSMError; the line is then done with and nothing stays
  // pending.
  TUnsolicitedEvent Feed(const std::string& line);

  // After a header: the length of the body to cut (0: the next line is the body, see above).
  int GetExpectedBodyLength() const { return expected_; }
  bool HasPendingBody() const { return pending_ != nullptr; }
  // Drops a half-read message (the connection closes).
  void Reset();

  // The last network status reported (registration events fire on a change only).
  int GetNetworkStatus() const { return status_; }
  void SetNetworkStatus(int status) { status_ = status; }

 private:
  struct TRule;
  static const TRule Rules[];

  TUnsolicitedEvent Body(const std::string& line);
  TUnsolicitedEvent Registration(int status);
  TUnsolicitedEvent CREG(const std::string& line);
  TUnsolicitedEvent WIND(const std::string& line);
  TUnsolicitedEvent CSQ(const std::string& line);
  TUnsolicitedEvent Stored(const std::string& line);
  TUnsolicitedEvent StoredIndication(const std::string& line);
  TUnsolicitedEvent CMT(const std::string& line);
  TUnsolicitedEvent CDS(const std::string& line);
  TUnsolicitedEvent CBM(const std::string& line);

  const TGSMLink* gsm_;
  TGSMEquipment equipment_ = eqM1;
  std::uint8_t format_ = kSMSFormatPDU;
  std::unique_ptr<TSMS> pending_;
  int expected_ = 0;
  int pendingLength_ = 0;            // the <length> of a text-mode header
  bool pendingHeaderKnown_ = false;  // text-mode +CMT with the AT+CSDH=1 fields
  int status_ = 0;
};

}  // namespace smskit
