/*
 * Converts PDU objects to JSON and back, and adds the strict checks around the codec. VisitFields
 * lists the fields of each class once, and small visitors use that list to write, read, name or
 * check them. User data stays outside the visitors, because its coding and header depend on DCS
 * and PDUType, which must be set first. In a 7-bit message the user data holds one character code
 * per byte, unpacked; the codec packs it when it encodes. Errors are raised through GSMError,
 * which does not return.
 */
#include "tools/smskit/pdu_json.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <iterator>
#include <typeinfo>
#include <vector>

#include "smskit/connect/helpers.h"
#include "smskit/gsm/gsm_error.h"
#include "smskit/gsm/sms_text.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/datetime.h"
#include "smskit/util/unicode.h"

namespace smskit::tool {

namespace {

// One description of each class's fields serves both directions: a visitor is handed every field
// in declaration order, and either writes it to JSON or reads it from JSON.
struct TFieldVisitor {
  virtual ~TFieldVisitor() = default;
  virtual void Octet(const char* name, std::uint8_t& v) = 0;
  virtual void Zone(const char* name, std::int8_t& v) = 0;
  virtual void Text(const char* name, std::string& v) = 0;
  virtual void Stamp(const char* name, TDateTime& v) = 0;
  // The validity period: seconds when relative, a point in time when absolute.
  virtual void Validity(const char* name, TDateTime& v, bool absolute) = 0;
};

// The order of the calls is the order of the JSON keys, and it matters for reading too: PDUType
// must come before VP, because its format bits decide how VP is read. PDUType 0x11 means a
// relative period, 0x19 an absolute one. A field added here is at once written, read and accepted
// as a known name.
void VisitFields(TSMS2& sms, TFieldVisitor& v) {
  v.Text("SCA", sms.SCA);
  v.Octet("PDUType", sms.PDUType);
  if (auto* m = dynamic_cast<TSMSSubmit*>(&sms)) {
    v.Octet("MR", m->MR);
    v.Text("DA", m->DA);
    v.Octet("PID", m->PID);
    v.Octet("DCS", m->DCS);
    v.Validity("VP", m->VP, m->GetPDUType2Bits(kBitsValidityFormat) == kVpfAbsolute);
    v.Zone("VPTimeZone", m->VPTimeZone);
  } else if (auto* m = dynamic_cast<TSMSDeliver*>(&sms)) {
    v.Text("OA", m->OA);
    v.Octet("PID", m->PID);
    v.Octet("DCS", m->DCS);
    v.Stamp("SCTS", m->SCTS);
    v.Zone("SCTSTimeZone", m->SCTSTimeZone);
  } else if (auto* m = dynamic_cast<TSMSStatusReport*>(&sms)) {
    v.Octet("MR", m->MR);
    v.Text("RA", m->RA);
    v.Stamp("SCTS", m->SCTS);
    v.Zone("SCTSTimeZone", m->SCTSTimeZone);
    v.Stamp("DT", m->DT);
    v.Zone("DTTimeZone", m->DTTimeZone);
    v.Octet("ST", m->ST);
    v.Octet("DCS", m->DCS);
  } else if (auto* m = dynamic_cast<TSMSCommand*>(&sms)) {
    v.Octet("MR", m->MR);
    v.Octet("PID", m->PID);
    v.Octet("CT", m->CT);
    v.Octet("MN", m->MN);
    v.Text("DA", m->DA);
    v.Octet("DCS", m->DCS);
  } else if (auto* m = dynamic_cast<TSMSDeliverReport*>(&sms)) {
    v.Octet("PI", m->PI);
    // A submit report is also a deliver report, so it arrives in this branch and adds its time
    // stamp between PI and PID.
    if (auto* r = dynamic_cast<TSMSSubmitReport*>(m)) {
      v.Stamp("SCTS", r->SCTS);
      v.Zone("SCTSTimeZone", r->SCTSTimeZone);
    }
    v.Octet("PID", m->PID);
    v.Octet("DCS", m->DCS);
  }
}

struct TToJson : TFieldVisitor {
  Json& j;
  explicit TToJson(Json& out) : j(out) {}
  void Octet(const char* n, std::uint8_t& v) override { j[n] = v; }
  void Zone(const char* n, std::int8_t& v) override { j[n] = v; }
  void Text(const char* n, std::string& v) override { j[n] = ISOToUTF8(v); }  // addresses
  void Stamp(const char* n, TDateTime& v) override { j[n] = DateTimeToISO(v); }
  // A relative period is held in days and shown in whole seconds: 1.0 becomes 86400. Rounding is
  // needed because five minutes, 1/288 of a day, has no exact binary form.
  void Validity(const char* n, TDateTime& v, bool absolute) override {
    if (absolute)
      j[n] = DateTimeToISO(v);
    else
      j[n] = std::llround(v * SecsPerDay);
  }
};

// GSM 03.40 §9.2.3.11: time zones reach 14 hours either way; the octet can say up to 19.75.
constexpr int kMaxZone = 56;

// The names of the fields, for refusing the ones a class does not have.
struct TFieldNames : TFieldVisitor {
  std::vector<std::string> names;
  void Octet(const char* n, std::uint8_t&) override { names.push_back(n); }
  void Zone(const char* n, std::int8_t&) override { names.push_back(n); }
  void Text(const char* n, std::string&) override { names.push_back(n); }
  void Stamp(const char* n, TDateTime&) override { names.push_back(n); }
  void Validity(const char* n, TDateTime&, bool) override { names.push_back(n); }
};

// Decoded time zones beyond what a real zone can be.
struct TZoneCheck : TFieldVisitor {
  void Octet(const char*, std::uint8_t&) override {}
  // Runs on decoded objects, where the codec has let the value through: 56 quarter hours (14
  // hours) passes, 57 raises.
  void Zone(const char* n, std::int8_t& v) override {
    if (v < -kMaxZone || v > kMaxZone)
      GSMError(Format("the time zone %s of %d quarter hours is beyond 14 hours", n, static_cast<int>(v)));
  }
  void Text(const char*, std::string&) override {}
  void Stamp(const char*, TDateTime&) override {}
  void Validity(const char*, TDateTime&, bool) override {}
};

// Refuses a field of the JSON object that is not one of `known`.
void CheckFieldNames(const Json& j, const std::vector<std::string>& known, const std::string& className) {
  for (const auto& [key, value] : j.items())
    if (std::find(known.begin(), known.end(), key) == known.end())
      GSMError(Format("unknown field \"%s\" for %s", key.c_str(), className.c_str()));
}

// Being noreturn, it lets the readers below go on to use a value straight after a failed check,
// with no else.
[[noreturn]] void FieldError(const char* name, const char* want) {
  GSMError(Format("field \"%s\" must be %s", name, want));
}

struct TFromJson : TFieldVisitor {
  const Json& j;
  explicit TFromJson(const Json& in) : j(in) {}
  // A missing key and a null are treated alike: both give nullptr, and the field keeps the value
  // its class gave it. The pointer leads into j, so it is good only as long as j is.
  const Json* Find(const char* n) {
    auto it = j.find(n);
    return it == j.end() || it->is_null() ? nullptr : &*it;
  }
  void Octet(const char* n, std::uint8_t& v) override {
    if (const Json* f = Find(n)) {
      // The range is tested on the wide integer before the cast, since 300 cast to an octet would
      // quietly become 44. Fractions such as 1.5 fail the integer test.
      if (!f->is_number_integer() || f->get<long long>() < 0 || f->get<long long>() > 255)
        FieldError(n, "a number from 0 to 255");
      v = static_cast<std::uint8_t>(f->get<int>());
    }
  }
  void Zone(const char* n, std::int8_t& v) override {
    if (const Json* f = Find(n)) {
      if (!f->is_number_integer() || f->get<long long>() < -kMaxZone || f->get<long long>() > kMaxZone)
        FieldError(n, "a number of quarter hours from -56 to 56");
      v = static_cast<std::int8_t>(f->get<int>());
    }
  }
  void Text(const char* n, std::string& v) override {
    if (const Json* f = Find(n)) {
      if (!f->is_string()) FieldError(n, "a text");
      if (!UTF8ToISO(f->get<std::string>(), v)) FieldError(n, "8-bit text");
    }
  }
  void Stamp(const char* n, TDateTime& v) override {
    if (const Json* f = Find(n)) {
      if (!f->is_string()) FieldError(n, "an ISO 8601 date-time text");
      try {
        // The conversion error is replaced by one that names the field, so callers have a single
        // error type to handle.
        v = ISOToDateTime(f->get<std::string>());
      } catch (const EConvertError&) {
        FieldError(n, "an ISO 8601 date-time text such as 2003-03-05T14:07:09");
      }
    }
  }
  void Validity(const char* n, TDateTime& v, bool absolute) override {
    const Json* f = Find(n);
    if (!f) return;
    // An absolute period must be a text, since Stamp refuses a number. For a relative one a number
    // is taken as seconds and stored in days: 86400 becomes 1.0.
    if (absolute || f->is_string())
      Stamp(n, v);
    else if (f->is_number())
      v = f->get<double>() / SecsPerDay;
    else
      FieldError(n, "a number of seconds or an ISO 8601 date-time text");
  }
};

// The length of the user-data header at the start of `ud` (its length octet included), or 0.
std::size_t HeaderLength(std::string_view ud) {
  if (ud.empty()) return 0;
  // The first octet counts those after it, hence the 1: a header 05 00 03 2A 02 01 has length 6.
  // The result is capped at the size of the data, so callers can cut and subtract with it without
  // running past the end.
  std::size_t n = 1 + static_cast<unsigned char>(ud[0]);
  return n <= ud.size() ? n : ud.size();
}

// UD is written whole, header included, and UDH repeats its start for the reader. The text is
// decoded from what follows the header, with the national tables the header names. For 8-bit data
// there is no "text" key at all.
void AddUserData(Json& j, std::string_view ud, std::uint8_t dcs, bool udhi) {
  j["UD"] = Bin2Hex(ud);
  std::size_t header = udhi ? HeaderLength(ud) : 0;
  if (udhi) j["UDH"] = Bin2Hex(ud.substr(0, header));
  std::string text;
  if (UserDataText(ud.substr(header), dcs, text, NationalShiftOfUserData(ud, udhi))) j["text"] = text;
}

std::string ReadUserData(const Json& j, std::uint8_t dcs, bool udhi) {
  // UD wins over UDH and text. JSON made by SMSToJson carries all of them, so adding the others to
  // UD would double the header and the text. A null UD counts as absent.
  if (auto it = j.find("UD"); it != j.end() && !it->is_null()) {
    if (!it->is_string()) FieldError("UD", "hexadecimal text");
    return Hex2Bin(it->get<std::string>());
  }
  std::string ud;
  // UDH is used only when PDUType has its header bit set. It goes in front of the text, and its
  // own length octet must be part of the given hex.
  if (auto it = j.find("UDH"); udhi && it != j.end() && !it->is_null()) {
    if (!it->is_string()) FieldError("UDH", "hexadecimal text");
    ud = Hex2Bin(it->get<std::string>());
  }
  if (auto it = j.find("text"); it != j.end() && !it->is_null()) {
    if (!it->is_string()) FieldError("text", "a text");
    ud += TextToUserData(it->get<std::string>(), dcs);
  }
  return ud;
}

struct TClassEntry {
  const char* name;
  std::function<std::unique_ptr<TSMS2>()> create;
};

// Maps the "class" value to a factory. The order here is also the order in which the unknown-class
// error lists the names.
const TClassEntry kClasses[] = {
    {"TSMSSubmit", [] { return std::make_unique<TSMSSubmit>(); }},
    {"TSMSDeliver", [] { return std::make_unique<TSMSDeliver>(); }},
    {"TSMSStatusReport", [] { return std::make_unique<TSMSStatusReport>(); }},
    {"TSMSCommand", [] { return std::make_unique<TSMSCommand>(); }},
    {"TSMSDeliverReport", [] { return std::make_unique<TSMSDeliverReport>(); }},
    {"TSMSSubmitReport", [] { return std::make_unique<TSMSSubmitReport>(); }},
};

}  // namespace

std::string ClassName(const TSMS& sms) {
  // Most derived first: a submit report is also a deliver report.
  if (dynamic_cast<const TSMSSubmitReport*>(&sms)) return "TSMSSubmitReport";
  if (dynamic_cast<const TSMSDeliverReport*>(&sms)) return "TSMSDeliverReport";
  if (dynamic_cast<const TSMSSubmit*>(&sms)) return "TSMSSubmit";
  if (dynamic_cast<const TSMSDeliver*>(&sms)) return "TSMSDeliver";
  if (dynamic_cast<const TSMSStatusReport*>(&sms)) return "TSMSStatusReport";
  if (dynamic_cast<const TSMSCommand*>(&sms)) return "TSMSCommand";
  if (dynamic_cast<const TCellBroadcast*>(&sms)) return "TCellBroadcast";
  return "TSMS";
}

bool UserDataText(std::string_view ud, std::uint8_t dcs, std::string& utf8, TNationalShift shift) {
  // Returns before touching utf8, so the caller's string is unchanged when there is no text to
  // show.
  if (DataCodingOf(dcs) == sdcOctets) return false;
  utf8 = UserDataToUTF8(ud, dcs, shift);
  return true;
}

std::string TextToUserData(std::string_view utf8, std::uint8_t dcs) {
  const TSMSDataCoding coding = DataCodingOf(dcs);
  if (coding == sdcOctets) return std::string(utf8);  // 8-bit data: the bytes as given
  std::string ud;
  if (!WideToUserData(UTF8ToWide(utf8), coding, ud))
    GSMError("the text has characters outside the GSM 7-bit alphabet (use UCS-2 coding, DCS 8)");
  return ud;
}

// Encodes the user data and compares the count octet at its front with what the object holds; a
// smaller count means the codec has cut something. In 8-bit and UCS-2 coding both are octets and
// compare directly.
bool CarriesAllUserData(const TSMS2& sms) {
  const std::string encoded = sms.EncodeUD();
  const std::size_t count = static_cast<unsigned char>(encoded[0]);
  if (!Is7Bit(sms.DCS)) return count == sms.UD.size();
  // The count is of septets, a header's octets and fill bits included (GSM 03.40 §9.2.3.16).
  const std::size_t header = sms.HasUDH() ? HeaderLength(sms.UD) : 0;
  // Header bits rounded up to whole septets: 6 octets give (48 + 6) / 7 = 7, and no header gives
  // 0. With that header a full message counts 160, leaving 153 for text, so 154 characters compare
  // unequal and the answer is false.
  const std::size_t headerSeptets = (header * 8 + 6) / 7;
  return count - headerSeptets == sms.UD.size() - header;
}

Json SMSToJson(const TSMS2& sms) {
  Json j;
  // Set first so that it is printed first: the JSON type keeps the order of insertion.
  j["class"] = ClassName(sms);
  auto& m = const_cast<TSMS2&>(sms);  // the visitor only reads here
  TToJson out(j);
  VisitFields(m, out);
  AddUserData(j, sms.UD, sms.DCS, sms.HasUDH());
  return j;
}

// Visits the new object twice, first to collect the names its class knows and then to read the
// values. A misspelt key is therefore refused instead of leaving a field silently at its default.
// Values are looked up by name, so the order of keys in the input does not matter.
std::unique_ptr<TSMS2> SMSFromJson(const Json& j) {
  if (!j.is_object()) GSMError("a JSON object is expected");
  auto it = j.find("class");
  if (it == j.end() || !it->is_string()) GSMError("the JSON object has no \"class\"");
  std::string name = it->get<std::string>();
  for (const auto& entry : kClasses) {
    if (name != entry.name) continue;
    std::unique_ptr<TSMS2> sms = entry.create();
    TFieldNames names;
    VisitFields(*sms, names);
    // These four keys are handled outside the visitor, so they have to be added to the accepted
    // names by hand.
    names.names.insert(names.names.end(), {"class", "UD", "UDH", "text"});
    CheckFieldNames(j, names.names, name);
    TFromJson in(j);
    VisitFields(*sms, in);
    // Must follow the visit: DCS selects the coding of the text and PDUType says whether UDH
    // counts, and both have only just been read.
    sms->UD = ReadUserData(j, sms->DCS, sms->HasUDH());
    return sms;
  }
  std::string known;
  for (const auto& entry : kClasses) known += std::string(known.empty() ? "" : ", ") + entry.name;
  GSMError(Format("unknown class \"%s\" (%s)", name, known));
}

Json CellBroadcastToJson(const TCellBroadcast& page) {
  Json j;
  j["class"] = "TCellBroadcast";
  j["GeographicalScope"] = page.GetGeographicalScope();
  j["MessageCode"] = page.GetMessageCode();
  j["UpdateNumber"] = page.GetUpdateNumber();
  j["MessageIdentifier"] = page.MessageIdentifier;
  j["DCS"] = page.DCS;
  j["PageNumber"] = page.GetPageNumber();
  j["PageCount"] = page.GetPageCount();
  // Pages are treated as having no user-data header, so no UDH key is written and the whole of UD
  // is decoded as text.
  AddUserData(j, page.UD, page.DCS, false);
  return j;
}

TCellBroadcast CellBroadcastFromJson(const Json& j) {
  if (!j.is_object()) GSMError("a JSON object is expected");
  // Unlike in SMSFromJson the class may be left out here, but if present it must match.
  if (auto it = j.find("class"); it != j.end() && *it != "TCellBroadcast")
    GSMError("a cell broadcast page has the class \"TCellBroadcast\"");
  CheckFieldNames(j,
                  {"class", "GeographicalScope", "MessageCode", "UpdateNumber", "MessageIdentifier", "DCS",
                   "PageNumber", "PageCount", "UD", "text"},
                  "TCellBroadcast");
  TCellBroadcast page;
  // Checks a number against its field's range before the setter sees it. An absent or null key
  // leaves the page's default. The limits 3, 1023 and 15 are the 2, 10 and 4 bits that share one
  // 16-bit serial number: scope 1, code 18 and update 3 make 0x4123.
  auto number = [&](const char* name, int max, auto set) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return;
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > max)
      FieldError(name, Format("a number from 0 to %d", max).c_str());
    set(it->get<int>());
  };
  number("GeographicalScope", 3, [&](int v) { page.SetGeographicalScope(v); });
  number("MessageCode", 1023, [&](int v) { page.SetMessageCode(v); });
  number("UpdateNumber", 15, [&](int v) { page.SetUpdateNumber(v); });
  number("MessageIdentifier", 65535, [&](int v) { page.MessageIdentifier = static_cast<std::uint16_t>(v); });
  number("DCS", 255, [&](int v) { page.DCS = static_cast<std::uint8_t>(v); });
  number("PageNumber", 15, [&](int v) { page.SetPageNumber(v); });
  number("PageCount", 15, [&](int v) { page.SetPageCount(v); });
  // Comes after DCS has been set, as the text is coded by it.
  page.UD = ReadUserData(j, page.DCS, false);
  return page;
}

