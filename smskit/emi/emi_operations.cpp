/*
 * Converts between the client's messages and the "/"-separated fields of the UCP operations. On
 * the way out, TextSubmit chooses how a text is encoded and SubmitFields turns the message into 33
 * strings, ready for ArrayToData to join. On the way in, TFieldViews locates the fields of a
 * received operation, the Get functions copy them into an item, and DeliveredText turns a
 * delivered message into UTF-8. No state is kept between calls.
 */
#include "smskit/emi/emi_operations.h"

#include "smskit/connect/helpers.h"
#include "smskit/emi/emi_messages.h"
#include "smskit/emi/emi_datagram.h"
#include "smskit/emi/emi_error.h"
#include "smskit/platform/format.h"
#include "smskit/platform/sysutils.h"
#include "smskit/util/unicode.h"
#include "smskit/gsm/sms_text.h"

namespace smskit {

namespace {

constexpr const char* kUCS2XSer = "020108";  // type 02 (data coding), length 01, value 08

// The fields of a received 51/52/53, located once (views into the data; missing ones empty).
struct TFieldViews {
  // The views point into the caller's text, which has to outlive this object.
  explicit TFieldViews(std::string_view data) {
    std::size_t begin = 0;
    for (int i = 0; i < efSubmitFieldCount; ++i) {
      // After a final "/" begin equals the size, which is still one empty field; only beyond that
      // is the data used up, and the remaining views stay empty.
      if (begin > data.size()) break;
      std::size_t end = data.find('/', begin);
      if (end == std::string_view::npos) end = data.size();
      Fields[i] = data.substr(begin, end - begin);
      begin = end + 1;
    }
  }
  std::string_view operator[](int i) const { return Fields[i]; }
  std::string_view Fields[efSubmitFieldCount];
};

// A byte field: decimal after a leading "0", so that an empty field reads as 0.
std::uint8_t ByteField(const TFieldViews& f, int i) {
  if (f[i].empty()) return 0;
  return static_cast<std::uint8_t>(StrToInt("0" + std::string(f[i])));
}

bool TwoDigits(std::string_view s, std::size_t at, int& value) {
  if (at + 2 > s.size()) return false;
  // The explicit digit tests keep out other two-character forms that an integer conversion may
  // accept, such as a sign and a digit.
  return TryStrToInt(s.substr(at, 2), value) && s[at] >= '0' && s[at] <= '9' && s[at + 1] >= '0' && s[at + 1] <= '9';
}

}  // namespace

// The 8-bit case leaves XSer as the caller set it, while the UCS-2 case replaces it.
void TextSubmit(std::string_view utf8, TEMISubmitMessage& message) {
  const std::u16string wide = UTF8ToWide(utf8);
  std::string iso;
  // Both conditions count: the GSM alphabet has characters, such as the Greek capital delta, that
  // Latin-1 lacks, and Latin-1 has some that the GSM alphabet lacks.
  if (FitsGSMAlphabet(wide) && UTF8ToISO(utf8, iso)) {
    message.Msg = iso;
    message.Binary = false;
    return;
  }
  std::string ucs2;
  WideToUserData(wide, sdcUCS2, ucs2);
  message.Msg = ucs2;
  message.Binary = true;
  message.XSer = kUCS2XSer;
}

// Walks from service to service until it meets type 02. In "0C0101020108" the first service takes
// three bytes, type, length and one of data, so the next starts at byte 3 and gives 8.
int XSerDataCoding(std::string_view xser) {
  // A sequence of services: type, length (two hexadecimal digits each) and length bytes of data.
  std::string bytes;
  try {
    bytes = Hex2Bin(xser);
  } catch (const EConvertError&) {
    // Malformed hexadecimal counts as no data coding, so DeliveredText shows the data as
    // hexadecimal instead of failing.
    return -1;
  }
  for (std::size_t i = 0; i + 2 <= bytes.size();) {
    const auto type = static_cast<std::uint8_t>(bytes[i]);
    // The conversion to an unsigned byte keeps lengths of 128 and more from turning negative where
    // char is signed.
    const auto len = static_cast<std::uint8_t>(bytes[i + 1]);
    // A service that claims more data than is left, as "0205" does, ends the search before
    // anything is read past the end.
    if (i + 2 + len > bytes.size()) return -1;
    if (type == 0x02 && len >= 1) return static_cast<std::uint8_t>(bytes[i + 2]);
    i += 2 + len;
  }
  return -1;
}

std::string DeliveredText(const TRetrieveDeliverySMItem& item) {
  if (!item.Binary) return ISOToUTF8(item.Msg);
  const int dcs = XSerDataCoding(item.XSer);
  // The test for -1 has to precede the cast, which would turn it into the coding 255.
  if (dcs >= 0 && DataCodingOf(static_cast<std::uint8_t>(dcs)) == sdcUCS2) return UserDataToUTF8(item.Msg, static_cast<std::uint8_t>(dcs));
  return Bin2Hex(item.Msg);
}

void CheckEMIField(const char* name, std::string_view value) {
  if (value.find_first_of(std::string_view("/\x02\x03", 3)) != std::string_view::npos)
    EMIError(-1, LoadMessage(sEMIBadField, name));
}

std::string PhnToAdr(std::string_view phone, std::string_view intPrefix) {
  if (phone.empty()) return "";
  if (phone[0] == '#') return std::string(phone.substr(1));
  if (phone[0] == '+') return std::string(intPrefix) + std::string(phone.substr(1));
  return std::string(phone);
}

// The "00" test comes first, so "0012" becomes "+12". The two length rules apply only after a
// first digit 1 to 9, so "0612" stays as it is despite being short. Seven to eleven digits are
// left alone too, hence an international number sent without a prefix does not always regain its
// "+".
std::string AdrToPhn(std::string_view address) {
  const bool leadingDigit = !address.empty() && address[0] >= '1' && address[0] <= '9';
  if (address.substr(0, 2) == "00") return "+" + std::string(address.substr(2));
  if (address.size() >= 12 && leadingDigit) return "+" + std::string(address);
  if (address.size() <= 6 && leadingDigit) return "#" + std::string(address);
  return std::string(address);
}

std::string DTToVP(TDateTime t) {
  int year, month, day, hour, minute, second, ms;
  DecodeDateTime(t, year, month, day, hour, minute, second, ms);
  return Format("%.2d%.2d%.2d%.2d%.2d", day, month, year % 100, hour, minute);
}

// Date and time convert independently and are added, which works because a TDateTime counts days
// with the time of day as the fraction. The two-digit year is taken as 20yy.
TDateTime VPToDT(std::string_view s) {
  if (s.empty()) return 0;
  int day, month, year, hour, minute, second = 0;
  TDateTime date = 0, time = 0;
  if (!(TwoDigits(s, 0, day) && TwoDigits(s, 2, month) && TwoDigits(s, 4, year) &&
        TryEncodeDate(year + 2000, month, day, date)))
    date = 0;
  // Seconds are read only when there are at least 12 characters. If they are present but not
  // digits, the whole time reads as 0: "1012031423xx" gives the date alone.
  const bool secondsOK = s.size() < 12 || TwoDigits(s, 10, second);
  if (!(TwoDigits(s, 6, hour) && TwoDigits(s, 8, minute) && secondsOK && TryEncodeTime(hour, minute, second, 0, time)))
    time = 0;
  return date + time;
}

std::vector<std::string> SessionFields(const std::string& user, const std::string& password) {
  CheckEMIField("OAdC", user);
  // Created at full size, so positions not set below remain empty but still get their separators.
  std::vector<std::string> f(esFieldCount);
  f[esOAdC] = user;
  f[esOTON] = "6";
  f[esONPI] = "5";
  f[esSTYP] = "1";
  // As hexadecimal the password cannot contain a separator, which is why only the user name is
  // checked.
  f[esPWD] = Bin2Hex(password);
  f[esVERS] = "0100";
  return f;
}

std::vector<std::string> AlertFields(const std::string& address) {
  CheckEMIField("AdC", address);
  return {address, "0539"};
}

std::vector<std::string> SubmitFields(const TEMISubmitMessage& m, const std::string& destination,
                                      const std::string& originator, TDateTime now) {
  // These three go out as the caller gave them and are checked first; the remaining fields are
  // generated here as digits or hexadecimal.
  CheckEMIField("AdC", destination);
  CheckEMIField("OAdC", originator);
  CheckEMIField("XSer", m.XSer);
  std::vector<std::string> f(efSubmitFieldCount);
  f[efAdC] = destination;
  f[efOAdC] = originator;
  f[efNRq] = m.NotificationType != 0 ? "1" : "0";
  f[efNT] = IntToStr(m.NotificationType);
  // Validity is a duration in days, but the field carries a point in time, so it is added to
  // `now`; zero leaves the field empty.
  if (m.Validity != 0) f[efVP] = DTToVP(now + m.Validity);
  // Pads to four digits: 7 gives "0007", 65 gives "0065". A byte has at most three digits, so one
  // zero is enough from 100 on.
  f[efRPID] = std::string(m.ReplacePID < 10 ? "000" : m.ReplacePID < 100 ? "00" : "0") + std::to_string(m.ReplacePID);
  f[efMT] = m.Binary ? "4" : "3";
  // The length is given in bits: 3 bytes give "24".
  if (m.Binary) f[efNB] = IntToStr(8 * static_cast<std::int64_t>(m.Msg.size()));
  f[efMsg] = Bin2Hex(m.Msg);
  // Class 0 is a real class and is sent; 255 stands for none and leaves the field empty.
  if (m.MessageClass != 255) f[efMCLs] = IntToStr(m.MessageClass);
  if (m.ReplyPath != 0) f[efRPI] = IntToStr(m.ReplyPath);
  f[efXSer] = m.XSer;
  return f;
}

// Fills in only four fields; unlike SubmitFields it leaves the notification and RPID fields empty
// instead of writing zeros.
std::vector<std::string> KeepAliveSubmitFields(const std::string& destination, const std::string& originator,
                                               const std::string& text) {
  CheckEMIField("AdC", destination);
  CheckEMIField("OAdC", originator);
  std::vector<std::string> f(efSubmitFieldCount);
  f[efAdC] = destination;
  f[efOAdC] = originator;
  f[efMT] = "3";
  f[efMsg] = Bin2Hex(text);
  return f;
}

std::string MaskSessionData(std::string_view data) {
  std::vector<std::string> f = DataFields(data);
  for (int i : {esPWD, esNPWD})
    if (i < static_cast<int>(f.size())) f[static_cast<std::size_t>(i)].assign(f[static_cast<std::size_t>(i)].size(), '*');
  return ArrayToData(f);
}

// The fields are copied or decoded into the item, so it does not depend on `data` afterwards. Time
// stamps that do not convert become 0, whereas a numeric field that does not convert raises.
std::unique_ptr<TRetrieveDeliverySMItem> GetDeliverySMItem(std::string_view data) {
  const TFieldViews f(data);
  auto item = std::make_unique<TRetrieveDeliverySMItem>();
  item->AdC = AdrToPhn(f[efAdC]);
  item->OAdC = AdrToPhn(f[efOAdC]);
  item->Msg = Hex2Bin(f[efMsg]);
  item->SCTS = VPToDT(f[efSCTS]);
  item->Binary = f[efMT] == "4";
  item->RPID = ByteField(f, efRPID);
  item->MCLs = ByteField(f, efMCLs);
  item->RPI = ByteField(f, efRPI);
  item->VP = VPToDT(f[efVP]);
  item->XSer = f[efXSer];
  return item;
}

std::unique_ptr<TRetrieveDeliveryNotificationItem> GetDeliveryNotificationItem(std::string_view data) {
  const TFieldViews f(data);
  auto item = std::make_unique<TRetrieveDeliveryNotificationItem>();
  item->OAdC = AdrToPhn(f[efOAdC]);
  item->AdC = AdrToPhn(f[efAdC]);
  // Kept in hexadecimal, unlike the message of a delivered item, which is decoded.
  item->Msg = f[efMsg];
  item->SCTS = VPToDT(f[efSCTS]);
  item->RPID = ByteField(f, efRPID);
  item->Dst = ByteField(f, efDst);
  item->Rsn = ByteField(f, efRsn);
  item->DSCTS = VPToDT(f[efDSCTS]);
  return item;
}

}  // namespace smskit
