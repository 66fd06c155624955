#include "smskit/gsm/unsolicited_parser.h"

#include <algorithm>

#include "smskit/gsm/at_engine.h"
#include "smskit/gsm/cell_broadcast.h"
#include "smskit/gsm/sms_answers.h"
#include "smskit/gsm/sms_commands.h"
#include "smskit/gsm/tpdu_types.h"
#include "smskit/platform/sysutils.h"

namespace smskit {

// The lines with a meaning, tried in order; the first rule whose prefix matches, on a model the
// rule applies to and without the text that excludes it, decides. Otherwise the next rules.
struct TUnsolicitedParser::TRule {
  const char* Prefix;
  TUnsolicitedEvent (TUnsolicitedParser::*Handle)(const std::string& rest);
  bool (*Applies)(const TGSMEquipmentInfo& model) = nullptr;  // null: every model
  const char* Unless = nullptr;  // a line holding this is left to the next rules
};

namespace {
bool WindModels(const TGSMEquipmentInfo& m) { return m.WaitWind; }
bool CSQModels(const TGSMEquipmentInfo& m) { return m.Registration == regCSQ; }
bool CDSStoredModels(const TGSMEquipmentInfo& m) { return m.StoredReportAsCDS; }
}  // namespace

const TUnsolicitedParser::TRule TUnsolicitedParser::Rules[] = {
    {.Prefix = "+CREG: ", .Handle = &TUnsolicitedParser::CREG},
    {.Prefix = "+WIND:", .Handle = &TUnsolicitedParser::WIND, .Applies = WindModels},  // start-up progress
    // Stands for the registration; a test answer "(0-31),(99)" is a line like any other.
    {.Prefix = "+CSQ: ", .Handle = &TUnsolicitedParser::CSQ, .Applies = CSQModels, .Unless = "("},
    {.Prefix = "+CMTI:", .Handle = &TUnsolicitedParser::StoredIndication},
    {.Prefix = "+CBMI:", .Handle = &TUnsolicitedParser::StoredIndication},
    {.Prefix = "+CDSI:", .Handle = &TUnsolicitedParser::StoredIndication},
    {.Prefix = "+CDS:", .Handle = &TUnsolicitedParser::Stored, .Applies = CDSStoredModels},  // a stored report
    {.Prefix = "+CMT:", .Handle = &TUnsolicitedParser::CMT},
    {.Prefix = "+CDS:", .Handle = &TUnsolicitedParser::CDS},
    {.Prefix = "+CBM:", .Handle = &TUnsolicitedParser::CBM},
};

TUnsolicitedEvent TUnsolicitedParser::Feed(const std::string& line) {
  if (pending_) return Body(line);
  for (const TRule& rule : Rules) {
    if (!line.starts_with(rule.Prefix)) continue;
    if (rule.Applies != nullptr && !rule.Applies(GSMEquipmentInfo(equipment_))) continue;
    if (rule.Unless != nullptr && line.find(rule.Unless) != std::string::npos) continue;
    return (this->*rule.Handle)(line.substr(std::string_view(rule.Prefix).size()));
  }
  TUnsolicitedEvent e;
  e.Kind = ukLine;
  e.Line = line;
  return e;
}

void TUnsolicitedParser::Reset() {
  pending_.reset();
  expected_ = 0;
  pendingLength_ = 0;
  pendingHeaderKnown_ = false;
}

TUnsolicitedEvent TUnsolicitedParser::Body(const std::string& line) {
  // Whatever happens to the body, nothing waits for one afterwards.
  std::unique_ptr<TSMS> sms = std::move(pending_);
  const int length = pendingLength_;
  const bool headerKnown = pendingHeaderKnown_;
  Reset();

  TUnsolicitedEvent e;
  e.Kind = ukDelivered;
  if (auto* page = dynamic_cast<TCellBroadcast*>(sms.get())) {
    if (format_ == kSMSFormatText) page->UD = line;
    else page->SetPDU(line);
  } else if (auto* deliver = dynamic_cast<TSMSDeliver*>(sms.get()); deliver && format_ == kSMSFormatText) {
    SetTextModeUD(*deliver, line, length, headerKnown);
    e.Acknowledge = true;
  } else {
    sms->SetPDU(line);
    e.Acknowledge = true;
  }
  e.Message = std::move(sms);
  return e;
}

TUnsolicitedEvent TUnsolicitedParser::Registration(int status) {
  TUnsolicitedEvent e;
  if (status == status_) return e;
  status_ = status;
  e.Kind = ukRegistration;
  e.Status = status;
  return e;
}

// "+CREG: <stat>" (unsolicited), "+CREG: <n>,<stat>" (answer to AT+CREG?), either followed by the
// quoted location of GSM 07.07 §7.2; "+CREG: (0-2)" answers AT+CREG=? and means nothing here.
TUnsolicitedEvent TUnsolicitedParser::CREG(const std::string& rest) {
  if (rest.find('(') != std::string::npos) return {};
  if (rest.find(',') == std::string::npos) return Registration(StrToInt(Trim(rest)));
  TParamReader p(rest);
  std::string status = p.Next();
  const std::string second = p.Next();
  if (!second.empty() && second[0] != '"') status = second;
  return Registration(StrToInt(status));
}

TUnsolicitedEvent TUnsolicitedParser::WIND(const std::string& rest) {
  TParamReader p(rest);
  TUnsolicitedEvent e;
  if (p.NextInt() == 4) e.Kind = ukStartUp;  // the device is ready for commands
  return e;
}

// "+CSQ: <rssi>" or "+CSQ: <rssi>,<ber>" (GSM 07.07 §8.5): rssi 99 is no signal, i.e. no network.
TUnsolicitedEvent TUnsolicitedParser::CSQ(const std::string& rest) {
  TParamReader p(rest);
  int rssi = 0;
  if (!TryStrToInt(p.Next(), rssi)) return {};
  return Registration(rssi == 99 ? 0 : 1);
}

// "<mem>,<index>": a message stored at that place.
TUnsolicitedEvent TUnsolicitedParser::Stored(const std::string& rest) {
  TParamReader p(rest);
  TUnsolicitedEvent e;
  e.Kind = ukStored;
  e.Storage = p.Next();
  e.Index = p.NextInt();
  return e;
}

TUnsolicitedEvent TUnsolicitedParser::StoredIndication(const std::string& rest) {
  TUnsolicitedEvent e = Stored(rest);
  // This model numbers its combined storage: SIM slots first, then ten on from there the phone's.
  if (GSMEquipmentInfo(equipment_).SplitMTStorage && e.Storage == "\"MT\"") {
    if (e.Index > 10) {
      e.Storage = "\"ME\"";
      e.Index -= 10;
    } else {
      e.Storage = "\"SM\"";
    }
  }
  return e;
}


// GSM 07.05 §3.4.1: "+CMT: [<alpha>],<length>" then the PDU (PDU mode);
// "+CMT: <oa>,[<alpha>],<scts>[,<tooa>,<fo>,<pid>,<dcs>,<sca>,<tosca>,<length>]" then the text.
TUnsolicitedEvent TUnsolicitedParser::CMT(const std::string& rest) {
  Reset();
  auto d = std::make_unique<TSMSDeliver>();
  d->GSM = gsm_;
  TParamReader p(rest);
  int expected = kPDUBodyLength;
  bool headerKnown = false;
  if (format_ == kSMSFormatText) {
    d->OA = TrimQuotes(p.Next());
    expected = 0;
    headerKnown = ReadTextDeliverHeader(p, *d, pendingLength_);
    if (headerKnown) {
      // A hexadecimal body has two digits per octet. No body is longer than a line may be.
      pendingLength_ = std::clamp(pendingLength_, 0, static_cast<int>(kMaxATLine) / 2);
      expected = TextModeBodyIsHex(*d) ? 2 * pendingLength_ : pendingLength_;
    }
  }
  pending_ = std::move(d);
  expected_ = expected;
  pendingHeaderKnown_ = headerKnown;
  return {};
}

// GSM 07.05 §3.4.1: "+CDS: <length>" then the PDU (PDU mode);
// "+CDS: <fo>,<mr>,[<ra>],[<tora>],<scts>,<dt>,<st>" (text mode, complete in itself).
TUnsolicitedEvent TUnsolicitedParser::CDS(const std::string& rest) {
  Reset();
  auto r = std::make_unique<TSMSStatusReport>();
  r->GSM = gsm_;
  TParamReader p(rest);
  if (format_ != kSMSFormatText) {
    pending_ = std::move(r);
    expected_ = kPDUBodyLength;
    return {};
  }
  r->PDUType = static_cast<std::uint8_t>(p.NextInt());
  r->MR = static_cast<std::uint8_t>(p.NextInt());
  r->RA = TrimQuotes(p.Next());
  p.Skip();  // type of address
  r->SCTS = TSMS2::DecodeTextStamp(TrimQuotes(p.Next()), r->SCTSTimeZone);
  r->DT = TSMS2::DecodeTextStamp(TrimQuotes(p.Next()), r->DTTimeZone);
  r->ST = static_cast<std::uint8_t>(p.NextInt());
  TUnsolicitedEvent e;
  e.Kind = ukDelivered;
  e.Acknowledge = true;
  e.Message = std::move(r);
  return e;
}

// GSM 07.05 §3.4.1: "+CBM: <length>" then the page (PDU mode);
// "+CBM: <sn>,<mid>,<dcs>,<page>,<pages>" then the text (text mode).
TUnsolicitedEvent TUnsolicitedParser::CBM(const std::string& rest) {
  Reset();
  auto page = std::make_unique<TCellBroadcast>();
  TParamReader p(rest);
  int expected = kPDUBodyLength;
  if (format_ == kSMSFormatText) {
    const int serial = p.NextInt();
    page->SerialNumber = {static_cast<std::uint8_t>((serial >> 8) & 0xFF), static_cast<std::uint8_t>(serial & 0xFF)};
    page->MessageIdentifier = static_cast<std::uint16_t>(p.NextInt());
    page->DCS = static_cast<std::uint8_t>(p.NextInt());
    page->SetPageNumber(p.NextInt());
    page->SetPageCount(p.NextInt());
    expected = 0;
  }
  pending_ = std::move(page);
  expected_ = expected;
  return {};
}

}  // namespace smskit