Json ReadJsonInput(std::istream& in) {
  return ParseJsonText(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

Json ParseJsonText(const std::string& input) {
  try {
    return Json::parse(input);
  } catch (const Json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 2, column 1: ..." without the prefix.
    std::string what = e.what();
    if (const std::size_t at = what.find("at line "); at != std::string::npos) what.erase(0, at + 3);
    GSMError("the input is not JSON: " + what);
  }
}

// The codec reads as much as it needs and says nothing about the rest, so the end of the message
// is found by decoding ever closer prefixes. The remaining checks then work on the object decoded
// from the full text.
std::unique_ptr<TSMS2> DecodeStrictly(const TGSMLink* link, std::string_view hex, TSMSDirection direction) {
  if (hex.size() % 2 != 0)
    GSMError(Format("the PDU has an odd number of hexadecimal digits (%d): two make an octet",
                    static_cast<int>(hex.size())));
  std::unique_ptr<TSMS2> sms = TSMS2::CreateSMS(link, hex, direction);
  if (!sms) GSMError("not a PDU of a known type (empty, too short, or message type 3)");
  // The fewest octets that decode: a shorter PDU fails to decode, a longer one decodes the same.
  const auto decodes = [&](std::size_t octets) {
    // A prefix that is too short may raise or give no object; both simply mean "does not decode"
    // and must not end the search.
    try {
      return TSMS2::CreateSMS(link, hex.substr(0, 2 * octets), direction) != nullptr;
    } catch (const std::exception&) {
      return false;
    }
  };
  // Bisection for the shortest prefix that decodes. For 10 octets whose message ends after 8, it
  // tries 5 (fails), 7 (fails) and 8 (decodes), then stops with high = 8 and 2 trailing octets.
  // The full text has decoded above, so high starts out valid.
  std::size_t low = 0, high = hex.size() / 2;  // decodes(high), and low does not
  while (high - low > 1) {
    const std::size_t middle = low + (high - low) / 2;
    (decodes(middle) ? high : low) = middle;
  }
  const std::size_t trailing = hex.size() / 2 - high;
  // A status report may carry optional fields after TP-ST that the codec does not read
  // (GSM 03.40 §9.2.2.3: TP-PI, TP-PID, TP-DCS, TP-UDL and up to 140 octets of TP-UD).
  const std::size_t allowed = dynamic_cast<const TSMSStatusReport*>(sms.get()) ? 4 + kMaxUDOctets : 0;
  if (trailing > allowed)
    GSMError(Format("the PDU goes on for %d octets after the end of its %s", static_cast<int>(trailing),
                    ClassName(*sms).c_str()));
  if (sms->HasUDH() && !Is7Bit(sms->DCS) && !sms->UD.empty()) {
    // Computed afresh because HeaderLength caps its result and would hide the excess. A length
    // octet of 5 in user data of 4 octets gives 6 > 4 and is refused.
    const std::size_t header = 1 + static_cast<unsigned char>(sms->UD[0]);
    if (header > sms->UD.size())
      GSMError(Format("the user-data header of %d octets is longer than the user data (%d octets)",
                      static_cast<int>(header), static_cast<int>(sms->UD.size())));
  }
  TZoneCheck zones;
  VisitFields(*sms, zones);
  return sms;
}

// One static object serves all callers, so its address can be kept in a message's GSM pointer for
// as long as the message lives.
const TGSMLink& NoSCALink() {
  struct TNoSCALink : TGSMLink {
    bool SCAinPDU() const override { return false; }
    std::string GetSCA() const override { return {}; }
  };
  static const TNoSCALink kNoSCA;
  return kNoSCA;
}

std::string PDUWithSCA(const TSMS2& sms, bool withSCA) {
  std::string pdu = sms.GetPDU();
  // Only an empty centre field, the "00" in front, is replaced. Without an SCA, or with anything
  // else in front, the codec's text is returned as it is.
  if (!withSCA || sms.SCA.empty() || pdu.size() < 2 || pdu.compare(0, 2, "00") != 0) return pdu;
  // A service centre field: its length in octets (type included), the type, the BCD digits.
  std::string oda = TSMS2::EncodeODA(sms.SCA);
  std::string field;
  // EncodeODA starts with a count of digits, whereas this field needs a count of octets. For
  // +15550001234 it gives 0B 91 51 55 00 10 32 F4; the 0B is replaced by 8 - 1 = 07, which counts
  // the type and the six digit octets. The result then takes the place of the leading 00.
  field += static_cast<char>(oda.size() - 1);
  field += oda.substr(1);
  return Bin2Hex(field) + pdu.substr(2);
}

}  // namespace smskit::tool
