// JSON views of the PDU codec's objects: every field under its own name, date-times as ISO 8601
// text without zone, a relative validity period in seconds, user data as upper-case hex, the
// user-data header as "UDH" and the readable "text" where the coding is text.
#pragma once

#include <nlohmann/json.hpp>

#include <istream>
#include <memory>
#include <string>

#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu.h"

namespace smskit::tool {

using Json = nlohmann::ordered_json;

// The name of the object's class ("TSMSDeliver", ...).
std::string ClassName(const TSMS& sms);

Json SMSToJson(const TSMS2& sms);
// Builds the object that "class" names from the fields present; "text" stands for "UD" when UD is
// absent. Raises EGSMError (unknown class, wrong field type, text outside the coding).
std::unique_ptr<TSMS2> SMSFromJson(const Json& json);

Json CellBroadcastToJson(const TCellBroadcast& page);
TCellBroadcast CellBroadcastFromJson(const Json& json);

// The readable text of user data in the coding of `dcs` (7-bit and UCS-2 through the library's
// text layer, smskit/gsm/sms_text.h, with the national tables of `shift`), as UTF-8; false when
// the coding is 8-bit data.
bool UserDataText(std::string_view ud, std::uint8_t dcs, std::string& utf8, TNationalShift shift = {});
// User data of `dcs`'s coding for a UTF-8 text; raises EGSMError when a character has no form in
// the 7-bit alphabet.
std::string TextToUserData(std::string_view utf8, std::uint8_t dcs);
// Whether the codec carries the whole user data in one PDU (it cuts what does not fit).
bool CarriesAllUserData(const TSMS2& sms);

// The JSON text of `in`, whole; EGSMError "the input is not JSON: line L, column C: ..." else.
Json ReadJsonInput(std::istream& in);
// The same for a JSON text already read.
Json ParseJsonText(const std::string& input);

// Decodes a PDU's hexadecimal text as the codec does, and refuses
// what the codec would take leniently: an odd number of digits, octets after the TPDU, an 8-bit or
// UCS-2 header longer than the user data, a time zone beyond 14 hours. Raises EGSMError.
std::unique_ptr<TSMS2> DecodeStrictly(const TGSMLink* link, std::string_view hex, TSMSDirection direction);

// A device link that tells the codec a PDU has no service centre field, as some devices hand them
// over.
const TGSMLink& NoSCALink();

// The whole PDU text of the object, with a service centre field of its own SCA when that is set
// and `withSCA` (the codec itself always writes the empty field: the device's default centre).
std::string PDUWithSCA(const TSMS2& sms, bool withSCA);

}  // namespace smskit::tool
