// The UCP operations of the EMI client: the fields of log-in (60), alert (31) and submit (51),
// the items of a delivered message (52) and a delivery notification (53), addresses and times.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "smskit/platform/collection.h"
#include "smskit/platform/datetime.h"

namespace smskit {

// Operation types.
inline constexpr int kOTAlert = 31;
inline constexpr int kOTSubmit = 51;
inline constexpr int kOTDeliver = 52;
inline constexpr int kOTNotification = 53;
inline constexpr int kOTSessionManagement = 60;

// Field positions in operations 51, 52 and 53 (33 fields).
enum TEMISubmitField {
  efAdC, efOAdC, efAC, efNRq, efNAdC, efNT, efNPID, efLRq, efLRAd, efLPID, efDD, efDDT, efVP, efRPID, efSCTS,
  efDst, efRsn, efDSCTS, efMT, efNB, efMsg, efMMS, efPR, efDCs, efMCLs, efRPI, efCPg, efRPLy, efOTOA, efHPLMN,
  efXSer, efRES4, efRES5, efSubmitFieldCount
};
// Field positions in operation 60 (12 fields).
enum TEMISessionField { esOAdC, esOTON, esONPI, esSTYP, esPWD, esNPWD, esVERS, esLAdC, esLTON, esLNPI, esOPID, esRES1, esFieldCount };

// A message for operation 51. Msg is text (MT 3: the IRA characters of the GSM alphabet, one byte
// each) or binary data (MT 4); either is sent as hexadecimal.
struct TEMISubmitMessage {
  std::string Destination;         // phone-number form: "+" international, "#" short number
  std::string Msg;
  bool Binary = false;
  std::uint8_t MessageClass = 255;  // 255: none
  std::uint8_t ReplacePID = 0;
  std::uint8_t NotificationType = 0;  // 0: no notification; 1 delivered, 2 not delivered, 4 buffered (sums)
  std::uint8_t ReplyPath = 0;
  TDateTime Validity = 0;  // a duration from now; 0: the centre's default
  std::string XSer;        // extra services (hexadecimal), e.g. "020108" for UCS-2 data
};

// The text in the form operation 51 carries it: MT 3 when every character is in the GSM alphabet
// and has an 8-bit form, else UCS-2 big-endian as binary with the data coding 08 in XSer.
void TextSubmit(std::string_view utf8, TEMISubmitMessage& message);
// The data coding given by an XSer field (type 02), or -1 when it gives none.
int XSerDataCoding(std::string_view xser);

// Raises EEMIError (-1) "The %s field must not contain ..." when the value holds "/", STX or ETX,
// which would end the field or the datagram.
void CheckEMIField(const char* name, std::string_view value);

// "+" becomes `intPrefix`, a leading "#" is removed; anything else stays.
std::string PhnToAdr(std::string_view phone, std::string_view intPrefix);
// "00..." becomes "+...", 12 or more digits "+...", 6 or fewer "#..."; anything else stays.
std::string AdrToPhn(std::string_view address);
// DDMMYYhhmm.
std::string DTToVP(TDateTime t);
// DDMMYYhhmm[ss] to a date-time; the part that does not convert reads as 0.
TDateTime VPToDT(std::string_view s);

std::vector<std::string> SessionFields(const std::string& user, const std::string& password);
std::vector<std::string> AlertFields(const std::string& address);
// `originator` in address form; `now` the local time the validity counts from.
std::vector<std::string> SubmitFields(const TEMISubmitMessage& message, const std::string& destination,
                                      const std::string& originator, TDateTime now);
std::vector<std::string> KeepAliveSubmitFields(const std::string& destination, const std::string& originator,
                                               const std::string& text);
// The operation 60 data with its password fields replaced by as many asterisks, for logs.
std::string MaskSessionData(std::string_view data);

class TRetrieveDeliverySMItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  std::string AdC;
  std::string OAdC;
  std::string Msg;  // decoded from hexadecimal
  TDateTime SCTS = 0;
  bool Binary = false;
  std::uint8_t RPID = 0;
  std::uint8_t MCLs = 0;
  std::uint8_t RPI = 0;
  TDateTime VP = 0;
  std::string XSer;  // as received
};

class TRetrieveDeliveryNotificationItem : public TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  std::string OAdC;
  std::string AdC;
  std::string Msg;  // hexadecimal text as received
  TDateTime SCTS = 0;
  std::uint8_t RPID = 0;
  std::uint8_t Dst = 0;  // 0 delivered, 1 buffered, 2 not delivered
  std::uint8_t Rsn = 0;
  TDateTime DSCTS = 0;
};

// From the data of a received operation 52 / 53 (the text after its OT field). A numeric field
// that is not a number raises EConvertError.
std::unique_ptr<TRetrieveDeliverySMItem> GetDeliverySMItem(std::string_view data);
std::unique_ptr<TRetrieveDeliveryNotificationItem> GetDeliveryNotificationItem(std::string_view data);
// The text of a delivered message as UTF-8: MT 3 text, or UCS-2 data when XSer says so; binary
// data of any other coding comes back as hexadecimal.
std::string DeliveredText(const TRetrieveDeliverySMItem& item);

}  // namespace smskit
